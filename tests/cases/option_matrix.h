// The option matrix: whole solver runs on small models (a sphere of 74 nodes or its half, a meridian of 8
// generating lines, a square piston in its baffle) across the options of the command language: geometry,
// formulation, storage, symmetry, load, request, fluid side, time convention, analysis and generation mode.
// Each cell names one value of every option in words ("axi helmholtz skyline wave bistatic +iwt") and
// either matches the exact solution of its model (pulsating, oscillating or rigid sphere, point source inside
// the sphere, baffled piston, the sphere filled with the fluid) within its tolerance, or is refused with exit
// code 3 and the numbered message that names the combination. A cell whose outcome waits for a mend carries
// the fault in PENDING: it is run and reported, and asserted once the flag is removed.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "solver/results/nullfield_results.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/message_text.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace matrix {

using zebtest::cplx;
using Point = std::array<double, 3>;
constexpr double kPi = 3.141592653589793;
constexpr double kRadius = 1.0;  // the sphere's radius, and the piston's half side
// The centre of the moved sphere on the z axis: the coordinate origin outside the body ("moved").
constexpr double kMovedCentre = 1.4;
constexpr double kKa = 1.0;
constexpr double kU = 1.0e-6;       // displacement amplitude (m)
constexpr double kStrength = 2.0;   // point-source strength
constexpr double kMonoU = 1.0e-16;  // monostatic displacements of the post-generation runs (m)
constexpr double kMissing = zebtest::kMissingValues;

// ---- The options ----

enum Dimension { kGeometry, kFormulation, kStorage, kSymmetry, kLoad, kRequest, kFluid, kTime, kAnalysis, kGeneration };
constexpr int kDimensions = 10;

enum class Geometry { k3D, kAxi, kOblique0, kOblique1, kOblique2 };
enum class Formulation { kHelmholtz, kNullQuadratic, kNullFourier, kCoupling, kBaffle };
enum class Storage { kMemory, kSwapping, kDiskstor, kSkyline };
enum class Symmetry { kNone, kLoadSymmetric, kLoadAntisymmetric, kGeometryOnly, kDecompos };
// Displacements (the sphere pulsating; the sphere or the piston moving along z), a point source inside the
// sphere, a plane wave, the plug-in's wave, and several cases in one run (pulsating, then a plane wave).
enum class Load { kPulsating, kOscillating, kSource, kWave, kPlugin, kSeveral };
enum class Request { kSurface, kBistatic, kMonostatic, kNear, kImpAverage, kImpMaximum, kImpNode, kSelfDiff };
enum class Fluid { kOutside, kInside };
enum class Time { kMinus, kPlus };
enum class Analysis { kHarmonic, kTimeDomain };
enum class Generation { kDirect, kPrePost };

struct Word {
    Dimension dimension;
    int value;
    const char* word;
};

// The words of a cell, one per option value; a dimension not named takes its first value.
inline const std::vector<Word>& words() {
    static const std::vector<Word> w = {
        {kGeometry, 0, "3d"},
        {kGeometry, 1, "axi"},
        {kGeometry, 2, "obl0"},
        {kGeometry, 3, "obl1"},
        {kGeometry, 4, "obl2"},
        {kFormulation, 0, "helmholtz"},
        {kFormulation, 1, "nullquad"},
        {kFormulation, 2, "nullfourier"},
        {kFormulation, 3, "coupling"},
        {kFormulation, 4, "baffle"},
        {kStorage, 0, "memory"},
        {kStorage, 1, "swapping"},
        {kStorage, 2, "diskstor"},
        {kStorage, 3, "skyline"},
        {kSymmetry, 0, "nosym"},
        {kSymmetry, 1, "loadsym"},
        {kSymmetry, 2, "loadanti"},
        {kSymmetry, 3, "geomonly"},
        {kSymmetry, 4, "decompos"},
        {kLoad, 0, "pulsating"},
        {kLoad, 1, "oscillating"},
        {kLoad, 2, "source"},
        {kLoad, 3, "wave"},
        {kLoad, 4, "plugin"},
        {kLoad, 5, "several"},
        {kRequest, 0, "surface"},
        {kRequest, 1, "bistatic"},
        {kRequest, 2, "monostatic"},
        {kRequest, 3, "near"},
        {kRequest, 4, "imp-average"},
        {kRequest, 5, "imp-maximum"},
        {kRequest, 6, "imp-node"},
        {kRequest, 7, "selfdiff"},
        {kFluid, 0, "outside"},
        {kFluid, 1, "inside"},
        {kTime, 0, "-iwt"},
        {kTime, 1, "+iwt"},
        {kAnalysis, 0, "harmonic"},
        {kAnalysis, 1, "timedomain"},
        {kGeneration, 0, "direct"},
        {kGeneration, 1, "prepost"},
    };
    return w;
}

