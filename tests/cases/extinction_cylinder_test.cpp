// A closed cylinder of 6-node triangles, rigid in a plane wave along its axis, solved with SOLVING COUPLING and
// PRESSURE FOURIER: a series that converges to a pressure about 3 % off, which the field drawn toward the
// centre of the body does not see, is refused by the points beside its edges (SOLCN 20).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

using Node = std::tuple<double, double, double>;

// The cylinder of radius 0.5 and length 1.2 about the axis z: each end of rings of 6 j nodes (j = 0 to 2),
// the side of 4 rows of 12; triangles between neighbouring rings, outward, with their middle nodes on the
// surface.
std::string cylinder_mesh() {
    constexpr double kR = 0.5, kHalf = 0.6, kPi = 3.14159265358979323846;
    std::vector<Node> nodes;
    std::map<Node, int> index;
    const auto node = [&](double x, double y, double z) {
        const auto r = [](double v) { return std::round(v * 1e10) / 1e10 + 0.0; };
        const Node p{r(x), r(y), r(z)};
        const auto [it, added] = index.emplace(p, static_cast<int>(nodes.size()));
        if (added) nodes.push_back(p);
        return it->second;
    };
    const auto ring = [&](double radius, double z, int n) {
        std::vector<int> ids;
        for (int t = 0; t < n; ++t)
            ids.push_back(node(radius * std::cos(2 * kPi * t / n), radius * std::sin(2 * kPi * t / n), z));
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
    for (const double z : {kHalf, -kHalf}) {
        std::vector<int> inner = ring(0.0, z, 1);
        for (int j = 1; j <= 2; ++j) {
            std::vector<int> outer = ring(kR * j / 2, z, 6 * j);
            strip(inner, outer);
            inner = outer;
        }
    }
    std::vector<int> row = ring(kR, kHalf, 12);
    for (int i = 1; i <= 4; ++i) {
        std::vector<int> next = ring(kR, kHalf - 2 * kHalf * i / 4, 12);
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
        if (std::abs(std::hypot(at(a, 0), at(a, 1)) - kR) < 1e-9 &&
            std::abs(std::hypot(at(b, 0), at(b, 1)) - kR) < 1e-9) {
            const double r = std::hypot(m[0], m[1]);
            m[0] *= kR / r;
            m[1] *= kR / r;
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
        const bool end = std::abs(std::abs(centre[2]) - kHalf) < 1e-9;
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
    return s.str();
}

std::string commands(int order) {
    // k = 2.5 in water: 1500 * 2.5 / (2 pi) Hz.
    return "* cylinder\nLANGUAGE ENGLISH\n" + cylinder_mesh() +
           "EXTERNAL\n0 0 10\nPROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\nMATERIAL\nWATER\n2.25e9 1000\nFREQUENC\n"
           "596.8310366\nALGORITH MEMORY\nSOLVING COUPLING\nPRESSURE\nFOURIER\nFOURIER\n" +
           std::to_string(order) + " 0\nMAXDEGRE\n8\nINTEGRAT\n4 4 10 10\nEND\n";
}

// FOURIER 11 0 is 2.9 % off the Helmholtz solution on this mesh (HELMHOLT and COUPLING QUADRATI agree within
// 0.2 %), its field 0.13 % toward the centre and 0.57 % beside the edges.
TEST(ExtinctionCylinder, SeriesOffAtTheEndsIsRefusedByThePointsBesideTheEdges) {
    zebtest::TempDir dir;
    const zebtest::SolverRun r = zebtest::run_solver_in_child(commands(11), nullptr, "cyl");
    EXPECT_EQ(r.exit_code, 3) << r.terminal;
    EXPECT_NE(r.terminal.find("SOLCN 20"), std::string::npos) << r.terminal;
}

}  // namespace
