// The Gauss grid of the null-field rows. The outgoing wave function of degree n about an origin at distance
// d from the element grows as r^-(n+1) towards the origin, its normal derivative as r^-(n+2): on a part of
// the element of extent h along one parameter, the Gauss rule of N points converges as rho^-2N with
// rho = beta + sqrt(1 + beta^2), beta = 2 d / h (the pole's ellipse in the parameter plane), with a factor
// that grows with the pole's order. N = (ln(1 / tol) + n + 2) / (2 ln rho) gives a relative error of about
// tol (checked on a flat square with poles of orders 3 to 10 at 0.1 to 3 half-sides above it: the rule
// reaches tol = 1e-5 within a point or two). Past 10 points the part is halved along that parameter,
// which doubles its beta, until every part fits or the parts are a sixteenth of the element. The plan
// depends on the element and the origin alone and lists the parts in a fixed order, so the sums of the
// rows are the same bits whatever the thread count.
#include "solver/kernels/nullfield_grid.h"

#include <algorithm>
#include <cmath>

#include "solver/state/gauss_blocks.h"

namespace zeb {

namespace {

constexpr int32_t kSamples = 5;  // points a side of the sampling of a part
constexpr int32_t kMaxHalvings = 4;
constexpr double kDigits = 11.5;  // ln(1 / tol), tol = 1e-5

// The Gauss order that integrates a pole of order POLE at distance D across an extent H to the tolerance.
int32_t order_for(double d, double h, int32_t pole) {
    if (h <= 0.0) return 1;
    if (d <= 0.0) return kGaussMaxOrder3d + 1;
    const double beta = 2.0 * d / h;
    const double rho = beta + std::sqrt(1.0 + beta * beta);
    const double n = (kDigits + pole) / (2.0 * std::log(rho));
    return n > kGaussMaxOrder3d ? kGaussMaxOrder3d + 1 : std::max(1, static_cast<int32_t>(std::ceil(n)));
}

struct Element {
    int32_t nne;
    const float *x, *y, *z;
    int32_t pole, ng3, ng4;
};

void split(const Element& e, const GridPart& p, int32_t halvings_a, int32_t halvings_b,
           std::vector<NullFieldPart>& out) {
    // The part sampled on a regular kSamples x kSamples grid: the nearest sample, and the chords along a
    // and b (the longest of the first, middle and last lines).
    Vec3 s[kSamples][kSamples];
    double dmin = -1.0;
    for (int32_t i = 0; i < kSamples; ++i) {
        const double a = p.a0 + (p.a1 - p.a0) * i / (kSamples - 1);
        for (int32_t j = 0; j < kSamples; ++j) {
            const double b = p.b0 + (p.b1 - p.b0) * j / (kSamples - 1);
            s[i][j] = element_position(e.nne, e.x, e.y, e.z, a, b);
            const double r = norm(s[i][j]);
            if (dmin < 0.0 || r < dmin) dmin = r;
        }
    }
    double ha = 0.0, hb = 0.0;
    constexpr int32_t last = kSamples - 1, mid = kSamples / 2;
    for (int32_t k : {0, mid, last}) {
        ha = std::max(ha, norm(s[last][k] - s[0][k]));
        hb = std::max(hb, norm(s[k][last] - s[k][0]));
    }
    // The nearest point of the part lies within half a sample cell's diagonal of a sample.
    const double cell = std::hypot(ha, hb) / (kSamples - 1);
    const double d = std::max(dmin - cell / 2.0, 0.0);
    const int32_t na = std::max(e.ng4, order_for(d, ha, e.pole));
    const int32_t nb = std::max(e.ng3, order_for(d, hb, e.pole));
    const bool halve_a = na > kGaussMaxOrder3d && halvings_a < kMaxHalvings;
    const bool halve_b = nb > kGaussMaxOrder3d && halvings_b < kMaxHalvings;
    if (!halve_a && !halve_b) {
        out.push_back({p, std::min(nb, kGaussMaxOrder3d), std::min(na, kGaussMaxOrder3d)});
        return;
    }
    const double am = (p.a0 + p.a1) / 2.0, bm = (p.b0 + p.b1) / 2.0;
    for (int32_t ia = 0; ia < (halve_a ? 2 : 1); ++ia)
        for (int32_t ib = 0; ib < (halve_b ? 2 : 1); ++ib) {
            GridPart q = p;
            if (halve_a) (ia == 0 ? q.a1 : q.a0) = am;
            if (halve_b) (ib == 0 ? q.b1 : q.b0) = bm;
            split(e, q, halvings_a + (halve_a ? 1 : 0), halvings_b + (halve_b ? 1 : 0), out);
        }
}

}  // namespace

std::vector<NullFieldPart> null_field_parts(int32_t nne, const float* x, const float* y, const float* z, int32_t nmax,
                                            int32_t ng3, int32_t ng4) {
    std::vector<NullFieldPart> out;
    split({nne, x, y, z, nmax + 2, ng3, ng4}, GridPart{}, 0, 0, out);
    return out;
}

double element_distance(int32_t nne, const float* x, const float* y, const float* z) {
    constexpr int32_t kStart = 9, kSteps = 40;
    auto at = [&](double a, double b) {
        return norm(element_position(nne, x, y, z, std::clamp(a, -1.0, 1.0), std::clamp(b, -1.0, 1.0)));
    };
    double a0 = -1.0, b0 = -1.0, best = at(a0, b0);
    for (int32_t i = 0; i < kStart; ++i)
        for (int32_t j = 0; j < kStart; ++j) {
            const double a = -1.0 + 2.0 * i / (kStart - 1), b = -1.0 + 2.0 * j / (kStart - 1);
            if (const double r = at(a, b); r < best) {
                best = r;
                a0 = a;
                b0 = b;
            }
        }
    // Pattern search: the best of the eight neighbours at the current step, the step halved when none is
    // nearer.
    double step = 2.0 / (kStart - 1);
    for (int32_t s = 0; s < kSteps; ++s) {
        bool moved = false;
        for (int32_t da = -1; da <= 1; ++da)
            for (int32_t db = -1; db <= 1; ++db) {
                const double a = std::clamp(a0 + da * step, -1.0, 1.0), b = std::clamp(b0 + db * step, -1.0, 1.0);
                if (const double r = at(a, b); r < best) {
                    best = r;
                    a0 = a;
                    b0 = b;
                    moved = true;
                }
            }
        if (!moved) step /= 2.0;
    }
    return best;
}

double element_span(int32_t nne, const float* x, const float* y, const float* z) {
    double span = 0.0;
    for (int32_t i = 0; i < nne; ++i)
        for (int32_t j = i + 1; j < nne; ++j) span = std::max(span, norm(Vec3{x[i] - x[j], y[i] - y[j], z[i] - z[j]}));
    return span;
}

}  // namespace zeb
