// Incident pressures of the scattering load cases. Values are formed for the time factor exp(-i w t)
// and conjugated when the run's convention is "+IWT" (time sign exactly +1.0).
#include "solver/assembly/incident_field.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <span>

#include "exchange/blocks.h"
#include "exchange/exchange_files.h"
#include "plugin/incident_value.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/named_arrays.h"
#include "runtime/platform/record_io.h"
#include "solver/kernels/math_functions.h"
#include "solver/kernels/matrix_view.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr double kBesselAccuracy = 0.001;

// Column C of "PRSINC" cleared over the entries the case owns; element I of the result is node row I.
VectorView<std::complex<double>> cleared_column(int32_t c) {
    const int64_t len = incident_column_length();
    std::complex<double>* col = MatrixView<std::complex<double>>(matr11.ptr, len).ptr(1, c);
    std::fill(col, col + len, std::complex<double>{});
    return VectorView<std::complex<double>>(col);
}

bool conjugated() { return zebct2.time_sign == 1.0f; }

std::complex<double> node_coordinate_wave(int32_t l, int32_t i) {
    return point_wave(l, xyzpt1.xyz(1, i), xyzpt1.xyz(2, i), xyzpt1.xyz(3, i));
}

}  // namespace

std::complex<double> point_wave(int32_t l, double x, double y, double z) {
    const double k = zebct2.k;
    std::complex<double> p{};
    for (int32_t j = 1; j <= ondpl2(l); ++j) {
        const double th = ondpl1.theta(j, l), ph = ondpl1.phi(j, l);
        const double dot = x * std::sin(th) * std::cos(ph) + y * std::sin(th) * std::sin(ph) + z * std::cos(th);
        p += static_cast<double>(ondpl1.amp(j, l)) * std::polar(1.0, k * dot);
    }
    return p;
}

std::complex<double> incident_wave_at(int32_t l, double x, double y, double z) {
    const std::complex<double> p = point_wave(l, x, y, z);
    return conjugated() ? std::conj(p) : p;
}

namespace {

// The ring of a node is sampled at the node's own azimuth and at kRingSamples others, multiples of the
// golden angle: no azimuthal order m >= 1 takes one value at all of them, as it can at equally spaced ones.
constexpr int32_t kRingSamples = 7;
constexpr double kGoldenAngle = 2.39996322972865332;
// The largest spread round a ring, relative to the wave's largest value on the mesh, taken as symmetric: far
// above rounding (an axial point source computed from x and y in single precision stays near 1e-7), far below
// the error of the meridian's discretisation (7.6e-5 at best).
constexpr double kRingSpread = 1.0e-5;
constexpr int32_t kWaveNotAxisymmetric = 2;

}  // namespace

void check_axisymmetric_user_waves() {
    const double k = zebct2.k;
    for (int32_t l = 1; l <= zebct3.load_cases && l <= kMaxLoadCases; ++l) {
        if (zebct3.load_kind(l) != kScattering || ondpl2(l) >= 0) continue;
        const int32_t user = -ondpl2(l);
        // The plug-in writes on standard output itself: what the terminal unit holds goes first.
        rio::flush(lunit.term_out);
        double largest = 0.0, worst = 0.0;
        int32_t worst_node = 0;
        for (int32_t i = 1; i <= zebct3.n; ++i) {
            const double r = xyzpt1.xyz(1, i), z = xyzpt1.xyz(3, i);
            const std::complex<double> at_node = plugin_pressure(l, user, i, r, 0.0, z, k);
            largest = std::max(largest, std::abs(at_node));
            for (int32_t j = 1; j <= kRingSamples; ++j) {
                const double phi = j * kGoldenAngle;
                const std::complex<double> p = plugin_pressure(l, user, i, r * std::cos(phi), r * std::sin(phi), z, k);
                largest = std::max(largest, std::abs(p));
                const double spread = std::abs(p - at_node);
                if (spread > worst) {
                    worst = spread;
                    worst_node = i;
                }
            }
        }
        if (!(worst > kRingSpread * largest)) continue;
        lvlctr.set_int(4, l);
        lvlctr.set_int(5, user);
        lvlctr.set_int(6, worst_node);
        lvlctr.set_real(7, static_cast<float>(worst / largest));
        fatal_message("PIBST1", kWaveNotAxisymmetric, kRefusedExit, FatalUnits::terminal_listing, 4);
    }
}

