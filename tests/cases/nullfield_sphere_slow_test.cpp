// Whole runs of the null-field formulation on spheres, compared with exact solutions: the rigid sphere in a
// plane wave and the pulsating sphere, with the pressure as nodal values (QUADRATI) and as a Fourier series
// (FOURIER), on a three-dimensional mesh and on a meridian; the rigid sphere seen from an origin off the
// centre in a wave off the axis, which must give the pressure of the centred case; and the far and near
// fields, the radiation impedance and the self-scattering coefficient that the surface solution gives.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "solver/results/nullfield_results.h"
#include "tests/cases/option_matrix_exact.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

using zebtest::cplx;
using zebtest::SphereLoad;
using zebtest::SphereRun;
constexpr double kPi = 3.141592653589793;
constexpr double kRadius = 1.5;
const cplx kDisplacement = {2e-6, -1e-6};

struct NullRun {
    const char* name;
    bool meridian;
    bool fourier;  // FOURIER P Q in place of QUADRATI
    double ka;
    double theta_deg;  // wave direction (the meridian takes 0)
    double phi_deg;
    std::string origins;  // ORIGINS command, empty for the default origin
    int time_sign = 0;
    int fourier_p = 8, fourier_q = 0;
    int cube_cuts = 3;            // the three-dimensional mesh: cube faces cut 3 x 3, 164 nodes
    int max_degree = 0;           // MAXDEGRE, when not the default (20 on a meridian, 8 otherwise)
    std::string requests{};       // result commands (FARFIELD, NEARFIEL, IMPEDANC ...) put before END
    bool may_be_refused = false;  // a run ended with exit 3 is reported to the test, not failed here
};

// Stage observer: when the solved unknowns stand in "B", keeps the solutions in the layout of keep_solution,
// the M unknowns of each load case (the nodal pressures, or the Fourier coefficients, fewer than the nodes,
// which the nodal pressures replace before the printing) padded with zeros to the node count.
void keep_unknowns(std::string_view stage, int32_t) {
    if (!zebtest::unknowns_stage(stage)) return;
    const int32_t n = zeb::zebct3.n, cases = zeb::zebct3.load_cases, m = zeb::zebct3.unknowns;
    std::ofstream out(zebtest::kSolutionFile, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&n), sizeof n);
    out.write(reinterpret_cast<const char*>(&cases), sizeof cases);
    for (int32_t l = 1; l <= cases; ++l) {
        std::vector<cplx> v(static_cast<std::size_t>(n), 0.0);
        for (int32_t i = 1; i <= m && i <= n; ++i)
            v[static_cast<std::size_t>(i - 1)] = zeb::matri9.b(int64_t{l - 1} * zeb::matri9.ld + i);
        out.write(reinterpret_cast<const char*>(v.data()), std::streamsize(sizeof(cplx)) * n);
    }
}

double length(const std::array<double, 3>& p) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); }

// Largest relative errors of the pulsating sphere and of the rigid sphere over the nodes.
struct Result {
    int exit_code = -1;
    double pulsating = 1.0, wave = 1.0;
    std::vector<cplx> wave_pressure;
    zebtest::FieldValues fields;  // the field diagrams of the requests
    std::string listing, terminal;
};