// Words that change a cell's command file without being an option value of the matrix.
//   genfirst     GENERATI written before the PROPAGAT commands
//   closenodes   ORIGINS with two origins and CLOSENOD ACTIVATI
//   fewrows      FOURIER 6 3 with MAXDEGRE 6: fewer null-field rows than unknowns in the orders 1 to 3;
//                with nodal pressures (and origins), MAXDEGRE 3: fewer rows than seven times the nodes
//   uncut        the load plane declared on the whole sphere (elements on both sides of it)
//   refmax       SELFDIFF with the reference velocity MAXIMUM
//   nodisp       post-generation displacement files of zeros (the structure held still)
//   fine         the sphere of 3 x 3 elements a cube face (164 nodes)
//   axialwave    the plane wave along the axis z
//   origins      ORIGINS with seven origins: the centre and +-0.5 on each axis
//   nearorigins  ORIGINS with fifteen origins at 0.75 of the radius: the centre, the axes and the cube's diagonals
//   irregular    ka = pi, the first irregular frequency of SOLVING HELMHOLT on the sphere
//   withdecompos beside the load plane a second plane, XOZ, of the geometry only, and DECOMPOS
//   quarter      under a load plane, the quarter sphere x, y > 0 (load planes XOZ and YOZ) in place of the half
//   eighth       under a load plane, the eighth sphere x, y, z > 0 (load planes XOY, XOZ and YOZ)
//   planeorigins ORIGINS on every plane of the model, seven (567 rows, above seven times the 74 nodes of the
//                whole sphere): the centre and six at 0.5 round it in XOY (the half, or the whole sphere),
//                0, +-0.15, +-0.3 and +-0.45 on the axis z (the quarter), the centre alone (the eighth)
//   fewplaneorigins  ORIGINS: the centre and +-0.5 on the axes x and y (405 rows, below seven times the
//                whole sphere's 74 nodes)
//   lineorigins  ORIGINS: fifteen on the axis z from -0.5 to 0.5
//   equator      on a meridian, the plane XOZ (the equator: y is the axis of the NODES command) in place of
//                XOY, so that the whole meridian is symmetric about its geometry plane
//   axisnear     ORIGINS with seven origins: the centre and +-0.75 of the radius on each axis
//   axisedge     ORIGINS with seven origins: the centre and +-0.9 of the radius on each axis
//   skinorigins  ORIGINS with seven origins: the centre and +-0.99 of the radius on each axis (inside the fine
//                sphere's elements, 0.003 from the middle ones)
//   surfaceorigins  ORIGINS with seven origins: the centre and +-0.995 of the radius on each axis (outside the
//                fine sphere's elements, whose middles lie inside the sphere)
//   planeskin    ORIGINS in XOY: the centre and six at 0.99 of the radius, 60 degrees apart from the axis x
//                (0.01 from the nodes at the middles of the 74-node sphere's cube faces)
//   rounded      the nodes meant to lie on a coordinate plane given 3e-17 to 2.3e-16 off it, the rounding that
//                r cos(theta) leaves at theta = pi / 2
//   series       with SOLVING COUPLING, PRESSURE FOURIER 8 0 (MAXDEGRE 8; a meridian 8 0 with MAXDEGRE 20)
//   seriesq      with SOLVING COUPLING, PRESSURE FOURIER 6 2 (MAXDEGRE 8), orders q != 0 in the series
//   series53     with SOLVING NULLFIEL on a three-dimensional body, FOURIER 5 3 (MAXDEGRE 8)
//   series00     with SOLVING NULLFIEL, FOURIER 0 0: the series of one term, a constant
//   series20     with SOLVING NULLFIEL on a meridian, FOURIER 2 0 (MAXDEGRE 8): a series too short for a wave
//   prolate      the body stretched to twice its length along the axis z (a 2:1 prolate spheroid, no exact
//                solution: refusals only), ka 1.25, FOURIER 8 0 with MAXDEGRE 8 (10 for an oblique harmonic,
//                whose null-field degrees start at its number)
//   cylinder     (meridian only) the body a finite cylinder of radius 1 and length 2.4, its meridian of 3
//                generating lines on each end and 6 on the side (no exact solution: refusals only), ka 1.25,
//                FOURIER 20 0 with MAXDEGRE 20
//   tiporigin    ORIGINS: one on the axis at z = 1.3, beyond the pole of the sphere (outside the body)
//   poleorigin   ORIGINS: one on the axis at z = 0.9, inside the sphere near its pole
//   axisorigins  ORIGINS: two on the axis at z = 0.4 and -0.4
//   ring         (meridian only) the body a ring: its meridian a circle of radius 0.25 centred at r = 0.7 in 8
//                generating lines, which never meets the axis (no exact solution: refusals only)
//   slender      the body a 3:1 prolate spheroid (radius a third of its half-length, the sphere's radius: no
//                exact solution, refusals only), FOURIER 8 0 with MAXDEGRE 8 (10 for an oblique harmonic)
//   conetip      (meridian only) a cylinder of radius 0.4, straight for |z| <= 0.4 and capped by cones to tips
//                at z = +-0.8, its meridian of 8 generating lines on each cone and 16 on the side (no exact
//                solution: refusals only), k = 2.5
//   dumbbell     (meridian only) two spheres of radius 0.45 at z = +-0.6 joined by a neck of radius 0.2, its
//                meridian of 8 generating lines on each sphere and 4 on the neck (refusals only), k = 2.5
//   lowka        ka = 0.5
//   tinyka       ka = 0.01: the scattered far field is of order (ka)^2 of the incident wave
//   xwave        the plane wave along the axis x
const std::set<std::string> kModifiers = {
    "genfirst",     "closenodes",  "fewrows",         "uncut",       "refmax",    "nodisp",       "fine",
    "axialwave",    "origins",     "irregular",       "quarter",     "eighth",    "planeorigins", "rounded",
    "withdecompos", "nearorigins", "fewplaneorigins", "lineorigins", "equator",   "series",       "seriesq",
    "axisnear",     "axisedge",    "surfaceorigins",  "skinorigins", "planeskin", "series53",     "series00",
    "lowka",        "xwave",       "series20",        "prolate",     "cylinder",  "tiporigin",    "poleorigin",
    "ring",         "slender",     "tinyka",          "conetip",     "dumbbell",  "axisorigins",  "moved",
    "ka3"};

inline int dimension_size(int d) {
    int n = 0;
    for (const Word& w : words())
        if (w.dimension == d) ++n;
    return n;
}

inline const char* word_of(int d, int v) {
    for (const Word& w : words())
        if (w.dimension == d && w.value == v) return w.word;
    return "?";
}

struct Options {
    std::array<int, kDimensions> v{};
    std::set<std::string> modifiers;

    Geometry geometry() const { return Geometry(v[kGeometry]); }
    Formulation formulation() const { return Formulation(v[kFormulation]); }
    Storage storage() const { return Storage(v[kStorage]); }
    Symmetry symmetry() const { return Symmetry(v[kSymmetry]); }
    Load load() const { return Load(v[kLoad]); }
    Request request() const { return Request(v[kRequest]); }
    Fluid fluid() const { return Fluid(v[kFluid]); }
    Time time() const { return Time(v[kTime]); }
    Analysis analysis() const { return Analysis(v[kAnalysis]); }
    Generation generation() const { return Generation(v[kGeneration]); }
    bool has(const char* m) const { return modifiers.count(m) != 0; }

    bool axisymmetric() const { return geometry() != Geometry::k3D; }
    bool oblique() const { return geometry() >= Geometry::kOblique0; }
    int harmonic() const { return v[kGeometry] - int(Geometry::kOblique0); }
    bool plus() const { return time() == Time::kPlus; }
    bool piston() const { return formulation() == Formulation::kBaffle; }
    bool load_plane() const {
        return symmetry() == Symmetry::kLoadSymmetric || symmetry() == Symmetry::kLoadAntisymmetric;
    }
    bool null_rows() const { return formulation() != Formulation::kHelmholtz && formulation() != Formulation::kBaffle; }
};

// The options of WORDS; a word that is neither an option value nor a modifier fails the test.
inline Options parse(const std::string& text) {
    Options o;
    std::istringstream in(text);
    std::array<bool, kDimensions> seen{};
    for (std::string t; in >> t;) {
        if (kModifiers.count(t)) {
            o.modifiers.insert(t);
            continue;
        }
        bool found = false;
        for (const Word& w : words()) {
            if (t != w.word) continue;
            if (seen[w.dimension]) ADD_FAILURE() << "two values of one option in \"" << text << "\"";
            seen[w.dimension] = true;
            o.v[w.dimension] = w.value;
            found = true;
        }
        if (!found) ADD_FAILURE() << "unknown word \"" << t << "\" in \"" << text << "\"";
    }
    return o;
}

// ---- The cells ----

// What a cell must do: end with code 0 and results within TOLERANCE of the exact ones, or end with code 3
// and message NUMBER of KEY (on the terminal and the listing). A pending cell may not know its message yet
// (refused_pending: code 3, the key to be filled in with the mend) or even its outcome (right_or_refused:
// right within TOLERANCE, or refused with code 3).
struct Expect {
    double tolerance = 0.0;
    const char* key = nullptr;
    int number = 0;
    bool either = false;
};
inline Expect right(double tolerance) { return {tolerance, nullptr, 0, false}; }
inline Expect refused(const char* key, int number) { return {0.0, key, number, false}; }
inline Expect refused_pending() { return {0.0, nullptr, 0, false}; }
inline Expect right_or_refused(double tolerance) { return {tolerance, nullptr, 0, true}; }

struct Cell {
    const char* options;  // the words of the options and modifiers
    Expect expect;
    const char* pending = nullptr;  // the fault whose mend this cell waits for, as a short text
};

// ---- The models ----