int64_t incident_column_length() {
    return zebct3.formulation == kNullField ? int64_t{zebct3.n} + zebct3.rows : int64_t{zebct3.rows};
}

void pibst1(int32_t& ncol) {
    ncol = 0;
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        if (!has_incident_field(l)) continue;
        ncol += 1;
        const VectorView<std::complex<double>> col = cleared_column(ncol);
        // The plug-in writes on standard output itself: what the terminal unit holds goes first.
        if (ondpl2(l) < 0) rio::flush(lunit.term_out);
        for (int32_t i = 1; i <= zebct3.n; ++i) {
            std::complex<double> p;
            if (ondpl2(l) > 0) {
                p = node_coordinate_wave(l, i);
            } else {
                p = plugin_pressure(l, -ondpl2(l), i, xyzpt1.xyz(1, i), xyzpt1.xyz(2, i), xyzpt1.xyz(3, i), zebct2.k);
            }
            col(i) = conjugated() ? std::conj(p) : p;
        }
    }
}

std::complex<double> harmonic_wave_at(int32_t l, double r, double z) {
    const int32_t m = zebct3.harmonic;
    const double half = m * zebct1.pi / 2.0, k = zebct2.k;
    const std::complex<double> im{std::cos(half), std::sin(half)};
    std::complex<double> p{};
    for (int32_t j = 1; j <= ondpl2(l); ++j) {
        const double th = ondpl1.theta(j, l);
        const double bj = std::cyl_bessel_j(static_cast<double>(m), k * r * std::abs(std::sin(th)));
        p += static_cast<double>(ondpl1.amp(j, l)) * (m == 0 ? 1.0 : 2.0) * im * bj *
             std::polar(1.0, k * z * std::cos(th));
    }
    return conjugated() ? std::conj(p) : p;
}

void pibst2(int32_t& ncol) {
    vormsg("PIBST2  ", lunit.term_out, 1);
    vormsg("PIBST2  ", lunit.term_out, 2);
    harmonic_incident_columns(ncol);
}

void harmonic_incident_columns(int32_t& ncol) {
    ncol = 0;
    const int32_t m = zebct3.harmonic;
    const double eps = m == 0 ? 1.0 : 2.0;
    const double half = m * zebct1.pi / 2.0;
    const std::complex<double> im{std::cos(half), std::sin(half)};
    const double k = zebct2.k;
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        if (!has_incident_field(l)) continue;
        ncol += 1;
        const VectorView<std::complex<double>> col = cleared_column(ncol);
        for (int32_t i = 1; i <= zebct3.n; ++i) {
            const double r = xyzpt1.xyz(1, i), z = xyzpt1.xyz(3, i);
            for (int32_t j = 1; j <= ondpl2(l); ++j) {
                const double th = ondpl1.theta(j, l);
                const double s = k * r * std::sin(th);
                double bj = m == 0 ? 1.0 : 0.0;
                if (s > 0.0) {
                    int32_t ier = 0;
                    const double fj = bessel_j(s, m, static_cast<float>(kBesselAccuracy), ier);
                    if (ier != 0) {
                        nwpage(2);
                        lvlctr.set_int(4, m);
                        lvlctr.set_int(5, ier);
                        vormsg("PIBST2  ", lunit.listing, 3);
                    }
                    bj = fj;
                }
                col(i) += static_cast<double>(ondpl1.amp(j, l)) * eps * im * bj * std::polar(1.0, k * z * std::cos(th));
            }
            if (conjugated()) col(i) = std::conj(col(i));
        }
    }
}

void stokpi(int32_t ncol) {
    const int64_t neq = zebct3.rows;
    const MatrixView<std::complex<double>> p(matr11.ptr, neq);
    for (int32_t c = 1; c <= ncol; ++c)
        for (int32_t i = 1; i <= zebct3.n; ++i) p(i, c) = -p(i, c);
    exchange::write_presb_count(luunit.presb, ncol);
    for (int32_t c = 1; c <= ncol; ++c)
        exchange::write_values(luunit.presb,
                               std::span<const std::complex<double>>(p.ptr(1, c), static_cast<std::size_t>(neq)));
    // With the null-field formulation the case preparation gives each column n + NEQ entries: the
    // release states the size allocated, so that the allocator's header check agrees.
    const int64_t count = matr11.allocated() ? matr11.n : int64_t{ncol} * neq;
    tabdyn("PRSINC", count * 16, 2);
    freevs(matr11, count, 16);
    impdyn(count * 16, 2);
}

}  // namespace zeb
