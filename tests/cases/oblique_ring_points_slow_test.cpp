// The ring points of an oblique harmonic (PROBLEM OBLICAXI, NHARMONI m): the integrand of harmonic m holds
// cos(m phi) round each ring besides the wave, so its rings need points for both. The rigid sphere meridian in
// a plane wave at 60 degrees, harmonics 0 to 4, at ka 0.1, 1 and 3 and ring counts 4 and 8 of INTEGRAT, each
// harmonic of the surface pressure and of the scattered far field against the same harmonic of the
// partial-wave series, under SOLVING HELMHOLT, COUPLING with nodal pressures and COUPLING with the pressure as
// a polar Fourier series (whose harmonic 1 is refused before any work).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "solver/results/nullfield_results.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

using zebtest::cplx;
using zebtest::harmonic_of;
using zebtest::SphereLoad;
constexpr double kPi = 3.141592653589793;
constexpr double kRadius = 1.0;
constexpr double kIncidence = 60.0 * kPi / 180.0;
constexpr int kLines = 16;

// Bistatic directions in the plane PHI 0, theta 0 to 180 degrees by 30: far-field diagram 1.
const std::string kFarField = "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 30\n\n";
constexpr int kDirections = 7;

// The cosine of the angle between the wave's travel and the direction (theta, phi).
double cos_between(double theta, double phi) {
    return std::sin(kIncidence) * std::sin(theta) * std::cos(phi) + std::cos(kIncidence) * std::cos(theta);
}

enum class Form { kHelmholtz, kCoupled, kCoupledFourier };

// The SOLVING, INTEGRAT and pressure commands of FORM with NG2 ring points a wavelength.
std::string form_commands(Form form, int ng2) {
    const std::string integrat = "INTEGRAT\n16 " + std::to_string(ng2);
    switch (form) {
        case Form::kHelmholtz:
            return "SOLVING HELMHOLT\n" + integrat + "\n";
        case Form::kCoupled:
            return "SOLVING COUPLING\n" + integrat + " 16 16\nMAXDEGRE\n12\nPRESSURE\nQUADRATI\n";
        case Form::kCoupledFourier:
            return "SOLVING COUPLING\n" + integrat + " 16 16\nMAXDEGRE\n12\nPRESSURE\nFOURIER\nFOURIER\n12 0\n";
    }
    return {};
}

const char* form_name(Form form) {
    return form == Form::kHelmholtz ? "HELMHOLT" : form == Form::kCoupled ? "COUPLING QUADRATI" : "COUPLING FOURIER";
}

struct Errors {
    double surface = 1e9, far = 1e9;
};

// Harmonic M of the rigid sphere at KA under FORM with NG2 ring points: the largest differences of the surface
// pressure and of the far field from the exact harmonic, each over the largest exact value.
Errors harmonic_errors(Form form, int m, double ka, int ng2) {
    const zebtest::Meridian mer = zebtest::sphere_meridian(kLines, kRadius);
    zebtest::SphereRun run;
    run.set_ka(ka, kRadius);
    run.ng1 = 16;
    run.ng2 = ng2;
    SphereLoad wave;
    wave.kind = SphereLoad::kPlaneWave;
    wave.theta_deg = 60.0;
    std::string s = zebtest::meridian_command_file("rigid sphere meridian", mer, kRadius, {wave}, run);
    const std::string helmholtz = "SOLVING HELMHOLT\nINTEGRAT\n16 " + std::to_string(ng2) + "\n";
    s.replace(s.find(helmholtz), helmholtz.size(), form_commands(form, ng2));
    s.replace(s.find("PROBLEM\nAXI\n"), 12, "PROBLEM\nOBLICAXI\nNHARMONI " + std::to_string(m) + "\n");
    s.insert(s.rfind("END\n"), kFarField);
    zebtest::TempDir dir;
    zebtest::FieldKeeper keeper;
    const zebtest::SolverRun r = zebtest::run_solver_in_child(s, zebtest::keep_solution, "sphere", &keeper);
    Errors e;
    if (r.exit_code != 0) {
        ADD_FAILURE() << r.terminal;
        return e;
    }
    const zebtest::SurfacePressures p = zebtest::read_solution();
    const zebtest::FieldValues f = zebtest::read_fields();
    const double k = run.k(), kr = k * kRadius;
    std::vector<cplx> got, want;
    for (int i = 1; i <= p.n; ++i) {
        const double theta = std::atan2(mer.r[i - 1], mer.z[i - 1]);
        got.push_back(p.at(i, 1));
        want.push_back(harmonic_of(m, [&](double phi) {
            return zebtest::rigid_sphere_surface_pressure(kr, cos_between(theta, phi), run.time_sign);
        }));
    }
    e.surface = zebtest::worst_relative(got, want);
    got.clear();
    want.clear();
    if (f.has(1))
        for (int q = 1; q <= kDirections; ++q) {
            const double theta = (q - 1) * 30.0 * kPi / 180.0;
            got.push_back(f.at(1, q, 1));
            want.push_back(harmonic_of(m, [&](double phi) {
                return 0.5 * kRadius * zebtest::rigid_sphere_form_function(kr, cos_between(theta, phi), run.time_sign);
            }));
        }
    e.far = zebtest::worst_relative(got, want);
    return e;
}