struct Model {
    std::string mesh;          // PROBLEM, NODES and ELEMENTS
    std::vector<Point> nodes;  // positions with z along the axis (a meridian node at (r, 0, z))
    std::vector<Point> input;  // as the NODES command gives them (a meridian: radius, axis, 0)
    const char* plane = "XOY";
};

// The square piston [-1, 1]^2 at z = 0 in 4 x 4 8-node elements (65 nodes), normals along +z; HALF keeps
// the elements of x > 0 (the model of a load plane YOZ).
inline Model square_piston(bool half) {
    constexpr int kSteps = 8;  // half-cells a side
    Model m;
    m.plane = "YOZ";
    int number[kSteps + 1][kSteps + 1] = {};
    std::ostringstream elements;
    for (int j = 0; j < kSteps; j += 2)
        for (int i = 0; i < kSteps; i += 2) {
            if (half && i < kSteps / 2) continue;
            const int at[8][2] = {{i, j},     {i + 2, j}, {i, j + 2},     {i + 2, j + 2},
                                  {i + 1, j}, {i, j + 1}, {i + 2, j + 1}, {i + 1, j + 2}};
            for (const auto& q : at) {
                int& n = number[q[0]][q[1]];
                if (n == 0) {
                    m.nodes.push_back(
                        {-kRadius + 2.0 * kRadius * q[0] / kSteps, -kRadius + 2.0 * kRadius * q[1] / kSteps, 0.0});
                    n = static_cast<int>(m.nodes.size());
                }
                elements << n << ' ';
            }
            elements << '\n';
        }
    std::ostringstream s;
    s.precision(10);
    s << "NODES\n";
    for (const Point& p : m.nodes) s << p[0] << ' ' << p[1] << " 0\n";
    s << "\nELEMENTS\nINTEG8\n" << elements.str() << "\n\n";
    m.mesh = s.str();
    m.input = m.nodes;
    return m;
}

// The disc of radius 1 at z = 0 as a meridian of 4 generating lines (an axisymmetric piston).
inline Model disc_meridian() {
    Model m;
    std::ostringstream s;
    s << "PROBLEM\nAXI\nNODES\n";
    for (int i = 0; i <= 8; ++i) {
        m.nodes.push_back({i / 8.0, 0.0, 0.0});
        m.input.push_back({i / 8.0, 0.0, 0.0});
        s << i / 8.0 << " 0 0\n";
    }
    s << "\nELEMENTS\nINTEG3\n";
    for (int e = 0; e < 4; ++e) s << 2 * e + 1 << ' ' << 2 * e + 2 << ' ' << 2 * e + 3 << '\n';
    s << "\n\n";
    m.mesh = s.str();
    return m;
}

// The meridian of a finite cylinder of radius A and length L centred on the origin, from its upper end's
// centre to its lower one's: 3 generating lines on each end and 6 on the side, their nodes evenly spaced.
inline zebtest::Meridian cylinder_meridian(double a, double l) {
    zebtest::Meridian m;
    const auto add = [&m](double r, double z) {
        m.r.push_back(static_cast<float>(r));
        m.z.push_back(static_cast<float>(z));
    };
    constexpr int kEnd = 3, kSide = 6;
    for (int i = 0; i < 2 * kEnd; ++i) add(a * i / (2 * kEnd), l / 2);
    for (int i = 0; i < 2 * kSide; ++i) add(a, l / 2 - l * i / (2 * kSide));
    for (int i = 0; i <= 2 * kEnd; ++i) add(a * (2 * kEnd - i) / (2 * kEnd), -l / 2);
    m.ne = 2 * kEnd + kSide;
    return m;
}

// A meridian of straight lines and circular arcs, from the upper pole down: each piece of LINES generating
// lines whose nodes are evenly spaced in its parameter, AT(t) for t from 0 to 1 giving (r, z).
struct MeridianPiece {
    int lines;
    std::function<std::array<double, 2>(double)> at;
};
inline zebtest::Meridian pieced_meridian(const std::vector<MeridianPiece>& pieces) {
    zebtest::Meridian m;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const MeridianPiece& p = pieces[k];
        const int last = k + 1 == pieces.size() ? 2 * p.lines : 2 * p.lines - 1;
        for (int i = 0; i <= last; ++i) {
            const std::array<double, 2> rz = p.at(double(i) / (2 * p.lines));
            m.r.push_back(static_cast<float>(std::max(rz[0], 0.0)));
            m.z.push_back(static_cast<float>(rz[1]));
        }
        m.ne += p.lines;
    }
    m.r.front() = m.r.back() = 0.0f;
    return m;
}
inline std::function<std::array<double, 2>(double)> segment(double r0, double z0, double r1, double z1) {
    return [=](double t) { return std::array<double, 2>{r0 + (r1 - r0) * t, z0 + (z1 - z0) * t}; };
}
// The arc of radius A about (0, ZC) from elevation E0 to E1 (radians, pi / 2 at the upper pole).
inline std::function<std::array<double, 2>(double)> arc(double zc, double a, double e0, double e1) {
    return [=](double t) {
        const double e = e0 + (e1 - e0) * t;
        return std::array<double, 2>{a * std::cos(e), zc + a * std::sin(e)};
    };
}
inline zebtest::Meridian conetip_meridian() {
    return pieced_meridian(
        {{8, segment(0.0, 0.8, 0.4, 0.4)}, {16, segment(0.4, 0.4, 0.4, -0.4)}, {8, segment(0.4, -0.4, 0.0, -0.8)}});
}
inline zebtest::Meridian dumbbell_meridian() {
    const double half_pi = std::acos(0.0), neck = std::asin(0.2 / 0.45), h = 0.6 - 0.45 * std::cos(neck);
    return pieced_meridian({{8, arc(0.6, 0.45, half_pi, neck - half_pi)},
                            {4, segment(0.2, h, 0.2, -h)},
                            {8, arc(-0.6, 0.45, half_pi - neck, -half_pi)}});
}

