// Checks of the requested results against the loads. Each check reads only the global blocks and ends
// the run at its first refusal, its message on the terminal and the listing, with exit code 3.
#include "solver/control/request_checks.h"

#include <algorithm>
#include <cmath>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "solver/control/mesh_check.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr int32_t kRadiationOnly = 1, kScatteringOnly = 2;
constexpr int32_t kNearBase = kMaxDiagrams;  // near-field request k is request 80 + k

constexpr std::string_view kDirpro = "DIRPRO", kImppro = "IMPPRO", kAtdfvt = "ATDFVT", kAnres = "ANRES";

// Kind of load case L (0 for a number outside the cases).
int32_t kind_of(int32_t l) { return l >= 1 && l <= zebct3.load_cases && l <= kMaxLoadCases ? zebct3.load_kind(l) : 0; }

// The impedance and self-scattering integrals take 6- and 8-node surface elements only: the 3-node
// generating lines of an axisymmetric mesh would be read as 6-node elements.
bool axisymmetric() { return zebct3.geometry == kGeometryAxi || zebct3.geometry == kGeometryOblique; }

bool some_case_of_kind(int32_t kind) {
    for (int32_t l = 1; l <= zebct3.load_cases; ++l)
        if (zebct3.load_kind(l) == kind) return true;
    return false;
}

// Smallest distance in the meridian plane between a node and a near-field point, each distance
// rounded to a 32-bit real.
float smallest_distance() {
    float smallest = 1.0e30f;
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        const double x = xyzpt1.xyz(1, i), z = xyzpt1.xyz(3, i);
        for (int32_t j = 1; j <= dirc7.npoints; ++j) {
            const double dx = x - dirc6.px(j), dz = z - dirc6.pz(j);
            const float d = static_cast<float>(std::sqrt(dx * dx + dz * dz));
            if (d < smallest) smallest = d;
        }
    }
    return smallest;
}

// The largest distance between consecutive nodes of a generating line of the meridian.
double largest_node_spacing() {
    const MeshView m = solver_mesh();
    double largest = 0.0;
    for (int32_t e = 1; e <= m.ne; ++e)
        for (int32_t k = 1; k < m.nodes(e); ++k) {
            const int32_t a = m.node(e, k), b = m.node(e, k + 1);
            if (a < 1 || a > m.nn || b < 1 || b > m.nn) continue;
            const double dx = double(m.x(1, a)) - m.x(1, b), dz = double(m.x(3, a)) - m.x(3, b);
            largest = std::max(largest, std::sqrt(dx * dx + dz * dz));
        }
    return largest;
}

// The end of the signal. The raised-cosine pulse's envelope (1 - cos(theta / 2)) / 2 lasts two periods:
// after an even number of periods the signal ends with its value and slope 0, after any other duration it
// stops at a kink (at full amplitude after 3 periods, like the sine's stop) or a jump, which the marching does
// not follow: the pulse's kink stays at the 5 % limit whatever the step. The sine stops at a kink (the one its
// step rule is measured on) after a whole number of half periods, and at a jump otherwise, which rings as the
// square pulse's does. Such durations are refused. Within SLACK steps of a whole number of the signal's UNIT
// (periods) the end is the smooth one or the kink measured: half a step leaves the pulse's envelope below
// 0.3 % of its peak; a tenth of a step leaves the sine a jump below 0.2 pi / (steps a period) of its
// amplitude. The figures: bench/README.md, "Figures behind the case checks".
void check_signal_end(double steps_a_period, double unit, double slack, int32_t refusal) {
    const double periods = zebtrn1.signal_duration / steps_a_period;
    const double units = std::max(std::round(periods / unit), 1.0);
    if (std::fabs(periods - unit * units) * steps_a_period <= slack) return;
    lvlctr.set_real(4, static_cast<float>(periods));
    lvlctr.set_real(5, static_cast<float>(unit * steps_a_period));
    fatal_message(kAnres, refusal, kRefusedExit, FatalUnits::terminal_listing, 4);  // messages: ANRES 18 19
}

