// The whole two-frequency work-flow: storage runs of zebsolve at f1 and at f2 around the working
// frequency f, zebap on each run's MATB, the outputs given their bound names, and the frequency run at f.
// Its surface pressures approach those of the run assembled directly at f as the square of the spacing
// f2 - f1 (linear interpolation of terms that vary smoothly with the frequency once the propagation
// factor is out): halving the spacing divides the error by about four. The pulsating sphere (three
// dimensions) and its meridian (axisymmetric), in the time convention of the structural coupling.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cases/option_matrix.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using zebtest::cplx;

constexpr double kRadius = 1.0, kU = 1.0e-6, kKa = 1.1;

std::string text_of(double v) {
    std::ostringstream s;
    s.precision(10);
    s << v;
    return s.str();
}

zebtest::SphereRun run_at(double f) {
    zebtest::SphereRun run;
    run.frequency = f;
    run.time_sign = 1;
    return run;
}

std::string with_options(std::string commands, const std::string& extra) {
    return commands.insert(commands.rfind("END\n"), extra);
}

// The coupled meridian: 8 generating lines, 16 line points, null-field rows of degrees up to 6 about the
// centre with nodal pressures; load 1 the pulsating sphere, load 2 a plane wave along the axis on the rigid
// sphere.
constexpr int kCoupledLines = 8;

zebtest::Meridian coupled_meridian() { return zebtest::sphere_meridian(kCoupledLines, kRadius); }

std::string coupled_commands(double f, int ring_points) {
    zebtest::SphereLoad pulsating, wave;
    pulsating.u = kU;
    wave.kind = zebtest::SphereLoad::kPlaneWave;
    zebtest::SphereRun run = run_at(f);
    run.ng1 = 16;
    run.ng2 = ring_points;
    std::string c =
        zebtest::meridian_command_file("coupled meridian", coupled_meridian(), kRadius, {pulsating, wave}, run);
    const std::string gauss = "16 " + std::to_string(ring_points);
    const std::string helmholtz = "SOLVING HELMHOLT\nINTEGRAT\n" + gauss + "\n";
    return c.replace(c.find(helmholtz), helmholtz.size(),
                     "SOLVING COUPLING\nINTEGRAT\n" + gauss + " 16 16\nMAXDEGRE\n6\nPRESSURE\nQUADRATI\n");
}

// The coupled series FOURIER 8 0 on meridian M in a plane wave along the axis.
std::string series_commands(double f, const zebtest::Meridian& m) {
    zebtest::SphereLoad wave;
    wave.kind = zebtest::SphereLoad::kPlaneWave;
    zebtest::SphereRun run = run_at(f);
    run.ng1 = 16;
    std::string c = zebtest::meridian_command_file("coupled series", m, kRadius, {wave}, run);
    const std::string helmholtz = "SOLVING HELMHOLT\nINTEGRAT\n16 4\n";
    return c.replace(c.find(helmholtz), helmholtz.size(),
                     "SOLVING COUPLING\nINTEGRAT\n16 4 16 16\nMAXDEGRE\n8\nPRESSURE\nFOURIER\nFOURIER\n8 0\n");
}

struct Body {
    const char* what;
    bool meridian;
    int coupled_ring_points = 0;  // SOLVING COUPLING on the coupled meridian with this ring count when not 0
    const zebtest::Meridian* series = nullptr;  // the coupled series on this meridian when given
    std::string commands(double f) const {
        zebtest::SphereLoad pulsating;
        pulsating.u = kU;
        if (series != nullptr) return series_commands(f, *series);
        if (coupled_ring_points != 0) return coupled_commands(f, coupled_ring_points);
        return meridian ? zebtest::meridian_command_file("meridian", zebtest::sphere_meridian(4), kRadius, {pulsating},
                                                         run_at(f))
                        : zebtest::sphere_command_file("sphere", zebtest::sphere_of_quadrilaterals(2), kRadius,
                                                       {pulsating}, run_at(f));
    }
};

// The solved surface pressures of a run of COMMANDS in a fresh directory of its own.
std::vector<cplx> pressures(const std::string& commands) {
    const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, zebtest::keep_solution, "case");
    EXPECT_EQ(r.exit_code, 0) << r.terminal << zebtest::read_file("case.lst");
    return zebtest::read_solution().p;
}

// A storage run at F (one of the bounds F1, F2), then zebap, and the outputs renamed to the bound names of
// SUFFIX ("1" or "2").
void store(const Body& body, double f, double f1, double f2, double fmax, const char* suffix) {
    const std::string options =
        "INTERPOL STORAGE\nBOUNDS " + text_of(f1) + ' ' + text_of(f2) + "\nMAXFREQ " + text_of(fmax) + '\n';
    const zebtest::SolverRun r = zebtest::run_solver_in_child(with_options(body.commands(f), options), nullptr, "case");
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const zebtest::ChildResult ap = zebtest::run_child(zebtest::built("bin/zebap"), {"case"}, "", {"VORNE_LANGUAGE"});
    ASSERT_EQ(ap.exit_code, 0) << ap.out << ap.err;
    fs::rename("case/case.mata", std::string("case/case.mataf") + suffix);
    for (const char* c : {"x", "y", "z"}) {
        const std::string from = std::string("case/case.matb") + c;
        if (fs::exists(from)) fs::rename(from, from + "f" + suffix);
    }
}

