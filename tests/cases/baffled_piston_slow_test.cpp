// Whole solver runs of a flat circular piston set in an infinite rigid baffle (SOLVING RIGIDBAF on the
// plane XOY) against the Rayleigh integral p(x) = -2 rho omega^2 u \int G dS, G = exp(ikR) / (4 pi R),
// the piston moving with the uniform displacement u along +z, the fluid above it: the far field (values,
// levels and phases), the near field on the axis and at a distance, the pressure printed on the face
// (with the sign of the pressure) and the radiation impedance.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/listing.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/test_support.h"

namespace {

using cplx = std::complex<double>;
constexpr double kPi = 3.141592653589793;

// ---- The mesh ----

// One element: its node count (6 or 8) and node numbers.
struct Element {
    int nne = 8;
    std::array<int32_t, 8> nodes{};
};

// A disc of radius A at z = 0: a square core of M x M cells, half-side A / 2, and on each side of it a band
// of M x R 8-node quadrilaterals out to a quarter of the circle, each node of the band on the straight
// line from its point of the square side to the point of the circle at the same parameter. A core cell is
// one quadrilateral, or two 6-node triangles cut along its diagonal from (i, j) to (i + 1, j + 1).
// Quadrilateral: corners 1 (i, j), 2 (i + 1, j), 3 (i, j + 1), 4 (i + 1, j + 1), mid-sides 5 on 1-2, 6 on
// 1-3, 7 on 2-4, 8 on 3-4; triangle: corners 1, 2, 3, mid-sides 4 on 1-2, 5 on 2-3, 6 on 3-1; either way
// (X2 - X1) x (X3 - X1) points along +z, into the fluid.
struct Disc {
    std::vector<std::array<double, 2>> nodes;  // x, y of node i at [i - 1]
    std::vector<Element> elements;
};

Disc piston_mesh(double a, int m, int r, bool triangles = false) {
    Disc d;
    std::map<std::pair<long long, long long>, int32_t> numbers;
    auto node = [&](const std::array<double, 2>& p) {
        const std::pair<long long, long long> key{std::llround(p[0] * 1e9), std::llround(p[1] * 1e9)};
        auto it = numbers.find(key);
        if (it != numbers.end()) return it->second;
        d.nodes.push_back(p);
        return numbers[key] = static_cast<int32_t>(d.nodes.size());
    };
    // The nodes of a cell in steps of half a cell from its corner (i, j).
    constexpr int kQuad[8][2] = {{0, 0}, {2, 0}, {0, 2}, {2, 2}, {1, 0}, {0, 1}, {2, 1}, {1, 2}};
    constexpr int kTriangles[2][6][2] = {{{0, 0}, {2, 0}, {2, 2}, {1, 0}, {2, 1}, {1, 1}},
                                         {{0, 0}, {2, 2}, {0, 2}, {1, 1}, {1, 2}, {0, 1}}};
    // The elements of a grid of NI x NJ cells whose point at half-steps (u, v) is AT(u, v).
    auto grid = [&](int ni, int nj, bool split, auto at) {
        for (int cj = 0; cj < nj; ++cj)
            for (int ci = 0; ci < ni; ++ci) {
                auto add = [&](int nne, const int(*steps)[2]) {
                    Element e{nne, {}};
                    for (int k = 0; k < nne; ++k) e.nodes[k] = node(at(2 * ci + steps[k][0], 2 * cj + steps[k][1]));
                    d.elements.push_back(e);
                };
                if (split) {
                    add(6, kTriangles[0]);
                    add(6, kTriangles[1]);
                } else {
                    add(8, kQuad);
                }
            }
    };
    const double s = 0.5 * a;
    grid(m, m, triangles, [&](int u, int v) {
        return std::array<double, 2>{s * (double(u) / m - 1.0), s * (double(v) / m - 1.0)};
    });
    // The band on the side x = s, u outwards and v along +y, turned by quarter turns onto the other sides
    // (a turn keeps the orientation).
    for (int turn = 0; turn < 4; ++turn) {
        grid(r, m, false, [&](int u, int v) {
            const double t = double(u) / (2 * r), xi = double(v) / m - 1.0, phi = xi * kPi / 4.0;
            double x = (1.0 - t) * s + t * a * std::cos(phi), y = (1.0 - t) * s * xi + t * a * std::sin(phi);
            for (int q = 0; q < turn; ++q) x = -std::exchange(y, x);
            return std::array<double, 2>{x, y};
        });
    }
    return d;
}

// ---- The exact pressures ----

struct GaussRule {
    std::vector<double> x, w;  // nodes and weights on [-1, 1]
};
// The N-point Gauss-Legendre rule (Newton's method on P_N).
GaussRule gauss_legendre(unsigned n) {
    GaussRule g;
    for (unsigned i = 1; i <= n; ++i) {
        double x = std::cos(kPi * (i - 0.25) / (n + 0.5)), dp = 0.0;
        for (int it = 0; it < 100; ++it) {
            dp = n * (x * std::legendre(n, x) - std::legendre(n - 1, x)) / (x * x - 1.0);
            const double dx = std::legendre(n, x) / dp;
            x -= dx;
            if (std::abs(dx) < 1e-15) break;
        }
        dp = n * (x * std::legendre(n, x) - std::legendre(n - 1, x)) / (x * x - 1.0);
        g.x.push_back(x);
        g.w.push_back(2.0 / ((1.0 - x * x) * dp * dp));
    }
    return g;
}

// The Struve function H1(x) = (2 / pi) sum_m (-1)^m x^(2m+2) / ((1 3 ... (2m+1))^2 (2m+3)), summed until
// the terms no longer count (x up to about 20).
double struve_h1(double x) {
    double term = x * x / 3.0, sum = 0.0;  // the term of m with the factor (2m+3) taken out, times it
    for (int m = 0; m < 200 && std::abs(term) > 1e-17 * std::abs(sum); ++m) {
        sum += term;
        term *= -x * x * (2 * m + 3) / ((2.0 * m + 3) * (2.0 * m + 3) * (2 * m + 5));
    }
    return 2.0 / kPi * sum;
}

// The piston of radius A moving with the displacement U along +z in a rigid baffle at z = 0, the fluid of
// density RHO on the side z > 0, at angular frequency OMEGA and wave number K. The time factor is
// exp(-i omega t) (outgoing waves exp(ikR)) unless TIME_SIGN is 1 ("+IWT", waves exp(-ikR)); the
// pressure gradient along the normal into the fluid is rho omega^2 u in both.
struct BaffledPiston {
    double a, k, rho, omega;
    cplx u;
    int time_sign = 0;

