// Every option path the command language accepts, run by the built zebsolve on a small sphere of radius
// 1 m at ka = 1 in water, one row a path. A path whose stages are built ends with code 0 and its results
// (surface pressure, far and near field, impedance, self-scattering, the amplitude the time histories
// settle to) within a tolerance of the exact solution of the pulsating or oscillating sphere or of the rigid
// sphere in a plane wave (for the rigid baffle, of a square piston in the baffle plane); a path whose stages
// are not built ends with code 3, its NOTAVL message on the listing and no result table: never code 0 with
// unsolved numbers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/solver/control/message_text.h"
#include "tests/support/listing.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/test_support.h"

namespace {

using zebtest::cplx;
constexpr double kPi = 3.141592653589793;
constexpr double kRadius = 1.0;
constexpr double kKa = 1.0;
constexpr double kU = 1.0e-6;  // displacement amplitude of the sphere's surface (m)

// ---- The runs ----

// The body meshed: the closed sphere of 2 x 2 8-node elements a cube face (74 nodes), its half z >= 0 for
// a plane of symmetry XOY, a meridian of 8 generating lines (axisymmetric), or the square piston
// [-1, 1] x [-1, 1] at z = 0 in 4 x 4 8-node elements (65 nodes, normals along +z) for the rigid baffle.
enum class Body { kSphere, kUpperHalf, kMeridian, kPiston };
// The load: the sphere pulsating (uniform normal displacement kU), oscillating along z (rigid
// displacement kU along z, normal displacement kU cos theta; the piston moving along its normal),
// pulsating with a second load case of a plane wave of unit amplitude travelling along z, or that plane
// wave alone.
enum class Load { kPulsating, kOscillating, kPulsatingAndWave, kWave };

zebtest::SphereRun sphere_run_options() {
    zebtest::SphereRun run;
    run.set_ka(kKa, kRadius);
    return run;
}

// Nodes (x, y, z with z along the axis) and the mesh commands of BODY.
struct Mesh {
    std::string commands;
    std::vector<std::array<double, 3>> nodes;  // x, y, z
    std::vector<std::array<double, 3>> input;  // as the NODES command gives them
};

// The square piston: corners 1 (i, j), 2 (i + 1, j), 3 (i, j + 1), 4 (i + 1, j + 1) of a cell, mid-sides
// 5 on 1-2, 6 on 1-3, 7 on 2-4, 8 on 3-4, so that (X2 - X1) x (X3 - X1) points along +z.
Mesh square_piston() {
    constexpr int kSteps = 8;  // half-cells a side
    Mesh m;
    int number[kSteps + 1][kSteps + 1] = {};
    std::ostringstream s;
    s << "NODES\n";
    for (int j = 0; j <= kSteps; ++j)
        for (int i = 0; i <= kSteps; ++i) {
            if (i % 2 == 1 && j % 2 == 1) continue;  // cell centres are no nodes
            m.nodes.push_back({-kRadius + 2.0 * kRadius * i / kSteps, -kRadius + 2.0 * kRadius * j / kSteps, 0.0});
            number[i][j] = static_cast<int>(m.nodes.size());
            s << m.nodes.back()[0] << ' ' << m.nodes.back()[1] << " 0\n";
        }
    s << "\nELEMENTS\nINTEG8\n";
    for (int j = 0; j < kSteps; j += 2)
        for (int i = 0; i < kSteps; i += 2) {
            const int at[8][2] = {{i, j},     {i + 2, j}, {i, j + 2},     {i + 2, j + 2},
                                  {i + 1, j}, {i, j + 1}, {i + 2, j + 1}, {i + 1, j + 2}};
            for (const auto& q : at) s << number[q[0]][q[1]] << ' ';
            s << '\n';
        }
    s << "\n\n";
    m.commands = s.str();
    m.input = m.nodes;
    return m;
}

Mesh mesh_of(Body body) {
    Mesh m;
    if (body == Body::kPiston) return square_piston();
    if (body == Body::kMeridian) {
        const zebtest::Meridian meridian = zebtest::sphere_meridian(8, kRadius);
        m.commands = zebtest::meridian_mesh_commands(meridian);
        for (std::size_t i = 0; i < meridian.r.size(); ++i) {
            m.nodes.push_back({meridian.r[i], 0.0, meridian.z[i]});
            m.input.push_back({meridian.r[i], meridian.z[i], 0.0});
        }
        return m;
    }
    const zebtest::SphereMesh sphere =
        body == Body::kSphere
            ? zebtest::sphere_of_quadrilaterals(2, kRadius)
            : zebtest::sphere_of_quadrilaterals(2, kRadius, [](const std::array<double, 3>& c) { return c[2] > 0.0; });
    m.commands = zebtest::mesh_commands(sphere);
    m.nodes = m.input = sphere.nodes;
    return m;
}

// The PROPAGAT commands of LOAD on the nodes of M (displacements in the frame of the NODES command).
std::string load_commands(const Mesh& m, Load load, bool axisymmetric) {
    std::ostringstream s;
    s.precision(10);
    if (load == Load::kOscillating) {
        // Along the axis: z, which an axisymmetric body takes as the second input coordinate.
        s << "PROPAGAT RADIATIO\nDISPLACE INCOMING\n";
        for (std::size_t i = 0; i < m.input.size(); ++i)
            s << i + 1 << (axisymmetric ? " 0 " : " 0 0 ") << kU << (axisymmetric ? " 0\n" : "\n");
        for (std::size_t i = 0; i < m.input.size(); ++i) s << i + 1 << " 0 0 0\n";
        return s.str();
    }
    zebtest::SphereLoad pulsating, wave;
    pulsating.u = kU;
    wave.kind = zebtest::SphereLoad::kPlaneWave;
    std::vector<zebtest::SphereLoad> loads;
    if (load != Load::kWave) loads.push_back(pulsating);
    if (load == Load::kPulsatingAndWave || load == Load::kWave) loads.push_back(wave);
    std::vector<std::array<double, 3>> radial;
    for (const auto& p : m.input) {
        const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        radial.push_back({p[0] / r, p[1] / r, p[2] / r});
    }
    zebtest::detail::load_commands(s, loads, radial);
    return s.str();
}

// ---- The options ----

const std::string kMemory = "ALGORITH MEMORY\nSOLVING HELMHOLT\n";
const std::string kSwapping = "ALGORITH BLOCKS\nPRIORITY SWAPPING\nSOLVING HELMHOLT\n";
const std::string kDiskstor = "ALGORITH BLOCKS\nPRIORITY DISKSTOR\nSOLVING HELMHOLT\n";
const std::string kSkyline = "ALGORITH SKYLINE\nSOLVING HELMHOLT\n";
const std::string kRigidBaffle = "ALGORITH MEMORY\nSOLVING RIGIDBAF\nXOY\n";
const std::string kFarField3D = "FARFIELD\nPATTERN BISTATIC\nTHETA 90\nSPAN PHI 0 90\nSTEP 45\n\n";
const std::string kMonostatic = "FARFIELD\nPATTERN MONOSTAT\nPHI 0\nSPAN THETA 0 180\nSTEP 90\n\n";
const std::string kFarFieldAxi = "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 90\nSTEP 45\n\n";
// One point at (3, 4, 0), 5 m from the centre; an axisymmetric body reads it as radius 3 and axis 4.
const std::string kNearField = "NEARFIEL\nNODES NUMBER 1\n3 4 0\n\n";
// For the half sphere with the load plane XOY: directions on the plane (theta 90) and off it, and a point
// 5 m from the centre off the plane, so that the images of the elements are integrated.
const std::string kFarFieldAcrossXoy = "FARFIELD\nPATTERN BISTATIC\nPHI 30\nSPAN THETA 0 180\nSTEP 45\n\n";
const std::string kNearFieldOffXoy = "NEARFIEL\nNODES NUMBER 1\n0 3 4\n\n";
const std::string kImpedance = "IMPEDANC RADIATIO\nREFERENC\nVELOCITY AVERAGE\n";
const std::string kSelfScattering = "SELFDIFF\nPAIR\n1 2\n\n";
const std::string kNullField = "ALGORITH MEMORY\nSOLVING NULLFIEL\nPRESSURE\nQUADRATI\nMAXDEGRE\n8\n";
const std::string kCoupling = "ALGORITH MEMORY\nSOLVING COUPLING\nPRESSURE\nQUADRATI\nMAXDEGRE\n4\n";
const std::string kGeometryPlane = "SYMMETRY\nGEOMETRY SYMMETRI\nPLANE XOY\n";
const std::string kSymmetricLoad = kGeometryPlane + "LOAD SYMMETRI\nPLANE XOY\n\n";
const std::string kAntisymmetricLoad = kGeometryPlane + "LOAD ANTISYMM\nPLANE XOY\n\n";

// ---- The results of a listing ----

// The total pressures of the node-history lines of the listing, in the order printed: step after step, the
// NODEINFO nodes of each.
std::vector<double> history_totals(const std::string& lst) {
    std::vector<double> out;
    for (const zebtest::HistoryRow& r : zebtest::node_histories(lst)) out.push_back(r.values[2]);
    return out;
}

// ---- The exact solutions ----

struct Exact {
    zebtest::SphereRun run = sphere_run_options();
    double k = run.k(), omega = run.omega(), rho = run.density;

