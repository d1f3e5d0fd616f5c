// Least-squares solution of the over-determined null-field and coupled systems: the incident fields of
// the scattering cases placed in the right-hand sides, one Householder QR factorisation of "A" without
// pivoting, then each load case solved in place in "B" with its residual figures; a Fourier series that has
// not converged against the series one lower (null field on every body, coupled formulation on a
// three-dimensional one), and on a three-dimensional body a series that cannot follow the pressure (its
// residual, or its orders q != 0 at the poles) and nodal pressures that the rows do not hold are refused,
// and so is a figure that is not a finite number. A triangular factor with
// an exact zero on its diagonal has no least-squares solution: the run stops before any is printed; one
// whose diagonal falls to rounding beside its largest term is warned on the listing. Nodes on the axis of
// a body solved for a harmonic m >= 1 keep a pressure of 0 outside the fit. The work vectors are sized to
// the system.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/named_arrays.h"
#include "runtime/platform/record_io.h"
#include "solver/assembly/incident_field.h"
#include "solver/assembly/nullfield_coupling.h"
#include "solver/kernels/judged_max.h"
#include "solver/kernels/linpack.h"
#include "solver/kernels/math_functions.h"
#include "solver/kernels/thread_fit.h"
#include "solver/solution/solution.h"
#include "solver/solution/surface_residual.h"
#include "solver/state/array_triples.h"
#include "solver/state/plane_tolerance.h"
#include "solver/state/run_blocks.h"
#include "solver/state/surface_errors.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "SOLCN   ";
constexpr int32_t kZeroDiagonal = 6;              // R(j, j) = 0: the columns of "A" are dependent
constexpr int32_t kRankLoss = 7;                  // warning: a diagonal term of R negligible beside the largest
constexpr int32_t kFitResidual = 8;               // the relative residual of a load case's fit
constexpr int32_t kSeriesCannotFollow = 9;        // the Fourier series cannot follow the surface pressure
constexpr int32_t kRowsDoNotHold = 10;            // the null-field rows do not hold the solved nodal pressures
constexpr int32_t kSeriesChangeFigure = 11;       // the Fourier series and the series one lower differ by
constexpr int32_t kSeriesNotConverged = 12;       // that difference above its bound: the run stops
constexpr int32_t kPoleSpreadFigure = 13;         // the spread of the orders q != 0 round the series' poles
constexpr int32_t kPoleSpreadRefused = 14;        // that spread above its bound: the run stops
constexpr int32_t kOneTermResidual = 15;          // FOURIER 0 0: the residual above its bound, the run stops
constexpr int32_t kNotFinite = 16;                // a figure of the fit is not a finite number: the run stops
constexpr int32_t kUnweightedRows = 17;           // warning: rows whose weight cannot be formed keep the weight 1
constexpr int32_t kNoTopRows = 18;                // the coupled series' top rows were not kept: the run stops
constexpr int32_t kConditionFigure = 23;          // the condition figure of the nodal pressures' fit
constexpr int32_t kConditionRefusedMessage = 24;  // that figure above its bound: the run stops
// A diagonal term of R below this fraction of the largest one says that its column is, to rounding, a
// combination of the columns before it: the rows do not determine the unknowns. The bound lies far below the
// diagonals of the systems that determine their unknowns, and far above rounding.
constexpr double kRankTolerance = 1.0e-10;
constexpr int32_t kQrJob = 110;  // Q^H y, the solution and the residual

// Message NUM with the time of day, on the terminal, then the listing.
void timed_message(int32_t num) {
    timep(timer1.time);
    lvlctr.set_text(4, timer1.time.view());
    vormsg(kKey, lunit.term_out, num);  // messages: SOLCN 1 3 4
    vormsg(kKey, lunit.listing, num);   // messages: SOLCN 1 3 4
}

// The incident fields of the scattering cases into their right-hand sides: every row with its sign for
// the null field (the null-field rows of a "PRSINC" column follow its n node rows); the node rows
// negated and the null-field rows as they are for the coupled formulation.
void incident_right_hand_sides() {
    const int64_t ld = matri9.ld, len = incident_column_length(), n = zebct3.n;
    const int64_t nf = int64_t{cnuct3.norigins} * zebct3.nf_rows, row0 = zebct3.coupled_rows;
    int32_t j = 0;
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        if (!has_incident_field(l)) continue;
        ++j;
        const int64_t b0 = (l - 1) * ld, p0 = (j - 1) * len;
        if (zebct3.formulation == kNullField) {
            for (int64_t i = 1; i <= zebct3.rows; ++i) matri9.b(b0 + i) = matr11(p0 + n + i);
        } else {
            for (int64_t i = 1; i <= n; ++i) matri9.b(b0 + i) = -matr11(p0 + i);
            for (int64_t r = 1; r <= nf; ++r) matri9.b(b0 + row0 + r) = matr11(p0 + row0 + r);
        }
    }
}

