// The null field's nodal pressures (SOLVING NULLFIEL, PRESSURE QUADRATI) judged by the residual of their
// surface equation, run by the built zebsolve: the Helmholtz collocation rows applied to the solved pressures
// measure their distance to the HELMHOLT solution on the same mesh, which the least squares' own residual and
// the conditioning of the rows let through on bodies with tips and necks. A body about the axis z, its
// meridian revolved into 6-node triangles, in a plane wave along x: the cylinder capped by cones to tips and
// the dumbbell, from fifteen origins inside; the sphere of the same mesh as the right run beside them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/listing.h"
#include "tests/support/test_support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

enum class Body { kSphere, kConeTip, kDumbbell };

// The meridian (r, z) from the upper pole to the lower one, two points a generating line: the sphere of radius
// 1 in 6 lines; the cylinder of radius 0.4, straight for |z| <= 0.4, capped by cones to tips at z = +-0.8, in 2
// lines a cone and 2 on the side; the dumbbell, two spheres of radius 0.45 at z = +-0.6 joined by a neck of
// radius 0.2, in 2 lines a sphere (from its pole to the neck) and 1 on the neck; FINER times as many lines.
std::vector<std::array<double, 2>> meridian(Body body, int finer = 1) {
    std::vector<std::array<double, 2>> p;
    const auto arc = [&](double zc, double r, double e0, double e1, int lines) {
        for (int j = 0; j < 2 * lines; ++j) {
            const double e = e0 + (e1 - e0) * j / (2.0 * lines);
            p.push_back({r * std::cos(e), zc + r * std::sin(e)});
        }
    };
    const auto line = [&](double r0, double z0, double r1, double z1, int lines) {
        for (int j = 0; j < 2 * lines; ++j) {
            const double t = j / (2.0 * lines);
            p.push_back({r0 + (r1 - r0) * t, z0 + (z1 - z0) * t});
        }
    };
    switch (body) {
        case Body::kSphere:
            arc(0.0, 1.0, kPi / 2, -kPi / 2, 6 * finer);
            p.push_back({0.0, -1.0});
            break;
        case Body::kConeTip:
            line(0.0, 0.8, 0.4, 0.4, 2 * finer);
            line(0.4, 0.4, 0.4, -0.4, 2 * finer);
            line(0.4, -0.4, 0.0, -0.8, 2 * finer);
            p.push_back({0.0, -0.8});
            break;
        case Body::kDumbbell: {
            const double neck = std::asin(0.2 / 0.45), h = 0.45 * std::cos(neck);
            arc(0.6, 0.45, kPi / 2, neck - kPi / 2, 2 * finer);
            line(0.2, 0.6 - h, 0.2, h - 0.6, finer);
            arc(-0.6, 0.45, kPi / 2 - neck, -kPi / 2, 2 * finer);
            p.push_back({0.0, -1.05});
            break;
        }
    }
    p.front()[0] = p.back()[0] = 0.0;
    return p;
}