// The step against the signal and the mesh. Against the exact transient, the error of the surface and
// field-point histories is set by the steps a period and, for the sine that starts at rest, by the distance
// the wave runs in a step against the node spacing: the raised-cosine pulse needs 16 steps a period, the
// sine 64, and the sine's ringing after its start and stop grows as c dt / h falls. Steps outside these
// limits are refused with the limit (the figures: bench/README.md, "Figures behind the case checks").
void check_step_of_signal() {
    constexpr FatalUnits kBoth = FatalUnits::terminal_listing;
    constexpr int32_t kSine = 1, kPulse = 2, kStepsAPeriodTooFew = 15, kStepShortAgainstSpacing = 16;
    constexpr double kSineStepsAPeriod = 64.0, kPulseStepsAPeriod = 16.0, kSineRunAgainstSpacing = 0.5;
    constexpr double kSlack = 1.0 - 1.0e-4;  // a step given as 1 / (f x limit) in 32-bit reals
    const int32_t kind = zebtrn1.signal_kind;
    if (kind != kSine && kind != kPulse) return;
    const double dt = zebtrn8.dt;
    const double steps = 1.0 / (double(zebct2.f) * dt);
    const double least = kind == kSine ? kSineStepsAPeriod : kPulseStepsAPeriod;
    if (steps < least * kSlack) {
        lvlctr.set_real(4, static_cast<float>(steps));
        lvlctr.set_real(5, static_cast<float>(least));
        fatal_message(kAnres, kStepsAPeriodTooFew, kRefusedExit, kBoth, 3);
    }
    constexpr int32_t kPulseEndsAtKink = 18, kSineEndsAtJump = 19;
    constexpr double kPulseLength = 2.0, kHalfPeriod = 0.5, kPulseSlack = 0.5, kSineSlack = 0.1;
    if (kind == kPulse) {
        check_signal_end(steps, kPulseLength, kPulseSlack, kPulseEndsAtKink);
        return;
    }
    check_signal_end(steps, kHalfPeriod, kSineSlack, kSineEndsAtJump);
    const double h = largest_node_spacing();
    if (!(h > 0.0)) return;
    const double run = zebct2.c * dt / h;
    if (run < kSineRunAgainstSpacing * kSlack) {
        lvlctr.set_real(4, static_cast<float>(run));
        lvlctr.set_real(5, static_cast<float>(kSineRunAgainstSpacing));
        fatal_message(kAnres, kStepShortAgainstSpacing, kRefusedExit, kBoth, 3);
    }
}

// The time steps and the histories of a time-domain run: TIME given, every NODEINFO node a node of the
// mesh, a signal that is not zero, and a wave that meets the body before the last step.
void check_marching() {
    constexpr FatalUnits kBoth = FatalUnits::terminal_listing;
    constexpr int32_t kNoTimeSteps = 11, kHistoryNodeOutside = 12, kWaveMissesBody = 13, kSignalOfZeroFrequency = 14;
    constexpr int32_t kSquare = 3;  // zebtrn1 word 109: the one signal that does not oscillate
    if (!(zebtrn8.dt > 0.0f) || zebtrn1.steps < 1) fatal_message(kAnres, kNoTimeSteps, kRefusedExit, kBoth, 2);
    for (int32_t h = 1; h <= zebtrn1.history_count && h <= kMaxHistoryNodes; ++h) {
        const int32_t node = zebtrn1.history_node(h);
        if (node >= 1 && node <= zebct3.n) continue;
        lvlctr.set_int(4, node);
        lvlctr.set_int(5, zebct3.n);
        fatal_message(kAnres, kHistoryNodeOutside, kRefusedExit, kBoth, 2);
    }
    if (zebtrn1.signal_kind != kSquare && zebct2.f == 0.0f)
        fatal_message(kAnres, kSignalOfZeroFrequency, kRefusedExit, kBoth, 2);
    // The front leaves LOCATION at time 0 along +z and has run c x steps x dt at the last step (the
    // window of the incident signal): some node must lie in between, or every history is zero.
    const long double z0 = zebtrn8.source_z;
    const long double reach = z0 + static_cast<long double>(zebct2.c) * zebtrn1.steps * zebtrn8.dt;
    float lowest = 0.0f;
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        const float z = xyzpt1.xyz(3, i);
        if (z0 <= z && z <= reach) return;
        if (i == 1 || z < lowest) lowest = z;
    }
    lvlctr.set_real(4, zebtrn8.source_z);
    lvlctr.set_real(5, lowest);
    fatal_message(kAnres, kWaveMissesBody, kRefusedExit, kBoth, 3);
}

