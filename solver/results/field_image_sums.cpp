// Position test and image sums of the load-symmetry planes in the field computation. A reflection through
// a coordinate plane keeps distances and carries the normal with it, so the mirrored element seen from a
// point is the element itself seen from the mirrored point: every image is the kernel evaluated again at
// the point (or direction) reflected by one row of the sign table, nothing of the element is reflected.
// One table-driven rule serves every count of symmetric and antisymmetric planes; the named members are
// the same rule with the kernel of the element whose grid is set up, and the element loop calls the rule
// with each element's own grid.
#include "solver/results/field_image_sums.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "solver/kernels/symmetry_images.h"
#include "solver/results/field_integrals.h"
#include "solver/state/field_blocks.h"

namespace zeb {

// The codes are those of the collocation points of the assembly.
static_assert(kOnAllLoadPlanes == kIcaseAllPlanes);

namespace {

// A component whose ratio to the vector's length is at most this is negligible: the 32-bit constant,
// compared in double precision.
constexpr float kNegligible = 1.0e-5f;

// Planes mirrored by image row i (bit p - 1 for plane Pp), by the number of planes, row i at [i - 1].
constexpr uint32_t kRowPlanes[3][kMaxImages] = {
    {0b001},
    {0b001, 0b010, 0b011},
    {0b001, 0b010, 0b100, 0b011, 0b101, 0b110, 0b111},
};

// Planes that hold the point, by the number of planes and the position code (code c at [c - 1]).
constexpr uint32_t kCodePlanes[3][kOnAllLoadPlanes] = {
    {0b001, 0b000},
    {0b011, 0b001, 0b010, 0b000},
    {0b011, 0b101, 0b110, 0b001, 0b010, 0b100, 0b000, 0b111},
};
constexpr int32_t kCodes[3] = {2, 4, kOnAllLoadPlanes};

// The components of the vector negligible against its length set to zero. The zero vector stays as it
// is: its ratios are not numbers and compare false.
void clean(double& x, double& y, double& z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    for (double* v : {&x, &y, &z})
        if (std::abs(*v / length) <= kNegligible) *v = 0.0;
}

void fill_zero(bool enabled, int32_t nnod, dcomplex* f) {
    if (enabled) std::fill(f, f + nnod, dcomplex{});
}

void scale(bool enabled, int32_t nnod, dcomplex* f, double factor) {
    if (!enabled) return;
    for (int32_t m = 0; m < nnod; ++m) f[m] *= factor;
}

void accumulate(bool enabled, int32_t nnod, dcomplex* f, const dcomplex* k, bool subtract) {
    if (!enabled) return;
    for (int32_t m = 0; m < nnod; ++m) f[m] = subtract ? f[m] - k[m] : f[m] + k[m];
}

// The kernel of the current field kind on the element whose Gauss grid was last set up.
const auto current_kernel = [](int32_t nnod, double d1, double d2, double d3, double rp, dcomplex* h, dcomplex* g) {
    if (dirc7.field_kind == kFarField)
        intdir(nnod, d1, d2, d3, h, g);
    else
        intfld(nnod, d1, d2, d3, rp, h, g);
};

}  // namespace

// The position codes are those of the collocation points of the assembly, once the negligible
// components are cleaned away.
void bnsas1(double& x, double& y, double& z, int32_t& icas) {
    clean(x, y, z);
    icas = load_plane_case(1, Vec3{x, y, z}, 0.0);
}

void bnsas2(double& x, double& y, double& z, int32_t& icas) {
    clean(x, y, z);
    if (const int32_t c = load_plane_case(2, Vec3{x, y, z}, 0.0); c != 0) icas = c;
}

void bnsas3(double& x, double& y, double& z, int32_t& icas) {
    clean(x, y, z);
    icas = load_plane_case(3, Vec3{x, y, z}, 0.0);
}

void image_sum(int32_t s, int32_t a, int32_t icas, int32_t nnod, double d1, double d2, double d3, double rp,
               dcomplex* fh, dcomplex* fg, const ImageKernel& kernel) {
    const int32_t n = s + a;
    if (s < 0 || a < 0 || n < 1 || n > 3 || nnod < 1 || nnod > kMaxElementNodes) return;
    if (icas < 1 || icas > kCodes[n - 1]) return;
    const bool with_g = field_velocity_term();
    const bool with_h = zebct3.formulation != kRigidBaffle;
    const uint32_t on = kCodePlanes[n - 1][icas - 1];
    const uint32_t antisymmetric = ((1u << n) - 1) & ~((1u << s) - 1);

    // The field of an antisymmetric load vanishes on its plane.
    if ((on & antisymmetric) != 0) {
        fill_zero(with_g, nnod, fg);
        fill_zero(with_h, nnod, fh);
        return;
    }
    // The rows that mirror a plane holding the point give the point itself: only the others are
    // evaluated, and the factor 2^|Q| stands for the coinciding ones.
    for (int32_t row = 1; row < (1 << n); ++row) {
        const uint32_t planes = kRowPlanes[n - 1][row - 1];
        if ((planes & on) != 0) continue;
        const bool odd = std::popcount(planes & antisymmetric) % 2 == 1;
        dcomplex h[kMaxElementNodes], g[kMaxElementNodes];
        kernel(nnod, d1 * sympb1.sgnb(row, 1), d2 * sympb1.sgnb(row, 2), d3 * sympb1.sgnb(row, 3), rp, h, g);
        accumulate(with_g, nnod, fg, g, odd);
        accumulate(with_h, nnod, fh, h, odd);
    }
    if (on == 0) return;
    const double factor = static_cast<double>(1 << std::popcount(on));
    scale(with_g, nnod, fg, factor);
    scale(with_h, nnod, fh, factor);
}

void qcs1a0(int32_t icas, int32_t nnod, double d1, double d2, double d3, double rp, dcomplex* fh, dcomplex* fg) {
    image_sum(1, 0, icas, nnod, d1, d2, d3, rp, fh, fg, current_kernel);
}
void qcs0a1(int32_t icas, int32_t nnod, double d1, double d2, double d3, double rp, dcomplex* fh, dcomplex* fg) {
    image_sum(0, 1, icas, nnod, d1, d2, d3, rp, fh, fg, current_kernel);
}
void qcs2a0(int32_t icas, int32_t nnod, double d1, double d2, double d3, double rp, dcomplex* fh, dcomplex* fg) {
    image_sum(2, 0, icas, nnod, d1, d2, d3, rp, fh, fg, current_kernel);
}
void qcs1a1(int32_t icas, int32_t nnod, double d1, double d2, double d3, double rp, dcomplex* fh, dcomplex* fg) {
    image_sum(1, 1, icas, nnod, d1, d2, d3, rp, fh, fg, current_kernel);
}
void qcs0a2(int32_t icas, int32_t nnod, double d1, double d2, double d3, double rp, dcomplex* fh, dcomplex* fg) {
    image_sum(0, 2, icas, nnod, d1, d2, d3, rp, fh, fg, current_kernel);
}
void qcs3a0(int32_t icas, int32_t nnod, double d1, double d2, double d3, double rp, dcomplex* fh, dcomplex* fg) {
    image_sum(3, 0, icas, nnod, d1, d2, d3, rp, fh, fg, current_kernel);
}
void qcs2a1(int32_t icas, int32_t nnod, double d1, double d2, double d3, double rp, dcomplex* fh, dcomplex* fg) {
    image_sum(2, 1, icas, nnod, d1, d2, d3, rp, fh, fg, current_kernel);
}
void qcs1a2(int32_t icas, int32_t nnod, double d1, double d2, double d3, double rp, dcomplex* fh, dcomplex* fg) {
    image_sum(1, 2, icas, nnod, d1, d2, d3, rp, fh, fg, current_kernel);
}
void qcs0a3(int32_t icas, int32_t nnod, double d1, double d2, double d3, double rp, dcomplex* fh, dcomplex* fg) {
    image_sum(0, 3, icas, nnod, d1, d2, d3, rp, fh, fg, current_kernel);
}

}  // namespace zeb