    double s() const { return time_sign == 1 ? -1.0 : 1.0; }
    cplx drive() const { return rho * omega * omega * u; }
    cplx wave(double r) const { return std::exp(cplx(0.0, s() * k * r)); }

    // At (x, y, z) off the disc: -2 drive \int exp(iskR) / (4 pi R) dS in 48 x 96 points (radius by Gauss,
    // azimuth by the trapezoidal rule, exact for a periodic integrand of this smoothness).
    cplx at(double x, double y, double z) const {
        static const GaussRule g = gauss_legendre(48);
        constexpr int kAzimuths = 96;
        cplx sum = 0.0;
        for (std::size_t i = 0; i < g.x.size(); ++i) {
            const double r = 0.5 * a * (g.x[i] + 1.0), w = 0.5 * a * g.w[i] * r * 2.0 * kPi / kAzimuths;
            for (int j = 0; j < kAzimuths; ++j) {
                const double phi = 2.0 * kPi * j / kAzimuths;
                const double dist = std::hypot(x - r * std::cos(phi), y - r * std::sin(phi), z);
                sum += w * wave(dist) / (4.0 * kPi * dist);
            }
        }
        return -2.0 * drive() * sum;
    }
    // On the axis at height Z >= 0: the ring integral in closed form.
    cplx axis(double z) const { return -drive() * (wave(std::hypot(z, a)) - wave(z)) / cplx(0.0, s() * k); }
    // On the face at distance RHO0 <= A from the centre, in polar coordinates about the point: the
    // distance to the rim along azimuth phi is R(phi) = sqrt(a^2 - rho0^2 sin^2) - rho0 cos, and the
    // radial integral is (exp(iskR) - 1) / (isk). Trapezoidal rule over 4096 azimuths.
    cplx face(double rho0) const {
        constexpr int kAzimuths = 4096;
        cplx sum = 0.0;
        for (int j = 0; j < kAzimuths; ++j) {
            const double phi = 2.0 * kPi * j / kAzimuths, sn = rho0 * std::sin(phi);
            const double r = std::sqrt(std::max(a * a - sn * sn, 0.0)) - rho0 * std::cos(phi);
            sum += wave(r) - 1.0;
        }
        return -2.0 * drive() * sum * (2.0 * kPi / kAzimuths) / (4.0 * kPi * cplx(0.0, s() * k));
    }
    // The far field r exp(-iskr) p(r, theta): -drive (a^2 / 2) 2 J1(x) / x, x = ka sin(theta).
    cplx far(double theta) const {
        const double x = k * a * std::sin(theta);
        const double directivity = std::abs(x) < 1e-12 ? 1.0 : 2.0 * std::cyl_bessel_j(1.0, x) / x;
        return -drive() * 0.5 * a * a * directivity;
    }
    // The radiation impedance, force over the normal velocity -is omega u: rho c pi a^2 (R1 - is X1) with
    // R1 = 1 - 2 J1(2ka) / (2ka) and X1 = 2 H1(2ka) / (2ka).
    cplx impedance() const {
        const double x = 2.0 * k * a, c = omega / k;
        const double r1 = 1.0 - 2.0 * std::cyl_bessel_j(1.0, x) / x, x1 = 2.0 * struve_h1(x) / x;
        return rho * c * kPi * a * a * cplx(r1, -s() * x1);
    }
};

// The yardstick checked against itself: the quadrature against the closed form on the axis, the far
// field against the quadrature far away, the face pressure against the axis at the centre, and the
// impedance against the face pressure integrated over the disc.
TEST(BaffledPistonExact, FormsAgree) {
    for (int time_sign : {0, 1}) {
        for (double ka : {0.3, 1.0, 4.0}) {
            SCOPED_TRACE(testing::Message() << "ka " << ka << " time sign " << time_sign);
            const double a = 0.5, k = ka / a;
            const BaffledPiston p{a, k, 1000.0, 1500.0 * k, {1.0e-6, -0.4e-6}, time_sign};
            const double scale = std::abs(p.axis(0.0));
            for (double z : {0.3 * a, 2.0 * a}) EXPECT_LT(std::abs(p.at(0.0, 0.0, z) - p.axis(z)), 1e-10 * scale);
            EXPECT_LT(std::abs(p.face(0.0) - p.axis(0.0)), 1e-12 * scale);
            const double far = 1.0e4 * a;
            for (double theta : {0.0, 0.5, 1.2}) {
                const cplx seen = far * p.at(far * std::sin(theta), 0.0, far * std::cos(theta)) / p.wave(far);
                EXPECT_LT(std::abs(seen - p.far(theta)), 2e-3 * std::abs(p.far(0.0))) << "theta " << theta;
            }
            static const GaussRule g = gauss_legendre(64);
            cplx force = 0.0;
            for (std::size_t i = 0; i < g.x.size(); ++i) {
                const double r = 0.5 * a * (g.x[i] + 1.0);
                force += 0.5 * a * g.w[i] * 2.0 * kPi * r * p.face(r);
            }
            const cplx z = force / (cplx(0.0, -p.s() * p.omega) * p.u);
            EXPECT_LT(std::abs(z - p.impedance()), 1e-4 * std::abs(p.impedance()));
            // The reactance is that of a mass: -i omega m under exp(-i omega t).
            EXPECT_LT(p.s() * p.impedance().imag(), 0.0);
        }
    }
}

// ---- The runs ----

struct PistonRun {
    double a = 0.5;  // radius (m)
    double ka = 1.0;
    int time_sign = 0;                       // TIMEDEP: 0 not given, 1 "+IWT"
    int core = 6, band = 3;                  // cells of the mesh: M and R of piston_mesh
    bool triangles = false;                  // the core in triangles
    double bulk = 2.25e9, density = 1000.0;  // water
    cplx u = {1.0e-6, -0.4e-6};              // displacement along +z (m)

