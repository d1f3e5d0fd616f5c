// The view of a body of revolution from a point of its axis. The flux of (x - o) / |x - o|^3 through the
// ring surface that a generating line sweeps is an exact differential along the line: with theta the polar
// angle of the line's point seen from o, it is 2 pi (cos theta at its first node - cos theta at its last),
// for the outward normal of the meridian's usual orientation (-z', r'). Summed over the lines it is 4 pi
// from a point that the closed outline goes round once, 0 from one it does not, whatever the lines' shape
// between their ends: the crossing count of the outline closed through the axis, and the value 3-D bodies
// get from the surface's solid angle. Where the outline has a gap, or the point lies on it, the sum is a
// fraction. Summed as moduli along each line (on samples) it counts every direction as often as the outline
// crosses it: the excess over the sum is what the point sees through more than one sheet of the surface.
#include "solver/kernels/axis_view.h"

#include <algorithm>
#include <cmath>

namespace zeb {

namespace {

// An end node within this fraction of its line's span from the axis lies on it.
constexpr double kOnAxis = 1.0e-5;

// The cosine of the polar angle of (R, Z) seen from the axis point Z0; 1 at the point itself (a line through
// the point has distance 0 and fails the nearest-line test anyway).
double polar_cosine(double r, double z, double z0) {
    const double d = std::hypot(r, z - z0);
    return d > 0.0 ? (z - z0) / d : 1.0;
}

// The point of the line at abscissa S in [-1, 1] (nodes at -1, 0, 1).
void line_point(const GeneratingLine& l, double s, double& r, double& z) {
    const double n0 = s * (s - 1.0) / 2.0, n1 = 1.0 - s * s, n2 = s * (s + 1.0) / 2.0;
    r = n0 * l.r[0] + n1 * l.r[1] + n2 * l.r[2];
    z = n0 * l.z[0] + n1 * l.z[1] + n2 * l.z[2];
}

// The distance from the axis point Z0 to the nearest point of the line: the nearest of 33 samples, then a
// search with the step halved down to rounding. In three dimensions the nearest point of the ring that a
// line point sweeps lies in the meridian plane, so this is the distance to the swept surface.
double line_distance(const GeneratingLine& l, double z0) {
    auto at = [&](double s) {
        double r = 0.0, z = 0.0;
        line_point(l, std::clamp(s, -1.0, 1.0), r, z);
        return std::hypot(r, z - z0);
    };
    constexpr int32_t kSamples = 33, kSteps = 60;
    double s0 = -1.0, best = at(s0);
    for (int32_t i = 1; i < kSamples; ++i) {
        const double s = -1.0 + 2.0 * i / (kSamples - 1);
        if (const double d = at(s); d < best) {
            best = d;
            s0 = s;
        }
    }
    double step = 2.0 / (kSamples - 1);
    for (int32_t i = 0; i < kSteps; ++i) {
        bool moved = false;
        for (const double s : {s0 - step, s0 + step})
            if (const double d = at(s); d < best) {
                best = d;
                s0 = std::clamp(s, -1.0, 1.0);
                moved = true;
            }
        if (!moved) step /= 2.0;
    }
    return best;
}

// The total variation of the polar cosine seen from Z0 along the line, on kSamples samples.
double polar_variation(const GeneratingLine& l, double z0) {
    constexpr int32_t kSamples = 33;
    double r = 0.0, z = 0.0, variation = 0.0;
    line_point(l, -1.0, r, z);
    double previous = polar_cosine(r, z, z0);
    for (int32_t i = 1; i < kSamples; ++i) {
        line_point(l, -1.0 + 2.0 * i / (kSamples - 1), r, z);
        const double c = polar_cosine(r, z, z0);
        variation += std::fabs(c - previous);
        previous = c;
    }
    return variation;
}

double line_span(const GeneratingLine& l) {
    double span = 0.0;
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = i + 1; j < 3; ++j)
            span = std::max(span, std::hypot(double(l.r[i]) - l.r[j], double(l.z[i]) - l.z[j]));
    return span;
}

}  // namespace

AxisView view_from_axis(std::span<const GeneratingLine> lines, double z0) {
    AxisView v;
    double flux = 0.0, variation = 0.0;
    for (const GeneratingLine& l : lines) {
        flux += polar_cosine(l.r[0], l.z[0], z0) - polar_cosine(l.r[2], l.z[2], z0);
        variation += polar_variation(l, z0);
        const double span = line_span(l);
        v.meets_axis = v.meets_axis || std::fabs(l.r[0]) <= kOnAxis * span || std::fabs(l.r[2]) <= kOnAxis * span;
        if (span > 0.0) v.nearest = std::min(v.nearest, line_distance(l, z0) / span);
    }
    v.solid_angle = flux / 2.0;  // 2 pi flux over 4 pi
    // A direction met 2 m + 1 times counts 2 m + 1 times in the variation and once in the flux.
    v.seen_again = std::max(0.0, variation - std::fabs(flux)) / 4.0;
    return v;
}

}  // namespace zeb
