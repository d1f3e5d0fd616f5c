// The dense linear algebra against the LINPACK bodies it replaced (linpack_oracle.h), on random matrices
// and on boundary-element-like ones, with leading dimensions larger than the order and orders past the
// BLAS's blocking: LU factors and pivots, RCOND (a different estimator of the same 1-norm quantity), the
// solutions of A x = b and A^H x = b one and several at a time, determinants and inverses, the last zero
// pivot of singular matrices, and the QR least-squares answers with and without column pivoting.
#include "tests/solver/kernels/linpack_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "solver/kernels/linpack.h"
#include "solver/kernels/matrix_view.h"
#include "tests/solver/kernels/random_matrix.h"

namespace {

using cplx = std::complex<double>;
namespace oracle = zebtest::linpack_oracle;
using zebtest::random_matrix;

constexpr double kTol = 1e-10;
// LAPACK's estimator (Hager-Higham, moduli, as in zgecon) and LINPACK's zgeco (Cline-Moler-Stewart-
// Wilkinson, |Re| + |Im|) estimate the same reciprocal 1-norm condition number; on these matrices they
// agree within a factor 2.1 (see RcondAgainstTheExactValue).
constexpr double kRcondFactor = 3.0;

// max |a - b| / max |b| over the first n entries of each of the m columns (leading dimensions la, lb).
template <class T>
double rel_diff(const T* a, int la, const T* b, int lb, int n, int m = 1) {
    double d = 0.0, s = 0.0;
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i) {
            d = std::max(d, std::abs(a[j * la + i] - b[j * lb + i]));
            s = std::max(s, std::abs(b[j * lb + i]));
        }
    return s == 0.0 ? d : d / s;
}

// A collocation matrix of the Helmholtz single layer on n points spread over the unit sphere (wave number
// 2): off the diagonal scale * exp(ikr) / (n r), on it `diagonal`. With scale 0.3 and diagonal
// 0.5 + 0.25i it is diagonally dominant, as a second-kind equation; with scale 3 it is not, and rows are
// exchanged.
std::vector<cplx> bem_matrix(int n, int lda, double scale, cplx diagonal) {
    std::vector<double> x(n), y(n), z(n);
    for (int i = 0; i < n; ++i) {
        z[i] = 1.0 - (2.0 * i + 1.0) / n;
        const double r = std::sqrt(1.0 - z[i] * z[i]), phi = i * std::numbers::pi * (3.0 - std::sqrt(5.0));
        x[i] = r * std::cos(phi);
        y[i] = r * std::sin(phi);
    }
    std::vector<cplx> a(static_cast<std::size_t>(lda) * n, cplx(99, 99));
    zeb::MatrixView<cplx> m(a.data(), lda);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            const double r = std::hypot(x[i - 1] - x[j - 1], y[i - 1] - y[j - 1], z[i - 1] - z[j - 1]);
            m(i, j) = i == j ? diagonal : scale * std::exp(cplx(0.0, 2.0 * r)) / (n * r);
        }
    return a;
}

struct Square {
    const char* name;
    int n, lda;
    std::vector<cplx> a;
};

// A random matrix whose rows beyond N (up to LDA) hold 99 + 99i, values no routine may touch.
std::vector<cplx> padded_random(int n, int lda, unsigned seed) {
    auto a = random_matrix(lda, n, seed);
    for (int j = 0; j < n; ++j)
        for (int i = n; i < lda; ++i) a[j * lda + i] = {99, 99};
    return a;
}

std::vector<Square> squares() {
    return {
        {"random 1", 1, 1, padded_random(1, 1, 1)},
        {"random 2", 2, 3, padded_random(2, 3, 2)},
        {"random 7", 7, 9, padded_random(7, 9, 3)},
        {"random 60", 60, 60, padded_random(60, 60, 4)},
        {"random 150", 150, 153, padded_random(150, 153, 5)},
        {"boundary elements, dominant 90", 90, 90, bem_matrix(90, 90, 0.3, {0.5, 0.25})},
        {"boundary elements 120", 120, 121, bem_matrix(120, 121, 3.0, {0.5, 0.25})},
    };
}

