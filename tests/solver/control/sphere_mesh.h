// Closed test surfaces: a sphere of 8-node quadrilaterals made by projecting a cube whose faces are cut
// into M x M elements, all normals outward; parts of it and its command-file text.
#pragma once

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "solver/control/blocks.h"

namespace zebtest {

struct QuadMesh {
    std::vector<std::array<float, 3>> nodes;
    std::vector<std::array<int32_t, 8>> elements;  // node numbers from 1, corners in cyclic order 1 2 4 3
};

// The unit sphere of 6 M^2 elements; KEEP chooses the elements kept (by their centre), the nodes being
// renumbered in order of first use.
inline QuadMesh cube_sphere(int m, const std::function<bool(const std::array<double, 3>&)>& keep = {}) {
    // Origin, and the two directions whose cross product is the outward normal, of each cube face.
    const double faces[6][3][3] = {
        {{1, -1, -1}, {0, 1, 0}, {0, 0, 1}}, {{-1, -1, -1}, {0, 0, 1}, {0, 1, 0}},
        {{-1, 1, -1}, {0, 0, 1}, {1, 0, 0}}, {{-1, -1, -1}, {1, 0, 0}, {0, 0, 1}},
        {{-1, -1, 1}, {1, 0, 0}, {0, 1, 0}}, {{-1, -1, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    QuadMesh mesh;
    std::map<std::tuple<long, long, long>, int32_t> numbers;
    const double h = 1.0 / m;  // half an element side on the cube [-1, 1]
    for (const auto& f : faces) {
        auto point = [&](int i, int j) {
            std::array<double, 3> p;
            for (int c = 0; c < 3; ++c) p[c] = f[0][c] + (i * f[1][c] + j * f[2][c]) * h;
            return p;
        };
        for (int ei = 0; ei < m; ++ei) {
            for (int ej = 0; ej < m; ++ej) {
                const int i = 2 * ei, j = 2 * ej;
                if (keep && !keep(point(i + 1, j + 1))) continue;
                // Corners 1 (i, j), 2 (i+2, j), 3 (i, j+2), 4 (i+2, j+2); mid-sides 5 on 1-2, 6 on 1-3,
                // 7 on 2-4, 8 on 3-4.
                const int at[8][2] = {{i, j},     {i + 2, j}, {i, j + 2},     {i + 2, j + 2},
                                      {i + 1, j}, {i, j + 1}, {i + 2, j + 1}, {i + 1, j + 2}};
                std::array<int32_t, 8> e;
                for (int k = 0; k < 8; ++k) {
                    const auto p = point(at[k][0], at[k][1]);
                    const auto key =
                        std::make_tuple(std::lround(p[0] * 1000), std::lround(p[1] * 1000), std::lround(p[2] * 1000));
                    auto it = numbers.find(key);
                    if (it == numbers.end()) {
                        const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                        mesh.nodes.push_back(
                            {static_cast<float>(p[0] / r), static_cast<float>(p[1] / r), static_cast<float>(p[2] / r)});
                        it = numbers.emplace(key, static_cast<int32_t>(mesh.nodes.size())).first;
                    }
                    e[k] = it->second;
                }
                mesh.elements.push_back(e);
            }
        }
    }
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
    for (std::size_t i = 0; i < mesh.nodes.size(); ++i)
        for (int c = 0; c < 3; ++c) xyzpt1.xyz[i][c] = mesh.nodes[i][c];
    int32_t p = 0;
    for (std::size_t e = 0; e < mesh.elements.size(); ++e) {
        elemen.ityp[e] = 4;
        elemen.ideb[e] = p + 1;
        for (int32_t n : mesh.elements[e]) elemen.list[p++] = n;
    }
    elemen.nl = p;
}

// The element E (from 1) as the blocks hold it.
inline std::array<int32_t, 8> element_in_blocks(int32_t e) {
    std::array<int32_t, 8> n;
    std::memcpy(n.data(), &zeb::elemen.list[zeb::elemen.ideb[e - 1] - 1], sizeof n);
    return n;
}

// NODES and ELEMENTS commands of the mesh (English keywords).
inline std::string mesh_commands(const QuadMesh& mesh) {
    std::ostringstream s;
    s.precision(9);
    s << "NODES\n";
    for (const auto& n : mesh.nodes) s << n[0] << ' ' << n[1] << ' ' << n[2] << '\n';
    s << "\nELEMENTS\nINTEG8\n";
    for (const auto& e : mesh.elements) {
        for (int32_t n : e) s << n << ' ';
        s << '\n';
    }
    s << "\n\n";
    return s.str();
}

}  // namespace zebtest
