// The quarter-wavelength criterion: every element is measured along its local directions by Gauss
// quadrature of the length of the derivative of its geometry, and each length L gives the highest
// frequency c / (4 L) at which it is still a quarter of a wavelength. The smallest of these is the
// highest frequency the mesh supports.
#include <algorithm>
#include <cmath>
#include <vector>

#include "meshcheck/meshcheck.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/startup.h"
#include "solver/control/option_check.h"
#include "solver/kernels/gauss_rules.h"
#include "solver/state/gauss_blocks.h"
#include "solver/state/run_blocks.h"

namespace zeb::meshcheck {

namespace {

constexpr std::string_view kKey = "CZEBLG";
constexpr int32_t kNoMedium = 4;         // the sound speed cannot be formed from MATERIAL
constexpr int32_t kCountOutOfRange = 5;  // an INTEGRAT count the element lengths cannot use
constexpr float kNoLimit = 1.0e30f;      // FMIN before the first element

// The Gauss rules of the element lengths: the three-dimensional table gauss2 (orders 1 to 10), or for
// the generating lines of an axisymmetric mesh the rule of NG1 points from the same construction.
struct Rules {
    int32_t geometry = kGeometry3D;
    int32_t meridian_points = 0;
    std::vector<double> x, w;  // rules 1 .. meridian_points, rule n from (n - 1) meridian_points

    GaussRule rule(int32_t points) const {
        if (geometry == kGeometry3D) return {gauss2.x.column(points), gauss2.w.column(points), points};
        const std::size_t at = static_cast<std::size_t>(points - 1) * static_cast<std::size_t>(meridian_points);
        return {x.data() + at, w.data() + at, points};
    }
};

Rules rules;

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

void build_rules() {
    rules.geometry = zebct3.geometry;
    if (rules.geometry == kGeometry3D) {
        ingaus(kGeometry3D, 0, nullptr, nullptr);
        return;
    }
    // The generating lines of an axisymmetric mesh take the rule of NG1 points (checked above when used).
    const int32_t n = std::max(gauss1.ng1, 0);
    rules.meridian_points = n;
    rules.x.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
    rules.w.assign(rules.x.size(), 0.0);
    if (n > 0) ingaus(rules.geometry, n, rules.x.data(), rules.w.data());
}

// The element report of KEY (E3LG, E6LG, E8LG): its number, its nodes at print levels above 2, then
// each length and its frequency, FMIN lowered to every smaller one.
void measure(std::string_view key, int32_t code, int32_t ielem, double c, double& fmin) {
    const int32_t nn = element_nodes(code);
    nwpage(1);
    lvlctr.set_int(4, ielem);
    vormsg(key, lunit.listing, 1);  // messages: E3LG 1; E6LG 1; E8LG 1

    std::array<int32_t, kMaxElementNodes> nodes{};
    std::array<float, kMaxElementNodes> x{}, y{}, z{};
    gather_element(ielem, nn, nodes.data(), x.data(), y.data(), z.data());
    std::array<std::array<double, 3>, kMaxElementNodes> p{};
    for (int32_t k = 0; k < nn; ++k) p[k] = {x[k], y[k], z[k]};

    if (ctrimp.print_level > 2) {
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

    const std::span<const std::array<double, 3>> points(p.data(), static_cast<std::size_t>(nn));
    for (int32_t which = 1; which <= length_count(code); ++which) {
        const int32_t count = which == 1 ? gauss1.ng1 : gauss1.ng2;
        const double length = element_length(code, which, rules.rule(count), points);
        lvlctr.set_real(4, static_cast<float>(length));
        vormsg(key, lunit.listing, which == 1 ? 4 : 6);  // messages: E3LG 4; E6LG 4 6; E8LG 4 6
        const double f = c / (4.0 * length);
        lvlctr.set_real(4, static_cast<float>(f));
        vormsg(key, lunit.listing, 5);  // messages: E3LG 5; E6LG 5; E8LG 5
        if (f < fmin) fmin = f;
    }
}

}  // namespace

int32_t length_count(int32_t code) {
    switch (code) {
        case kInteg3:
            return 1;
        case kInteg6:
        case kInteg8:
            return 2;
        default:
            return 0;
    }
}

int32_t length_coefficients(int32_t code, int32_t which, double s, std::span<double, 8> d) {
    if (which < 1 || which > length_count(code)) return 0;
    const int32_t n = element_nodes(code);
    if (code == kInteg3) {
        // Node 2 is the middle node of the line.
        d[0] = s - 0.5, d[1] = -2.0 * s, d[2] = s + 0.5;
    } else if (code == kInteg6 && which == 1) {
        // Along the side of nodes 1, 4, 2 (ETA = -1): the edge derivative at KSI = s / 2, doubled, so that a
        // straight side with node 4 half-way has its exact length.
        d[0] = (s - 1.0) / 2.0, d[1] = (s + 1.0) / 2.0, d[2] = 0.0, d[3] = -s, d[4] = 0.0, d[5] = 0.0;
    } else if (code == kInteg6) {
        // Along ETA on KSI = 0.
        d[0] = s / 4.0, d[1] = s / 4.0, d[2] = s + 0.5, d[3] = (s - 1.0) / 2.0, d[4] = -s, d[5] = -s;
    } else if (which == 1) {
        // Serendipity quadrilateral, middle nodes 5, 6, 7, 8 at (0, -1), (-1, 0), (1, 0), (0, 1): along KSI
        // on ETA = 0.
        d[0] = d[1] = d[2] = d[3] = s / 2.0;
        d[4] = -s, d[5] = -0.5, d[6] = 0.5, d[7] = -s;
    } else {
        // Along ETA on KSI = 0.
        d[0] = d[1] = d[2] = d[3] = s / 2.0;
        d[4] = -0.5, d[5] = -s, d[6] = -s, d[7] = 0.5;
    }
    return n;
}

double element_length(int32_t code, int32_t which, const GaussRule& rule, std::span<const std::array<double, 3>> p) {
    double length = 0.0;
    std::array<double, 8> d{};
    for (int32_t j = 0; j < rule.points; ++j) {
        const int32_t n = length_coefficients(code, which, rule.x[j], d);
        double t[3] = {0.0, 0.0, 0.0};
        for (int32_t k = 0; k < n && k < static_cast<int32_t>(p.size()); ++k)
            for (int c = 0; c < 3; ++c) t[c] += d[k] * p[k][c];
        length += rule.w[j] * std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    }
    return length;
}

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
    build_rules();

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
}

}  // namespace zeb::meshcheck
