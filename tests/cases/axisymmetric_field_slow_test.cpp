// Whole solver runs of spheres meshed as a meridian of generating lines, their far and near fields against
// the exact solutions and against the three-dimensional mesh of the same sphere: the pulsating sphere; the
// rigid sphere in a plane wave along the axis (an axisymmetric body, PROBLEM AXI); and the rigid sphere in
// an oblique plane wave (PROBLEM OBLICAXI), solved one Fourier harmonic a run, each harmonic of the surface
// pressure and of the far field against the same harmonic of the partial-wave series, and the harmonics
// summed against the three-dimensional run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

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
constexpr double kU = 1.0e-6;  // normal displacement of the pulsating sphere (m)

// Bistatic directions in the plane PHI 0, theta 0 to 180 degrees by 15: far-field diagram 1.
const std::string kFarField = "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 15\n\n";
constexpr int kDirections = 13;
double theta_of(int point) { return (point - 1) * 15.0 * kPi / 180.0; }

struct Result {
    zebtest::SolverRun run;
    zebtest::SurfacePressures surface;
    zebtest::FieldValues fields;
};

// COMMANDS run in a fresh directory, the surface pressures and the field values kept.
Result solve(const std::string& commands) {
    zebtest::TempDir dir;
    zebtest::FieldKeeper keeper;
    Result r;
    r.run = zebtest::run_solver_in_child(commands, zebtest::keep_solution, "sphere", &keeper);
    r.surface = zebtest::read_solution();
    r.fields = zebtest::read_fields();
    return r;
}

// The command file of the sphere meridian M under LOADS with FIELDS, as PROBLEM AXI when HARMONIC < 0 and as
// PROBLEM OBLICAXI of that harmonic otherwise.
std::string meridian_commands(const zebtest::Meridian& m, const std::vector<SphereLoad>& loads,
                              const zebtest::SphereRun& run, const std::string& fields, int harmonic = -1) {
    std::string s = zebtest::meridian_command_file("sphere meridian", m, kRadius, loads, run);
    s.insert(s.rfind("END\n"), fields);
    if (harmonic >= 0)
        s.replace(s.find("PROBLEM\nAXI\n"), 12, "PROBLEM\nOBLICAXI\nNHARMONI " + std::to_string(harmonic) + "\n");
    return s;
}

// The largest of |got - want| over the largest |want|.
double relative_error(const std::vector<cplx>& got, const std::vector<cplx>& want) {
    if (got.size() != want.size() || got.empty()) return 1e9;
    double diff = 0.0, scale = 0.0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (!std::isfinite(std::abs(got[i]))) return 1e9;
        diff = std::max(diff, std::abs(got[i] - want[i]));
        scale = std::max(scale, std::abs(want[i]));
    }
    return diff / scale;
}

// The values of diagram G for load case L, all points.
std::vector<cplx> diagram_values(const zebtest::FieldValues& f, int g, int l = 1) {
    std::vector<cplx> v;
    if (!f.has(g)) return v;
    for (int p = 1; p <= f.diagram(g).points; ++p) v.push_back(f.at(g, p, l));
    return v;
}

// The cosine of the angle between the travel (sin ti, 0, cos ti) of a wave and the direction (theta, phi).
double cos_between(double ti, double theta, double phi) {
    return std::sin(ti) * std::sin(theta) * std::cos(phi) + std::cos(ti) * std::cos(theta);
}