// The oracle's factors in LAPACK's form: LINPACK keeps the multipliers of L negated and leaves those of the
// earlier columns where they were when later rows are exchanged; LAPACK exchanges whole rows.
template <class T>
std::vector<T> lapack_form(std::vector<T> a, int n, int lda, const std::vector<int32_t>& ipvt) {
    zeb::MatrixView<T> m(a.data(), lda);
    for (int j = 1; j <= n; ++j)
        for (int i = j + 1; i <= n; ++i) m(i, j) = -m(i, j);
    for (int k = 1; k <= n; ++k)
        for (int j = 1; j < k; ++j) std::swap(m(k, j), m(ipvt[k - 1], j));
    return a;
}

// Factors a copy with ours and one with the oracle, for the comparisons below.
struct Factored {
    std::vector<cplx> ours, theirs;
    std::vector<int32_t> ipvt, ipvt_oracle;
    double rcond = -1.0, rcond_oracle = -1.0;
};

Factored factor(const Square& s) {
    Factored f{s.a, s.a, std::vector<int32_t>(s.n), std::vector<int32_t>(s.n)};
    std::vector<cplx> z(s.n);
    zeb::zgeco(f.ours.data(), s.lda, s.n, f.ipvt.data(), f.rcond, z.data());
    oracle::zgeco(f.theirs.data(), s.lda, s.n, f.ipvt_oracle.data(), f.rcond_oracle, z.data());
    return f;
}

TEST(LinpackOracle, LuFactorsPivotsAndRcond) {
    for (const auto& s : squares()) {
        SCOPED_TRACE(s.name);
        const Factored f = factor(s);
        EXPECT_EQ(f.ipvt, f.ipvt_oracle);
        const auto theirs = lapack_form(f.theirs, s.n, s.lda, f.ipvt_oracle);
        EXPECT_LT(rel_diff(f.ours.data(), s.lda, theirs.data(), s.lda, s.n, s.n), kTol);
        // The rows beyond N are not touched.
        for (int j = 0; j < s.n; ++j)
            for (int i = s.n; i < s.lda; ++i) EXPECT_EQ(f.ours[j * s.lda + i], cplx(99, 99));
        EXPECT_GT(f.rcond, 0.0);
        EXPECT_LT(f.rcond / f.rcond_oracle, kRcondFactor) << f.rcond << " " << f.rcond_oracle;
        EXPECT_GT(f.rcond / f.rcond_oracle, 1.0 / kRcondFactor) << f.rcond << " " << f.rcond_oracle;

        auto g = s.a;
        std::vector<int32_t> ipvt(s.n);
        int32_t info = -1;
        zeb::zgefa(g.data(), s.lda, s.n, ipvt.data(), info);
        EXPECT_EQ(info, 0);
        EXPECT_EQ(g, f.ours);  // zgeco factors as zgefa does
    }
}

TEST(LinpackOracle, SolutionsOneAndSeveralAtATime) {
    for (const auto& s : squares()) {
        SCOPED_TRACE(s.name);
        const Factored f = factor(s);
        for (int job : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "job " << job);
            auto x = random_matrix(s.n, 1, 40 + job), x_oracle = x;
            zeb::zgesl(f.ours.data(), s.lda, s.n, f.ipvt.data(), x.data(), job);
            oracle::zgesl(f.theirs.data(), s.lda, s.n, f.ipvt_oracle.data(), x_oracle.data(), job);
            EXPECT_LT(rel_diff(x.data(), s.n, x_oracle.data(), s.n, s.n), kTol);

            constexpr int nrhs = 3;
            const int ldb = s.n + 2;
            auto b = random_matrix(ldb, nrhs, 50 + job), b_oracle = b;
            const auto b0 = b;
            zeb::zgesll(f.ours.data(), s.lda, s.n, f.ipvt.data(), b.data(), nrhs, ldb, job);
            oracle::zgesll(f.theirs.data(), s.lda, s.n, f.ipvt_oracle.data(), b_oracle.data(), nrhs, ldb, job);
            EXPECT_LT(rel_diff(b.data(), ldb, b_oracle.data(), ldb, s.n, nrhs), kTol);
            for (int j = 0; j < nrhs; ++j)
                for (int i = s.n; i < ldb; ++i) EXPECT_EQ(b[j * ldb + i], b0[j * ldb + i]);
        }
    }
}