TEST(ObliqueRingPoints, EveryHarmonicMatchesThePartialWaveSeries) {
    struct Row {
        Form form;
        int ng2;
        double ka;
        int harmonic;
        double surface_tolerance, far_tolerance;
    };
    // Each tolerance is about twice the error measured. Before the rings took the harmonic's points (4 a half
    // turn at ka <= 1 on either count of INTEGRAT) the surface was off by 2e-4 (m 1) to 5.6 % (m 4) at ka 0.1
    // and by 3.6e-4 to 9.7 % at ka 1 under HELMHOLT, and the coupled harmonics 3 and 4 were refused by the
    // surface residual. Harmonic 0 keeps its counts and its figures.
    const Row rows[] = {
        {Form::kHelmholtz, 4, 0.1, 0, 2.9e-5, 1.4e-4},      {Form::kHelmholtz, 4, 0.1, 1, 8.4e-6, 1.7e-5},
        {Form::kHelmholtz, 4, 0.1, 2, 9e-6, 3.8e-5},        {Form::kHelmholtz, 4, 0.1, 3, 1.1e-5, 5.7e-5},
        {Form::kHelmholtz, 4, 0.1, 4, 1.4e-5, 8e-5},        {Form::kHelmholtz, 4, 1.0, 0, 2.4e-4, 1.8e-4},
        {Form::kHelmholtz, 4, 1.0, 1, 7.4e-6, 1.6e-5},      {Form::kHelmholtz, 4, 1.0, 2, 9e-6, 3.7e-5},
        {Form::kHelmholtz, 4, 1.0, 3, 1.1e-5, 5.6e-5},      {Form::kHelmholtz, 4, 1.0, 4, 1.5e-5, 8e-5},
        {Form::kHelmholtz, 4, 3.0, 0, 1.8e-4, 1.3e-4},      {Form::kHelmholtz, 4, 3.0, 1, 2.5e-5, 1.4e-4},
        {Form::kHelmholtz, 4, 3.0, 2, 4e-5, 9.8e-5},        {Form::kHelmholtz, 4, 3.0, 3, 2.7e-5, 1.3e-4},
        {Form::kHelmholtz, 4, 3.0, 4, 2e-5, 1.3e-4},        {Form::kHelmholtz, 8, 1.0, 2, 9e-6, 3.7e-5},
        {Form::kHelmholtz, 8, 1.0, 3, 1.1e-5, 5.6e-5},      {Form::kHelmholtz, 8, 1.0, 4, 1.5e-5, 8e-5},
        {Form::kCoupled, 4, 0.1, 1, 5.6e-6, 1.2e-5},        {Form::kCoupled, 4, 0.1, 2, 2.3e-5, 1.9e-5},
        {Form::kCoupled, 4, 0.1, 3, 7.8e-5, 2.4e-5},        {Form::kCoupled, 4, 0.1, 4, 1.2e-4, 3e-5},
        {Form::kCoupled, 4, 1.0, 1, 1.5e-5, 1.1e-5},        {Form::kCoupled, 4, 1.0, 2, 3.4e-5, 1.8e-5},
        {Form::kCoupled, 4, 1.0, 3, 9e-5, 2.3e-5},          {Form::kCoupled, 4, 1.0, 4, 1.5e-4, 2.9e-5},
        {Form::kCoupled, 4, 3.0, 1, 2.4e-4, 2.4e-5},        {Form::kCoupled, 4, 3.0, 2, 2.2e-4, 2.8e-5},
        {Form::kCoupled, 4, 3.0, 3, 2.1e-4, 1.8e-5},        {Form::kCoupled, 4, 3.0, 4, 2.7e-4, 1.7e-5},
        {Form::kCoupledFourier, 4, 0.1, 2, 2.5e-5, 1.9e-5}, {Form::kCoupledFourier, 4, 0.1, 3, 7.8e-5, 2.4e-5},
        {Form::kCoupledFourier, 4, 0.1, 4, 1.2e-4, 3e-5},   {Form::kCoupledFourier, 4, 1.0, 2, 3.4e-5, 1.8e-5},
        {Form::kCoupledFourier, 4, 1.0, 3, 4.3e-4, 2.3e-5}, {Form::kCoupledFourier, 4, 1.0, 4, 1.5e-4, 2.9e-5},
        {Form::kCoupledFourier, 4, 3.0, 2, 2.1e-4, 2.8e-5}, {Form::kCoupledFourier, 4, 3.0, 3, 1.4e-3, 1.9e-5},
        {Form::kCoupledFourier, 4, 3.0, 4, 2.7e-4, 1.7e-5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << form_name(row.form) << " INTEGRAT 16 " << row.ng2 << " ka " << row.ka
                                        << " harmonic " << row.harmonic);
        const Errors e = harmonic_errors(row.form, row.harmonic, row.ka, row.ng2);
        std::cout << form_name(row.form) << " ng2 " << row.ng2 << " ka " << row.ka << " m " << row.harmonic
                  << ": surface " << e.surface << " far " << e.far << '\n';
        EXPECT_LT(e.surface, row.surface_tolerance);
        EXPECT_LT(e.far, row.far_tolerance);
    }
}

}  // namespace
