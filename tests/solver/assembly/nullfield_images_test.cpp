// Tests of the null-field terms of the symmetry images: for one grid point of an element and each set of
// declared planes, the terms the images add (matrix and right-hand side) equal the element's own terms
// evaluated directly at the mirrored point with the mirrored normal, routed to the element's own nodes
// (load-symmetry planes, with the load sign) or to the image nodes of the symmetry operation (planes
// without load symmetry), in both time conventions.
#include "solver/assembly/nullfield_images.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <map>
#include <vector>

#include "solver/assembly/nullfield_terms.h"
#include "solver/state/gauss_blocks.h"
#include "solver/state/run_blocks.h"

namespace {

using cplx = std::complex<double>;
constexpr double kPi = 3.141592653589793;
constexpr int kMaxDeg = 4;
constexpr int kTerms = (kMaxDeg + 1) * (kMaxDeg + 1);
constexpr int kOwn = 3;           // the element's nodes 1, 2, 3 (shape values 1, 0.5, 0.25)
constexpr int kNodes = kOwn * 8;  // and their images: node g + 3 op under operation op
constexpr int kXoy = 1, kXoz = 2, kYoz = 3;

enum Load { kSym, kAnti, kFree };
struct Plane {
    int code;
    Load load;
};

// One grid point and a six-node element of which positions 1 to 3 carry shape values; the image element
// of operation op lists the images of nodes 3, 1, 2 in this order (a permutation that is not its own
// inverse), with its own data.
class NullImages : public ::testing::Test {
public:
    std::vector<cplx> a, b;
    zeb::ElementLoads disp{};
    zeb::ElementLoads imgdisp[zeb::kMaxImages]{};
    int32_t imgnod[zeb::kMaxImages][zeb::kMaxElementNodes]{};
    const int32_t nodes[8] = {1, 2, 3, 1, 1, 1, 1, 1};
    const int32_t mask[8] = {1, 1, 1, 0, 0, 0, 0, 0};