// The weight of each row: 1 / (|h_n(k R_o)| |P_n^m|) for the null-field row of degree n and order m about
// origin o, |P_n^m| the root-mean-square of the Legendre function over the sphere and R_o the
// smallest distance from the origin to a node, and 1 for the Helmholtz rows of the coupled formulation.
// The outgoing wave functions of degree n grow like |h_n(kr)| on the surface and those of order m like
// (n + m)!/(n - m)!, many orders of magnitude from the lowest degree to the highest: an unweighted least-squares fit
// would follow the highest-degree rows, whose terms carry the largest discretisation errors, and ignore the others.
// Weighted, every degree counts alike, and rows that vanish by symmetry stay negligible. |h_n(kr)| falls
// steeply with r, so a row's size is that of the surface nearest to its origin: measured from the farthest
// node, the high-degree rows of an origin off the centre would outweigh every other row by orders of
// magnitude, and the fit would follow their errors.
//
// A model cut by load-symmetry planes stands for the whole body, whose least-squares fit sees the row of a
// node once for each distinct image of the node (the node itself included), all with the same residual: a
// node on q of the L load planes has 2^(L-q) of them, and its Helmholtz row weighs sqrt(2^(L-q)), so that
// the model's fit is the whole body's. (The row of a node is the whole body's row folded onto the model:
// the images that hold the node are in it already.)
std::vector<double> row_weights(int32_t rows) {
    std::vector<double> w(static_cast<std::size_t>(rows), 1.0);
    const int32_t load_planes = zebct3.formulation == kCoupling ? std::min(sympb2.nload, 3) : 0;
    for (int32_t i = 1; i <= zebct3.coupled_rows && load_planes > 0; ++i) {
        int32_t on = 0;
        for (int32_t p = 1; p <= load_planes; ++p) {
            const int32_t code = sympb2.load_planes(p);  // 1 XOY, 2 XOZ, 3 YOZ: the coordinate z, y or x
            if (code >= 1 && code <= 3 && in_plane(xyzpt1.xyz(4 - code, i))) ++on;
        }
        w[static_cast<std::size_t>(i - 1)] = std::sqrt(std::ldexp(1.0, load_planes - on));
    }
    const int32_t nterms = zebct3.nf_rows, row0 = zebct3.coupled_rows;
    double aj[kMaxSelected + 2], ay[kMaxSelected + 2];  // degrees up to 80
    for (int32_t o = 1; o <= cnuct3.norigins; ++o) {
        const float* x0 = cnuct2.orig.column(o);
        double r = std::numeric_limits<double>::infinity();
        for (int32_t i = 1; i <= zebct3.n; ++i) {
            const float* x = xyzpt1.xyz.column(i);
            const double dx = double(x[0]) - x0[0], dy = double(x[1]) - x0[1], dz = double(x[2]) - x0[2];
            r = std::min(r, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
        if (!std::isfinite(r)) r = 0.0;  // no node
        int32_t nmax = 0;
        for (int32_t l = 1; l <= nterms; ++l) nmax = std::max(nmax, cnuct3.ideg(l));
        bessph(nmax, zebct2.k * r, aj, ay);
        int32_t unweighted = 0;
        for (int32_t l = 1; l <= nterms; ++l) {
            const int32_t n = cnuct3.ideg(l), m = std::abs(cnuct3.iord(l));
            // log of |h_n(k R)| times the root-mean-square of P_n^m over the unit sphere,
            // sqrt((n + m)! / ((n - m)! (2n + 1))) up to a constant factor.
            const double logw = std::log(std::hypot(aj[n], ay[n])) +
                                0.5 * (std::lgamma(n + m + 1.0) - std::lgamma(n - m + 1.0) - std::log(2.0 * n + 1.0));
            if (std::isfinite(logw))
                w[static_cast<std::size_t>(row0 + (o - 1) * nterms + l - 1)] = std::exp(-logw);
            else
                ++unweighted;
        }
        // A size that overflows (a high degree at a small k R) leaves the row as assembled: said on the
        // listing, the fit's own figures then judge the solution.
        if (unweighted > 0) {
            nwpage(3);
            lvlctr.set_int(4, unweighted);
            lvlctr.set_int(5, o);
            lvlctr.set_real(6, static_cast<float>(zebct2.k * r));
            vormsg(kKey, lunit.listing, kUnweightedRows);
        }
    }
    return w;
}

// Whether node J lies on an antisymmetric load plane.
bool on_antisymmetric_plane(int32_t j) {
    bool on = false;
    for (int32_t p = 1; p <= std::min(sympb2.na, 3); ++p) {
        const int32_t code = sympb2.anti_planes(p);  // 1 XOY, 2 XOZ, 3 YOZ: the coordinate z, y or x
        on = on || (code >= 1 && code <= 3 && in_plane(xyzpt1.xyz(4 - code, j)));
    }
    return on;
}

// A node on an antisymmetric load plane of the coupled formulation: its pressure vanishes on the whole body,
// and its Helmholtz row (only its free term: the element terms cancel with those of the images) says so.
// Its column keeps that row alone, so that the least-squares fit cannot use the node's pressure to lower
// the residual of the other rows, which the whole body, whose antisymmetric solution holds 0 there, cannot.
void antisymmetric_plane_columns(int32_t rows) {
    if (zebct3.formulation != kCoupling || sympb2.na == 0) return;
    for (int32_t j = 1; j <= zebct3.coupled_rows; ++j) {
        if (!on_antisymmetric_plane(j)) continue;
        dcomplex* column = matri1.ptr + int64_t{j - 1} * rows;
        for (int32_t i = 1; i <= rows; ++i)
            if (i != j) column[i - 1] = dcomplex{};
    }
}

// The columns that the fit determines, in order. On an axisymmetric body solved for a harmonic m >= 1 the
// pressure of a node on the axis is 0 (a term in cos(m phi) is continuous there only as 0), while the
// null-field rows of nodal pressures, whose wave functions vanish on the axis like sin^m(theta), hardly see
// it: left in the fit, such a node takes up the discretisation errors of the rows. Those nodes leave the
// fit and keep a pressure of 0. So do the nodes on an antisymmetric load plane under the null-field rows
// alone: the whole body's antisymmetric solution holds 0 there, while the model's column of such a node (its
// elements' terms less those of their images) would let the fit use it to lower the residual of the other
// rows.
std::vector<int32_t> fitted_columns(int32_t m) {
    const bool nodal_null_field = zebct3.formulation == kNullField && zebct3.pressure_form == kQuadratic;
    const bool axis_nodes_vanish = zebct3.geometry == kGeometryOblique && zebct3.harmonic != 0 && nodal_null_field;
    const bool plane_nodes_vanish = zebct3.geometry == kGeometry3D && sympb2.na != 0 && nodal_null_field;
    std::vector<int32_t> kept;
    for (int32_t j = 1; j <= m; ++j) {
        if (axis_nodes_vanish && xyzpt1.xyz(1, j) == 0.0f) continue;
        if (plane_nodes_vanish && on_antisymmetric_plane(j)) continue;
        kept.push_back(j);
    }
    return kept;
}

// How far an error of the rows moves each unknown: the length of each row of R^-1 (M columns, leading
// dimension LD), so that an error E of the weighted rows moves unknown j by at most |R^-1 row j| |E|. The
// lengths are estimated from R^-1 z for a few vectors z of random signs: the mean of |(R^-1 z)_j|^2 over
// them is |R^-1 row j|^2, within a small factor for a few dozen of them, at M^2 work each, far below the
// factorisation's. The signs come from a fixed sequence, so that the figure is the same on every run.
std::vector<double> inverse_row_lengths(const dcomplex* r, int64_t ld, int32_t m) {
    constexpr int32_t kProbes = 24;
    const auto sz = static_cast<std::size_t>(std::max(m, 0));
    std::vector<double> sum(sz, 0.0);
    std::vector<dcomplex> x(sz);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int32_t k = 0; k < kProbes; ++k) {
        for (std::size_t i = 0; i < sz; ++i) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            x[i] = dcomplex{(state >> 63) != 0 ? 1.0 : -1.0, (state >> 62 & 1u) != 0 ? 1.0 : -1.0} / std::sqrt(2.0);
        }
        // Back substitution by columns, which R holds contiguously.
        for (int32_t j = m - 1; j >= 0; --j) {
            const dcomplex* column = r + int64_t{j} * ld;
            const dcomplex xj = x[static_cast<std::size_t>(j)] /= column[j];
            for (int32_t i = 0; i < j; ++i) x[static_cast<std::size_t>(i)] -= column[i] * xj;
        }
        for (std::size_t i = 0; i < sz; ++i) sum[i] += std::norm(x[i]);
    }
    for (double& v : sum) v = std::sqrt(v / kProbes);
    return sum;
}

}  // namespace

