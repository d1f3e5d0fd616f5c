// Fixtures of the element-integration tests: a clean run state for the kernels, flat elements at their
// reference coordinates, and closed sphere meshes of 8-node quadrilaterals or 6-node triangles with
// outward normals, numbered into the mesh blocks.
#pragma once

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "solver/control/blocks.h"
#include "solver/kernels/blocks.h"
#include "solver/kernels/element_geometry.h"
#include "solver/kernels/gauss_rules.h"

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
        for (size_t i = 0; i < nodes.size(); ++i)
            for (int c = 0; c < 3; ++c) zeb::xyzpt1.xyz[i][c] = static_cast<float>(nodes[i][c]);
        zeb::zebct3.n = static_cast<int32_t>(nodes.size());
        zeb::zebct3.ne = static_cast<int32_t>(elements.size());
        zeb::zebct3.rows = zeb::zebct3.n;
    }
};

namespace detail {

// Adds a node at P (merging points that coincide after rounding) and returns its number.
inline int node_at(Mesh& mesh, std::map<std::tuple<long, long, long>, int>& index, const std::array<double, 3>& p) {
    const auto key = std::make_tuple(std::lround(p[0] * 1e6), std::lround(p[1] * 1e6), std::lround(p[2] * 1e6));
    auto it = index.find(key);
    if (it != index.end()) return it->second;
    mesh.nodes.push_back(p);
    return index[key] = static_cast<int>(mesh.nodes.size());
}

inline std::array<double, 3> on_sphere(std::array<double, 3> p, double radius) {
    const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    for (double& c : p) c *= radius / len;
    return p;
}

// Fills the element's coordinates from the mesh and turns it over when its normal at the first corner,
// (X2 - X1) x (X3 - X1), points into the sphere. SWAPS lists the local node pairs a turn exchanges.
template <size_t N>
inline void orient_outwards(const Mesh& mesh, Element& e, const int (&swaps)[N][2]) {
    auto fill = [&] {
        for (int k = 0; k < e.nne; ++k) {
            const auto& p = mesh.nodes[e.nodes[k] - 1];
            e.x[k] = static_cast<float>(p[0]);
            e.y[k] = static_cast<float>(p[1]);
            e.z[k] = static_cast<float>(p[2]);
        }
    };
    fill();
    const double a[3] = {e.x[1] - e.x[0], e.y[1] - e.y[0], e.z[1] - e.z[0]};
    const double b[3] = {e.x[2] - e.x[0], e.y[2] - e.y[0], e.z[2] - e.z[0]};
    const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    if (n[0] * e.x[0] + n[1] * e.y[0] + n[2] * e.z[0] < 0.0) {
        for (const auto& s : swaps) std::swap(e.nodes[s[0] - 1], e.nodes[s[1] - 1]);
        fill();
    }
}

}  // namespace detail

// A sphere of RADIUS about the origin, each face of the circumscribed cube cut into M x M 8-node
// quadrilaterals whose nodes are projected onto the sphere.
inline Mesh quad_sphere(int m, double radius = 1.0) {
    Mesh mesh;
    std::map<std::tuple<long, long, long>, int> index;
    constexpr int kTurn[3][2] = {{2, 3}, {5, 6}, {7, 8}};
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = -1; sign <= 1; sign += 2) {
            for (int i = 0; i < m; ++i) {
                for (int j = 0; j < m; ++j) {
                    Element e;
                    e.nne = 8;
                    for (int k = 0; k < 8; ++k) {
                        const double u = -1.0 + 2.0 * (i + (zeb::kQuadNodes[k][0] + 1.0) / 2.0) / m;
                        const double v = -1.0 + 2.0 * (j + (zeb::kQuadNodes[k][1] + 1.0) / 2.0) / m;
                        std::array<double, 3> p;
                        p[axis] = sign;
                        p[(axis + 1) % 3] = u;
                        p[(axis + 2) % 3] = v;
                        e.nodes[k] = detail::node_at(mesh, index, detail::on_sphere(p, radius));
                    }
                    detail::orient_outwards(mesh, e, kTurn);
                    mesh.elements.push_back(e);
                }
            }
        }
    }
    return mesh;
}

// A sphere of RADIUS about the origin, each face of the inscribed octahedron cut into M x M 6-node
// triangles whose nodes are projected onto the sphere.
inline Mesh triangle_sphere(int m, double radius = 1.0) {
    Mesh mesh;
    std::map<std::tuple<long, long, long>, int> index;
    constexpr int kTurn[2][2] = {{2, 3}, {4, 6}};
    for (int sx = -1; sx <= 1; sx += 2) {
        for (int sy = -1; sy <= 1; sy += 2) {
            for (int sz = -1; sz <= 1; sz += 2) {
                const std::array<double, 3> c0 = {double(sx), 0, 0}, c1 = {0, double(sy), 0}, c2 = {0, 0, double(sz)};
                // Point of barycentric grid coordinates (i, j) (in halves of a cell) on the face.
                auto at = [&](double i, double j) {
                    std::array<double, 3> p;
                    for (int c = 0; c < 3; ++c) p[c] = c0[c] + (c1[c] - c0[c]) * i / m + (c2[c] - c0[c]) * j / m;
                    return detail::on_sphere(p, radius);
                };
                auto add = [&](std::array<double, 2> a, std::array<double, 2> b, std::array<double, 2> c) {
                    const std::array<double, 2> corner[3] = {a, b, c};
                    Element e;
                    e.nne = 6;
                    for (int k = 0; k < 3; ++k) {
                        const auto& p = corner[k];
                        const auto& q = corner[(k + 1) % 3];
                        e.nodes[k] = detail::node_at(mesh, index, at(p[0], p[1]));
                        e.nodes[k + 3] = detail::node_at(mesh, index, at((p[0] + q[0]) / 2, (p[1] + q[1]) / 2));
                    }
                    detail::orient_outwards(mesh, e, kTurn);
                    mesh.elements.push_back(e);
                };
                for (int i = 0; i < m; ++i) {
                    for (int j = 0; i + j < m; ++j) {
                        add({double(i), double(j)}, {i + 1.0, double(j)}, {double(i), j + 1.0});
                        if (i + j + 1 < m) add({i + 1.0, double(j)}, {i + 1.0, j + 1.0}, {double(i), j + 1.0});
                    }
                }
            }
        }
    }
    return mesh;
}

}  // namespace zebtest