    void SetUp() override {
        zeb::cnuct3.nterms = kTerms;
        zeb::cnuct3.norigins = 1;
        zeb::cnuct3.current_origin = 1;
        zeb::zebct3.nf_rows = kTerms;
        zeb::zebct3.rows = kTerms;
        zeb::zebct3.coupled_rows = 0;
        zeb::zebct3.formulation = zeb::kNullField;
        int l = 1;
        for (int n = 0; n <= kMaxDeg; ++n)
            for (int m = -n; m <= n; ++m, ++l) {
                zeb::cnuct3.ideg(l) = n;
                zeb::cnuct3.iord(l) = m;
            }
        zeb::zebct2.k = 1.7;
        zeb::zebct1.pi = kPi;
        zeb::zebct3.n = kNodes;
        zeb::zebct3.pressure_form = 2;
        zeb::zebct3.generation = 0;
        zeb::zebct3.load_cases = 2;
        zeb::zebct3.load_kind(1) = 2;
        zeb::zebct3.load_kind(2) = 3;  // a scattering case: no right-hand side terms
        zeb::zebct3.load_kinds = 3;
        zeb::gauss1.ng3 = zeb::gauss1.ng4 = 1;
        a.assign(std::size_t(kTerms) * kNodes, 0.0);
        b.assign(std::size_t(kTerms) * 2, 0.0);
        zeb::matri1.ptr = a.data();
        zeb::matri9.b.ptr = b.data();
        zeb::matri9.ld = kTerms;
        for (int k = 1; k <= kOwn; ++k) disp(k, 1) = cplx(1.0 + k, -0.5 * k);
        for (int op = 1; op <= 7; ++op) {
            const int order[3] = {3, 1, 2};
            for (int p = 1; p <= kOwn; ++p) {
                imgnod[op - 1][p - 1] = order[p - 1] + kOwn * op;
                imgdisp[op - 1](p, 1) = cplx(10.0 * op + p, 0.3 * p - op);
            }
            for (int g = 1; g <= kNodes; ++g) zeb::sympb2.inod(g, op) = g <= kOwn ? g + kOwn * op : 0;
        }
    }
    void TearDown() override {
        zeb::matri1.ptr = nullptr;
        zeb::matri9.b.ptr = nullptr;
        zeb::zebct2.time_sign = 0.0f;
        zeb::sympb2.ng = zeb::sympb2.nf = zeb::sympb2.ns = zeb::sympb2.na = zeb::sympb2.nload = 0;
    }
    static void point(const std::array<double, 3>& x, const std::array<double, 3>& nrm) {
        for (int c = 1; c <= 3; ++c) {
            zeb::gauss4.x(c, 1, 1) = x[c - 1];
            zeb::gauss5.n(c, 1, 1) = nrm[c - 1];
        }
        zeb::gauss5.aj(1, 1) = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
        zeb::gauss4.wj(1, 1) = 0.8;
        const double sf[8] = {1.0, 0.5, 0.25, 0.0, 0.0, 0.0, 0.0, 0.0};
        for (int k = 1; k <= 8; ++k) zeb::gauss3.n(k, 1, 1) = sf[k - 1];
    }
    static void declare(const std::vector<Plane>& planes) {
        zeb::Sympb2& s = zeb::sympb2;
        s.ng = s.ns = s.na = s.nf = s.nload = 0;
        for (int i = 1; i <= 3; ++i) s.geom_planes(i) = s.sym_planes(i) = s.anti_planes(i) = s.free_planes(i) = 0;
        for (const Plane& p : planes) {
            s.geom_planes(++s.ng) = p.code;
            if (p.load == kSym) s.sym_planes(++s.ns) = p.code;
            if (p.load == kAnti) s.anti_planes(++s.na) = p.code;
            if (p.load == kFree) s.free_planes(++s.nf) = p.code;
        }
        for (int i = 1; i <= s.ns; ++i) s.load_planes(++s.nload) = s.sym_planes(i);
        for (int i = 1; i <= s.na; ++i) s.load_planes(++s.nload) = s.anti_planes(i);
        s.free_images = (1 << s.nf) - 1;
    }
    // The terms of the grid point with the planes declared.
    void with_images() {
        std::fill(a.begin(), a.end(), 0.0);
        std::fill(b.begin(), b.end(), 0.0);
        zeb::cnw3d(6, nodes, imgnod, disp, imgdisp, mask, zeb::gauss1.ng3, zeb::gauss1.ng4);
    }
};

// The symmetry operation of a set of planes without load symmetry, by their positions among those planes.
int operation(int free_count, const std::vector<int>& positions) {
    if (positions.size() == 1) return positions[0];
    if (positions.size() == 3) return 7;
    if (free_count == 2) return 3;
    static const std::map<std::pair<int, int>, int> pairs = {{{1, 2}, 4}, {{1, 3}, 5}, {{2, 3}, 6}};
    return pairs.at({positions[0], positions[1]});
}

// The expected terms: the grid point's own terms, plus for every non-empty set of declared planes the own
// terms of the point and normal mirrored in those planes, evaluated directly (no planes declared), with the
// image's nodes, data and sign.
void expected(NullImages& t, const std::vector<Plane>& planes, const std::array<double, 3>& x0,
              const std::array<double, 3>& n0, std::vector<cplx>& ea, std::vector<cplx>& eb) {
    ea.assign(t.a.size(), 0.0);
    eb.assign(t.b.size(), 0.0);
    const int count = int(planes.size());
    for (int set = 0; set < (1 << count); ++set) {
        std::array<double, 3> x = x0, nrm = n0;
        double sign = 1.0;
        std::vector<int> free_positions;
        int free_seen = 0;
        for (int i = 0; i < count; ++i) {
            const Plane& p = planes[std::size_t(i)];
            if (p.load == kFree) ++free_seen;
            if (!(set & (1 << i))) continue;
            const int c = p.code == kXoy ? 2 : p.code == kXoz ? 1 : 0;
            x[std::size_t(c)] = -x[std::size_t(c)];
            nrm[std::size_t(c)] = -nrm[std::size_t(c)];
            if (p.load == kAnti) sign = -sign;
            if (p.load == kFree) free_positions.push_back(free_seen);
        }
        int32_t routed[8] = {1, 2, 3, 1, 1, 1, 1, 1};
        zeb::ElementLoads data = t.disp;
        if (!free_positions.empty()) {
            int free_count = 0;
            for (const Plane& p : planes) free_count += p.load == kFree;
            const int op = operation(free_count, free_positions);
            // Node k's image stands at position k + 1 (mod 3) of the image element.
            for (int k = 1; k <= kOwn; ++k) {
                routed[k - 1] = k + kOwn * op;
                data(k, 1) = t.imgdisp[op - 1](k % 3 + 1, 1);
            }
        }
        zeb::sympb2.ng = 0;
        NullImages::point(x, nrm);
        std::fill(t.a.begin(), t.a.end(), 0.0);
        std::fill(t.b.begin(), t.b.end(), 0.0);
        zeb::cnw3d(6, routed, nullptr, data, nullptr, t.mask, zeb::gauss1.ng3, zeb::gauss1.ng4);
        for (std::size_t i = 0; i < ea.size(); ++i) ea[i] += sign * t.a[i];
        for (std::size_t i = 0; i < eb.size(); ++i) eb[i] += sign * t.b[i];
    }
    NullImages::point(x0, n0);
    NullImages::declare(planes);
}

double worst(const std::vector<cplx>& got, const std::vector<cplx>& want) {
    double w = 0.0, scale = 0.0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        w = std::max(w, std::abs(got[i] - want[i]));
        scale = std::max(scale, std::abs(want[i]));
    }
    return w / scale;
}

