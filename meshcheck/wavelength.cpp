// The quarter-wavelength criterion: every element is measured along its local directions (the element
// lengths of the solver's kernels, which the solver's own check of the frequency takes too), and each
// length L gives the highest frequency c / (4 L) at which it is still a quarter of a wavelength. The
// smallest of these is the highest frequency the mesh supports.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "meshcheck/meshcheck.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/startup.h"
#include "solver/control/option_check.h"
#include "solver/kernels/element_lengths.h"
#include "solver/state/gauss_blocks.h"
#include "solver/state/run_blocks.h"

namespace zeb::meshcheck {

namespace {

constexpr std::string_view kKey = "CZEBLG";
constexpr int32_t kNoMedium = 4;         // the sound speed cannot be formed from MATERIAL
constexpr int32_t kCountOutOfRange = 5;  // an INTEGRAT count the element lengths cannot use
constexpr float kNoLimit = 1.0e30f;      // FMIN before the first element

// The medium must give a finite, positive sound speed: without MATERIAL (density 0) every frequency
// would be infinite or undefined.
void check_medium() {
    if (mater.bulk > 0.0f && mater.density > 0.0f && std::isfinite(mater.bulk / mater.density)) return;
    lvlctr.set_real(4, mater.bulk);
    lvlctr.set_real(5, mater.density);
    fatal_message(kKey, kNoMedium, kCheckerRefusedExit, FatalUnits::terminal_listing, 3);
}

// Count WHICH of INTEGRAT (1 or 2) must lie between 1 and MAX when an element uses it: a count of 0
// (no INTEGRAT command) would give every length 0 and no finite frequency.
void check_count(int32_t which, int32_t value, int32_t max) {
    if (value >= 1 && value <= max) return;
    lvlctr.set_int(4, which);
    lvlctr.set_int(5, value);
    lvlctr.set_int(6, max);
    fatal_message(kKey, kCountOutOfRange, kCheckerRefusedExit, FatalUnits::terminal_listing, 3);
}

void check_counts() {
    int32_t used = 0;  // the most lengths an element of the mesh has
    for (int32_t e = 1; e <= zebct3.ne; ++e) used = std::max(used, length_count(elemen.ityp(e)));
    const int32_t max = zebct3.geometry == kGeometry3D ? kMaxGrid3D : kMaxMeridian;
    if (used >= 1) check_count(1, gauss1.ng1, max);
    if (used >= 2) check_count(2, gauss1.ng2, max);
}

// The rules of the lengths, built by czeblg for the run's geometry and counts.
std::optional<LengthRules> rules;

// The element report of KEY (E3LG, E6LG, E8LG): its number, its nodes at print levels above 2, then
// each length and its frequency, FMIN lowered to every smaller one.

void measure(std::string_view key, int32_t code, int32_t ielem, double c, double& fmin) {
    const int32_t nn = element_nodes(code);
    nwpage(1);
    lvlctr.set_int(4, ielem);
    vormsg(key, lunit.listing, 1);  // messages: E3LG 1; E6LG 1; E8LG 1

    if (ctrimp.print_level > 2) {
        std::array<int32_t, kMaxElementNodes> nodes{};
        std::array<float, kMaxElementNodes> x{}, y{}, z{};
        gather_element(ielem, nn, nodes.data(), x.data(), y.data(), z.data());
        nwpage(nn + 1);
        lvlctr.set_int(4, nn);
        for (int32_t k = 0; k < nn; ++k) lvlctr.set_int(5 + k, nodes[k]);
        vormsg(key, lunit.listing, 2);  // messages: E3LG 2; E6LG 2; E8LG 2
        for (int32_t k = 0; k < nn; ++k) {
            lvlctr.set_int(4, nodes[k]);
            lvlctr.set_real(5, x[k]);
            lvlctr.set_real(6, y[k]);
            lvlctr.set_real(7, z[k]);
            vormsg(key, lunit.listing, 3);  // messages: E3LG 3; E6LG 3; E8LG 3
        }
    }

    if (!rules) rules.emplace();
    double lengths[2] = {0.0, 0.0};
    const int32_t count = element_lengths(ielem, *rules, lengths);
    for (int32_t which = 1; which <= count; ++which) {
        const double length = lengths[which - 1];
        lvlctr.set_real(4, static_cast<float>(length));
        vormsg(key, lunit.listing, which == 1 ? 4 : 6);  // messages: E3LG 4; E6LG 4 6; E8LG 4 6
        const double f = c / (4.0 * length);
        lvlctr.set_real(4, static_cast<float>(f));
        vormsg(key, lunit.listing, 5);  // messages: E3LG 5; E6LG 5; E8LG 5
        if (f < fmin) fmin = f;
    }
}

}  // namespace

void e3lg(int32_t ielem, double c, double& fmin) { measure("E3LG", kInteg3, ielem, c, fmin); }
void e6lg(int32_t ielem, double c, double& fmin) { measure("E6LG", kInteg6, ielem, c, fmin); }
void e8lg(int32_t ielem, double c, double& fmin) { measure("E8LG", kInteg8, ielem, c, fmin); }

void czeblg() {
    timep(timer1.time);
    timer.prep = second() - timer.start;
    nwpage(2);
    lvlctr.set_real(4, timer.prep);
    vormsg(kKey, lunit.listing, 1);
    lvlctr.set_text(4, timer1.time.view());
    vormsg(kKey, lunit.listing, 2);
    vormsg(kKey, lunit.term_out, 2);

    check_medium();
    check_counts();
    rules.emplace();

    const float c = std::sqrt(mater.bulk / mater.density);
    zebct2.k = 2.0 * zebct1.pi * zebct2.f / c;
    double fmin = kNoLimit;
    for (int32_t e = 1; e <= zebct3.ne; ++e) {
        switch (elemen.ityp(e)) {
            case kInteg3:
                e3lg(e, c, fmin);
                break;
            case kInteg6:
                e6lg(e, c, fmin);
                break;
            case kInteg8:
                e8lg(e, c, fmin);
                break;
            default:
                break;  // 4-node elements have no length here
        }
    }
    nwpage(2);
    lvlctr.set_real(4, static_cast<float>(fmin));
    vormsg(kKey, lunit.listing, 3);
    vormsg(kKey, lunit.term_out, 3);  // the figure the user runs zeblg for, where it is looked for first
}

}  // namespace zeb::meshcheck