    // The pulsating sphere at distance r.
    cplx pulsating(double r) const { return zebtest::pulsating_sphere_pressure(rho, omega, k, kRadius, kU, r); }
    // The sphere oscillating along z with amplitude kU, on its surface at cos(theta) = C: the dipole
    // p = A h1(kr) cos(theta) with dp/dr(a) = rho omega^2 kU cos(theta).
    cplx oscillating(double c) const {
        const double x = k * kRadius;
        const cplx h1(std::sph_bessel(1, x), std::sph_neumann(1, x));
        const cplx h0(std::sph_bessel(0, x), std::sph_neumann(0, x));
        const cplx h1_prime = h0 - 2.0 * h1 / x;
        return rho * omega * omega * kU * h1 * c / (k * h1_prime);
    }
    // Far field of the pulsating sphere: r p(r) exp(-ikr) as r grows.
    cplx far_field() const { return pulsating(kRadius) * kRadius * std::exp(cplx(0.0, -k * kRadius)); }
    // Monostatic far field of the rigid sphere: the back-scattered r p exp(-ikr) of incident waves of
    // 1E-6 Pa (so that its level in dB re 1 uPa is the target strength), (a / 2) F(pi) 1E-6.
    cplx monostatic() const { return 1.0e-6 * kRadius / 2.0 * zebtest::rigid_sphere_form_function(k * kRadius, -1.0); }
    // Radiation impedance: force over normal velocity, v = -i omega u.
    cplx impedance() const { return pulsating(kRadius) * 4.0 * kPi * kRadius * kRadius / cplx(0.0, -omega * kU); }
    // Self-scattering of the pulsating sphere in the plane wave of unit amplitude: the integral of the
    // rigid sphere's surface pressure, whose mean is the partial wave n = 0, i / ((ka)^2 h0'(ka)).
    double self_scattering_modulus() const {
        const double ka = k * kRadius;
        return 4.0 * kPi * kRadius * kRadius / (ka * ka * std::abs(zebtest::detail::hn_prime(0, ka)));
    }
    // The square piston [-a, a]^2 (a = kRadius) moving with kU along +z in the rigid baffle z = 0: the
    // Rayleigh integral p = -2 rho omega^2 kU \int exp(ikR) / (4 pi R) dS. On the face at (X, Y), in polar
    // coordinates about the point: the radial integral (exp(ikR) - 1) / (ik) up to the edge at distance
    // R(phi), over 4096 azimuths (the kinks of R at the corners' directions leave about 1e-6).
    cplx piston_face(double x, double y) const {
        constexpr int kAzimuths = 4096;
        // The distance from the coordinate Q to the side of the square met along a direction of component C.
        auto edge = [](double q, double c) {
            return c > 0.0 ? (kRadius - q) / c : c < 0.0 ? (-kRadius - q) / c : std::numeric_limits<double>::max();
        };
        cplx sum = 0.0;
        for (int j = 0; j < kAzimuths; ++j) {
            const double phi = 2.0 * kPi * (j + 0.5) / kAzimuths;
            const double r = std::min(edge(x, std::cos(phi)), edge(y, std::sin(phi)));
            sum += std::exp(cplx(0.0, k * r)) - 1.0;
        }
        return -2.0 * rho * omega * omega * kU * sum * (2.0 * kPi / kAzimuths) / (4.0 * kPi * cplx(0.0, k));
    }
    // The piston's far field r p exp(-ikr) in the direction whose components along x and y are DX and DY:
    // -(2 a^2 / pi) rho omega^2 kU sinc(k a dx) sinc(k a dy).
    cplx piston_far(double dx, double dy) const {
        auto sinc = [](double x) { return x == 0.0 ? 1.0 : std::sin(x) / x; };
        return -2.0 * kRadius * kRadius / kPi * rho * omega * omega * kU * sinc(k * kRadius * dx) *
               sinc(k * kRadius * dy);
    }
};

// ---- The table ----

enum class Check {
    kSurface,
    kFarField,
    kMonostatic,
    kNearField,
    kImpedance,
    kSelfScattering,
    kRigidSurface,       // the rigid sphere in the plane wave along z: its surface pressure
    kScatteredFarField,  // ... and its scattered far field
    kSettledHistory,     // ... and, in the time domain under a long sine, the amplitude its histories settle to
};

const char* name(Check c) {
    static const char* const kNames[] = {"surface pressure",
                                         "far field",
                                         "monostatic far field",
                                         "near field",
                                         "impedance",
                                         "self-scattering",
                                         "rigid-sphere surface pressure",
                                         "scattered far field",
                                         "settled amplitude of the time histories"};
    return kNames[static_cast<int>(c)];
}

struct Expectation {
    Check check;
    double tolerance;  // largest relative error
};

struct Row {
    const char* path;
    Body body;
    Load load;
    std::string options;    // ALGORITH and SOLVING with what they read, INTEGRAT, and the other commands
    std::string symmetry;   // a SYMMETRY command, after the mesh
    std::string problem{};  // replaces PROBLEM AXI (the oblique harmonics)
    // A built path: the results compared with the exact ones.
    std::vector<Expectation> expect{};
    // A path not built: the NOTAVL message and the words of the command language that it names.
    int notavl = 0;
    std::vector<std::string> words{};
};

const std::string kGauss3D = "INTEGRAT\n4 4\n";
const std::string kGaussNull = "INTEGRAT\n4 4 4 4\n";
// The single layer of a generating line seen from its own middle node keeps a logarithm that the line
// rule integrates at first order: 16 line points.
const std::string kGaussAxi = "INTEGRAT\n16 4\n";

// The time domain: a signal of unit amplitude (SIGNAL SINUSOID, a sine) travelling along z from z = -1.5,
// kTdStepsPerPeriod steps a period of the run's frequency for kTdPeriods periods, the histories of the shadow pole, the
// equator and the lit pole of the meridian printed (NODEINFO).
constexpr int kTdStepsPerPeriod = 64, kTdPeriods = 12;
const std::vector<int> kTdNodes = {1, 9, 17};

std::string time_domain_options(const std::string& signal) {
    const int steps = kTdStepsPerPeriod * kTdPeriods;
    std::ostringstream s;
    s.precision(10);
    s << "ANALYSIS TIMEDOMA\nSIGNAL " << signal << "\nTIME " << steps << "\nLOCATION -1.5\nTIME\nSTEPNUMB " << steps
      << "\nSTEPVALU " << 1.0 / sphere_run_options().frequency / kTdStepsPerPeriod << "\nNODEINFO\n"
      << kTdNodes.size() << '\n';
    for (int node : kTdNodes) s << node << '\n';
    return s.str();
}

std::vector<Row> rows() {
    using B = Body;
    using L = Load;
    using C = Check;
    return {
        // The paths that are built.
        {"ALGORITH MEMORY, SOLVING HELMHOLT",
         B::kSphere,
         L::kPulsating,
         kMemory + kGauss3D,
         "",
         "",
         {{C::kSurface, 0.025}}},
        {"FARFIELD", B::kSphere, L::kPulsating, kMemory + kGauss3D + kFarField3D, "", "", {{C::kFarField, 0.025}}},
        {"FARFIELD PATTERN MONOSTAT",
         B::kSphere,
         L::kWave,
         kMemory + kGauss3D + kMonostatic,
         "",
         "",
         {{C::kMonostatic, 0.03}}},
        {"NEARFIEL", B::kSphere, L::kPulsating, kMemory + kGauss3D + kNearField, "", "", {{C::kNearField, 0.025}}},
        {"IMPEDANC", B::kSphere, L::kPulsating, kMemory + kGauss3D + kImpedance, "", "", {{C::kImpedance, 0.03}}},
        {"SELFDIFF",
         B::kSphere,
         L::kPulsatingAndWave,
         kMemory + kGauss3D + kImpedance + kSelfScattering,
         "",
         "",
         {{C::kSelfScattering, 0.02}}},
        {"SYMMETRY LOAD SYMMETRI without a field",
         B::kUpperHalf,
         L::kPulsating,
         kMemory + kGauss3D + kImpedance,
         kSymmetricLoad,
         "",
         {{C::kSurface, 0.025}, {C::kImpedance, 0.03}}},
        {"SYMMETRY LOAD ANTISYMM without a field",
         B::kUpperHalf,
         L::kOscillating,
         kMemory + kGauss3D,
         kAntisymmetricLoad,
         "",
         {{C::kSurface, 0.06}}},
        {"SYMMETRY DECOMPOS",
         B::kSphere,
         L::kPulsating,
         kMemory + kGauss3D + kImpedance,
         kGeometryPlane + "DECOMPOS\n\n",
         "",
         {{C::kSurface, 0.025}, {C::kImpedance, 0.03}}},
        {"SYMMETRY GEOMETRY plane without load symmetry",
         B::kSphere,
         L::kPulsating,
         kMemory + kGauss3D + kImpedance,
         kGeometryPlane + "\n",
         "",
         {{C::kSurface, 0.025}, {C::kImpedance, 0.03}}},
        {"SYMMETRY GEOMETRY plane without load symmetry, with FARFIELD and NEARFIEL",
         B::kSphere,
         L::kPulsating,
         kMemory + kGauss3D + kFarFieldAcrossXoy + kNearFieldOffXoy,
         kGeometryPlane + "\n",
         "",
         {{C::kFarField, 0.025}, {C::kNearField, 0.025}}},
        {"SYMMETRY LOAD with FARFIELD",
         B::kUpperHalf,
         L::kPulsating,
         kMemory + kGauss3D + kFarFieldAcrossXoy,
         kSymmetricLoad,
         "",
         {{C::kFarField, 0.022}}},
        {"SYMMETRY LOAD with NEARFIEL",
         B::kUpperHalf,
         L::kPulsating,
         kMemory + kGauss3D + kNearFieldOffXoy,
         kSymmetricLoad,
         "",
         {{C::kNearField, 0.022}}},
        {"SYMMETRY DECOMPOS with FARFIELD and NEARFIEL",
         B::kSphere,
         L::kPulsating,
         kMemory + kGauss3D + kFarFieldAcrossXoy + kNearFieldOffXoy,
         kGeometryPlane + "DECOMPOS\n\n",
         "",
         {{C::kFarField, 0.025}, {C::kNearField, 0.025}}},
        // BLOCKS storage: the element columns accumulated on disk, the tiles (SWAPPING) or blocks
        // (DISKSTOR) eliminated; the same figures as in memory.
        {"ALGORITH BLOCKS, PRIORITY SWAPPING",
         B::kSphere,
         L::kPulsating,
         kSwapping + kGauss3D + kImpedance,
         "",
         "",
         {{C::kSurface, 0.025}, {C::kImpedance, 0.03}}},
        {"ALGORITH BLOCKS, PRIORITY DISKSTOR",
         B::kSphere,
         L::kPulsating,
         kDiskstor + kGauss3D + kImpedance,
         "",
         "",
         {{C::kSurface, 0.025}, {C::kImpedance, 0.03}}},
        {"ALGORITH BLOCKS, PRIORITY SWAPPING, FARFIELD PATTERN MONOSTAT",
         B::kSphere,
         L::kWave,
         kSwapping + kGauss3D + kMonostatic,
         "",
         "",
         {{C::kMonostatic, 0.03}}},
        {"ALGORITH BLOCKS, PRIORITY DISKSTOR, FARFIELD PATTERN MONOSTAT",
         B::kSphere,
         L::kWave,
         kDiskstor + kGauss3D + kMonostatic,
         "",
         "",
         {{C::kMonostatic, 0.03}}},
        {"ALGORITH BLOCKS, PRIORITY SWAPPING, SYMMETRY GEOMETRY plane without load symmetry",
         B::kSphere,
         L::kPulsating,
         kSwapping + kGauss3D + kImpedance,
         kGeometryPlane + "\n",
         "",
         {{C::kSurface, 0.025}, {C::kImpedance, 0.03}}},
        {"ALGORITH BLOCKS, PRIORITY DISKSTOR, SYMMETRY GEOMETRY plane without load symmetry",
         B::kSphere,
         L::kPulsating,
         kDiskstor + kGauss3D + kImpedance,
         kGeometryPlane + "\n",
         "",
         {{C::kSurface, 0.025}, {C::kImpedance, 0.03}}},
        // SKYLINE storage: the element columns accumulated in the column-segment pages, factorised page by
        // page; the same figures as in memory.
        {"ALGORITH SKYLINE",
         B::kSphere,
         L::kPulsating,
         kSkyline + kGauss3D + kImpedance,
         "",
         "",
         {{C::kSurface, 0.025}, {C::kImpedance, 0.03}}},
        {"ALGORITH SKYLINE, FARFIELD PATTERN MONOSTAT",
         B::kSphere,
         L::kWave,
         kSkyline + kGauss3D + kMonostatic,
         "",
         "",
         {{C::kMonostatic, 0.03}}},
        {"ALGORITH SKYLINE, SYMMETRY GEOMETRY plane without load symmetry",
         B::kSphere,
         L::kPulsating,
         kSkyline + kGauss3D + kImpedance,
         kGeometryPlane + "\n",
         "",
         {{C::kSurface, 0.025}, {C::kImpedance, 0.03}}},
        {"PROBLEM AXI", B::kMeridian, L::kPulsating, kMemory + kGaussAxi, "", "", {{C::kSurface, 0.01}}},
        {"PROBLEM AXI with FARFIELD",
         B::kMeridian,
         L::kPulsating,
         kMemory + kGaussAxi + kFarFieldAxi,
         "",
         "",
         {{C::kFarField, 0.001}}},
        {"PROBLEM AXI with NEARFIEL",
         B::kMeridian,
         L::kPulsating,
         kMemory + kGaussAxi + kNearField,
         "",
         "",
         {{C::kNearField, 0.008}}},
        // An oblique-incidence body takes plane waves only: the wave along the axis, whose harmonic 0 is
        // the whole wave.
        {"PROBLEM OBLICAXI",
         B::kMeridian,
         L::kWave,
         kMemory + kGaussAxi,
         "",
         "PROBLEM\nOBLICAXI\nNHARMONI 0\n",
         {{C::kRigidSurface, 0.002}}},
        {"PROBLEM OBLICAXI with FARFIELD",
         B::kMeridian,
         L::kWave,
         kMemory + kGaussAxi + kFarFieldAxi,
         "",
         "PROBLEM\nOBLICAXI\nNHARMONI 0\n",
         {{C::kRigidSurface, 0.002}, {C::kScatteredFarField, 0.001}}},
        // The rigid baffle on a square piston moving along its normal; the near field, the impedance and
        // the time conventions of the baffle are checked on a circular piston in baffled_piston_slow_test.
        {"SOLVING RIGIDBAF without a field (a square piston in the baffle XOY)",
         B::kPiston,
         L::kOscillating,
         kRigidBaffle + kGauss3D,
         "",
         "",
         {{C::kSurface, 0.002}}},
        {"SOLVING RIGIDBAF with FARFIELD",
         B::kPiston,
         L::kOscillating,
         kRigidBaffle + kGauss3D + kFarField3D,
         "",
         "",
         {{C::kFarField, 0.001}}},

        // The coupled formulation: the Helmholtz rows with null-field rows below them.
        {"SOLVING COUPLING with FARFIELD and IMPEDANC",
         B::kSphere,
         L::kPulsating,
         kCoupling + kGaussNull + kFarField3D + kImpedance,
         "",
         "",
         {{C::kSurface, 0.025}, {C::kFarField, 0.025}, {C::kImpedance, 0.03}}},
        {"SOLVING COUPLING with SYMMETRY LOAD SYMMETRI",
         B::kUpperHalf,
         L::kPulsating,
         kCoupling + kGaussNull + kImpedance,
         kSymmetricLoad,
         "",
         {{C::kSurface, 0.025}, {C::kImpedance, 0.03}}},
        {"SOLVING COUPLING on an axisymmetric body",
         B::kMeridian,
         L::kWave,
         kCoupling + "INTEGRAT\n16 4 16 16\n",
         "",
         "",
         {{C::kRigidSurface, 0.002}}},

        // The time domain: the marching under a long sine settles to the harmonic scattering of the sphere
        // (measured 0.11 % of the peak over the 12th period, the listing's three digits included).
        {"ANALYSIS TIMEDOMA SIGNAL SINUSOID",
         B::kMeridian,
         L::kWave,
         kMemory + kGaussAxi + time_domain_options("SINUSOID"),
         "",
         "",
         {{C::kSettledHistory, 0.0025}}},

        // The paths that are not built.
        {"SOLVING NULLFIEL, PRESSURE QUADRATI on a three-dimensional body with a single origin",
         B::kSphere,
         L::kPulsating,
         kNullField + kGaussNull,
         "",
         "",
         {},
         4,
         {"SOLVING NULLFIEL, PRESSURE QUADRATI on a three-dimensional body", "with a single origin"}},
        {"SOLVING COUPLING with ORIGINS CLOSENOD ACTIVATI",
         B::kSphere,
         L::kPulsating,
         kCoupling + kGaussNull + "ORIGINS\nNUMBER 2\n0 0 0.4\n0 0 -0.4\nCLOSENOD ACTIVATI\n",
         "",
         "",
         {},
         2,
         {"SOLVING COUPLING", "together with ORIGINS CLOSENOD"}},
        // The square pulse on the same run: its jumps set the marching ringing.
        {"ANALYSIS TIMEDOMA SIGNAL SQUARE",
         B::kMeridian,
         L::kWave,
         kMemory + kGaussAxi + time_domain_options("SQUARE"),
         "",
         "",
         {},
         2,
         {"ANALYSIS TIMEDOMA", "together with SIGNAL SQUARE"}},
    };
}

std::string command_file(const Row& row) {
    const Mesh m = mesh_of(row.body);
    std::string mesh = m.commands;
    if (!row.problem.empty()) mesh.replace(mesh.find("PROBLEM\nAXI\n"), 12, row.problem);
    const zebtest::SphereRun run = sphere_run_options();
    std::ostringstream s;
    s.precision(10);
    s << "* " << row.path << "\nLANGUAGE ENGLISH\n"
      << mesh << row.symmetry << "EXTERNAL\n0 0 10\n"
      << load_commands(m, row.load, row.body == Body::kMeridian) << "MATERIAL\nWATER\n"
      << run.bulk << ' ' << run.density << "\nFREQUENC\n"
      << run.frequency << '\n'
      << row.options << "END\n";
    return s.str();
}

// The largest error of CHECK on the listing LST of ROW, relative to the largest exact value; 1e9 when the
// listing holds none of the values.
double error(const Row& row, Check check, const std::string& lst) {
    const Exact exact;
    const Mesh m = mesh_of(row.body);
    constexpr double kMissing = zebtest::kMissingValues;
    const auto worst = zebtest::worst_relative;
    switch (check) {
        case Check::kSurface: {
            std::vector<cplx> got, want;
            for (const zebtest::SurfaceRow& v : zebtest::surface_rows(lst)) {
                const auto& p = m.nodes[static_cast<std::size_t>(v.node - 1)];
                const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                got.push_back(v.p);
                if (row.body == Body::kPiston)
                    want.push_back(exact.piston_face(p[0], p[1]));
                else
                    want.push_back(row.load == Load::kOscillating ? exact.oscillating(p[2] / r)
                                                                  : exact.pulsating(kRadius));
            }
            if (got.size() != m.nodes.size()) return kMissing;
            return worst(got, want);
        }
        case Check::kFarField: {
            const std::vector<cplx> got = zebtest::field_values(lst, "REAL PART IMAG. PART");
            if (row.body != Body::kPiston) return worst(got, std::vector<cplx>(got.size(), exact.far_field()));
            // The directions of the diagram: theta 90, phi 0, 45 and 90 degrees.
            std::vector<cplx> want;
            for (double phi : {0.0, 0.25 * kPi, 0.5 * kPi})
                want.push_back(exact.piston_far(std::cos(phi), std::sin(phi)));
            return worst(got, want);
        }
        case Check::kMonostatic: {
            const std::vector<cplx> got = zebtest::field_values(lst, "REAL PART IMAG. PART");
            return worst(got, std::vector<cplx>(got.size(), exact.monostatic()));
        }
        case Check::kNearField:
            return worst(zebtest::field_values(lst, "REAL PART  IMAG. PART"), {exact.pulsating(5.0)});
        case Check::kImpedance: {
            return worst({zebtest::labelled(lst, "Z =")}, {exact.impedance()});
        }
        case Check::kRigidSurface: {
            std::vector<cplx> got, want;
            for (const zebtest::SurfaceRow& v : zebtest::surface_rows(lst)) {
                const auto& p = m.nodes[static_cast<std::size_t>(v.node - 1)];
                const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                got.push_back(v.p);
                want.push_back(zebtest::rigid_sphere_surface_pressure(exact.k * kRadius, p[2] / r));
            }
            if (got.size() != m.nodes.size()) return kMissing;
            return worst(got, want);
        }
        case Check::kScatteredFarField: {
            // The directions of kFarFieldAxi: theta 0, 45 and 90 degrees from the wave's travel.
            std::vector<cplx> want;
            for (double theta : {0.0, 0.25 * kPi, 0.5 * kPi})
                want.push_back(0.5 * kRadius * zebtest::rigid_sphere_form_function(exact.k * kRadius, std::cos(theta)));
            return worst(zebtest::field_values(lst, "Far field, PHI fixed at"), want);
        }
        case Check::kSettledHistory: {
            // The amplitude at the run's frequency over the last period of each NODEINFO node's history.
            const std::vector<double> totals = history_totals(lst);
            const std::size_t count = kTdNodes.size(), spp = kTdStepsPerPeriod,
                              steps = std::size_t(kTdStepsPerPeriod) * kTdPeriods;
            if (totals.size() != count * steps) return kMissing;
            std::vector<cplx> got, want;
            for (std::size_t h = 0; h < count; ++h) {
                double a = 0.0, b = 0.0;
                for (std::size_t s = steps - spp + 1; s <= steps; ++s) {
                    const double v = totals[(s - 1) * count + h], phase = 2.0 * kPi * double(s) / double(spp);
                    if (!std::isfinite(v)) return kMissing;
                    a += v * std::sin(phase) * 2.0 / double(spp);
                    b += v * std::cos(phase) * 2.0 / double(spp);
                }
                const auto& p = m.nodes[std::size_t(kTdNodes[h] - 1)];
                got.push_back(std::hypot(a, b));
                want.push_back(std::abs(zebtest::rigid_sphere_surface_pressure(exact.k * kRadius, p[2] / kRadius)));
            }
            return worst(got, want);
        }
        case Check::kSelfScattering: {
            const cplx d = zebtest::labelled(lst, "D =");
            return std::abs(std::abs(d) - exact.self_scattering_modulus()) / exact.self_scattering_modulus();
        }
    }
    return kMissing;
}

// The text with every run of blanks made one blank, so that words padded to eight characters compare.
std::string single_blanks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

}  // namespace