inline Model model_of(const Options& o) {
    if (o.piston()) {
        if (o.axisymmetric()) return disc_meridian();
        Model m = square_piston(o.load_plane());
        if (o.has("rounded")) {
            for (Point& p : m.nodes)
                if (p[0] == 0.0) p[0] = 3.0e-17 + 1.0e-16 * (1.0 + p[1]);
            m.input = m.nodes;
            std::ostringstream s;
            s.precision(17);
            s << "NODES\n";
            for (const Point& p : m.nodes) s << p[0] << ' ' << p[1] << " 0\n";
            m.mesh = s.str() + m.mesh.substr(m.mesh.find("\nELEMENTS"));
        }
        return m;
    }
    Model m;
    if (o.axisymmetric()) {
        // The meridian of 8 generating lines (or the cylinder's 12); under a load plane (XOY, across the axis)
        // its upper half.
        zebtest::Meridian meridian = o.has("cylinder")   ? cylinder_meridian(kRadius, 2.4 * kRadius)
                                     : o.has("conetip")  ? conetip_meridian()
                                     : o.has("dumbbell") ? dumbbell_meridian()
                                                         : zebtest::sphere_meridian(8, kRadius);
        if (o.has("prolate"))
            for (float& z : meridian.z) z *= 2.0f;
        if (o.has("ring")) {
            // The circle from its top round its outer side, the last line closed on the first node.
            constexpr double kRingRadius = 0.25, kRingCentre = 0.7;
            for (int i = 0; i <= 2 * meridian.ne; ++i) {
                const double t = i * kPi / meridian.ne;
                meridian.r[std::size_t(i)] = static_cast<float>(kRingCentre + kRingRadius * std::sin(t));
                meridian.z[std::size_t(i)] = static_cast<float>(kRingRadius * std::cos(t));
            }
        }
        if (o.has("slender"))
            for (float& r : meridian.r) r /= 3.0f;
        if (o.has("moved"))
            for (float& z : meridian.z) z += static_cast<float>(kMovedCentre);
        const bool half = o.load_plane() && !o.has("uncut");
        const int elements = half ? meridian.ne / 2 : meridian.ne;
        std::ostringstream s;
        s.precision(10);
        s << (o.oblique() ? "PROBLEM\nOBLICAXI\nNHARMONI " + std::to_string(o.harmonic()) + "\n" : "PROBLEM\nAXI\n")
          << "NODES\n";
        const int last = o.has("ring") ? 2 * elements - 1 : 2 * elements;
        for (int i = 0; i <= last; ++i) {
            m.nodes.push_back({meridian.r[i], 0.0, meridian.z[i]});
            m.input.push_back({meridian.r[i], meridian.z[i], 0.0});
            s << meridian.r[i] << ' ' << meridian.z[i] << " 0\n";
        }
        if (o.has("equator")) m.plane = "XOZ";
        s << "\nELEMENTS\nINTEG3\n";
        for (int e = 1; e <= elements; ++e)
            s << meridian.nodes(e, 1) << ' ' << meridian.nodes(e, 2) << ' '
              << (meridian.nodes(e, 3) > last + 1 ? 1 : meridian.nodes(e, 3)) << '\n';
        s << "\n\n";
        m.mesh = s.str();
        return m;
    }
    const bool half = o.load_plane() && !o.has("uncut");
    const int cuts = o.has("fine") ? 3 : 2;
    // The part kept, by element centre, and its load planes.
    std::function<bool(const Point&)> keep = [](const Point& c) { return c[2] > 0.0; };
    if (o.has("quarter")) {
        keep = [](const Point& c) { return c[0] > 0.0 && c[1] > 0.0; };
        m.plane = "XOZ YOZ";
    } else if (o.has("eighth")) {
        keep = [](const Point& c) { return c[0] > 0.0 && c[1] > 0.0 && c[2] > 0.0; };
        m.plane = "XOY XOZ YOZ";
    }
    zebtest::SphereMesh sphere = half ? zebtest::sphere_of_quadrilaterals(cuts, kRadius, keep)
                                      : zebtest::sphere_of_quadrilaterals(cuts, kRadius);
    if (o.has("prolate"))
        for (Point& p : sphere.nodes) p[2] *= 2.0;
    if (o.has("slender"))
        for (Point& p : sphere.nodes) p[0] /= 3.0, p[1] /= 3.0;
    if (o.has("moved"))
        for (Point& p : sphere.nodes) p[2] += kMovedCentre;
    if (o.has("rounded"))
        for (Point& p : sphere.nodes)
            for (double& c : p)
                if (c == 0.0) c = 3.0e-17 + 1.0e-16 * (1.0 + p[0] * p[1] * p[2]);
    m.mesh = zebtest::mesh_commands(sphere);
    m.nodes = m.input = sphere.nodes;
    return m;
}

// ---- The load cases ----

enum class Kind { kPulsating, kOscillating, kSource, kWave };
struct LoadCase {
    Kind kind;
    Point direction{};  // a wave's travel
    bool plugin = false;
};

// The plane waves: along the axis of an axisymmetric body; at 60 degrees from it for an oblique harmonic;
// in the load plane XOY of a half sphere; otherwise along (theta, phi) = (60, 30) degrees. The plug-in's
// default wave travels along -x.
inline Point wave_direction(const Options& o) {
    auto dir = [](double t, double f) {
        t *= kPi / 180.0;
        f *= kPi / 180.0;
        return Point{std::sin(t) * std::cos(f), std::sin(t) * std::sin(f), std::cos(t)};
    };
    if (o.load() == Load::kPlugin) return {-1.0, 0.0, 0.0};
    if (o.has("axialwave")) return {0.0, 0.0, 1.0};
    if (o.has("xwave")) return {1.0, 0.0, 0.0};
    if (o.oblique()) return dir(60.0, 0.0);
    if (o.axisymmetric()) return {0.0, 0.0, 1.0};
    if (o.load_plane()) return dir(90.0, 30.0);
    return dir(60.0, 30.0);
}

// The point source: on the axis of an axisymmetric body, else off the centre (on the plane XOY of a half
// sphere, so that it is its own image).
// With the fluid inside, the source lies outside the body, whose field inside is then the free field.
// Under a load plane it lies on the plane (YOZ for the piston), its own image: the solver mirrors the load
// and does not check it.
inline Point source_position(const Options& o) {
    if (o.piston()) return o.load_plane() ? Point{0.0, -0.1, -0.5} : Point{0.2, -0.1, -0.5};  // below the baffle
    if (o.fluid() == Fluid::kInside)
        return o.axisymmetric() ? Point{0.0, 0.0, 1.5} : o.load_plane() ? Point{0.9, -1.2, 0.0} : Point{0.6, -0.9, 1.2};
    if (o.axisymmetric()) return {0.0, 0.0, 0.4};
    if (o.load_plane()) return {0.3, -0.2, 0.0};
    return {0.3, -0.2, 0.25};
}

inline std::vector<LoadCase> load_cases(const Options& o) {
    const Point d = wave_direction(o);
    // Self-scattering pairs a radiation case (the load's, or the pulsation) with a scattering case (the
    // plug-in's wave, or a plane wave).
    if (o.request() == Request::kSelfDiff) {
        const Kind radiation = o.load() == Load::kOscillating ? Kind::kOscillating
                               : o.load() == Load::kSource    ? Kind::kSource
                                                              : Kind::kPulsating;
        return {{radiation}, {Kind::kWave, d, o.load() == Load::kPlugin}};
    }
    switch (o.load()) {
        case Load::kPulsating:
            return {{Kind::kPulsating}};
        case Load::kOscillating:
            return {{Kind::kOscillating}};
        case Load::kSource:
            return {{Kind::kSource}};
        case Load::kWave:
            return {{Kind::kWave, d}};
        case Load::kPlugin:
            return {{Kind::kWave, d, true}};
        case Load::kSeveral:
            return {{Kind::kPulsating}, {Kind::kWave, d}};
    }
    return {};
}

// The displacement of node I of the model under a radiation case of kind K, 3-D components.
// The piston moves along its normal under either kind, or (an antisymmetric load plane YOZ) rocks about the y
// axis, u_z = kU x. The sphere oscillates along z, or along x under a symmetric load plane XOY.
inline Point oscillation_axis(const Options& o) {
    return o.symmetry() == Symmetry::kLoadSymmetric && !o.piston() ? Point{1.0, 0.0, 0.0} : Point{0.0, 0.0, 1.0};
}
inline Point displacement(const Options& o, const Model& m, std::size_t i, Kind k) {
    if (o.piston()) return {0.0, 0.0, o.symmetry() == Symmetry::kLoadAntisymmetric ? kU * m.nodes[i][0] : kU};
    if (k == Kind::kOscillating) {
        const Point a = oscillation_axis(o);
        return {kU * a[0], kU * a[1], kU * a[2]};
    }
    // Along the radius from the sphere's centre.
    Point p = m.nodes[i];
    if (o.has("moved")) p[2] -= kMovedCentre;
    const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    return {kU * p[0] / r, kU * p[1] / r, kU * p[2] / r};
}

