// Closed test surfaces for the mesh check: the shared sphere of 8-node quadrilaterals (a projected cube, all
// normals outward) or parts of it, in 32-bit coordinates and loaded into the mesh blocks.
#pragma once

#include <array>
#include <cstring>
#include <vector>

#include "solver/state/run_blocks.h"
#include "tests/support/sphere_cases.h"

namespace zebtest {

struct QuadMesh {
    std::vector<std::array<float, 3>> nodes;
    std::vector<std::array<int32_t, 8>> elements;  // node numbers from 1, corners in cyclic order 1 2 4 3
};

// The unit sphere of 6 M^2 elements; KEEP chooses the elements kept (by their centre), the nodes being
// renumbered in order of first use.
inline QuadMesh cube_sphere(int m, const ElementFilter& keep = {}) {
    const SphereMesh sphere = sphere_of_quadrilaterals(m, 1.0, keep);
    QuadMesh mesh;
    for (const auto& p : sphere.nodes)
        mesh.nodes.push_back({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
    mesh.elements = sphere.elements;
    return mesh;
}

// The element with its normal reversed (the swaps of the mesh check).
inline std::array<int32_t, 8> turned(std::array<int32_t, 8> e) {
    std::swap(e[0], e[1]);
    std::swap(e[2], e[3]);
    std::swap(e[5], e[6]);
    return e;
}

// The mesh into the solver's mesh blocks, as NODES and ELEMENTS leave it.
inline void load_mesh(const QuadMesh& mesh) {
    using namespace zeb;
    zebct3.n = static_cast<int32_t>(mesh.nodes.size());
    zebct3.ne = static_cast<int32_t>(mesh.elements.size());
    int32_t i = 0;
    for (const auto& node : mesh.nodes) {
        ++i;
        for (int c = 0; c < 3; ++c) xyzpt1.xyz(c + 1, i) = node[c];
    }
    int32_t e = 0, p = 0;
    for (const auto& element : mesh.elements) {
        ++e;
        elemen.ityp(e) = kInteg8;
        elemen.ideb(e) = p + 1;
        for (int32_t n : element) elemen.list(++p) = n;
    }
    elemen.nl = p;
}

// The element E (from 1) as the blocks hold it.
inline std::array<int32_t, 8> element_in_blocks(int32_t e) {
    std::array<int32_t, 8> n;
    for (int32_t k = 1; k <= 8; ++k) n[static_cast<std::size_t>(k - 1)] = zeb::elemen.node(e, k);
    return n;
}

}  // namespace zebtest