    // The frequency, sound speed and wave number as the solver forms them from the 32-bit values read.
    double frequency() const { return ka * std::sqrt(bulk / density) / (2.0 * kPi * a); }
    double c() const { return std::sqrt(double(float(bulk)) / double(float(density))); }
    double omega() const { return 2.0 * kPi * double(float(frequency())); }
    double k() const { return omega() / double(float(c())); }
    BaffledPiston exact() const { return {a, k(), double(float(density)), omega(), u, time_sign}; }
};

// The far-field diagrams, the near-field requests (a list of points on the axis, then a diagram at the
// distance 2a) and the impedance asked of every run.
const double kFarTheta[] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
const double kFarPhi[] = {0, 15, 30, 45, 60, 75, 90};     // at theta 60
const double kAxis[] = {0.1, 0.5, 1.0, 2.0, 4.0};         // heights in radii
const double kNearTheta[] = {0, 15, 30, 45, 60, 75, 90};  // at phi 30, distance 2a

std::string requests(const PistonRun& run) {
    std::ostringstream s;
    s.precision(12);
    s << "IMPEDANC RADIATIO\nREFERENC\nVELOCITY AVERAGE\n";
    s << "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 90\nSTEP 10\nTHETA 60\nSPAN PHI 0 90\nSTEP 15\n\n";
    s << "NEARFIEL\nNODES NUMBER " << std::size(kAxis) << '\n';
    for (double z : kAxis) s << "0 0 " << z * run.a << '\n';
    s << "PATTERN BISTATIC\nPHI 30\nDISTANCE " << 2.0 * run.a << "\nSPAN THETA 0 90\nSTEP 15\n\n";
    if (run.time_sign == 1) s << "TIMEDEP\n+IWT\n";
    return s.str();
}

std::string command_file(const Disc& d, const PistonRun& run) {
    std::ostringstream s;
    s.precision(12);
    s << "* baffled piston\nLANGUAGE ENGLISH\nNODES\n";
    for (const auto& p : d.nodes) s << p[0] << ' ' << p[1] << " 0\n";
    // One group of elements per kind, each ended by an empty record, and the command by another.
    s << "\nELEMENTS\n";
    for (int nne : {6, 8}) {
        bool named = false;
        for (const Element& e : d.elements) {
            if (e.nne != nne) continue;
            if (!std::exchange(named, true)) s << (nne == 6 ? "INTEG6\n" : "INTEG8\n");
            for (int k = 0; k < nne; ++k) s << e.nodes[k] << (k + 1 < nne ? ' ' : '\n');
        }
        if (named) s << '\n';
    }
    s << "\nEXTERNAL\n0 0 " << 10.0 * run.a << "\nPROPAGAT RADIATIO\nDISPLACE INCOMING\n";
    for (std::size_t i = 0; i < d.nodes.size(); ++i) s << i + 1 << " 0 0 " << run.u.real() << '\n';
    for (std::size_t i = 0; i < d.nodes.size(); ++i) s << i + 1 << " 0 0 " << run.u.imag() << '\n';
    s << "MATERIAL\nWATER\n" << run.bulk << ' ' << run.density << "\nFREQUENC\n" << run.frequency() << '\n';
    s << "ALGORITH MEMORY\nSOLVING RIGIDBAF\nXOY\nINTEGRAT\n4 4\n" << requests(run) << "END\n";
    return s.str();
}

// ---- The listing ----

// The surface results by node, the field tables in the order printed, and the impedance line "Z = re im".
struct Listing {
    std::map<int, cplx> face;
    std::vector<zebtest::FieldTable> tables;
    cplx z;
};

Listing read_listing(const std::string& text) {
    Listing l;
    for (const zebtest::SurfaceRow& r : zebtest::surface_rows(text)) l.face[r.node] = r.p;
    l.tables = zebtest::field_tables(text);
    l.z = zebtest::labelled(text, "Z =");
    return l;
}

// ---- The comparisons ----

using zebtest::worst_relative;

struct RunErrors {
    double face = 1e9, far = 1e9, axis = 1e9, near = 1e9, impedance = 1e9;
    double level = 1e9, phase = 1e9;  // largest level difference (dB) and phase difference (degrees)
};

RunErrors run_piston(const PistonRun& run) {
    const Disc d = piston_mesh(run.a, run.core, run.band, run.triangles);
    zebtest::TempDir dir;
    zebtest::write_file("piston.zeb", command_file(d, run));
    const zebtest::ChildResult r = zebtest::run_child(zebtest::built("bin/zebsolve"), {"piston", "zeb"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string text = zebtest::read_file("piston.lst");
    const Listing l = read_listing(text);
    const BaffledPiston p = run.exact();
    RunErrors e;

    std::vector<cplx> got, want;
    for (std::size_t i = 0; i < d.nodes.size(); ++i) {
        const auto it = l.face.find(int(i) + 1);
        got.push_back(it == l.face.end() ? cplx(std::nan("")) : it->second);
        want.push_back(p.face(std::min(std::hypot(d.nodes[i][0], d.nodes[i][1]), run.a)));
    }
    e.face = worst_relative(got, want);
    e.impedance = std::abs(l.z - p.impedance()) / std::abs(p.impedance());
    if (l.tables.size() != 4) {
        ADD_FAILURE() << "field tables: " << l.tables.size() << "\n" << text;
        return e;
    }
    // The far field: the complex values, and the printed levels and phases.
    got.clear();
    want.clear();
    e.level = e.phase = 0.0;
    auto far_row = [&](const zebtest::FieldRow& row, double theta) {
        const cplx x = p.far(theta * kPi / 180.0);
        got.push_back(row.p);
        want.push_back(x);
        e.level = std::max(e.level, std::abs(row.level - (20.0 * std::log10(std::abs(x)) + 120.0)));
        if (std::abs(x) > 0.2 * std::abs(p.far(0.0))) {
            const double dphi = std::remainder(row.phase - std::arg(x) * 180.0 / kPi, 360.0);
            e.phase = std::max(e.phase, std::abs(dphi));
        }
    };
    for (std::size_t i = 0; i < l.tables[0].rows.size() && i < std::size(kFarTheta); ++i)
        far_row(l.tables[0].rows[i], kFarTheta[i]);
    for (const zebtest::FieldRow& row : l.tables[1].rows) far_row(row, 60.0);
    if (l.tables[0].rows.size() + l.tables[1].rows.size() != std::size(kFarTheta) + std::size(kFarPhi)) got.clear();
    e.far = worst_relative(got, want);
    // The near field: the points on the axis, then the diagram at the distance 2a.
    got.clear();
    want.clear();
    for (const auto& row : l.tables[2].rows) got.push_back(row.p);
    for (double z : kAxis) want.push_back(p.axis(z * run.a));
    e.axis = worst_relative(got, want);
    got.clear();
    want.clear();
    for (const auto& row : l.tables[3].rows) got.push_back(row.p);
    for (double theta : kNearTheta) {
        const double t = theta * kPi / 180.0, f = kPi / 6.0, rr = 2.0 * run.a;
        want.push_back(p.at(rr * std::sin(t) * std::cos(f), rr * std::sin(t) * std::sin(f), rr * std::cos(t)));
    }
    e.near = worst_relative(got, want);
    std::cout << "ka " << run.ka << " time sign " << run.time_sign << " mesh " << run.core << 'x' << run.band
              << (run.triangles ? " triangles" : "") << " (" << d.nodes.size() << " nodes): face " << e.face
              << ", far field " << e.far << " (level " << e.level << " dB, phase " << e.phase << " deg), axis "
              << e.axis << ", near field " << e.near << ", impedance " << e.impedance << " " << l.z << " exact "
              << p.impedance() << '\n';
    return e;
}

// The runs: low and high frequency (at ka = 4 the far field passes through its first zero before 90
// degrees), both time conventions, the core in quadrilaterals or in triangles. The tables print four
// digits and the phases to 0.1 degree, which bound what is measured: face 8.5e-4, far field 2.4e-4, axis
// 2.8e-4, near field 2.2e-4, impedance 1.3e-3, levels 0.005 dB, phases 0.002 degree. The tolerances are
// about twice that (the phase's, the printed step).
TEST(BaffledPiston, FieldsFacePressureAndImpedanceMatchTheRayleighIntegral) {
    struct Case {
        double ka;
        int time_sign;
        bool triangles;
    };
    for (const Case& c : {Case{0.5, 0, false}, Case{2.0, 1, true}, Case{4.0, 0, false}}) {
        SCOPED_TRACE(testing::Message() << "ka " << c.ka << " time sign " << c.time_sign
                                        << (c.triangles ? ", triangles" : ", quadrilaterals"));
        PistonRun run;
        run.ka = c.ka;
        run.time_sign = c.time_sign;
        run.triangles = c.triangles;
        const RunErrors e = run_piston(run);
        // The face pressure with the sign of the pressure (-2 times the single layer of dp/dn).
        EXPECT_LT(e.face, 2e-3);
        EXPECT_LT(e.impedance, 3e-3);
        // The fields, twice what the element loop integrates over the surface alone.
        EXPECT_LT(e.far, 6e-4);
        EXPECT_LT(e.level, 0.01);
        EXPECT_LT(e.phase, 0.1);
        EXPECT_LT(e.axis, 6e-4);
        EXPECT_LT(e.near, 6e-4);
    }
}

}  // namespace