inline std::string load_commands(const Options& o, const Model& m) {
    std::ostringstream s;
    s.precision(10);
    for (const LoadCase& l : load_cases(o)) {
        switch (l.kind) {
            case Kind::kPulsating:
            case Kind::kOscillating:
                s << "PROPAGAT RADIATIO\nDISPLACE INCOMING\n";
                for (int part = 0; part < 2; ++part)
                    for (std::size_t i = 0; i < m.nodes.size(); ++i) {
                        const Point u = part == 0 ? displacement(o, m, i, l.kind) : Point{};
                        // An axisymmetric body: the radial component, then the axial one.
                        if (o.axisymmetric())
                            s << i + 1 << ' ' << u[0] << ' ' << u[2] << " 0\n";
                        else
                            s << i + 1 << ' ' << u[0] << ' ' << u[1] << ' ' << u[2] << '\n';
                    }
                break;
            case Kind::kSource: {
                const Point q = source_position(o);
                s << "PROPAGAT RADIATIO\nDISPLACE ANALYTIC\n";
                // Sources are given in three dimensions, z along the axis of an axisymmetric body.
                s << q[0] << ' ' << q[1] << ' ' << q[2] << ' ' << kStrength << "\n\n";
                break;
            }
            case Kind::kWave:
                if (l.plugin) {
                    s << "PROPAGAT SCATTERI\nPRESSURE PROGRAMM\n1\n";
                } else {
                    const double t = std::acos(std::clamp(l.direction[2], -1.0, 1.0)) * 180.0 / kPi;
                    const double f = std::atan2(l.direction[1], l.direction[0]) * 180.0 / kPi;
                    s << "PROPAGAT SCATTERI\nPLANEWAV\n1\n1 " << t << ' ' << f << '\n';
                }
                break;
        }
    }
    return s.str();
}

// ---- The command file ----

inline zebtest::SphereRun run_options(const Options& o) {
    zebtest::SphereRun run;
    run.set_ka(o.has("irregular")                      ? kPi
               : o.has("ka3")                          ? 3.0
               : o.has("lowka")                        ? 0.5
               : o.has("tinyka")                       ? 0.01
               : o.has("prolate") || o.has("cylinder") ? 1.25
               : o.has("conetip") || o.has("dumbbell") ? 2.5
                                                       : kKa,
               kRadius);
    run.time_sign = o.plus() ? 1 : -1;
    return run;
}

// The FOURIER sizes of the null-field pressure: P 6, Q 2 on a three-dimensional body unless a modifier
// chooses, P 8, Q 0 on a meridian.
inline int fourier_p(const Options& o) {
    return o.has("fewrows")                       ? 6
           : o.has("series53")                    ? 5
           : o.has("series00")                    ? 0
           : o.has("series20")                    ? 2
           : o.has("prolate") || o.has("slender") ? 8
           : o.has("cylinder")                    ? 20
           : o.axisymmetric()                     ? 8
                                                  : 6;
}
inline int fourier_q(const Options& o) {
    return o.has("fewrows")                                            ? 3
           : o.has("series53")                                         ? 3
           : o.has("series00") || o.has("prolate") || o.has("slender") ? 0
           : o.axisymmetric()                                          ? 0
                                                                       : 2;
}

inline std::string formulation_commands(const Options& o) {
    std::ostringstream s;
    switch (o.storage()) {
        case Storage::kMemory:
            s << "ALGORITH MEMORY\n";
            break;
        case Storage::kSwapping:
            s << "ALGORITH BLOCKS\nPRIORITY SWAPPING\n";
            break;
        case Storage::kDiskstor:
            s << "ALGORITH BLOCKS\nPRIORITY DISKSTOR\n";
            break;
        case Storage::kSkyline:
            s << "ALGORITH SKYLINE\n";
            break;
    }
    const bool axi = o.axisymmetric();
    // The single layer of a generating line seen from its own middle node keeps a logarithm that the line
    // rule integrates at first order: 16 line points on a meridian.
    // An oblique harmonic is integrated round its rings by Gauss-Legendre points: 8 of them.
    const std::string gauss = o.oblique() ? "16 8" : axi ? "16 4" : "4 4";
    switch (o.formulation()) {
        case Formulation::kHelmholtz:
            s << "SOLVING HELMHOLT\nINTEGRAT\n" << gauss << '\n';
            break;
        case Formulation::kBaffle:
            s << "SOLVING RIGIDBAF\nXOY\nINTEGRAT\n4 4\n";
            break;
        case Formulation::kNullQuadratic:
        case Formulation::kNullFourier:
            s << "SOLVING NULLFIEL\nINTEGRAT\n" << gauss << (axi ? " 16 16" : " 10 10") << '\n';
            if (o.formulation() == Formulation::kNullQuadratic)
                s << "PRESSURE\nQUADRATI\nMAXDEGRE\n" << (o.has("fewrows") ? 3 : axi ? 20 : 8) << '\n';
            else
                s << "PRESSURE\nFOURIER\nFOURIER\n"
                  << fourier_p(o) << ' ' << fourier_q(o) << "\nMAXDEGRE\n"
                  << (o.has("fewrows")                                                      ? 6
                      : o.oblique() && (o.has("prolate") || o.has("slender"))               ? 10
                      : axi && !o.has("series20") && !o.has("prolate") && !o.has("slender") ? 20
                                                                                            : 8)
                  << '\n';
            break;
        case Formulation::kCoupling:
            if (o.has("series") || o.has("seriesq"))
                s << "SOLVING COUPLING\nPRESSURE\nFOURIER\nFOURIER\n"
                  << (o.has("seriesq") ? "6 2" : "8 0") << "\nMAXDEGRE\n"
                  << (axi ? 20 : 8) << "\nINTEGRAT\n"
                  << gauss << (axi ? " 16 16" : " 10 10") << '\n';
            else
                s << "SOLVING COUPLING\nPRESSURE\nQUADRATI\nMAXDEGRE\n4\nINTEGRAT\n"
                  << gauss << (axi ? " 16 16" : " 4 4") << '\n';
            break;
    }
    if (o.has("tiporigin")) s << "ORIGINS\nNUMBER 1\n0 0 1.3\nCLOSENOD DESACTIV\n";
    if (o.has("moved")) s << "ORIGINS\nNUMBER 1\n0 0 " << kMovedCentre << "\nCLOSENOD DESACTIV\n";
    if (o.has("poleorigin")) s << "ORIGINS\nNUMBER 1\n0 0 0.9\nCLOSENOD DESACTIV\n";
    if (o.has("axisorigins")) s << "ORIGINS\nNUMBER 2\n0 0 0.4\n0 0 -0.4\nCLOSENOD DESACTIV\n";
    if (o.has("closenodes")) s << "ORIGINS\nNUMBER 2\n0 0 0.4\n0 0 -0.4\nCLOSENOD ACTIVATI\n";
    if (o.has("origins"))
        s << "ORIGINS\nNUMBER 7\n0 0 0\n0.5 0 0\n-0.5 0 0\n0 0.5 0\n0 -0.5 0\n0 0 0.5\n0 0 -0.5\nCLOSENOD DESACTIV\n";
    if (o.has("planeorigins")) {
        s << "ORIGINS\n";
        if (o.has("eighth"))
            s << "NUMBER 1\n0 0 0\n";
        else if (o.has("quarter"))
            s << "NUMBER 7\n0 0 0\n0 0 0.15\n0 0 -0.15\n0 0 0.3\n0 0 -0.3\n0 0 0.45\n0 0 -0.45\n";
        else
            s << "NUMBER 7\n0 0 0\n0.5 0 0\n-0.5 0 0\n0.25 0.4330127 0\n-0.25 0.4330127 0\n0.25 -0.4330127 0\n"
                 "-0.25 -0.4330127 0\n";
        s << "CLOSENOD DESACTIV\n";
    }
    if (o.has("planeskin")) {
        s << "ORIGINS\nNUMBER 7\n0 0 0\n";
        for (int i = 0; i < 6; ++i)
            s << 0.99 * kRadius * std::cos(i * kPi / 3.0) << ' ' << 0.99 * kRadius * std::sin(i * kPi / 3.0) << " 0\n";
        s << "CLOSENOD DESACTIV\n";
    }
    if (o.has("fewplaneorigins"))
        s << "ORIGINS\nNUMBER 5\n0 0 0\n0.5 0 0\n-0.5 0 0\n0 0.5 0\n0 -0.5 0\nCLOSENOD DESACTIV\n";
    if (o.has("lineorigins")) {
        s << "ORIGINS\nNUMBER 15\n";
        for (int i = 0; i < 15; ++i) s << "0 0 " << -0.5 + i / 14.0 << '\n';
        s << "CLOSENOD DESACTIV\n";
    }
    for (const auto& [word, d] :
         {std::pair{"axisnear", 0.75 * kRadius}, std::pair{"axisedge", 0.9 * kRadius},
          std::pair{"skinorigins", 0.99 * kRadius}, std::pair{"surfaceorigins", 0.995 * kRadius}}) {
        if (!o.has(word)) continue;
        s << "ORIGINS\nNUMBER 7\n0 0 0\n";
        for (int axis = 0; axis < 3; ++axis)
            for (double sign : {1.0, -1.0}) {
                Point p{};
                p[std::size_t(axis)] = sign * d;
                s << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
            }
        s << "CLOSENOD DESACTIV\n";
    }
    if (o.has("nearorigins")) {
        const double d = 0.75 * kRadius, c = d / std::sqrt(3.0);
        s << "ORIGINS\nNUMBER 15\n0 0 0\n"
          << d << " 0 0\n"
          << -d << " 0 0\n0 " << d << " 0\n0 " << -d << " 0\n0 0 " << d << "\n0 0 " << -d << '\n';
        for (double x : {-c, c})
            for (double y : {-c, c})
                for (double z : {-c, c}) s << x << ' ' << y << ' ' << z << '\n';
        s << "CLOSENOD DESACTIV\n";
    }
    return s.str();
}

