// Collocation points on the load-symmetry planes and the contributions of the element's images. Image k is
// the reflection through a fixed set of planes (one plane: 1; two: 1, 2, 1+2; three: 1, 2, 3, 1+2, 1+3,
// 2+3, 1+2+3); its load sign is the product of the signs of its planes. The family rule: images whose
// planes all miss the point are integrated and summed with their sign; when the point lies on the planes L,
// the images through planes of L coincide with the point and the factor 2^|L| replaces them; when L holds
// an antisymmetric plane the element adds nothing to the point's row but its solid angle.
#include "solver/kernels/symmetry_images.h"

#include <cmath>

#include "solver/kernels/regular_integrals.h"
#include "solver/state/gauss_blocks.h"
#include "solver/state/plane_tolerance.h"

namespace zeb {

namespace {

// Planes of image k (bit i - 1 for plane i) by the number of planes, image k at [k-1].
constexpr uint32_t kImagePlanes[3][7] = {
    {0b001},
    {0b001, 0b010, 0b011},
    {0b001, 0b010, 0b100, 0b011, 0b101, 0b110, 0b111},
};

// Planes that hold the point, by the number of planes and the case number (case c at [c-1]).
constexpr uint32_t kCasePlanes[3][8] = {
    {0b001, 0b000},
    {0b011, 0b001, 0b010, 0b000},
    {0b011, 0b101, 0b110, 0b001, 0b010, 0b100, 0b000, 0b111},
};
constexpr int32_t kCases[3] = {2, 4, kIcaseAllPlanes};

// The image of P under image k of sympb1's SGNB: each coordinate times its sign.
Vec3 image_point(int32_t k, const Vec3& p) {
    return {p.x * sympb1.sgnb(k, 1), p.y * sympb1.sgnb(k, 2), p.z * sympb1.sgnb(k, 3)};
}

// Whether image k holds the point: every coordinate it negates lies in its plane (plane_tolerance.h). A
// node a rounding away from a plane is on it: its image would otherwise be integrated on the regular grid
// from a point a rounding away from the node itself.
// A coordinate lies in its plane when it is at most DISTANCE from it.
bool image_holds(int32_t k, const Vec3& p, double distance) {
    const auto in = [distance](double c) { return !(std::fabs(c) > distance); };
    return (sympb1.sgnb(k, 1) > 0.0f || in(p.x)) && (sympb1.sgnb(k, 2) > 0.0f || in(p.y)) &&
           (sympb1.sgnb(k, 3) > 0.0f || in(p.z));
}

// The largest image of sympb2 word 7 that holds the point, 0 when none does.
int32_t largest_holding_image(const Vec3& p, double distance) {
    int32_t b = 0;
    const int32_t images = sympb2.load_images < kMaxImages ? sympb2.load_images : kMaxImages;
    for (int32_t k = 1; k <= images; ++k)
        if (image_holds(k, p, distance)) b = k;
    return b;
}

int32_t popcount(uint32_t bits) { return __builtin_popcount(bits); }

}  // namespace

void add_images(ImagePlanes planes, int32_t icase, const ElementGrid& grid, const TermChoice& c, const Vec3& p,
                dcomplex* g, dcomplex* h, double& alpha, const double (*dist)[8]) {
    const int32_t s = planes.s, n = planes.s + planes.a, nne = grid.nne;
    if (n < 1 || n > 3 || icase < 1 || icase > kCases[n - 1]) return;
    const uint32_t on = kCasePlanes[n - 1][icase - 1];
    const uint32_t anti = ((1u << n) - 1) & ~((1u << s) - 1);
    const double factor = static_cast<double>(1 << popcount(on));
    const int32_t images = (1 << n) - 1;
    if (on & anti) {
        // Rule A: the point lies on an antisymmetric plane.
        if (c.g)
            for (int32_t j = 0; j < nne; ++j) g[j] = 0.0;
        if (!c.h) return;
        for (int32_t j = 0; j < nne; ++j) h[j] = 0.0;
        for (int32_t k = 1; k <= images; ++k) {
            if (kImagePlanes[n - 1][k - 1] & on) continue;
            alpha = alpha + solid_angle(grid, image_point(k, p));
        }
        alpha = factor * alpha;
        return;
    }
    // Rule B: the images that miss the point, with their load signs.
    for (int32_t k = 1; k <= images; ++k) {
        const uint32_t planes = kImagePlanes[n - 1][k - 1];
        if (planes & on) continue;
        const bool minus = popcount(planes & anti) % 2 == 1;
        dcomplex gi[kMaxElementNodes] = {}, hi[kMaxElementNodes] = {};
        double ai = 0.0;
        inthel(grid, c, image_point(k, p), gi, hi, ai, dist[k]);
        if (c.g)
            for (int32_t j = 0; j < nne; ++j) g[j] = minus ? g[j] - gi[j] : g[j] + gi[j];
        if (c.h) {
            for (int32_t j = 0; j < nne; ++j) h[j] = minus ? h[j] - hi[j] : h[j] + hi[j];
            alpha = alpha + ai;  // the solid angle is geometric: it never takes the load sign
        }
    }
    if (on == 0) return;
    if (c.g)
        for (int32_t j = 0; j < nne; ++j) g[j] *= factor;
    if (c.h) {
        for (int32_t j = 0; j < nne; ++j) h[j] *= factor;
        alpha = factor * alpha;
    }
}

int32_t load_plane_case(int32_t planes, const Vec3& p, double distance) {
    constexpr int32_t kByImage2[4] = {4, 2, 3, 1};                            // by the largest holding image
    constexpr int32_t kByImage3[8] = {7, 4, 5, 6, 1, 2, 3, kIcaseAllPlanes};  // 0 to 3, 0 to 7
    if (planes == 1) return image_holds(1, p, distance) ? 1 : 2;
    const int32_t b = largest_holding_image(p, distance);
    if (planes == 2) return b <= 3 ? kByImage2[b] : 0;
    return kByImage3[b];
}

void ansas1(const Vec3& p, int32_t& icase) { icase = load_plane_case(1, p, in_plane_distance()); }

void ansas2(const Vec3& p, int32_t& icase) {
    const int32_t c = load_plane_case(2, p, in_plane_distance());
    if (c != 0) icase = c;
}

void ansas3(const Vec3& p, int32_t& icase) { icase = load_plane_case(3, p, in_plane_distance()); }

namespace {

template <int32_t S, int32_t A>
void pcs(int32_t icase, int32_t nne, const Vec3& p, dcomplex* g, dcomplex* h, double& alpha, const double (*dist)[8]) {
    ElementGrid grid;
    load_element_grid(nne, grid);
    add_images({S, A}, icase, grid, term_choice(), p, g, h, alpha, dist);
}

}  // namespace

ImageMember& pcs1a0 = pcs<1, 0>;
ImageMember& pcs0a1 = pcs<0, 1>;
ImageMember& pcs2a0 = pcs<2, 0>;
ImageMember& pcs1a1 = pcs<1, 1>;
ImageMember& pcs0a2 = pcs<0, 2>;
ImageMember& pcs3a0 = pcs<3, 0>;
ImageMember& pcs2a1 = pcs<2, 1>;
ImageMember& pcs1a2 = pcs<1, 2>;
ImageMember& pcs0a3 = pcs<0, 3>;

ImagePlanes image_planes(int32_t p, int32_t s) {
    switch (p) {
        case 1:
            return s == 1 ? ImagePlanes{1, 0} : ImagePlanes{0, 1};
        case 2:
        case 3:
            return s >= 0 && s <= p ? ImagePlanes{s, p - s} : ImagePlanes{0, 0};
        default:
            return {0, 0};
    }
}

}  // namespace zeb