// The meridian revolved on NPHI sectors into 6-node triangles turned outward: the NODES and ELEMENTS records.
// A node is keyed by its meridian point and its angle in half sectors (none on the axis).
std::string revolved_mesh(const std::vector<std::array<double, 2>>& m, int nphi) {
    std::map<std::pair<std::size_t, int>, int> index;
    std::vector<std::array<double, 3>> nodes;
    const auto node = [&](std::size_t q, int half) {
        const bool axis = m[q][0] == 0.0;
        const auto [it, added] = index.emplace(std::pair{q, axis ? 0 : half % (2 * nphi)}, int(nodes.size()) + 1);
        const double phi = kPi * half / nphi;
        if (added) nodes.push_back({m[q][0] * std::cos(phi), m[q][0] * std::sin(phi), m[q][1]});
        return it->second;
    };
    std::vector<std::array<int, 6>> elements;
    for (std::size_t a = 0; a + 2 < m.size(); a += 2) {
        const std::size_t c = a + 1, b = a + 2;
        for (int j = 0; j < nphi; ++j) {
            const int p0 = 2 * j, pm = 2 * j + 1, p1 = 2 * j + 2;
            std::vector<std::array<int, 6>> t;
            if (m[a][0] > 0.0 && m[b][0] > 0.0) {
                t.push_back({node(a, p0), node(b, p0), node(b, p1), node(c, p0), node(b, pm), node(c, pm)});
                t.push_back({node(a, p0), node(b, p1), node(a, p1), node(c, pm), node(c, p1), node(a, pm)});
            } else if (m[a][0] == 0.0) {
                t.push_back({node(b, p0), node(b, p1), node(a, 0), node(b, pm), node(c, p1), node(c, p0)});
            } else {
                t.push_back({node(a, p0), node(b, 0), node(a, p1), node(c, p0), node(c, p1), node(a, pm)});
            }
            // Outward: the meridian runs from the upper pole down, its outward normal (z_a - z_b, r_b - r_a).
            const double phi = kPi * pm / nphi, nr = m[a][1] - m[b][1], nz = m[b][0] - m[a][0];
            const std::array<double, 3> out{nr * std::cos(phi), nr * std::sin(phi), nz};
            for (auto& e : t) {
                const auto& p = nodes[std::size_t(e[0] - 1)];
                const auto& q = nodes[std::size_t(e[1] - 1)];
                const auto& r = nodes[std::size_t(e[2] - 1)];
                const std::array<double, 3> u{q[0] - p[0], q[1] - p[1], q[2] - p[2]};
                const std::array<double, 3> v{r[0] - p[0], r[1] - p[1], r[2] - p[2]};
                const double dot = (u[1] * v[2] - u[2] * v[1]) * out[0] + (u[2] * v[0] - u[0] * v[2]) * out[1] +
                                   (u[0] * v[1] - u[1] * v[0]) * out[2];
                if (dot < 0.0) e = {e[0], e[2], e[1], e[5], e[4], e[3]};
                elements.push_back(e);
            }
        }
    }
    std::ostringstream s;
    s.precision(12);
    s << "NODES\n";
    for (const auto& p : nodes) s << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
    s << "\nELEMENTS\nINTEG6\n";
    for (const auto& e : elements)
        s << e[0] << ' ' << e[1] << ' ' << e[2] << ' ' << e[3] << ' ' << e[4] << ' ' << e[5] << '\n';
    return s.str() + "\n\n";
}

// Fifteen origins inside a body of half-length HZ and radius R: the centre, +-HZ/2 on the axis, +-0.4 R on x
// and y, and the eight (+-0.3 R, +-0.3 R, +-HZ/2).
std::string origins(double hz, double r) {
    std::ostringstream s;
    s << "ORIGINS\nNUMBER 15\n0 0 0\n0 0 " << hz / 2 << "\n0 0 " << -hz / 2 << '\n';
    s << 0.4 * r << " 0 0\n" << -0.4 * r << " 0 0\n0 " << 0.4 * r << " 0\n0 " << -0.4 * r << " 0\n";
    for (double x : {1.0, -1.0})
        for (double y : {1.0, -1.0})
            for (double z : {1.0, -1.0}) s << 0.3 * r * x << ' ' << 0.3 * r * y << ' ' << z * hz / 2 << '\n';
    return s.str() + "CLOSENOD DESACTIV\n";
}

struct Outcome {
    int exit_code = -1;
    std::string listing, terminal;
};

Outcome run(Body body, double k, bool helmholtz) {
    const double hz = body == Body::kSphere ? 1.0 : body == Body::kConeTip ? 0.8 : 1.05;
    const double r = body == Body::kSphere ? 1.0 : body == Body::kConeTip ? 0.4 : 0.2;
    std::ostringstream s;
    s << "LANGUAGE ENGLISH\n" << revolved_mesh(meridian(body), 8) << "EXTERNAL\n0 0 10\n";
    s << "PROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\nMATERIAL\nWATER\n2.25e9 1000\nFREQUENC\n"
      << k * 1500.0 / (2 * kPi) << "\nALGORITH MEMORY\n";
    if (helmholtz)
        s << "SOLVING HELMHOLT\nINTEGRAT\n4 4\n";
    else
        s << "SOLVING NULLFIEL\nINTEGRAT\n4 4 10 10\nPRESSURE\nQUADRATI\nMAXDEGRE\n8\n" << origins(hz, r);
    s << "TIMEDEP\n-IWT\nEND\n";
    zebtest::TempDir dir;
    zebtest::write_file("case.zeb", s.str());
    const zebtest::ChildResult c = zebtest::run_child(zebtest::built("bin/zebsolve"), {"case", "zeb"});
    return {c.exit_code, zebtest::read_file("case.lst"), c.out + c.err};
}