TEST(OptionPaths, BuiltPathsMatchTheExactSolutionAndTheOthersAreRefused) {
    // The headings of the surface results (EDTZEB 1) and of the field tables (EDTDIR 1).
    const std::string results = "Results of load case", fields = "Field tables of load case";
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.path);
        zebtest::TempDir dir;
        zebtest::write_file("case.zeb", command_file(row));
        const zebtest::ChildResult r =
            zebtest::run_child(zebtest::built("bin/zebsolve"), {"case", "zeb"}, "", {"VORNE_LANGUAGE"});
        const std::string lst = zebtest::read_file("case.lst");
        if (row.notavl == 0) {
            ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
            EXPECT_THAT(lst, ::testing::Not(::testing::HasSubstr(zebtest::message_text("NOTAVL", 2, 1))));
            for (const Expectation& e : row.expect) {
                double err = zebtest::kMissingValues;
                try {
                    err = error(row, e.check, lst);
                } catch (const zebtest::ListingError& x) {
                    ADD_FAILURE() << x.what();
                }
                std::cout << row.path << ": " << name(e.check) << " error " << err << '\n';
                EXPECT_LT(err, e.tolerance) << name(e.check) << "\n" << lst;
            }
            continue;
        }
        EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
        const std::string listed = single_blanks(lst), said = single_blanks(r.out);
        const std::string message = zebtest::message_text("NOTAVL", row.notavl, 1);
        EXPECT_THAT(listed, ::testing::HasSubstr(single_blanks(message))) << lst;
        EXPECT_THAT(said, ::testing::HasSubstr(single_blanks(message))) << r.out;
        for (const std::string& w : row.words) {
            EXPECT_THAT(listed, ::testing::HasSubstr(w)) << lst;
            EXPECT_THAT(said, ::testing::HasSubstr(w)) << r.out;
        }
        // Nothing computed is printed: no surface results, no field table, no impedance.
        EXPECT_THAT(lst, ::testing::Not(::testing::HasSubstr(results)));
        EXPECT_THAT(lst, ::testing::Not(::testing::HasSubstr(fields)));
        EXPECT_THAT(lst, ::testing::Not(::testing::HasSubstr(" Z = ")));
    }
}