// The lags of the marching: every pair of a collocation point (a node or a field point) and a ring of the
// body takes one lag coefficient for each step the wave needs across their farthest distance, each lag
// integrated on panels of its own. No run marches more than kMaxTimeSteps steps, so lags beyond that are
// never used; a body or field points that the wave needs more steps than that to cross are a coordinate far
// off (a lost decimal point), whose lag tables would take billions of entries and hours of assembly. Bound:
// the box of the nodes and field points, its diameter in the meridian plane with the rings' full width.
void check_lag_count() {
    constexpr int32_t kTooManyLags = 17;
    double rmax = 0.0, zlo = HUGE_VAL, zhi = -HUGE_VAL;
    auto take = [&](double r, double z) {
        rmax = std::max(rmax, std::fabs(r));
        zlo = std::min(zlo, z);
        zhi = std::max(zhi, z);
    };
    for (int32_t i = 1; i <= zebct3.n; ++i) take(xyzpt1.xyz(1, i), xyzpt1.xyz(3, i));
    if (dirc7.nnear > 0)
        for (int32_t p = 1; p <= dirc7.npoints && p <= kMaxFieldPoints; ++p) take(dirc6.px(p), dirc6.pz(p));
    const double across = std::hypot(2.0 * rmax, zhi - zlo) / (zebct2.c * static_cast<double>(zebtrn8.dt));
    if (across <= kMaxTimeSteps) return;
    lvlctr.set_real(4, static_cast<float>(std::min(across, 1.0e30)));
    lvlctr.set_int(5, kMaxTimeSteps);
    fatal_message(kAnres, kTooManyLags, kRefusedExit, FatalUnits::terminal_listing, 3);
}

}  // namespace

void dirpro() {
    constexpr int32_t kBistaticWithoutIncidentField = 1, kMonostaticWithoutScattering = 2;
    constexpr int32_t kMonostaticOnLoadPlanes = 3;
    // The waves of a monostatic diagram come from every direction of the diagram, symmetric about no load
    // plane: on the part of the mesh that load planes leave, only their symmetric (or antisymmetric) part
    // would be solved. DECOMPOS splits the geometry-only planes and leaves the load planes as they are, so
    // it does not lift this. The planes given as geometry planes on the whole mesh, with or without
    // DECOMPOS, solve every wave whole. From the second decomposition case on, the case's own planes have joined the
    // load planes; the first case, before any work, sees the declared ones.
    if (sympb2.nload != 0 && (sympb2.decomposed == 0 || sympb2.current_case <= 1)) {
        for (int32_t k = 1; k <= dirc7.nfar; ++k) {
            if (dirc7.mode(k) != kMonostatic) continue;
            lvlctr.set_int(4, k);
            fatal_message(kDirpro, kMonostaticOnLoadPlanes, kRefusedExit, FatalUnits::terminal_listing, 3);
        }
    }
    if (zebct3.load_kinds == kRadiationOnly) {
        for (int32_t k = 1; k <= dirc7.nfar; ++k) {
            if (dirc7.mode(k) != kMonostatic) continue;
            lvlctr.set_int(4, k);
            fatal_message(kDirpro, kMonostaticWithoutScattering, kRefusedExit, FatalUnits::terminal_listing, 1);
        }
    } else if (zebct3.load_kinds == kScatteringOnly) {
        for (int32_t l = 1; l <= zebct3.load_cases; ++l)
            if (ondpl2(l) != 0) return;
        bool bistatic = false;
        for (int32_t k = 1; k <= dirc7.nfar; ++k) bistatic = bistatic || dirc7.mode(k) == kBistatic;
        for (int32_t k = 1; k <= dirc7.nnear; ++k) bistatic = bistatic || dirc7.mode(kNearBase + k) == kBistatic;
        if (bistatic)
            fatal_message(kDirpro, kBistaticWithoutIncidentField, kRefusedExit, FatalUnits::terminal_listing, 1);
    }
}

