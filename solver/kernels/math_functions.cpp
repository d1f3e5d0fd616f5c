// Special functions of the null-field expansions, the oblique-incidence harmonics and the Gauss rules.
// Each formula is evaluated in the order written beside it, so that the values, and the Gauss rules built
// from pleg, come out the same on every run.
#include "solver/kernels/math_functions.h"

#include <algorithm>
#include <cmath>

#include "solver/kernels/matrix_view.h"

namespace zeb {

void dlep(double* p_, double x, int32_t n) {
    VectorView<double> p(p_);
    p(1) = 1.0;
    if (n < 1) return;
    p(2) = x;
    if (n == 1) return;
    // l P_l = (2l - 1) x P_(l-1) - (l - 1) P_(l-2), written as P_l = x P_(l-1) + t - t/l.
    for (int32_t l = 2; l <= n; ++l) {
        const double t = x * p(l) - p(l - 1);
        p(l + 1) = x * p(l) + t - t / l;
    }
}

double pleg(int32_t n, double x, double& pnm1) {
    if (n <= 0) return 1.0;
    if (n == 1) return x;
    double pl2 = 1.0;  // P_(l-2)
    double pl1 = x;    // P_(l-1)
    double pl = x;
    for (int32_t l = 2; l <= n; ++l) {
        const double u = x * pl1;
        pl = (2.0 * u - pl2) - (u - pl2) / l;
        pl2 = pl1;
        pl1 = pl;
    }
    pnm1 = pl2;
    return pl;
}

void dleg(int32_t n, double theta, double* p_) {
    VectorView<double> p(p_);
    auto at = [&](int32_t l, int32_t m) -> double& { return p(ind(l, m)); };
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    at(0, 0) = 1.0;
    at(1, 0) = c;
    for (int32_t m = 0; m <= n; ++m) {
        if (m >= 1) {
            const double sign = m % 2 == 0 ? 1.0 : -1.0;
            at(m, m) = sign * ifact1(m) * pu1(s, m);
            at(m + 1, m) = c * at(m, m) - 2 * m * std::fabs(s) * at(m, m - 1);
        }
        for (int32_t l = m + 2; l <= n; ++l)
            at(l, m) = ((2 * l - 1) * c * at(l - 1, m) - (l + m - 1) * at(l - 2, m)) / (l - m);
    }
    // Negative orders: (-1)**m rfact(l, m) P_l^-m, where rfact of a negative m is 1.
    for (int32_t l = 1; l <= n; ++l) {
        for (int32_t m = -l; m <= -1; ++m) {
            const double sign = m % 2 == 0 ? 1.0 : -1.0;
            at(l, m) = sign * rfact(l, m) * at(l, -m);
        }
    }
}

void azimuth(double x, double y, double pi, double& phi) {
    if (y != 0.0) {
        phi = std::atan2(y, x);
        if (y < 0.0) phi += 2.0 * pi;
    } else if (x > 0.0) {
        phi = 0.0;
    } else if (x < 0.0) {
        phi = pi;
    }
}

namespace {

// The polar angle from +z and the azimuth in [0, 2 pi) of (X, Y, Z), the azimuth 0 on the z axis.
void series_angles(double x, double y, double z, double& theta, double& phi) {
    const double rho = std::sqrt(x * x + y * y);
    theta = std::atan2(rho, z);
    phi = 0.0;
    if (rho != 0.0) {
        phi = std::atan2(y, x);
        if (y < 0.0) phi += 2.0 * std::acos(-1.0);
    }
}

}  // namespace

void fourier_functions(int32_t pmax, int32_t qmax, double x, double y, double z, std::complex<double>* e) {
    double theta = 0.0, phi = 0.0;
    series_angles(x, y, z, theta, phi);
    const bool on_axis = x == 0.0 && y == 0.0;
    for (int32_t p = 0; p <= pmax; ++p)
        for (int32_t q = -qmax; q <= qmax; ++q)
            e[(2 * qmax + 1) * p + q + qmax] =
                on_axis && q != 0 ? 0.0 : std::cos(p * theta) * std::polar(1.0, -q * phi);
}

std::complex<double> fourier_pressure(const std::complex<double>* a, int32_t pmax, int32_t qmax, double x, double y,
                                      double z) {
    double theta = 0.0, phi = 0.0;
    series_angles(x, y, z, theta, phi);
    const int32_t qs = x == 0.0 && y == 0.0 ? 0 : qmax;  // on the axis, the orders 0 only
    std::complex<double> p{};
    for (int32_t ip = 0; ip <= pmax; ++ip)
        for (int32_t q = -qs; q <= qs; ++q)
            p += a[(2 * qmax + 1) * ip + q + qmax] * std::cos(ip * theta) * std::polar(1.0, -q * phi);
    return p;
}

namespace {

// From this argument on (and twice the highest order), the spherical Bessel functions of the first kind
// are formed upward like those of the second kind.
constexpr double kUpwardFrom = 100.0;

// j_0 .. j_N at X by downward recurrence from a start order well above N, scaled by J0 or, near a zero of
// j_0, by J1.
void downward_j(int32_t n, double x, double j0, double j1, double* aj_) {
    VectorView<double> aj(aj_);
    const int32_t start = std::max(static_cast<int32_t>(1.5 * x + 15.0), n + 15);
    double next = 0.0;     // b_(k+1)
    double cur = 1.0e-73;  // b_k
    double b0 = 0.0, b1 = 0.0;
    for (int32_t k = start;; --k) {
        if (k <= n) aj(k + 1) = cur;
        if (k == 1) b1 = cur;
        if (k == 0) {
            b0 = cur;
            break;
        }
        const double prev = (2 * k + 1) * cur / x - next;
        next = cur;
        cur = prev;
    }
    double scale = j0 / b0;
    if (std::fabs(j0) <= 0.001) {
        scale = j1 / b1;
    }
    for (int32_t k = 0; k <= n; ++k) aj(k + 1) = scale * aj(k + 1);
}

}  // namespace

void bessph(int32_t n, double x, double* aj_, double* ay_) {
    VectorView<double> aj(aj_);
    VectorView<double> ay(ay_);
    if (n < 0) return;
    constexpr double series_limit = 0.11;
    constexpr double series_tolerance = 1.0e-6;
    if (x <= series_limit) {
        // Power series of both kinds, order by order.
        const double h = x * x / 2.0;
        double pk = 1.0;       // x**k / (2k + 1)!!
        double qk = -1.0 / x;  // -(2k - 1)!! / x**(k + 1)
        for (int32_t k = 0; k <= n; ++k) {
            if (k > 0) {
                pk = pk * x / (2 * k + 1);
                qk = (2 * k - 1) * qk / x;
            }
            double t = 1.0, u = 1.0, sum_t = 1.0, sum_u = 1.0;
            for (int32_t i = 1;; ++i) {
                t = -t * h / (static_cast<double>(i) * (2 * k + 2 * i + 1));
                u = -u * h / (static_cast<double>(i) * (2 * i - 2 * k - 1));
                sum_t += t;
                sum_u += u;
                if (std::fabs(t) <= series_tolerance && std::fabs(u) <= series_tolerance) break;
            }
            aj(k + 1) = pk * sum_t;
            ay(k + 1) = qk * sum_u;
        }
        return;
    }
    const double j0 = std::sin(x) / x;
    const double j1 = std::sin(x) / (x * x) - std::cos(x) / x;
    if (x >= std::max(kUpwardFrom, 2.0 * n)) {
        // Far beyond the orders asked for, j too goes upward, stably while k < x: the downward start near
        // 1.5 x would cost a number of steps proportional to the argument (a node at 1E9 wavelengths from
        // an origin of the null-field expansions took minutes).
        aj(1) = j0;
        if (n >= 1) aj(2) = j1;
        for (int32_t k = 2; k <= n; ++k) aj(k + 1) = (2 * k - 1) * aj(k) / x - aj(k - 1);
    } else {
        downward_j(n, x, j0, j1, aj_);
    }
    // y by upward recurrence.
    ay(1) = -std::cos(x) / x;
    if (n >= 1) ay(2) = ay(1) / x - j0;
    for (int32_t k = 2; k <= n; ++k) ay(k + 1) = (2 * k - 1) * ay(k) / x - ay(k - 1);
}

void besj(float x, int32_t n, float& bj, float d, int32_t& ier) {
    bj = 0.0f;
    if (n < 0) {
        ier = 1;
        return;
    }
    if (x <= 0.0f) {
        ier = 2;
        return;
    }
    // Highest order the recurrence can reach for this argument.
    const int32_t ntest =
        x <= 15.0f ? static_cast<int32_t>(20.0f + 10.0f * x - x * x / 3.0f) : static_cast<int32_t>(90.0f + x / 2.0f);
    if (n >= ntest) {
        ier = 4;
        return;
    }
    ier = 0;
    float bprev = 0.0f;
    // Start order of the recurrence.
    const int32_t ma = x < 5.0f ? static_cast<int32_t>(x + 6.0f) : static_cast<int32_t>(1.4f * x + 60.0f / x);
    const int32_t mb = n + static_cast<int32_t>(x) / 4 + 2;
    const int32_t mzero = std::max(ma, mb);
    for (int32_t m = mzero; m <= ntest; m += 3) {
        // Backward recurrence from F(M) = 0, F(M-1) = 1.0E-28, normalised by J_0 + 2 (J_2 + J_4 + ...) = 1.
        float fm1 = 1.0e-28f;
        float fm = 0.0f;
        float alpha = 0.0f;
        int32_t jt = m % 2 == 0 ? -1 : 1;
        for (int32_t k = 1; k <= m - 2; ++k) {
            const int32_t mk = m - k;
            const float bmk = 2.0f * static_cast<float>(mk) * fm1 / x - fm;
            fm = fm1;
            fm1 = bmk;
            if (mk == n + 1) bj = bmk;
            jt = -jt;
            alpha = alpha + bmk * static_cast<float>(1 + jt);
        }
        const float bmk = 2.0f * fm1 / x - fm;
        if (n == 0) bj = bmk;
        alpha = alpha + bmk;
        bj = bj / alpha;
        if (std::fabs(bj - bprev) <= std::fabs(d * bj)) return;
        bprev = bj;
    }
    ier = 3;
}

double rfact(int32_t l, int32_t m) {
    double product = 1.0;
    for (int32_t k = l - m + 1; k <= l + m; ++k) product = product * k;
    return 1.0 / product;
}

double pu1(double x, int32_t n) {
    double p = 1.0;
    for (int32_t i = 1; i <= n; ++i) p = p * x * 0.5;
    return p;
}

double ifact1(int32_t n) {
    double product = 1.0;
    for (int32_t k = n + 1; k <= 2 * n; ++k) product = product * k;
    return product;
}

double bessel_j(double x, int32_t n, float d, int32_t& ier) {
    constexpr double kSeriesArgument = 1.0e-3;
    if (x < kSeriesArgument && n >= 0) {
        ier = 0;
        double term = 1.0;
        for (int32_t i = 1; i <= n; ++i) term *= x / (2.0 * i);
        return term;
    }
    float bj = 0.0f;
    besj(static_cast<float>(x), n, bj, d, ier);
    return static_cast<double>(bj);
}

}  // namespace zeb
