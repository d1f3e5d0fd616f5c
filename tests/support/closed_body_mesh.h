// A closed body about the axis z meshed with 6-node triangles, for the runs that want edges: a cylinder or a
// hexagonal prism, written as the NODES and ELEMENTS records of a command file.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace zebtest {

// A closed body of RADIUS (the circumradius of the prism's hexagon) and LENGTH about z, centred at the origin:
// each end a disc of rings of 6 j nodes (j = 0 to RINGS), the side ROWS rows of 6 RINGS nodes; triangles
// between neighbouring rings, outward. The prism's rings are hexagons (a corner every j nodes, so every edge of
// the body is an element side), the cylinder's circles; middle nodes lie on the surface. NODE_COUNT, when
// given, receives the number of nodes.
inline std::string closed_body_mesh(bool prism, double radius, double length, int rings, int rows,
                                    std::size_t* node_count = nullptr) {
    constexpr double kPi = 3.14159265358979323846;
    using Node = std::tuple<double, double, double>;
    std::vector<Node> nodes;
    std::map<Node, int> index;
    const auto node = [&](double x, double y, double z) {
        const auto r = [](double v) { return std::round(v * 1e10) / 1e10 + 0.0; };
        const Node p{r(x), r(y), r(z)};
        const auto [it, added] = index.emplace(p, static_cast<int>(nodes.size()));
        if (added) nodes.push_back(p);
        return it->second;
    };
    // The point at fraction T of the way round the ring of radius R.
    const auto round = [&](double r, double t) -> std::array<double, 2> {
        if (!prism) return {r * std::cos(2 * kPi * t), r * std::sin(2 * kPi * t)};
        const double side = t * 6.0;
        const int k = std::min(5, static_cast<int>(std::floor(side)));
        const double f = side - k, a0 = k * kPi / 3, a1 = (k + 1) * kPi / 3;
        return {r * ((1 - f) * std::cos(a0) + f * std::cos(a1)), r * ((1 - f) * std::sin(a0) + f * std::sin(a1))};
    };
    const auto ring = [&](double r, double z, int n) {
        std::vector<int> ids;
        for (int t = 0; t < n; ++t) {
            const auto p = round(r, static_cast<double>(t) / n);
            ids.push_back(node(p[0], p[1], z));
        }
        return ids;
    };
    std::vector<std::array<int, 3>> triangles;
    const auto strip = [&](const std::vector<int>& a, const std::vector<int>& b) {
        const std::size_t na = a.size(), nb = b.size();
        std::size_t i = 0, j = 0;
        while (i < na || j < nb) {
            if (na == 1 || (j < nb && (i >= na || (j + 1.0) / nb <= (i + 1.0) / na))) {
                triangles.push_back({a[i % na], b[j % nb], b[(j + 1) % nb]});
                ++j;
                if (na == 1 && j == nb) break;
            } else {
                triangles.push_back({a[i % na], b[j % nb], a[(i + 1) % na]});
                ++i;
            }
        }
    };
    const double half = length / 2;
    for (const double z : {half, -half}) {
        std::vector<int> inner = ring(0.0, z, 1);
        for (int j = 1; j <= rings; ++j) {
            std::vector<int> outer = ring(radius * j / rings, z, 6 * j);
            strip(inner, outer);
            inner = outer;
        }
    }
    std::vector<int> row = ring(radius, half, 6 * rings);
    for (int i = 1; i <= rows; ++i) {
        std::vector<int> next = ring(radius, half - length * i / rows, 6 * rings);
        strip(row, next);
        row = next;
    }
    const auto at = [&](int i, int c) {
        const Node& p = nodes[static_cast<std::size_t>(i)];
        return c == 0 ? std::get<0>(p) : c == 1 ? std::get<1>(p) : std::get<2>(p);
    };
    const auto middle = [&](int a, int b) {
        double m[3];
        for (int c = 0; c < 3; ++c) m[c] = (at(a, c) + at(b, c)) / 2;
        if (!prism && std::abs(std::hypot(at(a, 0), at(a, 1)) - radius) < 1e-9 &&
            std::abs(std::hypot(at(b, 0), at(b, 1)) - radius) < 1e-9) {
            const double r = std::hypot(m[0], m[1]);
            m[0] *= radius / r;
            m[1] *= radius / r;
        }
        return node(m[0], m[1], m[2]);
    };
    std::ostringstream elements;
    for (std::array<int, 3> t : triangles) {
        double u[3], w[3], centre[3];
        for (int c = 0; c < 3; ++c) {
            u[c] = at(t[1], c) - at(t[0], c);
            w[c] = at(t[2], c) - at(t[0], c);
            centre[c] = (at(t[0], c) + at(t[1], c) + at(t[2], c)) / 3;
        }
        const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        const bool end = std::abs(std::abs(centre[2]) - half) < 1e-9;
        const double out = end ? n[2] * centre[2] : n[0] * centre[0] + n[1] * centre[1];
        if (out < 0) std::swap(t[1], t[2]);
        const int m1 = middle(t[0], t[1]), m2 = middle(t[1], t[2]), m3 = middle(t[2], t[0]);
        elements << t[0] + 1 << ' ' << t[1] + 1 << ' ' << t[2] + 1 << ' ' << m1 + 1 << ' ' << m2 + 1 << ' ' << m3 + 1
                 << '\n';
    }
    std::ostringstream s;
    s.precision(12);
    s << "NODES\n";
    for (const Node& p : nodes) s << std::get<0>(p) << ' ' << std::get<1>(p) << ' ' << std::get<2>(p) << '\n';
    s << "\nELEMENTS\nINTEG6\n" << elements.str() << "\n\n";
    if (node_count != nullptr) *node_count = nodes.size();
    return s.str();
}

}  // namespace zebtest