double worst_relative(const std::vector<cplx>& got, const std::vector<cplx>& want) {
    double worst = 0.0, scale = 0.0;
    for (const cplx& w : want) scale = std::max(scale, std::abs(w));
    for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
    return got.size() == want.size() ? worst / scale : 1.0;
}

// The surface pressures of the frequency run at F between bounds F1 and F2, after the two storage runs
// and zebap, in a directory of its own; the bound files are removed by the run.
std::vector<cplx> interpolated(const Body& body, double f, double f1, double f2) {
    zebtest::TempDir dir;
    const double fmax = 1.3 * f;  // the same ring counts for every pair of bounds
    store(body, f1, f1, f2, fmax, "1");
    store(body, f2, f1, f2, fmax, "2");
    const std::string options =
        "INTERPOL FREQUENC\nBOUNDS " + text_of(f1) + ' ' + text_of(f2) + "\nMATRICES\nREMOVAL\n";
    const std::vector<cplx> p = pressures(with_options(body.commands(f), options));
    EXPECT_FALSE(fs::exists("case/case.mataf1"));
    EXPECT_FALSE(fs::exists("case/case.vecalp"));
    return p;
}

}  // namespace

// The sphere's reference is the run assembled directly at f. A meridian's storage integrates each ring by
// reference points, a discretisation of its own (4 % from the direct run on 4 lines, as from the exact
// pulsating sphere): its reference is the frequency run at the lower bound f itself, where the
// interpolation returns the stored operator at f as it is.
TEST(InterpolationFrequency, ApproachesTheDirectRunAsTheSquareOfTheSpacing) {
    for (const Body& body : {Body{"sphere", false}, Body{"meridian", true}}) {
        SCOPED_TRACE(body.what);
        zebtest::SphereRun at_f;
        at_f.set_ka(kKa, kRadius);
        const double f = std::stod(text_of(at_f.frequency));
        std::vector<cplx> direct;
        {
            zebtest::TempDir dir;
            direct = pressures(body.commands(f));
        }
        ASSERT_FALSE(direct.empty());
        const std::vector<cplx> reference =
            body.meridian ? interpolated(body, f, f, std::stod(text_of(1.1 * f))) : direct;
        if (body.meridian) {
            const double apart = worst_relative(reference, direct);
            std::cout << "meridian: stored operator at f against the direct run, worst relative difference " << apart
                      << '\n';
            EXPECT_LT(apart, 0.09);  // measured 0.044
        }
        double errors[2] = {};
        // On a meridian the storage run takes its ring points per element from its own wavelength: bounds
        // further apart than about f/5 integrate the rings on different point counts at f1 and f2.
        const double spacings[2] = {0.1 * f, 0.05 * f};
        for (int s = 0; s < 2; ++s) {
            // The working frequency 40 % of the way from f1 to f2, not at the midpoint.
            const double f1 = std::stod(text_of(f - 0.4 * spacings[s])), f2 = std::stod(text_of(f + 0.6 * spacings[s]));
            errors[s] = worst_relative(interpolated(body, f, f1, f2), reference);
            if (HasFatalFailure()) return;
        }
        const double ratio = errors[1] / errors[0];
        std::cout << body.what << ": interpolated against the reference, worst relative error " << errors[0]
                  << " at spacing f/10, " << errors[1] << " at f/20, ratio " << ratio << '\n';
        EXPECT_LT(errors[0], 1.2e-4);  // measured 4.6e-5 (sphere) and 5.4e-5 (meridian)
        EXPECT_GT(ratio, 0.18);
        EXPECT_LT(ratio, 0.32);
    }
}

namespace {

// The worst relative difference of load case L (1 or 2) of two solutions of the coupled meridian.
double case_error(const std::vector<cplx>& got, const std::vector<cplx>& want, int l) {
    const std::size_t n = want.size() / 2, at = std::size_t(l - 1) * n;
    if (got.size() != want.size()) return 1.0;
    return worst_relative({got.begin() + at, got.begin() + at + n}, {want.begin() + at, want.begin() + at + n});
}

// The exact pressures of both load cases at the nodes of the coupled meridian, at frequency F.
std::vector<cplx> coupled_exact(double f, double ka) {
    const zebtest::Meridian m = coupled_meridian();
    const zebtest::SphereRun run = run_at(f);
    const cplx pulsating =
        zebtest::pulsating_sphere_pressure(run.density, run.omega(), run.k(), kRadius, kU, kRadius, run.time_sign);
    std::vector<cplx> p(m.r.size(), pulsating);
    for (std::size_t i = 0; i < m.r.size(); ++i)
        p.push_back(zebtest::rigid_sphere_surface_pressure(ka, m.z[i] / kRadius, run.time_sign));
    return p;
}

}  // namespace

