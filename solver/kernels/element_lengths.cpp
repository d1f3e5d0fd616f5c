// The lengths of a boundary element along its local directions (see element_lengths.h).
#include "solver/kernels/element_lengths.h"

#include <cmath>

#include "solver/kernels/gauss_rules.h"
#include "solver/state/gauss_blocks.h"
#include "solver/state/run_blocks.h"

namespace zeb {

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
    // Worked example: for a straight line with node 2 half-way, t = (s - 0.5) P1 - 2s P2 + (s +
    // 0.5) P3 reduces to (P3 - P1) / 2 at every s, and the rule's weights, which sum to 2, give
    // the exact chord length |P3 - P1|.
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
    // D is reused across the rule's points; each call overwrites only the first n entries, and
    // only those are read.
    std::array<double, 8> d{};
    for (int32_t j = 0; j < rule.points; ++j) {
        const int32_t n = length_coefficients(code, which, rule.x[j], d);
        double t[3] = {0.0, 0.0, 0.0};
        // The bound on p.size() keeps the sum inside P when fewer coordinates than shape functions
        // are passed; the missing nodes then add nothing.
        for (int32_t k = 0; k < n && k < static_cast<int32_t>(p.size()); ++k)
            for (int c = 0; c < 3; ++c) t[c] += d[k] * p[k][c];
        // |t| is the rate of arc length per unit of s, so the weighted sum over [-1, 1] is the
        // length of the line.
        length += rule.w[j] * std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    }
    return length;
}

LengthRules::LengthRules() : geometry_(zebct3.geometry) {
    // In three dimensions the rules live in gauss2, so x_ and w_ stay empty and rule() reads the
    // gauss2 columns instead.
    if (geometry_ == kGeometry3D) {
        ingaus(kGeometry3D, 0, nullptr, nullptr);
        return;
    }
    // A negative NG1 is taken as 0, which leaves empty tables and skips ingaus.
    const int32_t n = std::max(gauss1.ng1, 0);
    meridian_points_ = n;
    // An n by n table, with leading dimension n: rule k fills column k, its first k entries.
    x_.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
    w_.assign(x_.size(), 0.0);
    if (n > 0) ingaus(geometry_, n, x_.data(), w_.data());
}

GaussRule LengthRules::rule(int32_t points) const {
    if (geometry_ == kGeometry3D) return {gauss2.x.column(points), gauss2.w.column(points), points};
    // Worked example: with meridian_points_ = 4, the rule of 3 points starts at offset 8, the
    // third column.
    const std::size_t at = static_cast<std::size_t>(points - 1) * static_cast<std::size_t>(meridian_points_);
    return {x_.data() + at, w_.data() + at, points};
}

int32_t element_lengths(int32_t iel, const LengthRules& rules, double lengths[2]) {
    const int32_t code = elemen.ityp(iel);
    const int32_t count = length_count(code);
    // For element types without lengths, LENGTHS is left untouched.
    if (count == 0) return 0;
    const int32_t nn = element_nodes(code);
    std::array<int32_t, kMaxElementNodes> nodes{};
    std::array<float, kMaxElementNodes> x{}, y{}, z{};
    // The float coordinates are widened to double triples in connectivity order, the form
    // element_length reads.
    gather_element(iel, nn, nodes.data(), x.data(), y.data(), z.data());
    std::array<std::array<double, 3>, kMaxElementNodes> p{};
    for (int32_t k = 0; k < nn; ++k) p[std::size_t(k)] = {x[std::size_t(k)], y[std::size_t(k)], z[std::size_t(k)]};
    const std::span<const std::array<double, 3>> points(p.data(), static_cast<std::size_t>(nn));
    for (int32_t which = 1; which <= count; ++which)
        lengths[which - 1] = element_length(code, which, rules.rule(which == 1 ? gauss1.ng1 : gauss1.ng2), points);
    return count;
}

}  // namespace zeb