TEST(AxisymmetricField, PulsatingSphereFarAndNearField) {
    const zebtest::Meridian m = zebtest::sphere_meridian(8, kRadius);
    // At radius 2 on the equator and on the axis, at distance 5 on the axis and off it (input frame: the
    // radius, then the axial coordinate).
    const std::string near = "NEARFIEL\nNODES NUMBER 4\n2 0 0\n0 2 0\n0 5 0\n3 4 0\n\n";
    const double distance[] = {2.0, 2.0, 5.0, 5.0};
    for (double ka : {0.5, 1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "ka " << ka);
        zebtest::SphereRun run;
        run.set_ka(ka, kRadius);
        // Ring points per wavelength of circumference in the near field: 16.
        run.ng1 = run.ng2 = 16;
        SphereLoad pulsating;
        pulsating.u = kU;
        const Result r = solve(meridian_commands(m, {pulsating}, run, kFarField + near));
        ASSERT_EQ(r.run.exit_code, 0) << r.run.terminal;
        const double k = run.k(), omega = run.omega(), rho = run.density;
        auto exact = [&](double radius) {
            return zebtest::pulsating_sphere_pressure(rho, omega, k, kRadius, kU, radius);
        };
        const std::vector<cplx> far = diagram_values(r.fields, 1);
        ASSERT_EQ(far.size(), std::size_t(kDirections));
        // The far-field level rho omega^2 a^2 |u| / sqrt(1 + (ka)^2), the same in every direction, with
        // the phase of r p(r) exp(-ikr).
        const double level = rho * omega * omega * kRadius * kRadius * kU / std::sqrt(1.0 + k * k * kRadius * kRadius);
        const cplx far_exact = exact(kRadius) * kRadius * std::exp(cplx(0.0, -k * kRadius));
        EXPECT_NEAR(std::abs(far_exact), level, 1e-9 * level);
        const double far_error = relative_error(far, std::vector<cplx>(far.size(), far_exact));
        std::vector<cplx> want;
        for (double d : distance) want.push_back(exact(d));
        const double near_error = relative_error(diagram_values(r.fields, 81), want);
        std::cout << "pulsating ka " << ka << ": far-field error " << far_error << ", near-field error " << near_error
                  << '\n';
        // Measured: 4.4e-5 and 4.5e-5 at ka = 0.5, 4.1e-5 and 4.2e-5 at ka = 2 (2.8e-3 for both when the near
        // field's rings followed the wavelength alone).
        EXPECT_LT(far_error, 9e-5);
        EXPECT_LT(near_error, 9e-5);
    }
}

TEST(AxisymmetricField, RigidSphereInAWaveAlongTheAxis) {
    const zebtest::Meridian m = zebtest::sphere_meridian(16, kRadius);
    const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(4, kRadius);
    for (double ka : {1.0, 2.5}) {
        SCOPED_TRACE(testing::Message() << "ka " << ka);
        zebtest::SphereRun run;
        run.set_ka(ka, kRadius);
        run.ng1 = 16;
        SphereLoad wave;
        wave.kind = SphereLoad::kPlaneWave;  // travelling along +z, the axis
        const Result axi = solve(meridian_commands(m, {wave}, run, kFarField));
        ASSERT_EQ(axi.run.exit_code, 0) << axi.run.terminal;
        zebtest::SphereRun run3d = run;
        run3d.ng1 = run3d.ng2 = 4;
        std::string commands = zebtest::sphere_command_file("rigid sphere", mesh, kRadius, {wave}, run3d);
        commands.insert(commands.rfind("END\n"), kFarField);
        const Result full = solve(commands);
        ASSERT_EQ(full.run.exit_code, 0) << full.run.terminal;

        const std::vector<cplx> got = diagram_values(axi.fields, 1), got3d = diagram_values(full.fields, 1);
        ASSERT_EQ(got.size(), std::size_t(kDirections));
        double worst_db = 0.0;
        std::vector<cplx> want;
        for (int p = 1; p <= kDirections; ++p) {
            // The scattered far field r p exp(-ikr) of the unit wave: (a / 2) F(theta).
            want.push_back(0.5 * kRadius * zebtest::rigid_sphere_form_function(ka, std::cos(theta_of(p))));
            worst_db = std::max(worst_db, std::abs(20.0 * std::log10(std::abs(got[p - 1]) / std::abs(want.back()))));
        }
        const double error = relative_error(got, want), error3d = relative_error(got, got3d);
        std::cout << "rigid sphere along the axis ka " << ka << ": worst level " << worst_db << " dB, error " << error
                  << ", against the 3-D mesh " << error3d << '\n';
        // Measured: 0.0007 dB, 1.2e-4 and 5.2e-3 at ka = 2.5.
        EXPECT_LT(worst_db, 0.2);
        EXPECT_LT(error, 3e-4);
        EXPECT_LT(error3d, 0.01);
    }
}

// The rigid sphere at ka = 1 in the wave travelling at 60 degrees from the axis in the plane PHI 0.
class ObliqueWave : public ::testing::Test {
protected:
    static constexpr double kKa = 1.0;
    static constexpr double kIncidence = 60.0;