TEST_F(NullImages, EveryImageEqualsTheDirectTermAtTheMirroredPoint) {
    const struct {
        const char* name;
        std::vector<Plane> planes;
    } cases[] = {
        {"XOY symmetric", {{kXoy, kSym}}},
        {"XOY antisymmetric", {{kXoy, kAnti}}},
        {"XOZ and YOZ antisymmetric", {{kXoz, kAnti}, {kYoz, kAnti}}},
        {"YOZ symmetric, XOY antisymmetric", {{kYoz, kSym}, {kXoy, kAnti}}},
        {"XOY without load symmetry, XOZ antisymmetric", {{kXoy, kFree}, {kXoz, kAnti}}},
        {"the seven images of three planes without load symmetry", {{kXoy, kFree}, {kXoz, kFree}, {kYoz, kFree}}},
        {"three planes declared YOZ, XOY, XOZ, the second without load symmetry",
         {{kYoz, kSym}, {kXoy, kFree}, {kXoz, kAnti}}},
        {"XOZ, YOZ without load symmetry, XOY antisymmetric", {{kXoz, kFree}, {kYoz, kFree}, {kXoy, kAnti}}},
    };
    for (float time_sign : {0.0f, 1.0f}) {
        zeb::zebct2.time_sign = time_sign;
        for (const auto& c : cases) {
            std::vector<cplx> ea, eb;
            expected(*this, c.planes, {0.7, -0.4, 0.9}, {0.3, 0.8, -0.5}, ea, eb);
            with_images();
            EXPECT_LT(worst(a, ea), 1e-12) << c.name << ", time sign " << time_sign;
            EXPECT_LT(worst(b, eb), 1e-12) << c.name << ", time sign " << time_sign;
        }
    }
}

// A grid point on the z axis (rho = 0): its images through XOY and the other planes stay on the axis, where
// the orders 0 and +-1 take the limits of the wave function's gradient; they too equal the direct terms.
TEST_F(NullImages, GridPointOnTheAxis) {
    const std::vector<Plane> planes = {{kXoy, kFree}, {kXoz, kFree}, {kYoz, kSym}};
    std::vector<cplx> ea, eb;
    expected(*this, planes, {0.0, 0.0, 0.9}, {0.3, 0.8, -0.5}, ea, eb);
    with_images();
    EXPECT_LT(worst(a, ea), 1e-12);
}

}  // namespace
