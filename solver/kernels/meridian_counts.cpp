// The count bounds print their warning on the listing after a page-line count and go on with 300 points,
// the most that the rule tables of a stage hold.
#include "solver/kernels/meridian_counts.h"

#include <algorithm>
#include <cmath>

#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "solver/kernels/axisymmetric_tables.h"

namespace zeb {

namespace {

constexpr int32_t kMinRingPoints = 4;
constexpr double kRatioBound = 1.0e-5;
// Ring points of harmonic m: kHarmonicPointsPerOrder m + kHarmonicExtraPoints. On the rigid sphere in a wave
// at 60 degrees (16 lines, ka 0.1 to 3, harmonics 1 to 4) the rings then add at most 1e-5 of the largest
// surface pressure, below what the line rule leaves; m + 4 points leave up to 8e-5, 1.5 m + 4 up to 2.7e-5,
// and the wavelength's 4 points a half turn 0.2 % (m 2) to 10 % (m 4).
constexpr int32_t kHarmonicPointsPerOrder = 2;
constexpr int32_t kHarmonicExtraPoints = 6;

void clamp_warning(std::string_view key, int32_t number, int32_t count) {
    nwpage(1);
    lvlctr.set_int(4, count);
    lvlctr.set_int(5, kAxiMaxPoints);
    vormsg(key, lunit.listing, number);  // messages: EIWAXI 1 2; EIWNTX 1 2
}

}  // namespace

int32_t ring_count(double value, std::string_view key) {
    // Saturated at the 32-bit range: the count is reduced to the table bound below anyway.
    int32_t n = static_cast<int32_t>(std::lround(std::clamp(value, -2147483647.0, 2147483647.0)));
    n = std::max(n, kMinRingPoints);
    if (n > kAxiMaxPoints) {
        clamp_warning(key, 1, n);
        n = kAxiMaxPoints;
    }
    return n;
}

int32_t harmonic_ring_points(int32_t m) {
    if (m <= 0) return 0;
    // Up to the tables' 300 points, which the highest harmonic read (150) reaches within 6 of 2 m + 6: still
    // more than cos(m phi) needs (m + 4 leaves 8e-5), so no warning is given for it.
    const int64_t n = int64_t{kHarmonicPointsPerOrder} * m + kHarmonicExtraPoints;
    return static_cast<int32_t>(std::min<int64_t>(n, kAxiMaxPoints));
}

int32_t doubled_count(int32_t ng1, std::string_view key) {
    const int32_t n = 2 * ng1;
    if (n <= kAxiMaxPoints) return n;
    clamp_warning(key, 2, n);
    return kAxiMaxPoints;
}

int32_t flat_kind(const float* z, double zbound, double& zmax) {
    zmax = std::max({std::fabs(z[0]), std::fabs(z[1]), std::fabs(z[2])});
    if (zmax <= zbound) return 1;
    if (std::fabs(z[2] - z[0]) / zmax <= kRatioBound && std::fabs(z[1] - z[0]) / zmax <= kRatioBound) return 2;
    return 0;
}

int32_t in_plane_flag(int32_t kind, double zp, const float* z, double zmax, double jbound) {
    if (kind == 0) return 0;
    const double j = kind == 1 ? zp : (zp - z[0]) / zmax;
    return std::fabs(j) <= jbound ? 1 : 0;
}

}  // namespace zeb