    static SphereLoad wave() {
        SphereLoad w;
        w.kind = SphereLoad::kPlaneWave;
        w.theta_deg = kIncidence;
        return w;
    }
    static zebtest::SphereRun run(int time_sign = 0) {
        zebtest::SphereRun r;
        r.set_ka(kKa, kRadius);
        r.ng1 = 16;
        r.time_sign = time_sign;
        return r;
    }
    // The exact surface pressure and scattered far field, harmonic M at the polar angle THETA.
    static cplx surface_harmonic(int m, double theta, int time_sign = 0) {
        const double ti = kIncidence * kPi / 180.0;
        return harmonic_of(m, [&](double phi) {
            return zebtest::rigid_sphere_surface_pressure(kKa, cos_between(ti, theta, phi), time_sign);
        });
    }
    static cplx far_harmonic(int m, double theta, int time_sign = 0) {
        const double ti = kIncidence * kPi / 180.0;
        return harmonic_of(m, [&](double phi) {
            return 0.5 * kRadius * zebtest::rigid_sphere_form_function(kKa, cos_between(ti, theta, phi), time_sign);
        });
    }
    // The harmonic run M of the meridian.
    static Result harmonic_run(const zebtest::Meridian& m, int harmonic, int time_sign = 0) {
        return solve(meridian_commands(m, {wave()}, run(time_sign), kFarField, harmonic));
    }
};

TEST_F(ObliqueWave, EachHarmonicMatchesThePartialWaveSeries) {
    const zebtest::Meridian m = zebtest::sphere_meridian(16, kRadius);
    struct Case {
        int harmonic, time_sign;
    };
    // Harmonics 0 to 2, and the odd harmonic under the other time convention.
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{1, 1}}) {
        SCOPED_TRACE(testing::Message() << "harmonic " << c.harmonic << " time sign " << c.time_sign);
        const Result r = harmonic_run(m, c.harmonic, c.time_sign);
        ASSERT_EQ(r.run.exit_code, 0) << r.run.terminal;
        ASSERT_EQ(r.surface.n, static_cast<int>(m.r.size()));
        std::vector<cplx> surface, surface_exact, far_exact;
        for (int i = 1; i <= r.surface.n; ++i) {
            surface.push_back(r.surface.at(i, 1));
            surface_exact.push_back(surface_harmonic(c.harmonic, std::atan2(m.r[i - 1], m.z[i - 1]), c.time_sign));
        }
        for (int p = 1; p <= kDirections; ++p) far_exact.push_back(far_harmonic(c.harmonic, theta_of(p), c.time_sign));
        const double surface_error = relative_error(surface, surface_exact);
        const double far_error = relative_error(diagram_values(r.fields, 1), far_exact);
        std::cout << "oblique wave, harmonic " << c.harmonic << " time sign " << c.time_sign << ": surface error "
                  << surface_error << ", far-field error " << far_error << '\n';
        // Measured: 1.2e-4 and 8.9e-5 at harmonic 0, 4.5e-6 and 1.9e-5 at harmonic 2 (2.9e-3 and 3.3e-3 when
        // its rings took the wavelength's 4 points a half turn alone).
        EXPECT_LT(surface_error, 2.4e-4);
        EXPECT_LT(far_error, 1.8e-4);
    }
}

TEST_F(ObliqueWave, HarmonicsSummedGiveTheThreeDimensionalField) {
    // Harmonics 0 to 6 (the next would add less than 1e-5 at ka = 1), summed at the azimuths 0 and 60 degrees
    // against the three-dimensional mesh.
    constexpr int kHarmonics = 7;
    const zebtest::Meridian m = zebtest::sphere_meridian(16, kRadius);
    std::vector<std::vector<cplx>> harmonics;
    for (int h = 0; h < kHarmonics; ++h) {
        const Result r = harmonic_run(m, h);
        ASSERT_EQ(r.run.exit_code, 0) << r.run.terminal;
        harmonics.push_back(diagram_values(r.fields, 1));
        ASSERT_EQ(harmonics.back().size(), std::size_t(kDirections));
    }
    zebtest::SphereRun run3d = run();
    run3d.ng1 = run3d.ng2 = 4;
    std::string commands = zebtest::sphere_command_file("rigid sphere", zebtest::sphere_of_quadrilaterals(4, kRadius),
                                                        kRadius, {wave()}, run3d);
    commands.insert(
        commands.rfind("END\n"),
        "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 15\nPHI 60\nSPAN THETA 0 180\nSTEP 15\n\n");
    const Result full = solve(commands);
    ASSERT_EQ(full.run.exit_code, 0) << full.run.terminal;
    for (int g : {1, 2}) {
        const double phi = g == 1 ? 0.0 : kPi / 3.0;
        std::vector<cplx> summed(kDirections, 0.0), exact;
        for (int p = 1; p <= kDirections; ++p) {
            for (int h = 0; h < kHarmonics; ++h) summed[p - 1] += harmonics[h][p - 1] * std::cos(h * phi);
            exact.push_back(
                0.5 * kRadius *
                zebtest::rigid_sphere_form_function(kKa, cos_between(kIncidence * kPi / 180.0, theta_of(p), phi)));
        }
        const double error3d = relative_error(summed, diagram_values(full.fields, g));
        const double error = relative_error(summed, exact);
        std::cout << "oblique wave, harmonics summed at phi " << phi * 180.0 / kPi << ": error " << error
                  << ", against the 3-D mesh " << error3d << '\n';
        // Measured: 8.9e-5 and 1.4e-3 (the 3-D mesh's error; the sum was 5.3e-4 off the exact field when the
        // harmonics' rings took the wavelength's points alone).
        EXPECT_LT(error, 1.8e-4);
        EXPECT_LT(error3d, 0.003);
    }
}

}  // namespace