// The amplification of the rows' errors: the longest row of R^-1 times the longest column of the weighted
// system (the columns of R, which the orthogonal factor keeps as long). A relative error E of the rows, on the
// scale of the nodal pressure that they see best, moves some nodal pressure by up to about that figure times
// E, relative to that pressure. Scaling the system leaves it as it is; it does not depend on the solution,
// so that a solution already far off does not hide it.
double error_amplification(const dcomplex* r, int64_t ld, int32_t m) {
    double column = 0.0, row = 0.0;
    for (int32_t j = 0; j < m; ++j) {
        double s = 0.0;
        for (int32_t i = 0; i <= j; ++i) s += std::norm(r[i + int64_t{j} * ld]);
        column = std::max(column, std::sqrt(s));
    }
    for (const double v : inverse_row_lengths(r, ld, m)) row = std::max(row, v);
    return row * column;
}

std::vector<double> weigh_least_squares_rows(int32_t rows) {
    antisymmetric_plane_columns(rows);
    const std::vector<double> weight = row_weights(rows);
    for (int64_t j = 0; j < zebct3.unknowns; ++j)
        for (int64_t i = 0; i < rows; ++i) matri1.ptr[i + j * rows] *= weight[static_cast<std::size_t>(i)];
    return weight;
}

namespace {

// Moves the columns KEPT of the N-row matrix A to its first columns, in order.
void gather_columns(dcomplex* a, int64_t n, const std::vector<int32_t>& kept) {
    for (std::size_t c = 0; c < kept.size(); ++c) {
        const int64_t from = kept[c] - 1;
        if (from != static_cast<int64_t>(c)) std::copy_n(a + from * n, n, a + static_cast<int64_t>(c) * n);
    }
}

// The solution X of the fitted columns (entry c for column KEPT[c]) spread to the M unknowns, 0 for the
// columns left out.
void spread_solution(dcomplex* x, int32_t m, const std::vector<int32_t>& kept) {
    const std::vector<dcomplex> fitted(x, x + kept.size());
    std::fill(x, x + m, dcomplex{});
    for (std::size_t c = 0; c < kept.size(); ++c) x[kept[c] - 1] = fitted[c];
}

// The first diagonal term of the M-column triangular factor R (leading dimension LD) that is negligible
// beside the largest (column 0 when none), and its ratio to the largest.
struct RankLoss {
    int32_t column = 0;
    double ratio = 1.0;
};
RankLoss rank_loss(const dcomplex* r, int64_t ld, int32_t m) {
    double largest = 0.0;
    for (int32_t j = 0; j < m; ++j) largest = std::max(largest, std::abs(r[j + j * ld]));
    for (int32_t j = 0; j < m; ++j) {
        const double d = std::abs(r[j + j * ld]);
        if (d <= kRankTolerance * largest) return {j + 1, d / largest};
    }
    return {};
}

// The mean residual of a load case's fit (SOLCN 5) is the root-mean-square over all the N rows of the
// weighted system, the one that is solved: sqrt(|W (A x - b)|^2 / N). Every row carries a residual, not
// only the first M (the residual lives in the rows M + 1 to N of the frame of Q^H, spread over all N rows
// once turned back). Unweighted, the rows' scales differ by many orders of magnitude, and the mean would be
// the error of the largest rows alone.
//
// The relative residual of the weighted fit of load case L, |W (A x - b)| / |W b|, is printed, and judges
// the solution of a three-dimensional body and a meridian's series (the figures measured for each limit are in
// the README):
// - A Fourier series holds the pressure in its orders q up to Q only: the null-field rows of the orders
//   above Q cannot be met, whatever the coefficients. A series too short in P, or in Q for the orders it
//   has, still meets its rows: its convergence judges it (judge_series).
// - The series of one term (FOURIER 0 0) holds a constant pressure. A pressure that is not constant leaves
//   its rows of degree 1 and above unmet in proportion to its part that is not constant; it is judged by the
//   limit of every series (its own message says why), and what the residual does not see, by the field
//   inside the body (chkext), as for every series.
// - Nodal pressures: the rows are integrated accurately wherever the origins are, and origins outside the
//   body or too near its surface are refused before any work; what the residual still judges is a mesh
//   too coarse for the wave where the origins see it, whose null-field rows and nodal pressures (or
//   Helmholtz rows) cannot then be met together. The coupled formulation's Helmholtz rows, met closely,
//   keep its residual lower than the null field's for the same fault; from the centre alone it adds nothing
//   to the mesh's own error, and only a residual no right run reaches is refused.
constexpr double kSeriesRefused = 0.1, kNodalRefused = 0.025, kCoupledRefused = 0.005, kCentreRefused = 0.06;
// - A meridian's nodal pressures: its rows are integrated on the INTEGRAT points of each line, and origins outside
//   the body, too near a line or on the axis of a ring are refused before any work; what the residual still sees
//   is an origin the checks let through that its rows cannot hold (the ring's hole left 0.33 with the coupled
//   rows, 72 % off; an origin on the surface 0.14 to 0.67, outside beyond the tip 0.09 to 0.78). Measured on
//   spheres, 2:1 and 3:1 prolate and 1:3 oblate spheroids of 8 to 32 lines at ka 0.5 to 6, the interior
//   eigenfrequencies of the sphere among them, from the centre and from three origins: the coupled runs within
//   1 % reached 0.0051, the null field's 0.036. Refused at twice those.
constexpr double kMeridianNodalRefused = 0.07, kMeridianCoupledRefused = 0.01;
// - A meridian's nodal pressures under the null field alone are judged before any load case by how far the
//   rows' errors can move them: the amplification of the rows' errors (error_amplification) times (k h)^1.5, h
//   the largest element's span, the rows' errors following the interpolation of the pressure along the lines.
//   The residual does not see that fault: rows of high degree from an origin far from some of the surface (a
//   prolate spheroid from its centre), or the nearly dependent rows of two origins, fit a wrong solution as
//   closely as the right one (the 3:1 spheroid on 32 lines at MAXDEGRE 68: 1e15 times off at a residual of
//   1e-15; two origins on 8 lines, 5 % to 87 times off at 1e-9 to 1e-3). Measured on 1,515 solved runs of
//   spheres, 2:1 to 4:1 prolate and 1:3 oblate spheroids of 8 to 32 lines, ka 0.01 to 6 with ka = pi and 4.4934,
//   one to five origins, MAXDEGRE 8 to 68, against COUPLING on 64 lines: the runs more than 1 % off reached no
//   less than 4.88 (the 8-line sphere at ka 2, MAXDEGRE 16, 1.1 %), and the 203 at or below 4.5 were within
//   0.86 %. The harmonics m >= 1 of OBLICAXI keep errors of their own at lower figures (6 % at 2.6 on the 2:1
//   spheroid from three origins at MAXDEGRE 12): at or below 2.0, 130 of 705 runs, within 1.1 %. The table:
//   docs/accuracy.md.
// - A three-dimensional body's nodal null field has the same fault (the 3:1 spheroid of 164 nodes from 15
//   origins at ka 1, 89 % off at a residual of 0.024, figure 130): measured on 270 runs of the sphere and the 2:1
//   and 3:1 spheroids of 74 and 164 nodes, ka 0.5 to 4.4934, 7, 15 and 27 origins, MAXDEGRE 6 to 10, against
//   COUPLING on 650 nodes, the runs more than twice the coupled run's own error on the same mesh reached 12.9 and
//   above but one (1.1 % where the coupled run is 0.36 %, at 4.9); the 26 at or below 12 stayed within 2.4 % (the
//   coupled run on their mesh up to 3.5 %) and 1.9 times the coupled run's error but those two. Refused above 12.
constexpr double kConditionRefused = 4.5, kHarmonicConditionRefused = 2.0, kBodyConditionRefused = 12.0;
constexpr double kSpanPower = 1.5;

// Message NUM with load case L and FIGURE, on the terminal and the listing, after counting LINES.
void case_figure(int32_t num, int32_t l, double figure, int32_t lines) {
    nwpage(lines);
    lvlctr.set_int(4, l);
    lvlctr.set_real(5, static_cast<float>(figure));
    vormsg(kKey, lunit.term_out, num);  // messages: SOLCN 8 11 13
    vormsg(kKey, lunit.listing, num);   // messages: SOLCN 8 11 13
}

// A figure of load case L's fit that is not a finite number (terms of the system or of its right-hand side
// that are not) passes no comparison: the run stops.
[[noreturn]] void not_finite(int32_t l) {
    lvlctr.set_int(4, l);
    fatal_message(kKey, kNotFinite, kRefusedExit, FatalUnits::terminal_listing, 3);
}

// Message NUM (a refusal) with load case L, FIGURE and its bound LIMIT.
[[noreturn]] void refuse_figure(int32_t num, int32_t l, double figure, double limit, int32_t lines) {
    lvlctr.set_int(4, l);
    lvlctr.set_real(5, static_cast<float>(figure));
    lvlctr.set_real(6, static_cast<float>(limit));
    fatal_message(kKey, num, kRefusedExit, FatalUnits::terminal_listing, lines);  // messages: SOLCN 9 10 12 14 15
}

bool one_term_series() { return zebct3.pressure_form == kFourier && zebct3.fourier_p == 0 && zebct3.fourier_q == 0; }

void fit_residual(int32_t l, double relative) {
    case_figure(kFitResidual, l, relative, 1);
    if (!std::isfinite(relative)) not_finite(l);
    if (zebct3.formulation != kNullField && zebct3.formulation != kCoupling) return;
    const bool series = zebct3.pressure_form != kQuadratic;
    // A coupled series is judged by the field inside the body, and on a three-dimensional body by its convergence:
    // its residual, which the Helmholtz rows keep low, does not part right runs from wrong ones (on meridians
    // within 1 % up to 0.0098, 1.1 to 1.5 % off from 0.0035).
    if (series && zebct3.formulation == kCoupling) return;
    const bool meridian = zebct3.geometry == kGeometryAxi || zebct3.geometry == kGeometryOblique;
    if (zebct3.geometry != kGeometry3D && !meridian && !series) return;  // no body set up: nothing to judge against
    const bool one_term = series && one_term_series();
    const double limit = series ? kSeriesRefused
                         : meridian
                             ? (zebct3.formulation == kCoupling ? kMeridianCoupledRefused : kMeridianNodalRefused)
                         : zebct3.formulation != kCoupling ? kNodalRefused
                         : centre_alone_origin()           ? kCentreRefused
                                                           : kCoupledRefused;
    if (relative <= limit) return;
    if (one_term) refuse_figure(kOneTermResidual, l, relative, limit, 6);
    if (series) refuse_figure(kSeriesCannotFollow, l, relative, limit, 5);
    refuse_figure(kRowsDoNotHold, l, relative, limit, 5);
}

// ---- Judging a Fourier series ----
//
// A residual cannot judge a series that meets the null-field rows but not the pressure: the rows of each
// azimuthal order q are about as many as the series' unknowns of that order (MAXDEGRE 8 leaves 9 - |q| of
// them for P + 1 unknowns), so a series too short in P still meets them closely. The series is judged by
// its convergence: the same rows are solved again for the series one lower in each index that is not 0
// (P - 1, Q - 1), and the nodal pressures of both are compared; their largest difference, relative to the
// largest nodal pressure, bounds what the last terms bring. Null field: the lower series' columns are a
// part of "A". Coupled formulation: its null-field rows are those of "A" less what the terms above the
// lower series added to them (bn2df1 keeps those apart); the Helmholtz rows are the same, and FOURIER 0 0
// is compared with the Helmholtz rows alone. The null field's FOURIER 0 0 has no lower series: its
// residual judges it (fit_residual). A meridian's series (PROBLEM AXI, OBLICAXI) is judged alike under the
// null field, whose series is a part of the same columns; the coupled formulation keeps apart the top rows
// of a three-dimensional body only. Refused above kSeriesChange.
constexpr double kSeriesChange = 0.01;

// What the convergence cannot see: the orders q != 0 of a pressure vanish at the poles of the series (the
// z axis through the coordinate origin) like sin^|q|(theta), while a cosine series in theta keeps a value
// there, its own for each q (cos(p theta) is even about the pole, and the order q = 1 of the pressure is
// odd). Near a pole the series then varies round the axis where the pressure does not, by an error that
// the series one lower shares, and that no more terms in P remove fast. Measured where it is largest: at
// each pole the root-mean-square round the axis of the series' orders q != 0, relative to the largest nodal
// pressure; the pressure being one value at the pole, this is a lower bound of the series' root-mean-square
// error round it. Refused above kPoleSpread.
constexpr double kPoleSpread = 0.01;

bool judged_series() {
    if (zebct3.pressure_form != kFourier) return false;
    return zebct3.formulation == kNullField || (zebct3.formulation == kCoupling && zebct3.geometry == kGeometry3D);
}

// The lower series' system, weighted as "A" and factorised: for the null field the columns COLS of "A"
// (from 0), in A; for the coupled formulation every column of "A" with the null-field rows less the top
// rows. The coupled systems share their Helmholtz rows, factored once in "A" (factor_helmholtz_rows): the
// lower series keeps a copy of that factor's triangle R, to which its own null-field rows V are added (T
// the blocks of their transformations), at a cost of nf n^2 where a factorisation of its own would cost n^3.
struct LowerSeries {
    bool active = false;
    bool shares_helmholtz_factor = false;
    std::vector<int32_t> cols;
    int32_t ncols = 0;
    std::vector<dcomplex> a, qraux;
    std::vector<dcomplex> r, v, t;
};

// Whether the lower series is solved, and the solution's factorisation goes through the Helmholtz rows'
// factor that the two coupled systems share.
bool lower_series_judged() { return judged_series() && !(zebct3.formulation == kNullField && one_term_series()); }
bool shared_helmholtz_factor() { return lower_series_judged() && zebct3.formulation == kCoupling; }

LowerSeries lower_series(int32_t rows, const std::vector<double>& weight, const std::vector<int32_t>& kept) {
    LowerSeries s;
    if (!lower_series_judged()) return s;
    s.active = true;
    const int32_t qmax = zebct3.fourier_q;
    if (zebct3.formulation == kNullField) {
        for (int32_t p = 0; p <= zebct3.fourier_p; ++p)
            for (int32_t q = -qmax; q <= qmax; ++q)
                if (!series_top_term(p, q)) s.cols.push_back((2 * qmax + 1) * p + q + qmax);
        s.ncols = static_cast<int32_t>(s.cols.size());
        s.a.resize(s.cols.size() * static_cast<std::size_t>(rows));
        for (std::size_t c = 0; c < s.cols.size(); ++c)
            std::copy_n(matri1.ptr + int64_t{s.cols[c]} * rows, rows, s.a.data() + c * static_cast<std::size_t>(rows));
    } else {
        // "A" holds its fitted columns first (gather_columns), its Helmholtz rows factored and its null-field
        // rows as assembled; the top rows follow the node numbers. Without them the lower series would be the
        // series itself, and the check would pass whatever the series.
        s.shares_helmholtz_factor = true;
        s.ncols = static_cast<int32_t>(kept.size());
        std::vector<dcomplex>& top = series_top_rows();
        const int64_t nf = int64_t{cnuct3.norigins} * zebct3.nf_rows, row0 = zebct3.coupled_rows;
        if (static_cast<int64_t>(top.size()) != nf * zebct3.n) {
            nwpage(3);
            fatal_message(kKey, kNoTopRows, kRefusedExit, FatalUnits::terminal_listing, 3);
        }
        const int64_t p = s.ncols;
        s.r.assign(static_cast<std::size_t>(p * p), dcomplex{});
        for (int64_t c = 0; c < p; ++c) std::copy_n(matri1.ptr + c * rows, c + 1, s.r.data() + c * p);
        s.v.resize(static_cast<std::size_t>(nf * p));
        for (int64_t c = 0; c < p; ++c) {
            const dcomplex* t = top.data() + int64_t{kept[static_cast<std::size_t>(c)] - 1} * nf;
            const dcomplex* a = matri1.ptr + c * rows + row0;
            dcomplex* v = s.v.data() + c * nf;
            for (int64_t r = 0; r < nf; ++r) v[r] = a[r] - weight[static_cast<std::size_t>(row0 + r)] * t[r];
        }
        top.clear();
        top.shrink_to_fit();
        s.t.resize(static_cast<std::size_t>(kQrRowsBlock) * static_cast<std::size_t>(p));
        zqrad(s.r.data(), s.ncols, s.ncols, s.v.data(), static_cast<int32_t>(std::max<int64_t>(nf, 1)),
              static_cast<int32_t>(nf), s.t.data());
        return s;
    }
    s.qraux.resize(static_cast<std::size_t>(s.ncols));
    if (s.ncols > 0) {
        int32_t jpvt = 0;
        zqrdc(s.a.data(), rows, rows, s.ncols, s.qraux.data(), &jpvt, nullptr, 0);
    }
    return s;
}

// The largest modulus of P; not a number when one of them is not finite.
double largest_modulus(const std::vector<dcomplex>& p) {
    double m = 0.0;
    for (const dcomplex& v : p) {
        const double a = std::abs(v);
        if (!std::isfinite(a)) return std::numeric_limits<double>::quiet_NaN();
        m = std::max(m, a);
    }
    return m;
}

// FIGURE relative to the largest nodal pressure LARGEST (0 when both are 0).
double relative_to(double figure, double largest) {
    if (!std::isfinite(figure) || !std::isfinite(largest)) return std::numeric_limits<double>::quiet_NaN();
    if (largest > 0.0) return figure / largest;
    return figure > 0.0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// The nodal pressures of the unknowns X (the Fourier coefficients of the null field, the nodal pressures of
// the coupled formulation).
std::vector<dcomplex> nodal_pressures(const dcomplex* x) {
    if (zebct3.formulation != kNullField) return std::vector<dcomplex>(x, x + zebct3.n);
    std::vector<dcomplex> p;
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        const float* c = xyzpt1.xyz.column(i);
        p.push_back(fourier_pressure(x, zebct3.fourier_p, zebct3.fourier_q, c[0], c[1], c[2]));
    }
    return p;
}

// The largest difference at the nodes between the pressures of the solution X of the series and those of the
// lower series solved from the weighted right-hand side WB (its Helmholtz rows turned by the shared factor's
// Q^H when the lower series shares it), relative to the largest of the first.
double lower_series_difference(LowerSeries& s, const dcomplex* x, std::vector<dcomplex> wb,
                               const std::vector<int32_t>& kept) {
    const int32_t rows = zebct3.rows, m = zebct3.unknowns;
    std::vector<dcomplex> low(static_cast<std::size_t>(m));
    if (s.shares_helmholtz_factor && s.ncols > 0) {
        const int32_t row0 = zebct3.coupled_rows, nf = rows - row0;
        int32_t info = 0;
        zqrasl(s.r.data(), s.ncols, s.ncols, s.v.data(), std::max(nf, 1), nf, s.t.data(), wb.data(), wb.data() + row0,
               1, info);
        for (int32_t i = 0; i < s.ncols; ++i)
            low[static_cast<std::size_t>(kept[static_cast<std::size_t>(i)] - 1)] = wb[static_cast<std::size_t>(i)];
    } else if (s.ncols > 0) {
        std::vector<dcomplex> rsd(wb.size());
        int32_t info = 0;
        zqrsl(s.a.data(), rows, rows, s.ncols, s.qraux.data(), wb.data(), nullptr, rsd.data(), wb.data(), rsd.data(),
              nullptr, kQrJob, info);
        for (int32_t i = 0; i < s.ncols; ++i) {
            const int32_t col =
                s.cols.empty() ? kept[static_cast<std::size_t>(i)] - 1 : s.cols[static_cast<std::size_t>(i)];
            low[static_cast<std::size_t>(col)] = wb[static_cast<std::size_t>(i)];
        }
    }
    const std::vector<dcomplex> high = nodal_pressures(x), lower = nodal_pressures(low.data());
    std::vector<dcomplex> diff(high.size());
    for (std::size_t i = 0; i < high.size(); ++i) diff[i] = high[i] - lower[i];
    return relative_to(largest_modulus(diff), largest_modulus(high));
}

// The judgement of load case L's series: FIGURE on the terminal and the listing, and the run stopped when
// it is above kSeriesChange.
void judge_series(int32_t l, double figure) {
    case_figure(kSeriesChangeFigure, l, figure, 2);
    if (!std::isfinite(figure)) not_finite(l);
    if (figure > kSeriesChange) refuse_figure(kSeriesNotConverged, l, figure, kSeriesChange, 6);
}

// The null field's series with orders q != 0 is judged at its poles too.
bool poles_judged() {
    return judged_series() && zebct3.geometry == kGeometry3D && zebct3.formulation == kNullField &&
           zebct3.fourier_q > 0;
}

// The spread round the poles of the orders q != 0 of the series X (at theta = 0 and pi, cos(p theta) is 1
// and (-1)^p): the larger root-mean-square of the two, relative to the largest nodal pressure.
double pole_spread(const dcomplex* x) {
    const int32_t pmax = zebct3.fourier_p, qmax = zebct3.fourier_q;
    double spread = 0.0;
    for (const double pole : {1.0, -1.0}) {
        double sum = 0.0;
        for (int32_t q = -qmax; q <= qmax; ++q) {
            if (q == 0) continue;
            dcomplex c{};
            double sign = 1.0;
            for (int32_t p = 0; p <= pmax; ++p, sign *= pole) c += sign * x[(2 * qmax + 1) * p + q + qmax];
            sum += std::norm(c);
        }
        if (!std::isfinite(sum)) return std::numeric_limits<double>::quiet_NaN();
        spread = std::max(spread, std::sqrt(sum));
    }
    return relative_to(spread, largest_modulus(nodal_pressures(x)));
}

// The judgement of load case L's series at its poles: FIGURE on the terminal and the listing, and the run
// stopped when it is above kPoleSpread.
void judge_poles(int32_t l, double figure) {
    case_figure(kPoleSpreadFigure, l, figure, 2);
    if (!std::isfinite(figure)) not_finite(l);
    if (figure > kPoleSpread) refuse_figure(kPoleSpreadRefused, l, figure, kPoleSpread, 7);
}

// k h: the wave number times the largest span of an element (the largest distance of two of its nodes).
double wave_span() {
    double h = 0.0;
    int32_t nodes[kMaxElementNodes];
    float x[kMaxElementNodes], y[kMaxElementNodes], z[kMaxElementNodes];
    for (int32_t e = 1; e <= zebct3.ne; ++e) {
        const int32_t nn = element_nodes(elemen.ityp(e));
        if (nn <= 0) continue;
        gather_element(e, nn, nodes, x, y, z);
        for (int32_t a = 0; a < nn; ++a)
            for (int32_t b = a + 1; b < nn; ++b)
                h = std::max(h, std::sqrt(double(x[a] - x[b]) * (x[a] - x[b]) + double(y[a] - y[b]) * (y[a] - y[b]) +
                                          double(z[a] - z[b]) * (z[a] - z[b])));
    }
    return zebct2.k * h;
}

// Nodal pressures under the null field alone are judged by their conditioning figure. The coupled
// formulation's Helmholtz rows see every node: its amplification stayed at or below 18 on the same 1,067
// meridian runs, and its residual judges it.
bool condition_judged() {
    const bool body =
        zebct3.geometry == kGeometryAxi || zebct3.geometry == kGeometryOblique || zebct3.geometry == kGeometry3D;
    return body && zebct3.formulation == kNullField && zebct3.pressure_form == kQuadratic && zebct3.ne > 0;
}

// The conditioning FIGURE of the nodal pressures on the listing; the run stops above its limit, before any load
// case is solved.
void condition_figure(double figure) {
    nwpage(1);
    lvlctr.set_real(4, static_cast<float>(std::min(figure, 1.0e30)));
    vormsg(kKey, lunit.listing, kConditionFigure);  // messages: SOLCN 23
    const double limit = zebct3.geometry == kGeometry3D                                ? kBodyConditionRefused
                         : zebct3.geometry == kGeometryOblique && zebct3.harmonic != 0 ? kHarmonicConditionRefused
                                                                                       : kConditionRefused;
    if (figure <= limit) return;
    lvlctr.set_real(5, static_cast<float>(limit));
    fatal_message(kKey, kConditionRefusedMessage, kRefusedExit, FatalUnits::terminal_listing,
                  10);  // messages: SOLCN 24
}

}  // namespace

