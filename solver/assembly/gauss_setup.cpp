// The Gauss rules a stage integrates with. Three-dimensional meshes need only the fixed rules of orders
// 1 to 10. Axisymmetric ones need rules up to an azimuthal order bound that grows with the body's
// largest circumference in wavelengths, held in named arrays that the stage releases at its end.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "solver/assembly/assembly.h"
#include "solver/kernels/axisymmetric_tables.h"
#include "solver/kernels/gauss_rules.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr std::string_view kCgauss = "CGAUSS  ";
constexpr int32_t kOrderReduced = 1;  // the azimuthal order is reduced to the bound of the tables
// Not enough memory for the arrays named in the message.
constexpr int32_t kNoMemoryCpiaxi = 2, kNoMemoryCnoaxi = 3, kNoMemoryXgaxi = 4, kNoMemoryPgaxi = 5;

// Rounds halves away from zero, as the ring counts are defined.
// Beyond the 32-bit range the count is only reduced to the table bound, so it saturates there.
int32_t nearest(double v) {
    const double r = v >= 0.0 ? v + 0.5 : v - 0.5;
    return static_cast<int32_t>(std::clamp(r, -2147483647.0, 2147483647.0));
}

// The waves round the body's largest ring: its circumference in wavelengths (1 at frequency 0), the radius
// of each element's second node counting, plus the M of an OBLICAXI harmonic, as the element ring counts
// take them.
double circumference_ratio() {
    const double m = zebct3.geometry == kGeometryOblique ? zebct3.harmonic : 0;
    if (zebct2.f == 0.0f) return 1.0 + m;
    float rmax = 0.0f;
    for (int32_t e = 1; e <= zebct3.ne; ++e) {
        const float r = std::abs(xyzpt1.xyz(1, elemen.node(e, 2)));
        if (r > rmax) rmax = r;
    }
    return 2.0 * zebct1.pi * rmax / zebct2.wavelength + m;
}

// N values into ANCHOR; exhausted memory stops the run with message NUM, which names the array.
void allocate_or_stop(const char* name, Anchor<double>& anchor, int64_t n, int32_t num) {
    if (allocate_array(name, anchor, n)) return;
    fatal_message(kCgauss, num, kRefusedExit, FatalUnits::terminal_listing, 2);  // messages: CGAUSS 2 3 4 5
}

}  // namespace

void cgauss(int32_t mode) {
    if (zebct3.geometry == kGeometry3D) {
        ingaus(kGeometry3D, 0, nullptr, nullptr);
        return;
    }
    const double ratio = circumference_ratio();
    const int32_t ng1 = gauss1.ng1, ng2 = gauss1.ng2, ng3 = gauss1.ng3;
    int32_t naz = gauss1.nmax;
    if (mode == 1) {
        if (zebct3.formulation == kHelmholtz)
            naz = std::max({2 * ng1, nearest(ng2 * ratio), 4});
        else if (zebct3.formulation == kCoupling)
            naz = std::max({2 * ng1, ng3, nearest(ng2 * ratio), 4});
        else if (zebct3.formulation == kNullField)
            naz = std::max(ng3, 2);
    } else if (mode == 2) {
        naz = std::max(ng1, 2);
    } else if (mode == 3) {
        naz = std::max({ng1, nearest(ng2 * ratio), 2});
    }
    if (naz > kAxiMaxPoints) {
        nwpage(3);
        lvlctr.set_int(4, naz);
        lvlctr.set_int(5, kAxiMaxPoints);
        vormsg(kCgauss, lunit.term_out, kOrderReduced);
        vormsg(kCgauss, lunit.listing, kOrderReduced);
        naz = kAxiMaxPoints;
    }
    gauss1.nmax = naz;
    const int64_t square = int64_t{naz} * naz;
    const int64_t sizes[3] = {square, square, naz};
    for (int32_t c = 1; c <= 3; ++c) allocate_or_stop("CPIAXI", gauss8.a(c), sizes[c - 1], kNoMemoryCpiaxi);
    for (int32_t c = 1; c <= 3; ++c) allocate_or_stop("CNOAXI", gauss9.a(c), sizes[c - 1], kNoMemoryCnoaxi);
    allocate_or_stop("XGAXI ", gauss6, square, kNoMemoryXgaxi);
    allocate_or_stop("PGAXI ", gauss7, square, kNoMemoryPgaxi);
    ingaus(zebct3.geometry, naz, gauss6.ptr, gauss7.ptr);
}

}  // namespace zeb