// DET(1) * 10**DET(2) of ours over the oracle's, as one complex number near 1.
cplx det_ratio(const cplx* det, const cplx* det_oracle) {
    return det[0] / det_oracle[0] * std::pow(10.0, det[1].real() - det_oracle[1].real());
}

TEST(LinpackOracle, DeterminantAndInverse) {
    for (const auto& s : squares()) {
        SCOPED_TRACE(s.name);
        Factored f = factor(s);
        cplx det[2], det_oracle[2];
        std::vector<cplx> work(s.n);
        zeb::zgedi(f.ours.data(), s.lda, s.n, f.ipvt.data(), det, work.data(), 11);
        oracle::zgedi(f.theirs.data(), s.lda, s.n, f.ipvt_oracle.data(), det_oracle, work.data(), 11);
        EXPECT_LT(std::abs(det_ratio(det, det_oracle) - 1.0), kTol);
        EXPECT_GE(zeb::cabs1(det[0]), 1.0);
        EXPECT_LT(zeb::cabs1(det[0]), 10.0);
        EXPECT_LT(rel_diff(f.ours.data(), s.lda, f.theirs.data(), s.lda, s.n, s.n), kTol);
    }
}

// Exact zero pivots need exact arithmetic: small integers with power-of-two pivots, so that every multiplier
// and every update is exact in both eliminations.
TEST(LinpackOracle, SingularMatricesReportTheLastZeroPivot) {
    struct Case {
        const char* name;
        int n;
        std::vector<double> a;  // column-major; the complex matrix is (1 + i) times it
        int32_t info;
    };
    const Case cases[] = {
        {"rank one", 2, {1, 2, 2, 4}, 2},
        {"second column twice the first", 3, {2, 1, 1, 4, 2, 2, 0, 1, 5}, 2},
        {"columns 2 and 4 zero", 4, {1, 2, 0, 1, 0, 0, 0, 0, 3, 1, 2, 0, 0, 0, 0, 0}, 4},
        {"zero matrix", 3, std::vector<double>(9, 0.0), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<cplx> a0(c.a.size());
        for (std::size_t i = 0; i < a0.size(); ++i) a0[i] = c.a[i] * cplx(1, 1);
        auto a = a0, o = a0;
        std::vector<int32_t> ipvt(c.n), ipvt_oracle(c.n);
        int32_t info = -1, info_oracle = -1;
        zeb::zgefa(a.data(), c.n, c.n, ipvt.data(), info);
        oracle::zgefa(o.data(), c.n, c.n, ipvt_oracle.data(), info_oracle);
        EXPECT_EQ(info_oracle, c.info);
        EXPECT_EQ(info, info_oracle);
        EXPECT_EQ(ipvt, ipvt_oracle);
        cplx det[2];
        std::vector<cplx> work(c.n);
        zeb::zgedi(a.data(), c.n, c.n, ipvt.data(), det, work.data(), 10);
        EXPECT_EQ(det[0], cplx(0.0));

        std::vector<double> r = c.a, ro = c.a;
        zeb::dgefa(r.data(), c.n, c.n, ipvt.data(), info);
        oracle::dgefa(ro.data(), c.n, c.n, ipvt_oracle.data(), info_oracle);
        EXPECT_EQ(info, c.info);
        EXPECT_EQ(info_oracle, c.info);
        EXPECT_EQ(ipvt, ipvt_oracle);

        // zgeco of an exactly singular matrix: RCOND 0.
        a = a0;
        double rcond = -1.0;
        zeb::zgeco(a.data(), c.n, c.n, ipvt.data(), rcond, work.data());
        EXPECT_EQ(rcond, 0.0);
    }
}

TEST(LinpackOracle, RealLuSolutionsDeterminantAndInverse) {
    for (const auto& s : squares()) {
        SCOPED_TRACE(s.name);
        std::vector<double> a(s.a.size());
        for (std::size_t i = 0; i < a.size(); ++i) a[i] = s.a[i].real() + s.a[i].imag();
        auto o = a;
        std::vector<int32_t> ipvt(s.n), ipvt_oracle(s.n);
        int32_t info = -1, info_oracle = -1;
        zeb::dgefa(a.data(), s.lda, s.n, ipvt.data(), info);
        oracle::dgefa(o.data(), s.lda, s.n, ipvt_oracle.data(), info_oracle);
        EXPECT_EQ(info, 0);
        EXPECT_EQ(info_oracle, 0);
        EXPECT_EQ(ipvt, ipvt_oracle);
        const auto factors_oracle = lapack_form(o, s.n, s.lda, ipvt_oracle);
        EXPECT_LT(rel_diff(a.data(), s.lda, factors_oracle.data(), s.lda, s.n, s.n), kTol);
        for (int job : {0, 1}) {
            std::vector<double> x(s.n);
            for (int i = 0; i < s.n; ++i) x[i] = std::cos(i + job);
            auto xo = x;
            zeb::dgesl(a.data(), s.lda, s.n, ipvt.data(), x.data(), job);
            oracle::dgesl(o.data(), s.lda, s.n, ipvt_oracle.data(), xo.data(), job);
            EXPECT_LT(rel_diff(x.data(), s.n, xo.data(), s.n, s.n), kTol) << "job " << job;
        }
        double det[2], det_oracle[2];
        std::vector<double> work(s.n);
        zeb::dgedi(a.data(), s.lda, s.n, ipvt.data(), det, work.data(), 11);
        oracle::dgedi(o.data(), s.lda, s.n, ipvt_oracle.data(), det_oracle, work.data(), 11);
        EXPECT_LT(std::abs(det[0] / det_oracle[0] * std::pow(10.0, det[1] - det_oracle[1]) - 1.0), kTol);
        EXPECT_LT(rel_diff(a.data(), s.lda, o.data(), s.lda, s.n, s.n), kTol);
    }
}

// RCOND against the exact reciprocal condition number 1 / (norm(A) norm(inverse(A))) in the 1-norm: an
// estimate of norm(inverse(A)) never exceeds it, so RCOND is never below the exact value. On these matrices
// ours lies within 1.17 times the exact value, LINPACK's (in the |Re| + |Im| norms) up to 2.1 times above
// it, and so above ours: ratios ours / LINPACK 0.47 to 1.04.
TEST(LinpackOracle, RcondAgainstTheExactValue) {
    auto norm1 = [](const std::vector<cplx>& a, int n, int lda) {
        double norm = 0.0;
        for (int j = 0; j < n; ++j) {
            double s = 0.0;
            for (int i = 0; i < n; ++i) s += std::abs(a[j * lda + i]);
            norm = std::max(norm, s);
        }
        return norm;
    };
    auto cases = squares();
    // Orders past the 256-column panels of the estimator's triangular solutions, the last panel partial.
    cases.push_back({"random 300", 300, 301, padded_random(300, 301, 6)});
    cases.push_back({"boundary elements 530", 530, 530, bem_matrix(530, 530, 3.0, {0.5, 0.25})});
    for (const auto& s : cases) {
        SCOPED_TRACE(s.name);
        auto a = s.a;
        std::vector<int32_t> ipvt(s.n);
        std::vector<cplx> z(s.n), work(s.n);
        double rcond = -1.0;
        zeb::zgeco(a.data(), s.lda, s.n, ipvt.data(), rcond, z.data());
        cplx det[2];
        zeb::zgedi(a.data(), s.lda, s.n, ipvt.data(), det, work.data(), 1);
        const double exact = 1.0 / (norm1(s.a, s.n, s.lda) * norm1(a, s.n, s.lda));
        EXPECT_GE(rcond, exact * (1.0 - 1e-12));
        EXPECT_LT(rcond, exact * kRcondFactor);
        if (s.n > 200) continue;  // the oracle's level-1 elimination is slow
        auto o = s.a;
        double rcond_oracle = -1.0;
        oracle::zgeco(o.data(), s.lda, s.n, ipvt.data(), rcond_oracle, z.data());
        EXPECT_GE(rcond_oracle, exact / kRcondFactor);
    }
}

// zgeco's estimate is zgecon's (the same estimator, zlacn2, on the same factors, with triangular solutions
// by panels instead of zlatrs): the same RCOND to rounding, on orders past the 256-column panels too.
TEST(LinpackOracle, RcondIsZgeconsEstimate) {
    auto cases = squares();
    cases.push_back({"random 300", 300, 301, padded_random(300, 301, 6)});
    cases.push_back({"boundary elements 530", 530, 530, bem_matrix(530, 530, 3.0, {0.5, 0.25})});
    for (const auto& s : cases) {
        SCOPED_TRACE(s.name);
        std::vector<double> rwork(2 * s.n);
        const double anorm = zeb::lapack::zlange('1', s.n, s.n, s.a.data(), s.lda, rwork.data());
        auto a = s.a;
        std::vector<int32_t> ipvt(s.n);
        std::vector<cplx> z(s.n), work(2 * s.n);
        double rcond = -1.0, rcond_zgecon = -1.0;
        zeb::zgeco(a.data(), s.lda, s.n, ipvt.data(), rcond, z.data());
        zeb::lapack::zgecon('1', s.n, a.data(), s.lda, anorm, rcond_zgecon, work.data(), rwork.data());
        EXPECT_NEAR(rcond / rcond_zgecon, 1.0, kTol);
    }
}

// QR: the same column order, R up to the phase of each row (so |R(i, j)| agrees), and the same answers
// wherever they do not depend on those phases: least-squares solution, residual, projection, and the moduli
// of the first K components of Q^H y.
struct QrCase {
    const char* name;
    int n, p, ldx;
    int32_t job;
    std::vector<int32_t> jpvt;  // marks: > 0 initial, < 0 final, 0 free
    int k;                      // columns used in zqrsl
};

std::vector<cplx> qr_matrix(const QrCase& c, unsigned seed) {
    // Columns scaled apart so that no two free columns come near a tie of their norms.
    auto x = random_matrix(c.ldx, c.p, seed);
    for (int j = 0; j < c.p; ++j)
        for (int i = 0; i < c.ldx; ++i) x[j * c.ldx + i] *= 1.0 + 0.37 * ((j * 5) % c.p);
    return x;
}

TEST(LinpackOracle, QrLeastSquares) {
    const QrCase cases[] = {
        {"tall, no pivoting", 40, 9, 41, 0, std::vector<int32_t>(9, 0), 9},
        {"tall, no pivoting, first 4 columns", 40, 9, 40, 0, std::vector<int32_t>(9, 0), 4},
        {"tall, free columns", 40, 9, 40, 1, std::vector<int32_t>(9, 0), 9},
        {"tall, initial and final columns", 40, 9, 42, 1, {0, 0, 1, 0, -1, 1, 0, 0, -1}, 9},
        {"square, free columns", 8, 8, 8, 1, std::vector<int32_t>(8, 0), 8},
        {"square, no pivoting", 8, 8, 8, 0, std::vector<int32_t>(8, 0), 8},
        {"wide, free columns", 6, 10, 6, 1, std::vector<int32_t>(10, 0), 6},
        {"wide, final columns", 6, 10, 6, 1, {0, -1, 0, 0, 0, 0, -1, 0, 0, 0}, 6},
        {"wide, more initial columns than rows", 4, 9, 5, 1, {1, 0, 1, 1, 0, 1, 1, 0, 0}, 4},
        {"wide, no pivoting", 6, 10, 6, 0, std::vector<int32_t>(10, 0), 6},
        {"one row", 1, 3, 1, 1, {0, 0, 0}, 1},
        {"large, free columns", 200, 80, 200, 1, std::vector<int32_t>(80, 0), 80},
        {"large, no pivoting", 200, 80, 201, 0, std::vector<int32_t>(80, 0), 80},
    };
    unsigned seed = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto x0 = qr_matrix(c, ++seed);
        auto x = x0, xo = x0;
        auto jpvt = c.jpvt, jpvt_oracle = c.jpvt;
        std::vector<cplx> qraux(c.p), qraux_oracle(c.p), work(c.p);
        zeb::zqrdc(x.data(), c.ldx, c.n, c.p, qraux.data(), jpvt.data(), work.data(), c.job);
        oracle::zqrdc(xo.data(), c.ldx, c.n, c.p, qraux_oracle.data(), jpvt_oracle.data(), work.data(), c.job);
        EXPECT_EQ(jpvt, jpvt_oracle);
        zeb::MatrixView<const cplx> r(x.data(), c.ldx), ro(xo.data(), c.ldx);
        double dr = 0.0, sr = 0.0;
        for (int j = 1; j <= c.p; ++j)
            for (int i = 1; i <= std::min(j, c.n); ++i) {
                dr = std::max(dr, std::abs(std::abs(r(i, j)) - std::abs(ro(i, j))));
                sr = std::max(sr, std::abs(ro(i, j)));
            }
        EXPECT_LT(dr / sr, kTol) << "|R|";

        const auto y = random_matrix(c.n, 1, seed + 100);
        std::vector<cplx> qy(c.n), qty(c.n), b(c.k), rsd(c.n), xb(c.n);
        std::vector<cplx> qyo(c.n), qtyo(c.n), bo(c.k), rsdo(c.n), xbo(c.n);
        int32_t info = -1, info_oracle = -1;
        const auto x_before = x;
        zeb::zqrsl(x.data(), c.ldx, c.n, c.k, qraux.data(), y.data(), qy.data(), qty.data(), b.data(), rsd.data(),
                   xb.data(), 11111, info);
        oracle::zqrsl(xo.data(), c.ldx, c.n, c.k, qraux_oracle.data(), y.data(), qyo.data(), qtyo.data(), bo.data(),
                      rsdo.data(), xbo.data(), 11111, info_oracle);
        EXPECT_EQ(x, x_before);
        EXPECT_EQ(info, 0);
        EXPECT_EQ(info_oracle, 0);
        EXPECT_LT(rel_diff(b.data(), c.k, bo.data(), c.k, c.k), kTol) << "b";
        double ny = 0.0;
        for (const auto& v : y) ny = std::max(ny, std::abs(v));
        for (int i = 0; i < c.n; ++i) {
            EXPECT_LT(std::abs(rsd[i] - rsdo[i]), kTol * ny) << "rsd " << i;
            EXPECT_LT(std::abs(xb[i] - xbo[i]), kTol * ny) << "xb " << i;
        }
        double tail = 0.0, tail_oracle = 0.0;
        for (int i = 0; i < c.n; ++i) {
            if (i < c.k) {
                EXPECT_LT(std::abs(std::abs(qty[i]) - std::abs(qtyo[i])), kTol * ny) << "qty " << i;
            } else {
                tail += std::norm(qty[i]);
                tail_oracle += std::norm(qtyo[i]);
            }
        }
        EXPECT_LT(std::abs(std::sqrt(tail) - std::sqrt(tail_oracle)), kTol * ny);
        // Q y comes back to y through Q^H.
        std::vector<cplx> back(c.n);
        zeb::zqrsl(x.data(), c.ldx, c.n, c.k, qraux.data(), qy.data(), nullptr, back.data(), nullptr, nullptr, nullptr,
                   1000, info);
        EXPECT_LT(rel_diff(back.data(), c.n, y.data(), c.n, c.n), kTol);
    }
}

