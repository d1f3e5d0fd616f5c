// Checks of the requested results against the loads. Each check reads only the global blocks and ends
// the run at its first refusal, its message on the terminal and then the listing (ATDFVT 1 on the
// listing only).
#include "solver/control/request_checks.h"

#include <cmath>

#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/startup.h"
#include "solver/control/command_support.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr int32_t kMonostatic = 1, kBistatic = 2;
constexpr int32_t kRadiationOnly = 1, kScatteringOnly = 2;
constexpr int32_t kPointList = 3;
constexpr int32_t kNearBase = kMaxDiagrams;  // near-field request k is request 80 + k

[[noreturn]] void refuse(std::string_view key, int32_t num, int32_t lines) {
    nwpage(lines);
    vormsg(key, lunit.term_out, num);  // messages: DIRPRO 1 2; IMPPRO 1 2 3; ATDFVT 2; ANRES 1 2 3 4 5 6 7 8 9
    vormsg(key, lunit.listing, num);
    G77_exit_0(kInputErrorExit);
}

// Kind of load case L (0 for a number outside the cases).
int32_t kind_of(int32_t l) {
    return l >= 1 && l <= zebct3.load_cases && l <= kMaxLoadCases ? zebct3.load_kind[l - 1] : 0;
}

// The impedance and self-scattering integrals take 6- and 8-node surface elements only: the 3-node
// generating lines of an axisymmetric mesh would be read as 6-node elements.
bool axisymmetric() { return zebct3.geometry == kGeometryAxi || zebct3.geometry == kGeometryOblique; }

bool some_case_of_kind(int32_t kind) {
    for (int32_t l = 1; l <= zebct3.load_cases; ++l)
        if (zebct3.load_kind[l - 1] == kind) return true;
    return false;
}

// Smallest distance in the meridian plane between a node and a near-field point, each distance
// rounded to a 32-bit real.
float smallest_distance() {
    float smallest = 1.0e30f;
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        const double x = xyzpt1.xyz[i - 1][0], z = xyzpt1.xyz[i - 1][2];
        for (int32_t j = 1; j <= dirc7.npoints; ++j) {
            const double dx = x - dirc6.px[j - 1], dz = z - dirc6.pz[j - 1];
            const float d = static_cast<float>(std::sqrt(dx * dx + dz * dz));
            if (d < smallest) smallest = d;
        }
    }
    return smallest;
}

}  // namespace

void dirpro() {
    if (zebct3.load_kinds == kRadiationOnly) {
        for (int32_t k = 1; k <= dirc7.nfar; ++k) {
            if (dirc7.mode[k - 1] != kMonostatic) continue;
            lvlctr.set_int(4, k);
            refuse("DIRPRO", 2, 1);
        }
    } else if (zebct3.load_kinds == kScatteringOnly) {
        for (int32_t l = 1; l <= zebct3.load_cases; ++l)
            if (ondpl2[l - 1] != 0) return;
        for (int32_t k = 1; k <= dirc7.nfar; ++k)
            if (dirc7.mode[k - 1] == kBistatic) refuse("DIRPRO", 1, 1);
        for (int32_t k = 1; k <= dirc7.nnear; ++k)
            if (dirc7.mode[kNearBase + k - 1] == kBistatic) refuse("DIRPRO", 1, 1);
    }
}

void imppro() {
    if (axisymmetric()) refuse("IMPPRO", 3, 2);
    if (zebct3.load_kinds == kScatteringOnly) refuse("IMPPRO", 1, 1);
    if (zebct3.ref_velocity == 1) return;
    if (!some_case_of_kind(2)) refuse("IMPPRO", 2, 1);
}

void atdfvt() {
    if (axisymmetric()) refuse("ATDFVT", 2, 2);
    for (int32_t p = 1; p <= zebct3.self_pairs && p <= kMaxSelfPairs; ++p) {
        const int32_t a = zebct3.pair_radiation[p - 1];
        const int32_t b = zebct3.pair_scattering[p - 1];
        const int32_t ka = kind_of(a);
        if ((ka == 1 || ka == 2) && kind_of(b) == 3 && ondpl2[b - 1] != 0) continue;
        nwpage(1);
        vormsg("ATDFVT", lunit.listing, 1);
        G77_exit_0(kInputErrorExit);
    }
}

void anres() {
    const Zebct3& c = zebct3;
    if (c.formulation != kHelmholtz) refuse("ANRES", 1, 3);
    if (c.axi_integration != 1) refuse("ANRES", 2, 3);
    if (c.load_cases > 1) refuse("ANRES", 3, 2);
    if (c.load_kind[0] != 3) refuse("ANRES", 4, 2);
    if (ondpl2[0] != 1) refuse("ANRES", 5, 2);
    if (dirc7.nfar != 0) refuse("ANRES", 6, 2);
    if (dirc7.nnear > 0) {
        for (int32_t k = 1; k <= dirc7.nnear; ++k) {
            if (dirc7.form[kNearBase + k - 1] != kPointList) refuse("ANRES", 7, 2);
            // The distance the wave runs in one time step must not pass the nearest field point; the
            // smallest distance is the message's value.
            const float smallest = smallest_distance();
            lvlctr.set_real(4, smallest);
            if (zebct2.c * static_cast<double>(zebtrn8.dt) > smallest) refuse("ANRES", 8, 3);
        }
        if (dirc7.nnear > 1) refuse("ANRES", 8, 2);
    }
    if (c.geometry != kGeometryAxi) refuse("ANRES", 9, 2);
}

}  // namespace zeb