inline std::string symmetry_command(const Options& o, const Model& m) {
    std::string plane;
    std::istringstream names(m.plane);
    for (std::string name; names >> name;) plane += "PLANE " + name + "\n";
    const std::string geometry = "SYMMETRY\nGEOMETRY SYMMETRI\n" + plane;
    // The model cut at its load plane is still symmetric about XOZ: a geometry-only plane to decompose.
    const std::string free = o.has("withdecompos") ? "GEOMETRY SYMMETRI\nPLANE XOZ\n" : "";
    const std::string decompos = o.has("withdecompos") ? "DECOMPOS\n" : "";
    switch (o.symmetry()) {
        case Symmetry::kNone:
            return "";
        case Symmetry::kLoadSymmetric:
            return geometry + free + "LOAD SYMMETRI\n" + plane + decompos + "\n";
        case Symmetry::kLoadAntisymmetric:
            return geometry + free + "LOAD ANTISYMM\n" + plane + decompos + "\n";
        case Symmetry::kGeometryOnly:
            return geometry + "\n";
        case Symmetry::kDecompos:
            return geometry + "DECOMPOS\n\n";
    }
    return "";
}

// The far-field directions: (theta, phi) in degrees.
inline std::vector<std::array<double, 2>> far_directions(const Options& o) {
    std::vector<std::array<double, 2>> d;
    if (o.request() == Request::kMonostatic) {
        for (double t : {0.0, 90.0, 180.0}) d.push_back({t, 0.0});
    } else if (o.piston()) {
        for (double t : {0.0, 45.0, 90.0}) d.push_back({t, 30.0});
    } else {
        for (double t : {0.0, 45.0, 90.0, 135.0, 180.0}) d.push_back({t, o.axisymmetric() ? 0.0 : 30.0});
    }
    return d;
}

// The near-field points (3-D positions, z along the axis).
inline std::vector<Point> near_points(const Options& o) {
    if (o.fluid() == Fluid::kInside)
        return o.axisymmetric() ? std::vector<Point>{{0.3, 0.0, 0.4}, {0.0, 0.0, -0.5}}
                                : std::vector<Point>{{0.2, -0.3, 0.4}, {0.0, 0.0, 0.5}};
    if (o.piston()) return {{0.3, 0.2, 1.5}, {-1.0, 0.5, 2.0}};
    if (o.axisymmetric()) return {{3.0, 0.0, 4.0}, {2.0, 0.0, -1.0}};
    return {{1.2, -2.0, 1.7}, {0.0, 3.0, 4.0}};
}

// The time domain: a sine of unit amplitude travelling along z from z = -1.5, kTdSteps steps a period for
// kTdPeriods periods; the histories of the shadow pole, the equator and the lit pole.
constexpr int kTdSteps = 64, kTdPeriods = 12;
const std::vector<int> kTdNodes = {1, 9, 17};

inline std::string request_commands(const Options& o) {
    std::ostringstream s;
    s.precision(10);
    switch (o.request()) {
        case Request::kSurface:
            break;
        case Request::kBistatic:
        case Request::kMonostatic: {
            const auto d = far_directions(o);
            s << "FARFIELD\nPATTERN " << (o.request() == Request::kMonostatic ? "MONOSTAT" : "BISTATIC") << "\nPHI "
              << d[0][1] << "\nSPAN THETA " << d.front()[0] << ' ' << d.back()[0] << "\nSTEP " << d[1][0] - d[0][0]
              << "\n\n";
            break;
        }
        case Request::kNear: {
            const auto p = near_points(o);
            s << "NEARFIEL\nNODES NUMBER " << p.size() << '\n';
            // An axisymmetric body reads a point as its radius and its axial coordinate.
            for (const Point& q : p) {
                if (o.axisymmetric())
                    s << q[0] << ' ' << q[2] << " 0\n";
                else
                    s << q[0] << ' ' << q[1] << ' ' << q[2] << '\n';
            }
            s << '\n';
            break;
        }
        case Request::kImpAverage:
            s << "IMPEDANC RADIATIO\nREFERENC\nVELOCITY AVERAGE\n";
            break;
        case Request::kImpMaximum:
            s << "IMPEDANC RADIATIO\nREFERENC\nVELOCITY MAXIMUM\n";
            break;
        case Request::kImpNode:
            s << "IMPEDANC RADIATIO\nREFERENC\nVELOCITY NODE\n1\n";
            break;
        case Request::kSelfDiff:
            s << "IMPEDANC RADIATIO\nREFERENC\nVELOCITY " << (o.has("refmax") ? "MAXIMUM" : "AVERAGE")
              << "\nSELFDIFF\nPAIR\n1 2\n\n";
            break;
    }
    if (o.analysis() == Analysis::kTimeDomain) {
        const int steps = kTdSteps * kTdPeriods;
        s << "ANALYSIS TIMEDOMA\nSIGNAL SINUSOID\nTIME " << steps << "\nLOCATION -1.5\nTIME\nSTEPNUMB " << steps
          << "\nSTEPVALU " << 1.0 / run_options(o).frequency / kTdSteps << "\nNODEINFO\n"
          << kTdNodes.size() << '\n';
        for (int node : kTdNodes) s << node << '\n';
    }
    return s.str();
}