TEST(LinpackOracle, QrZeroDiagonalStopsTheBackSubstitutionWhereLinpackDoes) {
    // Columns 2 and 4 of 5 zero: R(2, 2) = R(4, 4) = 0. LINPACK's back substitution meets R(4, 4) first:
    // INFO 4, b(5) solved and b(1..4) = (Q^H y)(1..4) - R(1..4, 5) b(5). Past a zero column the two QR
    // factorisations differ by more than phases (Q's next columns are any orthonormal completion), so b
    // is checked against R and Q^H y of its own factorisation, and INFO against the oracle's.
    constexpr int n = 8, p = 5;
    auto x = random_matrix(n, p, 70);
    std::fill(x.begin() + n, x.begin() + 2 * n, cplx(0.0));
    std::fill(x.begin() + 3 * n, x.begin() + 4 * n, cplx(0.0));
    auto xo = x;
    std::vector<cplx> qraux(p), qraux_oracle(p), work(p);
    int32_t jpvt[p] = {}, info = -1, info_oracle = -1;
    zeb::zqrdc(x.data(), n, n, p, qraux.data(), jpvt, work.data(), 0);
    oracle::zqrdc(xo.data(), n, n, p, qraux_oracle.data(), jpvt, work.data(), 0);
    const auto y = random_matrix(n, 1, 71);
    std::vector<cplx> qty(n), b(p), qtyo(n), bo(p);
    zeb::zqrsl(x.data(), n, n, p, qraux.data(), y.data(), nullptr, qty.data(), b.data(), nullptr, nullptr, 100, info);
    oracle::zqrsl(xo.data(), n, n, p, qraux_oracle.data(), y.data(), nullptr, qtyo.data(), bo.data(), nullptr, nullptr,
                  100, info_oracle);
    EXPECT_EQ(info_oracle, 4);
    EXPECT_EQ(info, info_oracle);
    zeb::MatrixView<const cplx> r(x.data(), n);
    EXPECT_LT(std::abs(r(5, 5) * b[4] - qty[4]), kTol * std::abs(qty[4]));
    for (int i = 1; i <= 4; ++i) EXPECT_LT(std::abs(b[i - 1] - (qty[i - 1] - r(i, 5) * b[4])), kTol) << i;
}