void imppro() {
    if (axisymmetric()) fatal_message(kImppro, 3, kRefusedExit, FatalUnits::terminal_listing, 2);
    if (zebct3.load_kinds == kScatteringOnly) fatal_message(kImppro, 1, kRefusedExit, FatalUnits::terminal_listing, 1);
    if (zebct3.ref_velocity == 1) return;
    // A reference velocity at its maximum or at a node needs the displacements of a radiation case.
    if (!some_case_of_kind(2)) fatal_message(kImppro, 2, kRefusedExit, FatalUnits::terminal_listing, 1);
}

void atdfvt() {
    if (axisymmetric()) fatal_message(kAtdfvt, 2, kRefusedExit, FatalUnits::terminal_listing, 2);
    for (int32_t p = 1; p <= zebct3.self_pairs && p <= kMaxSelfPairs; ++p) {
        const int32_t a = zebct3.pair_radiation(p);
        const int32_t b = zebct3.pair_scattering(p);
        const int32_t ka = kind_of(a);
        if ((ka == 1 || ka == 2) && kind_of(b) == 3 && ondpl2(b) != 0) continue;
        fatal_message(kAtdfvt, 1, kRefusedExit, FatalUnits::listing_terminal, 1);
    }
}

// The time-domain run: a Helmholtz problem of one scattering case by one plane wave on an
// axisymmetric body, elliptic integrals, field points only, each farther from the body than the wave
// runs in one step, the matrix in memory.
void anres() {
    constexpr FatalUnits kBoth = FatalUnits::terminal_listing;
    const Zebct3& c = zebct3;
    if (c.formulation != kHelmholtz) fatal_message(kAnres, 1, kRefusedExit, kBoth, 3);
    if (c.axi_integration != 1) fatal_message(kAnres, 2, kRefusedExit, kBoth, 3);
    if (c.load_cases > 1) fatal_message(kAnres, 3, kRefusedExit, kBoth, 2);
    if (c.load_kind(1) != kScattering) fatal_message(kAnres, 4, kRefusedExit, kBoth, 2);
    if (ondpl2(1) != 1) fatal_message(kAnres, 5, kRefusedExit, kBoth, 2);
    if (dirc7.nfar != 0) fatal_message(kAnres, 6, kRefusedExit, kBoth, 2);
    if (dirc7.nnear > 0) {
        for (int32_t k = 1; k <= dirc7.nnear; ++k) {
            if (dirc7.form(kNearBase + k) != kPointList) fatal_message(kAnres, 7, kRefusedExit, kBoth, 2);
            // The distance the wave runs in one time step must not pass the nearest field point; the
            // smallest distance is the message's value.
            const float smallest = smallest_distance();
            lvlctr.set_real(4, smallest);
            if (zebct2.c * static_cast<double>(zebtrn8.dt) > smallest) fatal_message(kAnres, 8, kRefusedExit, kBoth, 3);
        }
        if (dirc7.nnear > 1) fatal_message(kAnres, 8, kRefusedExit, kBoth, 2);
    }
    if (c.geometry != kGeometryAxi) fatal_message(kAnres, 9, kRefusedExit, kBoth, 2);
    // The influence matrix "H" and its factors live in memory: the steps have no path through the
    // out-of-core stores, which would be set up and filled for nothing.
    if (c.storage == kBlocks || c.storage == kSkyline) fatal_message(kAnres, 10, kRefusedExit, kBoth, 2);
    check_marching();
    check_lag_count();
    check_step_of_signal();
}

}  // namespace zeb
