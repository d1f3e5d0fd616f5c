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

struct Body {
    const char* what;
    bool meridian;
    std::string commands(double f) const {
        zebtest::SphereLoad pulsating;
        pulsating.u = kU;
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
    const zebtest::ChildResult ap =
        zebtest::run_child(zebtest::built("coupling/zebap"), {"case"}, "", {"VORNE_LANGUAGE"});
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