namespace {

// The exact near field at the distance D from the centre and the polar angle A (degrees): of the pulsating
// sphere, or scattered by the rigid sphere in the wave along the axis (HARMONIC < 0) or, harmonic HARMONIC of
// it, in the wave at INCIDENCE degrees.
cplx exact_near_field(const zebtest::SphereRun& run, bool pulsating, int harmonic, double incidence, double d,
                      double a) {
    const double k = run.k(), ka = k * kRadius, ti = incidence * kPi / 180.0, theta = a * kPi / 180.0;
    if (pulsating) return zebtest::pulsating_sphere_pressure(run.density, run.omega(), k, kRadius, kU, d);
    if (harmonic < 0) return zebtest::rigid_sphere_scattered_pressure(ka, k * d, std::cos(theta));
    return harmonic_of(harmonic, [&](double phi) {
        return zebtest::rigid_sphere_scattered_pressure(ka, k * d, cos_between(ti, theta, phi));
    });
}

// The load of a meridian case: the pulsating sphere, or the rigid sphere in the plane wave along the axis
// (HARMONIC < 0, PROBLEM AXI) or at INCIDENCE degrees from it (an oblique harmonic).
SphereLoad meridian_load(bool pulsating, int harmonic, double incidence) {
    SphereLoad load;
    load.u = kU;
    if (!pulsating) {
        load.kind = SphereLoad::kPlaneWave;
        load.theta_deg = harmonic < 0 ? 0.0 : incidence;
    }
    return load;
}

// The NEARFIEL block of the points in the meridian plane at each of DISTANCES from the centre and each of the
// polar ANGLES (degrees), distance by distance.
std::string meridian_near_points(const std::vector<double>& distances, const std::vector<double>& angles) {
    std::ostringstream near;
    near.precision(12);
    near << "NEARFIEL\nNODES NUMBER " << distances.size() * angles.size() << '\n';
    for (double d : distances)
        for (double a : angles) near << d * std::sin(a * kPi / 180.0) << ' ' << d * std::cos(a * kPi / 180.0) << " 0\n";
    near << '\n';
    return near.str();
}

}  // namespace

