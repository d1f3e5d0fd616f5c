// Fixtures of the element-integration tests: a clean run state for the kernels, flat elements at their
// reference coordinates, and closed sphere meshes of 8-node quadrilaterals or 6-node triangles with
// outward normals, numbered into the mesh blocks.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "solver/kernels/element_geometry.h"
#include "solver/kernels/gauss_rules.h"
#include "solver/state/gauss_blocks.h"
#include "solver/state/run_blocks.h"
#include "tests/support/sphere_cases.h"

namespace zebtest {

constexpr double kPi = 3.141592653589793;

// A harmonic Helmholtz run in MEMORY storage with radiation loads, wave number K, grid orders NG1, NG2;
// every other option off.
inline void kernel_run(double k = 0.0, int ng1 = 4, int ng2 = 4) {
    zeb::ingaus(1, 0, nullptr, nullptr);
    zeb::zebct1 = {};
    zeb::zebct1.pi = kPi;
    zeb::zebct2 = {};
    zeb::zebct2.k = k;
    zeb::zebct3.formulation = zeb::kHelmholtz;
    zeb::zebct3.load_kinds = 1;
    zeb::zebct3.interpolation = 0;
    zeb::zebct3.generation = 0;
    zeb::zebct3.storage = zeb::kMemory;
    zeb::zebct3.geometry = zeb::kGeometry3D;
    zeb::zebct3.pages = 1;
    zeb::zebct3.current_page = 1;
    zeb::zebct3.impedance = 0;
    zeb::zebct3.load_cases = 0;
    zeb::zebct4.fluid_side = 1;
    zeb::gauss1.ng1 = ng1;
    zeb::gauss1.ng2 = ng2;
    zeb::sympb2.ns = zeb::sympb2.na = zeb::sympb2.nload = 0;
    zeb::sympb2.nf = zeb::sympb2.free_images = zeb::sympb2.load_images = 0;
}

// An element's node coordinates.
struct Element {
    int nne = 0;
    int nodes[8] = {};
    float x[8] = {}, y[8] = {}, z[8] = {};
};

// The element of NNE nodes placed at its reference coordinates REF in the plane z = 0, nodes numbered 1 to NNE.
inline Element reference_element(int nne, const double (*ref)[2]) {
    Element e;
    e.nne = nne;
    for (int k = 0; k < nne; ++k) {
        e.nodes[k] = k + 1;
        e.x[k] = static_cast<float>(ref[k][0]);
        e.y[k] = static_cast<float>(ref[k][1]);
    }
    return e;
}
// The quadrilateral x = u, y = v (a square of side 2, normal -z) and the triangle x = zeta, y = eta (area 2,
// normal +z).
inline Element reference_quad() { return reference_element(8, zeb::kQuadNodes); }
inline Element reference_triangle() { return reference_element(6, zeb::kTriangleNodes); }

// A closed mesh: node coordinates (node i at [i-1]) and elements of global node numbers.
struct Mesh {
    std::vector<std::array<double, 3>> nodes;
    std::vector<Element> elements;

    // Copies the nodes into xyzpt1 and sets the node and element counts of zebct3.
    void install() const {
        for (size_t i = 1; i <= nodes.size(); ++i)
            for (int c = 1; c <= 3; ++c) zeb::xyzpt1.xyz(c, int32_t(i)) = static_cast<float>(nodes[i - 1][c - 1]);
        zeb::zebct3.n = static_cast<int32_t>(nodes.size());
        zeb::zebct3.ne = static_cast<int32_t>(elements.size());
        zeb::zebct3.rows = zeb::zebct3.n;
    }
};

// The shared sphere mesh with each element's coordinates filled in.
inline Mesh to_mesh(const SphereMesh& sphere) {
    Mesh mesh;
    mesh.nodes = sphere.nodes;
    for (const auto& nodes : sphere.elements) {
        Element e;
        e.nne = sphere.nne;
        for (int k = 0; k < e.nne; ++k) {
            e.nodes[k] = nodes[k];
            const auto& p = sphere.nodes[nodes[k] - 1];
            e.x[k] = static_cast<float>(p[0]);
            e.y[k] = static_cast<float>(p[1]);
            e.z[k] = static_cast<float>(p[2]);
        }
        mesh.elements.push_back(e);
    }
    return mesh;
}

// A sphere of RADIUS about the origin, each face of the circumscribed cube cut into M x M 8-node
// quadrilaterals whose nodes are projected onto the sphere.
inline Mesh quad_sphere(int m, double radius = 1.0) { return to_mesh(sphere_of_quadrilaterals(m, radius)); }

// A sphere of RADIUS about the origin, each face of the inscribed octahedron cut into M x M 6-node
// triangles whose nodes are projected onto the sphere.
inline Mesh triangle_sphere(int m, double radius = 1.0) { return to_mesh(sphere_of_triangles(m, radius)); }

}  // namespace zebtest