Result run(const NullRun& c) {
    SphereRun run;
    run.set_ka(c.ka, kRadius);
    run.time_sign = c.time_sign;
    SphereLoad pulsating;
    pulsating.u = kDisplacement;
    SphereLoad wave;
    wave.kind = SphereLoad::kPlaneWave;
    wave.theta_deg = c.theta_deg;
    wave.phi_deg = c.phi_deg;
    std::string commands;
    std::vector<std::array<double, 3>> nodes;
    if (c.meridian) {
        const zebtest::Meridian m = zebtest::sphere_meridian(8, kRadius);
        commands = zebtest::meridian_command_file("sphere", m, kRadius, {pulsating, wave}, run);
        for (std::size_t i = 0; i < m.r.size(); ++i) nodes.push_back({m.r[i], 0.0, m.z[i]});
    } else {
        const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(c.cube_cuts, kRadius);
        commands = zebtest::sphere_command_file("sphere", mesh, kRadius, {pulsating, wave}, run);
        nodes = mesh.nodes;
    }
    const std::string helmholtz = "SOLVING HELMHOLT\nINTEGRAT\n4 4\n";
    std::string null_field = "SOLVING NULLFIEL\nINTEGRAT\n4 4 " + std::string(c.meridian ? "16 16" : "10 10") + "\n";
    null_field += "MAXDEGRE\n" + std::to_string(c.max_degree > 0 ? c.max_degree : c.meridian ? 20 : 8) + "\n";
    null_field += c.fourier ? "PRESSURE\nFOURIER\nFOURIER\n" + std::to_string(c.fourier_p) + ' ' +
                                  std::to_string(c.fourier_q) + "\n"
                            : "PRESSURE\nQUADRATI\n";
    null_field += c.origins;
    commands.replace(commands.find(helmholtz), helmholtz.size(), null_field);
    commands.insert(commands.rfind("END\n"), c.requests);
    zebtest::TempDir dir;
    zebtest::FieldKeeper keeper;
    const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, keep_unknowns, "sphere", &keeper);
    Result res;
    res.exit_code = r.exit_code;
    res.fields = zebtest::read_fields();
    res.listing = zebtest::read_file("sphere.lst");
    res.terminal = r.terminal;
    const zebtest::SurfacePressures s = zebtest::read_solution();
    if (r.exit_code == 3 && c.may_be_refused) return res;
    if (r.exit_code != 0 || s.n != int(nodes.size())) {
        ADD_FAILURE() << c.name << "\n" << r.terminal;
        return res;
    }
    const double t = c.theta_deg * kPi / 180.0, f = c.phi_deg * kPi / 180.0;
    const std::array<double, 3> d = {std::sin(t) * std::cos(f), std::sin(t) * std::sin(f), std::cos(t)};
    auto pressure = [&](int node, int load) {
        if (!c.fourier) return s.at(node, load);
        const auto& p = nodes[node - 1];
        return zeb::fourier_pressure(&s.p[std::size_t(load - 1) * s.n], c.fourier_p, c.fourier_q, p[0], p[1], p[2]);
    };
    res.pulsating = res.wave = 0.0;
    const cplx exact_pulsating = zebtest::pulsating_sphere_pressure(run.density, run.omega(), run.k(), kRadius,
                                                                    kDisplacement, kRadius, c.time_sign);
    for (int i = 1; i <= s.n; ++i) {
        const auto& p = nodes[i - 1];
        res.pulsating = std::max(res.pulsating, std::abs(pressure(i, 1) - exact_pulsating) / std::abs(exact_pulsating));
        const double cg = (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / length(p);
        const cplx exact = zebtest::rigid_sphere_surface_pressure(c.ka, cg, c.time_sign);
        res.wave = std::max(res.wave, std::abs(pressure(i, 2) - exact) / std::abs(exact));
        res.wave_pressure.push_back(pressure(i, 2));
    }
    std::cout << c.name << " (" << s.n << " nodes): pulsating max " << res.pulsating << ", rigid sphere max "
              << res.wave << '\n';
    return res;
}

struct Tolerance {
    double pulsating, wave;
};

// The run of C within TOL of the exact pressures, or, when REFUSED, stopped with exit 3 by the conditioning of its
// rows (SOLCN 24) or, when BY_RESIDUAL, by the residual of its surface equation (SOLCN 25).
void expect_right_or_refused(NullRun c, const Tolerance& tol, bool refused, bool by_residual = false) {
    c.may_be_refused = refused;
    const Result r = run(c);
    if (refused) {
        EXPECT_EQ(r.exit_code, 3) << c.name;
        EXPECT_NE(r.terminal.find(by_residual ? "Message: SOLCN 25" : "Message: SOLCN 24"), std::string::npos)
            << c.name << '\n'
            << r.terminal;
        return;
    }
    EXPECT_EQ(r.exit_code, 0) << c.name;
    EXPECT_LT(r.pulsating, tol.pulsating) << c.name;
    EXPECT_LT(r.wave, tol.wave) << c.name;
}