// OBLICAXI harmonic HARMONIC of a wave at 50 degrees from the axis on the meridian three times finer, from the
// centre and half the half-length HZ each way on the axis (MAXDEGRE 32).
Outcome harmonic_run(Body body, double k, int harmonic, double hz) {
    const std::vector<std::array<double, 2>> m = meridian(body, 3);
    std::ostringstream s;
    s.precision(12);
    s << "LANGUAGE ENGLISH\nPROBLEM\nOBLICAXI\nNHARMONI " << harmonic << "\nNODES\n";
    for (const auto& p : m) s << p[0] << ' ' << p[1] << " 0\n";
    s << "\nELEMENTS\nINTEG3\n";
    for (std::size_t e = 0; e + 2 < m.size(); e += 2) s << e + 1 << ' ' << e + 2 << ' ' << e + 3 << '\n';
    s << "\n\nPROPAGAT SCATTERI\nPLANEWAV\n1\n1 50 0\nMATERIAL\nWATER\n2.25e9 1000\nFREQUENC\n"
      << k * 1500.0 / (2 * kPi) << "\nALGORITH MEMORY\nSOLVING NULLFIEL\nINTEGRAT\n16 8 16 16\nPRESSURE\nQUADRATI\n"
      << "MAXDEGRE\n32\nORIGINS\nNUMBER 3\n0 0 0\n0 0 " << hz / 2 << "\n0 0 " << -hz / 2
      << "\nCLOSENOD DESACTIV\nTIMEDEP\n-IWT\nEND\n";
    zebtest::TempDir dir;
    zebtest::write_file("case.zeb", s.str());
    const zebtest::ChildResult c = zebtest::run_child(zebtest::built("bin/zebsolve"), {"case", "zeb"});
    return {c.exit_code, zebtest::read_file("case.lst"), c.out + c.err};
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Measured against COUPLING QUADRATI on the meridian cut 27 times finer (HELMHOLT on these meshes within 0.2 to
// 0.7 %): the cone-tipped cylinder at k 1 1.41 % off at a residual of 0.0115 (conditioning 2.5, least squares
// 0.0046) and at k 2.5 3.30 % at 0.027 (conditioning 10.7); the dumbbell at k 1 1.47 % at 0.0073; the sphere
// at k 1 0.41 % at 0.0024, accepted, its pressures within 0.5 % of HELMHOLT's on the same mesh.
TEST(NullFieldNodalResidual, OffTheSurfaceEquationIsRefused) {
    const struct {
        const char* name;
        Body body;
        double k;
        bool refused;
    } rows[] = {
        {"cone-tipped cylinder, k 1", Body::kConeTip, 1.0, true},
        {"cone-tipped cylinder, k 2.5", Body::kConeTip, 2.5, true},
        {"dumbbell, k 1", Body::kDumbbell, 1.0, true},
        {"sphere, k 1", Body::kSphere, 1.0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome null_field = run(row.body, row.k, false);
        EXPECT_TRUE(has(null_field.listing, "residual of the surface equation, relative to the largest pressure"))
            << null_field.listing;
        EXPECT_EQ(has(null_field.terminal, "Message: SOLCN 25"), row.refused) << null_field.terminal;
        EXPECT_EQ(null_field.exit_code, row.refused ? 3 : 0) << null_field.terminal;
        // Refused before any result; the accepted run beside HELMHOLT's on its mesh.
        EXPECT_EQ(has(null_field.listing, "Results of load case"), !row.refused);
        if (row.refused) continue;
        const Outcome helmholtz = run(row.body, row.k, true);
        ASSERT_EQ(helmholtz.exit_code, 0) << helmholtz.terminal;
        const auto a = zebtest::surface_rows(null_field.listing), b = zebtest::surface_rows(helmholtz.listing);
        ASSERT_EQ(a.size(), b.size());
        double largest = 0.0, off = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            largest = std::max(largest, std::abs(b[i].p));
            off = std::max(off, std::abs(a[i].p - b[i].p));
        }
        EXPECT_LT(off / largest, 0.01);
    }
}

// A meridian's OBLICAXI harmonic 3 at k 0.1: the dumbbell on 15 lines 1.27 % off at a residual of 0.0066
// (least squares 0.0095 under their 0.07, conditioning 0.45 under 2); the sphere on 18 lines accepted at 0.0025
// (on 16 lines 0.41 % off at 0.0024).
TEST(NullFieldNodalResidual, HarmonicOffTheSurfaceEquationIsRefused) {
    const Outcome dumbbell = harmonic_run(Body::kDumbbell, 0.1, 3, 1.05);
    EXPECT_EQ(dumbbell.exit_code, 3) << dumbbell.terminal;
    EXPECT_TRUE(has(dumbbell.terminal, "Message: SOLCN 25")) << dumbbell.terminal;
    const Outcome sphere = harmonic_run(Body::kSphere, 0.1, 3, 1.0);
    EXPECT_EQ(sphere.exit_code, 0) << sphere.terminal;
    EXPECT_TRUE(has(sphere.listing, "residual of the surface equation, relative to the largest pressure"));
}

}  // namespace