// The command file; GENERATION is the GENERATI line ("" for none).
inline std::string command_file(const Options& o, const std::string& title, const std::string& generation) {
    const Model m = model_of(o);
    const zebtest::SphereRun run = run_options(o);
    std::ostringstream s;
    s.precision(10);
    const std::string generati = generation.empty() ? "" : "GENERATI " + generation + "\n";
    s << "* " << title << "\nLANGUAGE ENGLISH\n" << m.mesh << symmetry_command(o, m);
    s << "EXTERNAL\n0 0 10\n";
    if (o.fluid() == Fluid::kInside) s << "FLUID\nINSIDE\n";
    if (o.has("genfirst")) s << generati;
    s << load_commands(o, m);
    s << "MATERIAL\nWATER\n" << run.bulk << ' ' << run.density << "\nFREQUENC\n" << run.frequency << '\n';
    s << formulation_commands(o) << "TIMEDEP\n" << (o.plus() ? "+IWT" : "-IWT") << '\n';
    s << request_commands(o);
    // A decomposed run leaves no whole-body solution in memory: its nodal pressures are read from the
    // listing, where a point-source case prints them from print level 2 on.
    if (o.symmetry() == Symmetry::kDecompos || o.has("withdecompos")) s << "PRINTING\n2\n";
    if (!o.has("genfirst")) s << generati;
    s << "END\n";
    return s.str();
}

// ---- What a run leaves ----

constexpr char kSurfaceFile[] = "matrix_surface.bin";
constexpr char kFieldFile[] = "matrix_fields.bin";

// Stage observer: when the solved unknowns stand in "B", the node count, the load-case count, the unknown count and the
// unknowns of each case (the nodal pressures, or the Fourier coefficients), with the pressure of the
// structural displacements added in the post-generation modes.
inline void keep_surface(std::string_view stage, int32_t) {
    if (!zebtest::unknowns_stage(stage)) return;
    const int32_t n = zeb::zebct3.n, cases = zeb::zebct3.load_cases;
    const int32_t m = std::min(zeb::zebct3.unknowns > 0 ? zeb::zebct3.unknowns : n, zeb::matri9.ld);
    std::ofstream out(kSurfaceFile, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&n), sizeof n);
    out.write(reinterpret_cast<const char*>(&cases), sizeof cases);
    out.write(reinterpret_cast<const char*>(&m), sizeof m);
    for (int32_t l = 1; l <= cases; ++l)
        for (int32_t i = 1; i <= m; ++i) {
            const int64_t at = int64_t{l - 1} * zeb::matri9.ld + i;
            cplx p = zeb::matri9.b(at);
            if (zeb::matr10.allocated()) p += zeb::matr10(at);
            out.write(reinterpret_cast<const char*>(&p), sizeof p);
        }
}

// The allocator that keeps the values of the field diagrams (far field j as g = j, near field 80 + j; a
// monostatic diagram as one case) and the time histories (the surface "PTR" as diagram -1, the field points'
// "PF" as diagram -2) when the run releases them.
class Keeper final : public zebtest::KeepingAllocator {
    static void write(int32_t g, int64_t count, const void* values, std::size_t size) {
        std::ofstream out(kFieldFile, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(&g), sizeof g);
        out.write(reinterpret_cast<const char*>(&count), sizeof count);
        out.write(static_cast<const char*>(values), std::streamsize(size * count));
    }
    void keep(const void* ref, int64_t allocated_n, const zeb::Allocation& a) override {
        if (a.first == nullptr) return;
        if (ref == &zeb::zebtrn6) return write(-1, allocated_n, a.first, sizeof(double));
        if (ref == &zeb::zebtr10) return write(-2, allocated_n, a.first, sizeof(double));
        for (int32_t g = 1; g <= zeb::kMaxRequests; ++g) {
            if (ref != &zeb::dirc2.a(g)) continue;
            const int64_t np = zeb::dirc7.ndir(g);
            const int64_t count = zeb::dirc7.mode(g) == 2 ? np * zeb::zebct3.load_cases : np;
            if (count <= allocated_n) write(g, count, a.first, sizeof(cplx));
            return;
        }
    }
};

struct Outcome {
    int exit_code = -1;
    std::string terminal, listing;
    int n = 0, cases = 0, unknowns = 0;
    std::vector<cplx> surface;                // unknown i of case L at [(L - 1) unknowns + i - 1]
    std::map<int, std::vector<cplx>> fields;  // diagram g: point d of case L at [(L - 1) np + d - 1]
    std::vector<double> ptr, pf;              // time histories: step s, node i at [(s - 1) n + i - 1]
    std::string stage;                        // the step of the generation chain that ended it
};

inline void read_kept(Outcome& out) {
    std::ifstream s(kSurfaceFile, std::ios::binary);
    int32_t h[3] = {};
    if (s.read(reinterpret_cast<char*>(h), sizeof h) && h[0] > 0 && h[1] > 0 && h[2] > 0) {
        out.n = h[0];
        out.cases = h[1];
        out.unknowns = h[2];
        out.surface.resize(std::size_t(h[1]) * h[2]);
        s.read(reinterpret_cast<char*>(out.surface.data()), std::streamsize(sizeof(cplx) * out.surface.size()));
        if (!s) out.surface.clear();
    }
    std::ifstream f(kFieldFile, std::ios::binary);
    for (;;) {
        int32_t g = 0;
        int64_t count = 0;
        f.read(reinterpret_cast<char*>(&g), sizeof g);
        f.read(reinterpret_cast<char*>(&count), sizeof count);
        if (!f || count <= 0) break;
        if (g < 0) {
            std::vector<double>& v = g == -1 ? out.ptr : out.pf;
            v.resize(std::size_t(count));
            f.read(reinterpret_cast<char*>(v.data()), std::streamsize(sizeof(double) * count));
        } else {
            std::vector<cplx>& v = out.fields[g];
            v.resize(std::size_t(count));
            f.read(reinterpret_cast<char*>(v.data()), std::streamsize(sizeof(cplx) * count));
        }
    }
}

// ---- The post-generation chain ----

// One record of single complex values (a displacement file of the structural package).
inline void put_record(std::ofstream& f, const std::vector<std::complex<float>>& v) {
    const int32_t len = static_cast<int32_t>(8 * v.size());
    f.write(reinterpret_cast<const char*>(&len), 4);
    f.write(reinterpret_cast<const char*>(v.data()), std::streamsize(8 * v.size()));
    f.write(reinterpret_cast<const char*>(&len), 4);
}