// The pressures of the null field within about twice the errors measured: meridian QUADRATI 5e-5 and 0.15 %
// at ka = 1; at ka = 2 (8e-5 and 0.49 %) its rows are refused by their conditioning figure (SOLCN 24, 4.7
// above 4.5: the same mesh at MAXDEGRE 16 was 1.1 % off at 4.9); meridian FOURIER 2e-5 and 4e-5; 3-D FOURIER (164
// nodes) 0.29 % and 0.27 % at ka = 1, on 290 nodes 0.32 % and 0.30 % at ka = 2 (on 164 nodes, 0.40 % and 0.56 %,
// the surface residual of the pulsation, 0.0042, is above its bound); the same with three origins on the axis 0.25 %
// and 0.34 %.
TEST(NullFieldSphere, SurfacePressuresMatchTheExactSolutions) {
    const std::string three_origins = "ORIGINS\nNUMBER 3\n0 0 0\n0 0 0.3\n0 0 -0.3\nCLOSENOD DESACTIV\n";
    // A second origin off the axis, nearer to one side of the surface than to the other: its high-degree rows
    // must not outweigh the others (weighted from the farthest node they did, and the pressures were 1.4 %
    // and 7 % off).
    const std::string off_axis = "ORIGINS\nNUMBER 2\n0 0 0\n0.5 0 0\nCLOSENOD DESACTIV\n";
    struct Case {
        NullRun run;
        Tolerance tol;
        bool refused = false;  // stopped by the conditioning of the rows (SOLCN 24)
    };
    const Case cases[] = {
        {{"meridian QUADRATI ka 1", true, false, 1.0, 0.0, 0.0, ""}, {1e-4, 3e-3}},
        {{"meridian QUADRATI ka 2", true, false, 2.0, 0.0, 0.0, ""}, {}, true},
        {{"meridian FOURIER ka 1", true, true, 1.0, 0.0, 0.0, ""}, {4e-5, 1e-4}},
        {{"meridian FOURIER ka 2 +IWT", true, true, 2.0, 0.0, 0.0, "", 1}, {4e-5, 2e-4}},
        {{"3-D FOURIER ka 1", false, true, 1.0, 0.0, 0.0, ""}, {6e-3, 6e-3}},
        {{"3-D FOURIER ka 2 +IWT", false, true, 2.0, 0.0, 0.0, "", 1, 8, 0, 4}, {6.4e-3, 6e-3}},
        {{"3-D FOURIER ka 1, three origins", false, true, 1.0, 0.0, 0.0, three_origins}, {6e-3, 7e-3}},
        {{"3-D FOURIER ka 1, an origin off the axis", false, true, 1.0, 0.0, 0.0, off_axis}, {6e-3, 6e-3}},
    };
    for (const auto& c : cases) expect_right_or_refused(c.run, c.tol, c.refused);
}