// The near field of the sphere's meridian against the exact sphere, from ka 0.01 to 8, at points beside the
// surface (1.01 a) and far from it (10 a): the pulsating sphere, the rigid sphere in a wave along the axis,
// and harmonics 0 to 3 of the rigid sphere in the wave at 60 degrees (PROBLEM OBLICAXI). At small ka the
// scattered field is (ka)^2 of the terms it is summed from; beside the surface the ring kernels peak sharply
// around the point's azimuth; at ka 8 the rings hold several wavelengths. The meridian has 48 lines (the
// coarser ones are NearFieldCloseToCoarseMeridians').
TEST(AxisymmetricField, NearFieldBesideAndFarFromTheSphere) {
    constexpr double kIncidence = 60.0;
    const double beside = 1.01 * kRadius, far = 10.0 * kRadius;
    // Polar angles of the points (degrees): by the pole the wave meets first, the equator, the shadow side.
    const double angles[] = {20.0, 90.0, 155.0};
    struct Case {
        double ka;
        int harmonic;    // -1: PROBLEM AXI
        bool pulsating;  // else the rigid sphere in the plane wave (along the axis under PROBLEM AXI)
        double beside_tolerance, far_tolerance;
    };
    // Each tolerance is about twice the figure measured. At ka 0.01 beside the surface the wave along the axis
    // was 2.2e-3 off when the lines near the point were not cut (their rule's error, amplified as the scattered
    // field is). The harmonics m >= 1 are integrated round their rings on the points their cos(m phi) needs; on
    // the wavelength's 4 points a half turn alone, harmonics 2 and 3 at ka 1 were 2.9e-3 and 1.3e-2 off
    // everywhere in the field, and harmonic 3 at ka 0.01 8.7e-3 beside the surface.
    const Case cases[] = {
        {0.01, -1, true, 2.1e-07, 1.6e-07}, {0.01, -1, false, 2.6e-06, 1.8e-07}, {0.01, 1, false, 3.3e-06, 5.6e-06},
        {0.01, 3, false, 6.6e-06, 6.4e-06}, {0.1, -1, false, 1e-05, 1.5e-06},    {1, -1, true, 0.00018, 8.7e-05},
        {1, -1, false, 8e-05, 5.1e-05},     {1, 0, false, 0.00014, 0.00017},     {1, 1, false, 5.1e-06, 3.4e-06},
        {1, 2, false, 7.3e-06, 6.6e-06},    {1, 3, false, 7.3e-06, 5.9e-06},     {3, -1, true, 0.00016, 4.3e-05},
        {3, -1, false, 0.00012, 0.0002},    {3, 2, false, 7.1e-05, 1.2e-05},     {8, -1, true, 8.5e-05, 8.8e-05},
        {8, -1, false, 0.00011, 5.1e-05},   {8, 0, false, 0.00032, 0.00011},     {8, 1, false, 0.00055, 7e-05},
        {8, 3, false, 0.00024, 2.4e-05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ka " << c.ka << " harmonic " << c.harmonic << " pulsating " << c.pulsating);
        const zebtest::Meridian m = zebtest::sphere_meridian(48, kRadius);
        zebtest::SphereRun run;
        run.set_ka(c.ka, kRadius);
        run.ng1 = 16;
        const SphereLoad load = meridian_load(c.pulsating, c.harmonic, kIncidence);
        const std::string near = meridian_near_points({beside, far}, {std::begin(angles), std::end(angles)});
        const Result r = solve(meridian_commands(m, {load}, run, near, c.harmonic));
        ASSERT_EQ(r.run.exit_code, 0) << r.run.terminal;
        const std::vector<cplx> got = diagram_values(r.fields, 81);
        ASSERT_EQ(got.size(), 2 * std::size(angles));
        std::vector<cplx> want;
        for (double d : {beside, far})
            for (double a : angles) want.push_back(exact_near_field(run, c.pulsating, c.harmonic, kIncidence, d, a));
        const std::size_t half = std::size(angles);
        const double beside_error =
            relative_error({got.begin(), got.begin() + half}, {want.begin(), want.begin() + half});
        const double far_error = relative_error({got.begin() + half, got.end()}, {want.begin() + half, want.end()});
        std::cout << "near field ka " << c.ka << " harmonic " << c.harmonic << (c.pulsating ? " pulsating" : " wave")
                  << ": beside " << beside_error << ", far " << far_error << '\n';
        EXPECT_LT(beside_error, c.beside_tolerance);
        EXPECT_LT(far_error, c.far_tolerance);
    }
}

// The near field close to the surface of coarse meridians, at 1.001, 1.01, 1.05 and 1.2 radii (on 8 lines 0.3 %
// of a line's length from the surface at the nearest): the lines near the point are cut into pieces toward its
// foot, so the field there carries the surface solution's own error, as the points far away do. Each row's
// tolerances are about twice the errors measured at those four distances.
TEST(AxisymmetricField, NearFieldCloseToCoarseMeridians) {
    constexpr double kIncidence = 60.0;
    const double distances[] = {1.001, 1.01, 1.05, 1.2};
    const double angles[] = {20.0, 90.0, 155.0};
    struct Case {
        int lines;
        double ka;
        int harmonic;    // -1: PROBLEM AXI
        bool pulsating;  // else the rigid sphere in the plane wave (along the axis under PROBLEM AXI)
        double tolerance[std::size(distances)];
    };
    // Measured (1.001, 1.01, 1.05, 1.2 a): 8 lines pulsating ka 1 4.6e-5 to 3.7e-5; 16 lines ka 0.01 3.6e-6 to
    // 3.2e-6 pulsating, 7.7e-6 to 5.8e-6 in the wave; ka 1 1.1e-4 falling to 1.1e-5 at 1.2 a (the surface
    // solution's own error between its nodes, seen more closely beside the surface); ka 8 5.4e-3 to 3.1e-3 (2
    // lines a wavelength); harmonics 0, 1 and 3 at ka 1 6.5e-5 to 4.0e-6, 1.4e-4 to 1.1e-5, 2.4e-4 to 4.5e-5.
    // Before the lines were cut the 16-line rows were 0.4 to 83 (as a fraction of the largest value) at 1.001 a
    // and 1.6e-2 to 4.1e-2 at 1.01 a, the 48-line wave at ka 0.01 32 at 1.001 a; the values at 1.2 a are the
    // same digits as then.
    const Case cases[] = {
        {8, 1.0, -1, true, {9.2e-5, 8.6e-5, 7.6e-5, 7.4e-5}},    {16, 0.01, -1, true, {7.2e-6, 6.9e-6, 6.4e-6, 6.4e-6}},
        {16, 0.01, -1, false, {1.6e-5, 1.5e-5, 1.2e-5, 1.2e-5}}, {16, 1.0, -1, false, {2.2e-4, 1.7e-4, 5.8e-5, 2.3e-5}},
        {16, 8.0, -1, false, {1.1e-2, 9e-3, 6.3e-3, 6.6e-3}},    {16, 1.0, 0, false, {1.3e-4, 1e-4, 3.8e-5, 8e-6}},
        {16, 1.0, 1, false, {2.8e-4, 2.2e-4, 8.4e-5, 2.1e-5}},   {16, 1.0, 3, false, {4.8e-4, 3.8e-4, 1.5e-4, 9.1e-5}},
        {48, 0.01, -1, false, {1.2e-6, 2.6e-6, 9.5e-7, 8.8e-7}}, {48, 8.0, 2, false, {4.5e-4, 2.3e-4, 1.3e-4, 1.1e-4}},
        {8, 0.01, -1, false, {2.4e-4, 2.3e-4, 2.1e-4, 1.9e-4}},  {48, 1.0, -1, true, {2.6e-6, 2.4e-6, 4e-6, 1.9e-6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, ka " << c.ka << " harmonic " << c.harmonic
                                        << " pulsating " << c.pulsating);
        const zebtest::Meridian m = zebtest::sphere_meridian(c.lines, kRadius);
        zebtest::SphereRun run;
        run.set_ka(c.ka, kRadius);
        run.ng1 = 16;
        run.ng2 = 16;  // the surface solution of the harmonics right to 1e-4 at ka 1
        const SphereLoad load = meridian_load(c.pulsating, c.harmonic, kIncidence);
        const std::string near =
            meridian_near_points({std::begin(distances), std::end(distances)}, {std::begin(angles), std::end(angles)});
        const Result r = solve(meridian_commands(m, {load}, run, near, c.harmonic));
        ASSERT_EQ(r.run.exit_code, 0) << r.run.terminal;
        const std::vector<cplx> got = diagram_values(r.fields, 81);
        ASSERT_EQ(got.size(), std::size(distances) * std::size(angles));
        std::cout << c.lines << " lines, ka " << c.ka << " harmonic " << c.harmonic
                  << (c.pulsating ? " pulsating" : " wave") << ':';
        for (std::size_t i = 0; i < std::size(distances); ++i) {
            std::vector<cplx> want;
            for (double a : angles)
                want.push_back(exact_near_field(run, c.pulsating, c.harmonic, kIncidence, distances[i], a));
            const auto first = got.begin() + std::ptrdiff_t(i * std::size(angles));
            const double error = relative_error({first, first + std::ptrdiff_t(std::size(angles))}, want);
            std::cout << ' ' << distances[i] << " a " << error;
            EXPECT_LT(error, c.tolerance[i]) << "at " << distances[i] << " a";
        }
        std::cout << '\n';
    }
}

// The near field close to the three-dimensional sphere (4 elements an edge of the projected cube or
// octahedron, INTEGRAT 4 4) at 1.004, 1.01, 1.05, 1.2 and 2 radii, 1.004 a about 1 % of an element's side from
// the surface: the elements near the point are cut into quarters toward it, so the field there carries the
// surface solution's own error, as the points far away do. (At 1.001 a a point can lie inside the mesh: the
// quadratic triangles stand out of the sphere by up to about 1e-3 a.) The tolerances are about twice the
// errors measured.
TEST(AxisymmetricField, NearFieldCloseToTheThreeDimensionalSphere) {
    const double distances[] = {1.004, 1.01, 1.05, 1.2, 2.0};
    const double angles[] = {20.0, 90.0, 155.0};
    struct Case {
        bool triangles;  // else quadrilaterals
        double ka;
        bool pulsating;  // else the rigid sphere in the plane wave along the axis
        double tolerance[std::size(distances)];
    };
    // Measured (1.004, 1.01, 1.05, 1.2, 2 a): quadrilaterals 1.5e-3 to 1.2e-3 pulsating at ka 0.01, 1.5e-3 to
    // 1.7e-3 in the wave at ka 0.01 and 1, 3.1e-3 to 6.8e-3 at ka 3; triangles 9.8e-4 to 5.0e-4 pulsating at ka
    // 1, 1.4e-3 to 1.7e-3 in the wave at ka 0.01. Before the elements were cut: 0.42, 0.32, 0.090 and 1.7e-3
    // (pulsating, quadrilaterals) at 1.004, 1.01, 1.05 and 1.2 a, 88 times the largest value in the wave at ka
    // 0.01 at 1.004 a; the values at 2 a are the same digits as then.
    const Case cases[] = {
        {false, 0.01, true, {3.1e-3, 3.1e-3, 3e-3, 2.9e-3, 2.4e-3}},
        {false, 0.01, false, {3.1e-3, 3.1e-3, 3.2e-3, 3.5e-3, 3.5e-3}},
        {false, 1.0, false, {3.2e-3, 3.2e-3, 3.3e-3, 3.4e-3, 2.8e-3}},
        {true, 1.0, true, {2e-3, 1.8e-3, 1e-3, 1.4e-3, 1.6e-3}},
        {true, 0.01, false, {2.9e-3, 2.9e-3, 3.1e-3, 3.4e-3, 3.3e-3}},
        {false, 3.0, false, {6.2e-3, 6.6e-3, 1.1e-2, 1.2e-2, 1.4e-2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.triangles ? "triangles" : "quadrilaterals") << ", ka " << c.ka
                                        << " pulsating " << c.pulsating);
        const zebtest::SphereMesh mesh =
            c.triangles ? zebtest::sphere_of_triangles(4, kRadius) : zebtest::sphere_of_quadrilaterals(4, kRadius);
        zebtest::SphereRun run;
        run.set_ka(c.ka, kRadius);
        SphereLoad load;
        load.u = kU;
        if (!c.pulsating) load.kind = SphereLoad::kPlaneWave;
        // The points at the azimuth 0.3 (radians), off the mesh's planes of symmetry.
        std::ostringstream near;
        near.precision(12);
        near << "NEARFIEL\nNODES NUMBER " << std::size(distances) * std::size(angles) << '\n';
        for (double d : distances)
            for (double a : angles) {
                const double s = d * std::sin(a * kPi / 180.0);
                near << s * std::cos(0.3) << ' ' << s * std::sin(0.3) << ' ' << d * std::cos(a * kPi / 180.0) << '\n';
            }
        near << '\n';
        std::string commands = zebtest::sphere_command_file("sphere", mesh, kRadius, {load}, run);
        commands.insert(commands.rfind("END\n"), near.str());
        const Result r = solve(commands);
        ASSERT_EQ(r.run.exit_code, 0) << r.run.terminal;
        const std::vector<cplx> got = diagram_values(r.fields, 81);
        ASSERT_EQ(got.size(), std::size(distances) * std::size(angles));
        std::cout << (c.triangles ? "triangles" : "quadrilaterals") << ", ka " << c.ka
                  << (c.pulsating ? " pulsating" : " wave") << ':';
        for (std::size_t i = 0; i < std::size(distances); ++i) {
            std::vector<cplx> want;
            for (double a : angles) want.push_back(exact_near_field(run, c.pulsating, -1, 0.0, distances[i], a));
            const auto first = got.begin() + std::ptrdiff_t(i * std::size(angles));
            const double error = relative_error({first, first + std::ptrdiff_t(std::size(angles))}, want);
            std::cout << ' ' << distances[i] << " a " << error;
            EXPECT_LT(error, c.tolerance[i]) << "at " << distances[i] << " a";
        }
        std::cout << '\n';
    }
}