TEST(LinpackOracle, ZgecoNullVectorOfANearlySingularMatrix) {
    // Column 3 the sum of columns 1 and 2, up to 1e-9: A z is as small as RCOND * norm(A) says.
    constexpr int n = 6;
    auto a0 = random_matrix(n, n, 80);
    const auto e = random_matrix(n, 1, 81);
    for (int i = 0; i < n; ++i) a0[2 * n + i] = a0[i] + a0[n + i] + 1e-9 * e[i];
    double anorm = 0.0;
    for (int j = 0; j < n; ++j) {
        double s = 0.0;
        for (int i = 0; i < n; ++i) s += std::abs(a0[j * n + i]);
        anorm = std::max(anorm, s);
    }
    for (bool ours : {true, false}) {
        SCOPED_TRACE(ours ? "ours" : "oracle");
        auto a = a0;
        std::vector<int32_t> ipvt(n);
        std::vector<cplx> z(n);
        double rcond = -1.0;
        (ours ? zeb::zgeco : oracle::zgeco)(a.data(), n, n, ipvt.data(), rcond, z.data());
        EXPECT_LT(rcond, 1e-7);
        double az = 0.0, nz = 0.0;
        for (int i = 0; i < n; ++i) {
            cplx s = 0.0;
            for (int j = 0; j < n; ++j) s += a0[j * n + i] * z[j];
            az += std::abs(s);
            nz += std::abs(z[i]);
        }
        EXPECT_LT(az / (anorm * nz), 10.0 * rcond);
    }
}

}  // namespace