// The times TEXT occurs in S.
int occurrences(const std::string& s, const std::string& text) {
    int n = 0;
    for (std::size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
}

// A Fourier series about the centre holds the pressure of a wave along its axis, but one off the axis only as
// far as its orders q and its cosines in theta reach. Each load case prints its relative residual, the
// difference of its nodal pressures from those of the series one lower in P and Q and, with orders q != 0,
// their spread round the poles (SOLCN 8, 11, 13); a residual above 0.1 (the orders q of the wave beyond Q,
// SOLCN 9), a difference above 1 % (SOLCN 12) or a spread above 1 % (SOLCN 14) stops the run. The
// pulsation (case 1) passes every check. FOURIER 5 3 in the wave along x at ka 0.5 converges (difference
// 0.81 %) but keeps 14 % of spread at the poles, and was 1.9 % off at the nodes next to them.
TEST(NullFieldSphere, FourierSeriesThatDoesNotHoldThePressureIsRefused) {
    NullRun axial{"FOURIER 8 0, wave along the axis, ka 1", false, true, 1.0, 0.0, 0.0, ""};
    NullRun short_q{"FOURIER 6 2 on 290 nodes, wave along x, ka 0.5", false, true, 0.5, 90.0, 0.0, "", 0, 6, 2, 4};
    NullRun pole{"FOURIER 5 3 on 290 nodes, wave along x, ka 0.5", false, true, 0.5, 90.0, 0.0, "", 0, 5, 3, 4};
    NullRun pole_plus{
        "FOURIER 5 3 on 290 nodes, wave along x, ka 0.5, +IWT", false, true, 0.5, 90.0, 0.0, "", 1, 5, 3, 4};
    NullRun no_q{"FOURIER 8 0, wave at (50, 20), ka 1", false, true, 1.0, 50.0, 20.0, ""};
    NullRun short_p{"FOURIER 2 0, wave along the axis, ka 1", false, true, 1.0, 0.0, 0.0, "", 0, 2, 0};
    const struct {
        NullRun run;
        int refusal;       // SOLCN message that stops the run, 0 for none
        double tolerance;  // of the wave's pressure when it runs, about twice the error measured
    } cases[] = {{axial, 0, 6e-3},     {short_q, 12, 0.0}, {pole, 14, 0.0},
                 {pole_plus, 14, 0.0}, {no_q, 9, 0.0},     {short_p, 12, 0.0}};
    const std::string residual = "relative least-squares residual";
    const std::string difference = "FOURIER series against the one lower in P and Q, difference";
    const std::string spread = "orders q != 0 of the FOURIER series at its poles, spread";
    for (auto c : cases) {
        SCOPED_TRACE(c.run.name);
        c.run.may_be_refused = true;
        const Result r = run(c.run);
        ASSERT_EQ(r.exit_code, c.refusal != 0 ? 3 : 0) << r.terminal;
        // The pulsation (case 1) passes the checks; the wave's figures follow, then its refusal.
        EXPECT_EQ(occurrences(r.listing, residual), c.refusal == 9 ? 3 : 2) << r.listing;
        EXPECT_EQ(occurrences(r.terminal, difference), c.refusal == 9 ? 1 : 2) << r.terminal;
        const bool orders = c.run.fourier_q > 0;
        EXPECT_EQ(occurrences(r.terminal, spread), !orders ? 0 : c.refusal == 12 ? 1 : 2) << r.terminal;
        if (c.refusal != 0) {
            const char* why = c.refusal == 9    ? "the FOURIER series of the surface does not follow the pressure"
                              : c.refusal == 12 ? "the series has not converged"
                                                : "do not vanish at the poles";
            EXPECT_EQ(occurrences(r.terminal, why), 1) << r.terminal;
            continue;
        }
        EXPECT_LT(r.wave, c.tolerance);
        EXPECT_LT(r.pulsating, 6e-3);
    }
}

// The far field (r p exp(-ikr), directions at 45 degree steps), the near field at two points, and on the
// three-dimensional mesh the radiation impedance Z of the pulsating sphere and its self-scattering
// coefficient D in the wave, each against the exact value: the largest error over the points and the two load
// cases relative to the largest exact value of the kind. They read the pressure at the nodes, which a
// Fourier series solution forms from its coefficients: the coefficients themselves are no nodal pressures.
TEST(NullFieldSphere, FieldsAndImpedanceMatchTheExactSpheres) {
    const std::string far = "FARFIELD\nPATTERN BISTATIC\nPHI 30\nSPAN THETA 0 180\nSTEP 45\n\n";
    const std::vector<std::array<double, 3>> points = {{1.2, -2.0, 1.7}, {2.0, 0.0, -1.0}};
    const std::string impedance = "IMPEDANC RADIATIO\nREFERENC\nVELOCITY AVERAGE\nSELFDIFF\nPAIR\n1 2\n\n";
    struct Tolerance {
        double far, near, impedance, self;  // 0: not asked (IMPEDANC and SELFDIFF are refused on meridians)
    };
    // Within about twice the errors measured: 3-D FOURIER far 0.28 %, near 0.29 %, Z 0.29 %, D 0.20 % at ka = 1
    // and, on 290 nodes, 0.12, 0.12, 0.085 and 0.11 % at ka = 2 (on 164 nodes the surface residual of the
    // pulsation, 0.0042, is above its bound); the meridian far field 4e-5 and 5e-5, its near field 3.9e-5 at
    // ka = 1 and 4.9e-5 at ka = 2 (the rings summed as the point's distance needs: 2.4 % and 0.22 % when they
    // followed the wavelength alone).
    const struct {
        NullRun run;
        Tolerance tol;
    } cases[] = {
        {{"3-D FOURIER ka 1", false, true, 1.0, 0.0, 0.0, ""}, {6e-3, 6e-3, 6e-3, 4e-3}},
        {{"3-D FOURIER ka 2 +IWT", false, true, 2.0, 0.0, 0.0, "", 1, 8, 0, 4}, {2.5e-3, 2.5e-3, 1.7e-3, 2.2e-3}},
        {{"meridian QUADRATI ka 1", true, false, 1.0, 0.0, 0.0, ""}, {8e-5, 8e-5, 0.0, 0.0}},
        {{"meridian FOURIER ka 2 +IWT", true, true, 2.0, 0.0, 0.0, "", 1}, {1e-4, 1e-4, 0.0, 0.0}},
    };
    for (const auto& c : cases) {
        NullRun nr = c.run;
        // The near-field points; a meridian reads a point as its radius and its axial coordinate.
        std::ostringstream near;
        near << "NEARFIEL\nNODES NUMBER " << points.size() << '\n';
        for (const auto& x : points) {
            if (nr.meridian)
                near << std::hypot(x[0], x[1]) << ' ' << x[2] << " 0\n";
            else
                near << x[0] << ' ' << x[1] << ' ' << x[2] << '\n';
        }
        nr.requests = far + near.str() + "\n" + (nr.meridian ? "" : impedance);
        const Result r = run(nr);
        ASSERT_EQ(r.exit_code, 0) << nr.name;
        SphereRun sr;
        sr.set_ka(nr.ka, kRadius);
        const int sign = nr.time_sign;
        const double k = sr.k(), ka = k * kRadius, s = zebtest::outgoing_sign(sign);
        const cplx surface =
            zebtest::pulsating_sphere_pressure(sr.density, sr.omega(), k, kRadius, kDisplacement, kRadius, sign);
        // The wave travels along z, so that the exact fields depend on the radius and the axial coordinate only.
        auto cosine = [](const std::array<double, 3>& x) { return x[2] / length(x); };
        // Far field: diagram 1, five directions at phi = 30 degrees; near field: diagram 81.
        std::vector<cplx> far_got, far_want, near_got, near_want;
        auto field = [&](int g, int point, int load) {
            return r.fields.has(g) ? r.fields.at(g, point, load) : cplx(std::nan(""), 0.0);
        };
        for (int load = 1; load <= 2; ++load) {
            for (int d = 1; d <= 5; ++d) {
                const double theta = (d - 1) * 45.0 * kPi / 180.0, phi = 30.0 * kPi / 180.0;
                const std::array<double, 3> u = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                                                 std::cos(theta)};
                far_got.push_back(field(1, d, load));
                far_want.push_back(load == 1
                                       ? surface * kRadius * std::exp(cplx(0.0, -s * ka))
                                       : 0.5 * kRadius * zebtest::rigid_sphere_form_function(ka, cosine(u), sign));
            }
            for (std::size_t i = 0; i < points.size(); ++i) {
                const std::array<double, 3>& x = points[i];
                near_got.push_back(field(81, int(i) + 1, load));
                near_want.push_back(load == 1
                                        ? zebtest::pulsating_sphere_pressure(sr.density, sr.omega(), k, kRadius,
                                                                             kDisplacement, length(x), sign)
                                        : zebtest::rigid_sphere_scattered_pressure(ka, k * length(x), cosine(x), sign));
            }
        }
        const double far_error = zebtest::worst_relative(far_got, far_want);
        const double near_error = zebtest::worst_relative(near_got, near_want);
        std::cout << nr.name << ": far field " << far_error << ", near field " << near_error;
        EXPECT_LT(far_error, c.tol.far) << nr.name;
        EXPECT_LT(near_error, c.tol.near) << nr.name;
        if (c.tol.impedance > 0.0) {
            // Z = force / velocity, the velocity -i s omega u; D of the wave of unit amplitude.
            const cplx z_exact = 4.0 * kPi * kRadius * kRadius * surface / (cplx(0.0, -s * sr.omega()) * kDisplacement);
            cplx d_exact =
                4.0 * kPi * kRadius * kRadius * cplx(0.0, 1.0) / (ka * ka * zebtest::detail::hn_prime(0, ka));
            if (sign == 1) d_exact = std::conj(d_exact);
            const cplx z = zebtest::labelled(r.listing, "Z ="), d = zebtest::labelled(r.listing, "D =");
            const double z_error = std::abs(z - z_exact) / std::abs(z_exact);
            const double d_error = std::abs(d - d_exact) / std::abs(d_exact);
            std::cout << ", Z " << z_error << ", D " << d_error;
            EXPECT_LT(z_error, c.tol.impedance) << nr.name << ": Z = " << z << ", exact " << z_exact;
            EXPECT_LT(d_error, c.tol.self) << nr.name << ": D = " << d << ", exact " << d_exact;
        }
        std::cout << '\n';
    }
}