// VECUX, VECUY, VECUZ (an axisymmetric body: VECUX radial, VECUZ axial): one record a load case that is
// not of point sources (the solver computes their displacements itself), the displacements of a radiation
// case, zeros for a scattering case (the rigid body) or under "nodisp"; and,
// with a monostatic diagram, UXMONO, UYMONO, UZMONO: a header column, then one column of double complex
// values a direction, the sphere pulsating with kMonoU (zeros under "nodisp").
inline void write_displacements(const Options& o, const std::string& job) {
    const Model m = model_of(o);
    const std::vector<LoadCase> cases = load_cases(o);
    const char* suffix[3] = {".vecux", ".vecuy", ".vecuz"};
    for (int c = 0; c < 3; ++c) {
        if (o.axisymmetric() && c == 1) continue;
        std::ofstream f(job + suffix[c], std::ios::binary);
        for (const LoadCase& l : cases) {
            if (l.kind == Kind::kSource) continue;
            std::vector<std::complex<float>> v(m.nodes.size());
            if (l.kind != Kind::kWave && !o.has("nodisp"))
                for (std::size_t i = 0; i < m.nodes.size(); ++i)
                    v[i] = static_cast<float>(displacement(o, m, i, l.kind)[std::size_t(c)]);
            put_record(f, v);
        }
    }
    if (o.request() != Request::kMonostatic) return;
    const char* mono[3] = {".uxmono", ".uymono", ".uzmono"};
    const std::size_t n = m.nodes.size();
    for (int c = 0; c < 3; ++c) {
        std::ofstream f(job + mono[c], std::ios::binary);
        const std::vector<cplx> header(n, cplx{-7.0, 7.0});
        f.write(reinterpret_cast<const char*>(header.data()), std::streamsize(16 * n));
        for (std::size_t d = 0; d < far_directions(o).size(); ++d) {
            std::vector<cplx> col(n);
            if (!o.has("nodisp"))
                for (std::size_t i = 0; i < n; ++i)
                    col[i] = displacement(o, m, i, Kind::kPulsating)[std::size_t(c)] * (kMonoU / kU);
            f.write(reinterpret_cast<const char*>(col.data()), std::streamsize(16 * n));
        }
    }
}

// ---- The rigid baffle's chain ----

constexpr char kBaffleMatrixFile[] = "matrix_baffle.bin";

// Stage observer of a pre-generation run of the rigid baffle: at the end of the assembly, the n x n matrix
// "A" that its element pass filled with the single-layer terms, the matrix that a direct run multiplies by
// rho omega^2 times the normal displacements.
inline void keep_baffle_matrix(std::string_view stage, int32_t) {
    if (stage != "assend" || zeb::zebct3.formulation != zeb::kRigidBaffle) return;
    std::ofstream out(kBaffleMatrixFile, std::ios::binary);
    out.write(reinterpret_cast<const char*>(zeb::matri1.ptr),
              std::streamsize(sizeof(cplx) * zeb::zebct3.rows * zeb::zebct3.unknowns));
}

// The structural package's files of the rigid baffle, which has no coupling matrices for zebvorlink to form:
// MATA, one sequential record of the node count and that matrix (column after column), and VECU, one record
// of the n normal displacements (along z, the baffle XOY) of each load case that is not a point source.
inline void write_baffle_files(const Options& o, const std::string& job) {
    const Model m = model_of(o);
    const std::string matrix = zebtest::read_file(kBaffleMatrixFile);
    std::ofstream mata(job + "/" + job + ".mata", std::ios::binary);
    const int32_t n = static_cast<int32_t>(m.nodes.size()), len = static_cast<int32_t>(4 + matrix.size());
    mata.write(reinterpret_cast<const char*>(&len), 4);
    mata.write(reinterpret_cast<const char*>(&n), 4);
    mata.write(matrix.data(), std::streamsize(matrix.size()));
    mata.write(reinterpret_cast<const char*>(&len), 4);
    std::ofstream vecu(job + ".vecu", std::ios::binary);
    for (const LoadCase& l : load_cases(o)) {
        if (l.kind == Kind::kSource) continue;
        std::vector<cplx> u(m.nodes.size());
        if (!o.has("nodisp"))
            for (std::size_t i = 0; i < m.nodes.size(); ++i) u[i] = displacement(o, m, i, l.kind)[2];
        const int32_t bytes = static_cast<int32_t>(16 * u.size());
        vecu.write(reinterpret_cast<const char*>(&bytes), 4);
        vecu.write(reinterpret_cast<const char*>(u.data()), bytes);
        vecu.write(reinterpret_cast<const char*>(&bytes), 4);
    }
}

// Runs the cell: directly, or as the pre-generation run, zebvorlink and the post-generation run (the job
// "case" in each; the rigid baffle's structural package writes MATA in place of zebvorlink); the outcome is
// that of the step that ended the chain.
inline Outcome run_cell(const Options& o, const std::string& title) {
    Outcome out;
    const std::string job = "case";
    auto solve = [&](const std::string& generation, zeb::StageObserver observer = keep_surface,
                     const Options* as = nullptr) {
        std::remove(kSurfaceFile);
        std::remove(kFieldFile);
        Keeper keeper;
        const zebtest::SolverRun r =
            zebtest::run_solver_in_child(command_file(as ? *as : o, title, generation), observer, job, &keeper);
        out.exit_code = r.exit_code;
        out.terminal = r.terminal;
        out.listing = zebtest::read_file(job + ".lst");
        return r.exit_code == 0;
    };
    // MATRIX_VERBOSE set: the command file too.
    if (std::getenv("MATRIX_VERBOSE") != nullptr) std::cout << command_file(o, title, "");
    if (o.generation() == Generation::kDirect) {
        out.stage = "run";
        solve("");
        read_kept(out);
        return out;
    }
    out.stage = "PRE-VOR run";
    if (o.piston()) {
        // The structural package's matrix is that of the whole surface: under geometry-only planes it is
        // taken from a run without them (the pre-generation run's "A" then holds the generating part's).
        Options whole = o;
        if (o.symmetry() == Symmetry::kGeometryOnly) whole.v[kSymmetry] = int(Symmetry::kNone);
        if (!solve("PRE-VOR", keep_baffle_matrix, &whole)) return out;
        // The record of the case beside the files is that of the case's own pre-generation, which the user
        // runs before the structural package writes its matrix.
        if (o.symmetry() == Symmetry::kGeometryOnly && !solve("PRE-VOR")) return out;
        write_baffle_files(o, job);
        out.stage = "POST-VOR run";
        solve("POST-VOR");
        read_kept(out);
        return out;
    }
    if (!solve("PRE-VOR")) return out;
    out.stage = "zebvorlink";
    const zebtest::ChildResult v =
        zebtest::run_child(zebtest::built("bin/zebvorlink"), {job, "zeb"}, "", {"VORNE_LANGUAGE"});
    out.exit_code = v.exit_code;
    out.terminal = v.out + v.err;
    out.listing = zebtest::read_file(job + ".lstef");
    if (v.exit_code != 0) return out;
    write_displacements(o, job);
    out.stage = "POST-VOR run";
    solve("POST-VOR");
    read_kept(out);
    return out;
}

}  // namespace matrix