// The coupled formulation on a meridian: the frequency run takes the Helmholtz rows from the bound runs and
// assembles the null-field rows at f. At ka = 1.1, and at the first irregular frequency ka = pi, where the
// Helmholtz rows alone have no unique solution and only the null-field rows make the run right.
// With fine rings (40 ring points a wavelength) the run on the operator stored at f agrees with the direct
// coupled run and with the exact pressures. (The interpolation's convergence as the square of the spacing is
// checked on the meridian above: on the coupled meridian it needs 4 ring points an element at both bounds, whose
// Helmholtz rows the null-field rows no longer hold, a relative residual of 0.014, which the run refuses.)
TEST(InterpolationFrequency, CoupledMeridianMatchesTheDirectRunAndTheExactPressures) {
    struct Case {
        double ka;
        double direct[2], exact[2];  // bounds: stored operator at f against the direct run, the exact pressures
    };
    // Measured: against the direct run 0.40 % and 4.2e-5 (ka 1.1), 0.54 % and 7.3e-6 (pi); against the exact
    // pressures 0.21 % and 1.9e-4, 0.068 % and 0.31 %.
    const Case cases[] = {{1.1, {8e-3, 1e-4}, {5e-3, 4e-4}}, {3.141592653589793, {1.1e-2, 2e-5}, {1.5e-3, 6e-3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ka);
        zebtest::SphereRun at_f;
        at_f.set_ka(c.ka, kRadius);
        const double f = std::stod(text_of(at_f.frequency)), above = std::stod(text_of(1.1 * f));
        const Body fine{"coupled meridian, fine rings", true, 40};
        std::vector<cplx> direct;
        {
            zebtest::TempDir dir;
            direct = pressures(fine.commands(f));
        }
        ASSERT_FALSE(direct.empty());
        const std::vector<cplx> stored = interpolated(fine, f, f, above), exact = coupled_exact(f, c.ka);
        for (int l = 1; l <= 2; ++l) {
            const double apart = case_error(stored, direct, l), off = case_error(stored, exact, l);
            std::cout << "coupled meridian ka " << c.ka << " load " << l
                      << ": stored operator at f against the direct run " << apart << ", against the exact pressures "
                      << off << '\n';
            EXPECT_LT(apart, c.direct[l - 1]) << l;
            EXPECT_LT(off, c.exact[l - 1]) << l;
        }
    }
}

// A Fourier series of the coupled meridian's pressure is judged in the frequency run as in a direct run, by
// the residual of the surface equation that its least squares leave in the Helmholtz rows. The cylinder
// capped by cones, k = 2.5: the direct run is refused (residual 0.0071, 1.3 % off), and the frequency run
// between k 2.45 and 2.55 ended 0 2.0 % off a refined HELMHOLT run before it was judged (residual 0.0074);
// the 40-line sphere is accepted (residual 1.1e-4).
TEST(InterpolationFrequency, ACoupledSeriesIsJudgedByTheResidualOfItsSurfaceEquation) {
    const zebtest::Meridian sphere = zebtest::sphere_meridian(40, kRadius), conetip = matrix::conetip_meridian();
    struct Row {
        const char* what;
        const zebtest::Meridian* meridian;
        int exit_code;
        const char* message;
    };
    const Row rows[] = {{"sphere", &sphere, 0, ""}, {"cone tips", &conetip, 3, "Message: SOLCN 22"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zebtest::SphereRun at_k;
        at_k.set_ka(2.5, 1.0);
        const double f = std::stod(text_of(at_k.frequency)), f1 = std::stod(text_of(0.98 * f)),
                     f2 = std::stod(text_of(1.02 * f));
        const Body body{row.what, true, 0, row.meridian};
        zebtest::TempDir dir;
        store(body, f1, f1, f2, 1.3 * f, "1");
        store(body, f2, f1, f2, 1.3 * f, "2");
        if (HasFatalFailure()) return;
        const std::string options =
            "INTERPOL FREQUENC\nBOUNDS " + text_of(f1) + ' ' + text_of(f2) + "\nMATRICES\nKEEPING\n";
        const zebtest::SolverRun r =
            zebtest::run_solver_in_child(with_options(body.commands(f), options), nullptr, "case");
        EXPECT_EQ(r.exit_code, row.exit_code) << r.terminal;
        EXPECT_THAT(zebtest::read_file("case.lst"), ::testing::HasSubstr("residual of the surface equation"));
        if (row.exit_code != 0) {
            EXPECT_THAT(r.terminal, ::testing::HasSubstr(row.message));
        }
    }
}