// The rows of an origin off the centre take the phase k d.x_o of the wave: seen from the origin (0, 0, 0.3),
// a wave travelling along -z gives the pressure of the centred run (a phase formed from the sum of the
// origin's coordinates would have the opposite sign).
TEST(NullFieldSphere, OriginOffTheCentreGivesTheCentredPressures) {
    NullRun centred{"3-D FOURIER, wave along -z", false, true, 1.0, 180.0, 0.0, ""};
    NullRun shifted = centred;
    shifted.name = "the same from the origin (0, 0, 0.3)";
    shifted.origins = "ORIGINS\nNUMBER 1\n0 0 0.3\nCLOSENOD DESACTIV\n";
    const Result a = run(centred), b = run(shifted);
    ASSERT_EQ(a.exit_code, 0);
    ASSERT_EQ(b.exit_code, 0);
    const double diff = zebtest::worst_relative(b.wave_pressure, a.wave_pressure);
    std::cout << "off-centre origin against the centred run: " << diff << '\n';
    EXPECT_LT(diff, 5e-3);    // measured 0.24 %
    EXPECT_LT(b.wave, 1e-2);  // measured 0.46 %
}

// ORIGINS with COUNT points at distance D from the centre: the centre itself, then the points on the axes
// (+-x, +-y, +-z), on the diagonals of the cube (8) and on the diagonals of its faces (12), in this order.
std::string spread_origins(int count, double d) {
    std::vector<std::array<double, 3>> at = {{0, 0, 0},  {1, 0, 0}, {-1, 0, 0}, {0, 1, 0},
                                             {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const double c = 1.0 / std::sqrt(3.0), f = 1.0 / std::sqrt(2.0);
    for (double x : {-c, c})
        for (double y : {-c, c})
            for (double z : {-c, c}) at.push_back({x, y, z});
    for (int axis = 0; axis < 3; ++axis)
        for (double u : {-f, f})
            for (double v : {-f, f}) {
                std::array<double, 3> p{};
                p[std::size_t((axis + 1) % 3)] = u;
                p[std::size_t((axis + 2) % 3)] = v;
                at.push_back(p);
            }
    std::ostringstream s;
    s << "ORIGINS\nNUMBER " << count << '\n';
    for (int i = 0; i < count; ++i) s << at[i][0] * d << ' ' << at[i][1] * d << ' ' << at[i][2] * d << '\n';
    return s.str() + "CLOSENOD DESACTIV\n";
}

// The nodal pressures on a three-dimensional mesh, from the rows of several origins: one origin (at most 81
// rows, degree 8) leaves the system nearly square and its nodal pressures several times off, and is refused.
// The pressures come to within a few times the mesh's own error once the rows are several times the nodes
// (HELMHOLT on these meshes: 1.2 to 4.3 % on 74 nodes, 0.2 to 1 % on 164). A meridian takes the rows of
// two origins when one origin's terms are fewer than its nodes (11 terms, 17 nodes). The wave arrives from
// (theta, phi) = (60, 30) degrees.
// Measured: 74 nodes, 7 origins at ka = 1: 2.9 % and 4.4 %; 164 nodes, 15 origins: 1.2 % and 1.2 % at
// ka = 1, 1.9 % and 5.1 % at ka = 2; 27 origins at ka = 2: 1.4 % and 3.9 %. The runs at ka = 2 (where HELMHOLT
// is 0.2 to 1 %) are refused by the conditioning of their rows (SOLCN 24, figures 32 and 13.3 above 12), those
// at ka = 1, more than 1 % off, by the residual of their surface equation (SOLCN 25: 0.0097 on 164 nodes).
// The meridian (3e-5 and 0.37 %) is refused by the conditioning of its two origins' nearly dependent rows
// (SOLCN 24; the same origins at ka pi 1.8 % off).
TEST(NullFieldSphere, NodalPressuresOnAThreeDimensionalMesh) {
    struct Case {
        NullRun run;
        Tolerance tol;
        bool refused = false;
        bool by_residual = false;
    };
    const Case cases[] = {
        {{"74 nodes, 7 origins, ka 1", false, false, 1.0, 60.0, 30.0, spread_origins(7, 0.5), 0, 8, 0, 2},
         {},
         true,
         true},
        {{"164 nodes, 15 origins, ka 1", false, false, 1.0, 60.0, 30.0, spread_origins(15, 0.5)}, {}, true, true},
        {{"164 nodes, 15 origins, ka 2", false, false, 2.0, 60.0, 30.0, spread_origins(15, 0.5)}, {}, true},
        {{"164 nodes, 27 origins, ka 2", false, false, 2.0, 60.0, 30.0, spread_origins(27, 0.75)}, {}, true},
        {{"meridian, 2 origins of 11 terms, ka 1", true, false, 1.0, 0.0, 0.0,
          "ORIGINS\nNUMBER 2\n0 0 0.3\n0 0 -0.3\nCLOSENOD DESACTIV\n", 0, 8, 0, 3, 10},
         {},
         true},
    };
    for (const auto& c : cases) expect_right_or_refused(c.run, c.tol, c.refused, c.by_residual);
}
}  // namespace

namespace {

// At print level 3 a Fourier solution lists its coefficients, one line each in the order of p then q:
// " I =    1  p =  0 q = -1  a =" and the real and imaginary parts in D11.4, the values those of the solution.
TEST(NullFieldSphere, FourierCoefficientListPrintsEveryCoefficientInItsFormat) {
    SphereRun run;
    run.set_ka(1.0, kRadius);
    run.print_level = 3;
    SphereLoad pulsating;
    pulsating.u = kDisplacement;
    std::string commands = zebtest::sphere_command_file("sphere", zebtest::sphere_of_quadrilaterals(3, kRadius),
                                                        kRadius, {pulsating}, run);
    const std::string helmholtz = "SOLVING HELMHOLT\nINTEGRAT\n4 4\n";
    commands.replace(commands.find(helmholtz), helmholtz.size(),
                     "SOLVING NULLFIEL\nINTEGRAT\n4 4 10 10\nMAXDEGRE\n8\nPRESSURE\nFOURIER\nFOURIER\n4 1\n");
    zebtest::TempDir dir;
    const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, keep_unknowns);
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const zebtest::SurfacePressures s = zebtest::read_solution();
    std::istringstream lst(zebtest::read_file("sphere.lst"));
    const std::regex format(
        R"( I = {0,4}(\d+)  p = {0,2}(-?\d+) q = {0,2}(-?\d+)  a =([ -]\d\.\d{4}D[+-]\d\d) ([ -]\d\.\d{4}D[+-]\d\d))");
    int lines = 0;
    for (std::string line; std::getline(lst, line);) {
        line = line.substr(0, line.find_last_not_of(' ') + 1);
        std::smatch g;
        if (line.rfind(" I =", 0) != 0) continue;
        ASSERT_TRUE(std::regex_match(line, g, format)) << line;
        ++lines;
        const int i = std::stoi(g[1]), p = std::stoi(g[2]), q = std::stoi(g[3]);
        // Coefficient I is a(p, q) at 3 p + q + 2 (Q = 1), p from 0 to 4 and q from -1 to 1.
        EXPECT_EQ(i, lines);
        EXPECT_EQ(i, 3 * p + q + 2);
        auto value = [](std::string t) { return std::stod(t.replace(t.find('D'), 1, "E")); };
        const cplx a(value(g[4]), value(g[5])), want = s.at(i, 1);
        EXPECT_LE(std::abs(a - want), 1e-4 * std::abs(want) + 1e-30) << line;
    }
    EXPECT_EQ(lines, 15) << zebtest::read_file("sphere.lst");
}

}  // namespace
