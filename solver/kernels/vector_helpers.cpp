// Small vector and matrix helpers used across the solver. The complex products accumulate the real and
// imaginary parts separately from 0 in ascending summation index, so their rounding is fixed.
#include "solver/kernels/vector_helpers.h"

#include <cmath>
#include <cstdint>

#include "solver/kernels/matrix_view.h"

namespace zeb {

using cplx = std::complex<double>;

namespace {

// Sum over q = 1..count of u(q) v(q), by parts.
template <class U, class V>
cplx product_sum(int32_t count, U u, V v) {
    double re = 0.0;
    double im = 0.0;
    for (int32_t q = 1; q <= count; ++q) {
        const cplx a = u(q);
        const cplx b = v(q);
        re = re + (a.real() * b.real() - a.imag() * b.imag());
        im = im + (a.real() * b.imag() + a.imag() * b.real());
    }
    return {re, im};
}

}  // namespace

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void dcross(const double* a, const double* b, double* c, double& s) {
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
    s = std::hypot(std::hypot(c[0], c[1]), c[2]);
}

void dnull(double* a, int32_t n, int32_t m) {
    const int64_t count = static_cast<int64_t>(n) * m;
    for (int64_t i = 0; i < count; ++i) a[i] = 0.0;
}

void cmvmul(cplx* y_, const cplx* a_, const cplx* x_, int32_t m, int32_t n, int32_t lda) {
    VectorView<cplx> y(y_);
    MatrixView<const cplx> a(a_, lda);
    VectorView<const cplx> x(x_);
    for (int32_t i = 1; i <= m; ++i)
        y(i) = product_sum(
            n, [&](int32_t j) { return a(i, j); }, x);
}

void cmtmul(cplx* c_, const cplx* a_, const cplx* b_, int32_t m, int32_t k, int32_t n, int32_t ld) {
    MatrixView<cplx> c(c_, ld);
    MatrixView<const cplx> a(a_, ld);
    MatrixView<const cplx> b(b_, ld);
    for (int32_t i = 1; i <= m; ++i)
        for (int32_t j = 1; j <= n; ++j)
            c(i, j) = product_sum(
                k, [&](int32_t q) { return a(i, q); }, [&](int32_t q) { return b(q, j); });
}

void actbc(int32_t n, const int32_t* len_, int32_t& ndist, int32_t* distv_, int32_t* map_, int32_t* nb_,
           int32_t block) {
    VectorView<const int32_t> len(len_);
    VectorView<int32_t> distv(distv_), map(map_), nb(nb_);
    for (int32_t i = 1; i <= n; ++i) nb(i) = len(i) / block + (len(i) % block != 0 ? 1 : 0);
    ndist = 1;
    map(1) = 1;
    distv(1) = nb(1);
    for (int32_t i = 2; i <= n; ++i) {
        int32_t j = 1;
        while (j < i && nb(j) != nb(i)) ++j;
        if (j < i) {
            map(i) = map(j);
        } else {
            ndist = ndist + 1;
            distv(ndist) = nb(i);
            map(i) = ndist;
        }
    }
}

}  // namespace zeb