void solcn() {
    const int32_t n = zebct3.rows, m = zebct3.unknowns;
    nwpage(4);
    rio::write_line(lunit.listing, "");
    rio::write_line(lunit.listing, " *" + std::string(69, '-') + "*");
    rio::write_line(lunit.listing, "");
    timed_message(1);
    list_stage_threads();
    incident_right_hand_sides();
    nwpage(1);
    lvlctr.set_int(4, n);
    lvlctr.set_int(5, m);
    vormsg(kKey, lunit.listing, 2);
    vormsg(kKey, lunit.term_out, 2);

    nwpage(2);
    rio::write_line(lunit.listing, "");
    timed_message(3);
    std::vector<dcomplex> qraux(static_cast<std::size_t>(m)), rsd(static_cast<std::size_t>(n));
    const std::vector<double> weight = weigh_least_squares_rows(n);
    const std::vector<int32_t> kept = fitted_columns(m);
    const int32_t mk = static_cast<int32_t>(kept.size());
    gather_columns(matri1.ptr, n, kept);
    // A coupled series and the series one lower, which judges it, share their Helmholtz rows: those are
    // factored once, and each system's null-field rows are then added to the factor (in "A" for the
    // solution, in a copy of its triangle for the lower series), so that the judge costs nf n^2 and not a
    // second factorisation of n^3. Otherwise the lower series is factored beside the solution.
    const bool shared = shared_helmholtz_factor();
    const int32_t row0 = shared ? zebct3.coupled_rows : n;
    std::vector<dcomplex> blocks;
    int32_t jpvt = 0;
    if (shared) zqrdc(matri1.ptr, n, row0, mk, qraux.data(), &jpvt, nullptr, 0);
    LowerSeries lower = [&] {
        const JudgeTime judged;
        return lower_series(n, weight, kept);
    }();
    if (shared) {
        blocks.resize(static_cast<std::size_t>(kQrRowsBlock) * static_cast<std::size_t>(std::max(mk, 1)));
        zqrad(matri1.ptr, n, mk, matri1.ptr + row0, n, n - row0, blocks.data());
    } else {
        zqrdc(matri1.ptr, n, n, mk, qraux.data(), &jpvt, nullptr, 0);
    }
    // The last exact zero of R's diagonal, where the back substitution would stop.
    int32_t zero = 0;
    for (int32_t j = 1; j <= mk && j <= n; ++j) {
        const dcomplex d = matri1.ptr[(j - 1) + int64_t{j - 1} * n];
        if (d.real() == 0.0 && d.imag() == 0.0) zero = kept[static_cast<std::size_t>(j - 1)];
    }
    if (zero != 0 || mk > n) {
        lvlctr.set_int(4, zero != 0 ? zero : n + 1);
        lvlctr.set_int(5, m);
        fatal_message(kKey, kZeroDiagonal, kRefusedExit, FatalUnits::terminal_listing, 3);
    }
    // A diagonal term negligible beside the largest: the solution is not determined by the rows.
    if (const RankLoss loss = rank_loss(matri1.ptr, n, mk); loss.column != 0) {
        nwpage(3);
        lvlctr.set_int(4, kept[static_cast<std::size_t>(loss.column - 1)]);
        lvlctr.set_int(5, m);
        lvlctr.set_real(6, static_cast<float>(loss.ratio));
        vormsg(kKey, lunit.listing, kRankLoss);
        vormsg(kKey, lunit.term_out, kRankLoss);
    }

    if (condition_judged())
        condition_figure(error_amplification(matri1.ptr, n, mk) * std::pow(wave_span(), kSpanPower));
    nwpage(2);
    rio::write_line(lunit.listing, "");
    timed_message(4);
    const int64_t ld = matri9.ld;
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        if (zebct3.load_kind(l) == kScattering && ondpl2(l) == 0) continue;
        dcomplex* b = &matri9.b((l - 1) * ld + 1);
        int32_t info = 0;
        for (int32_t i = 0; i < n; ++i) b[i] *= weight[static_cast<std::size_t>(i)];
        double weighted_rhs = 0.0;
        for (int32_t i = 0; i < n; ++i) weighted_rhs += std::norm(b[i]);
        // Q^H of the Helmholtz rows' factor first when it is shared: the lower series starts from there too.
        if (shared) zqrsl(matri1.ptr, n, row0, mk, qraux.data(), b, nullptr, b, nullptr, nullptr, nullptr, 1000, info);
        const std::vector<dcomplex> weighted_b =
            lower.active ? std::vector<dcomplex>(b, b + n) : std::vector<dcomplex>{};
        double weighted_residual = 0.0;
        if (shared) {
            // The rows beyond the solution's hold the residual in the frame of Q^H: its length is the same.
            zqrasl(matri1.ptr, n, mk, matri1.ptr + row0, n, n - row0, blocks.data(), b, b + row0, 1, info);
            for (int32_t i = mk; i < n; ++i) weighted_residual += std::norm(b[i]);
        } else {
            zqrsl(matri1.ptr, n, n, mk, qraux.data(), b, nullptr, rsd.data(), b, rsd.data(), nullptr, kQrJob, info);
            for (int32_t i = 0; i < n; ++i) weighted_residual += std::norm(rsd[static_cast<std::size_t>(i)]);
        }
        // A right-hand side of 0 has the solution 0 and no residual; one that is not finite, no figure.
        const double relative = weighted_rhs > 0.0    ? std::sqrt(weighted_residual / weighted_rhs)
                                : weighted_rhs == 0.0 ? 0.0 * weighted_residual
                                                      : std::numeric_limits<double>::quiet_NaN();
        fit_residual(l, relative);
        // The residual of a nodal fit with rows to spare measures the surface error the field stage weighs;
        // a square system meets its rows whatever its error, a meridian's nodal null-field rows (whose
        // residual judges nothing, fit_residual) can be met by pressures far off, and a series leaves the rows
        // of the orders beyond it unmet whatever its error (its surface error is the field inside, chkext).
        const bool meridian_nodes = zebct3.geometry != kGeometry3D && zebct3.formulation == kNullField;
        if (n > mk && zebct3.pressure_form == kQuadratic && !meridian_nodes) note_surface_error(l, relative);
        for (int32_t i = m; i < n; ++i) b[i] /= weight[static_cast<std::size_t>(i)];
        if (mk < m) spread_solution(b, m, kept);
        if (zebct3.formulation == kCoupling && surface_residual_judged() && !shared) {
            // The least squares leave the residual of the Helmholtz rows (weighed 1) in their rows (not with
            // the shared factor, whose rows hold it in the frame of Q^H: chkres forms those rows instead).
            // The node named if a value is not a finite number: the first whose nodal pressure is not, or else
            // the first whose row (one per node) is not; the coefficients of a series name no node.
            JudgedLargest residual, largest;
            for (int32_t i = 0; i < zebct3.coupled_rows; ++i)
                residual.add(std::abs(rsd[static_cast<std::size_t>(i)]) / weight[std::size_t(i)], i + 1);
            const bool nodes = zebct3.pressure_form == kQuadratic;
            for (int32_t i = 0; i < m; ++i) largest.add(std::abs(b[i]), nodes ? i + 1 : 0);
            keep_surface_residual(l, residual, largest);
        }
        {
            const JudgeTime judged;
            if (lower.active) judge_series(l, lower_series_difference(lower, b, weighted_b, kept));
            if (poles_judged()) judge_poles(l, pole_spread(b));
        }
        nwpage(2);
        lvlctr.set_int(4, l);
        lvlctr.set_real(5, static_cast<float>(n > 0 ? std::sqrt(weighted_residual / n) : 0.0));
        vormsg(kKey, lunit.listing, 5);
    }
    nwpage(1);
    rio::write_line(lunit.listing, "");
    release_array("A     ", matri1);
}

}  // namespace zeb
