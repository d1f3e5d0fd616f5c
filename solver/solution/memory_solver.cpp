// The in-memory solution of the Helmholtz system: figures of merit of the diagonal, one LU
// factorisation with a condition estimate, the determinant, the load cases solved in place in "B" (each
// run of consecutive cases in one call), then the monostatic right-hand sides of VECMST solved in
// batches of up to eight columns and written back record by record. The pivot and work tables are
// sized to the system.
#include "solver/solution/memory_solver.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/block_files.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/named_arrays.h"
#include "solver/kernels/linpack.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr float kHuge = 1.0e30f;
constexpr double kRcondUnset = -1.0e30;
constexpr int32_t kBatchColumns = 8;  // columns of the buffer "ACOL8"
constexpr std::string_view kSolmem = "SOLMEM  ";
constexpr int32_t kZeroPivot = 11;      // the factorisation left pivot K zero: the matrix is singular
constexpr int32_t kNoBatchMemory = 12;  // no memory for the buffer of the monostatic batches

// Message NUM of SOLMEM with the time of day in lvlctr words 4-5, on the terminal, then the listing.
void timed_message(int32_t num) {
    timep(timer1.time);
    nwpage(1);
    lvlctr.set_text(4, timer1.time.view());
    vormsg(kSolmem, lunit.term_out, num);  // messages: SOLMEM 2 4 7 8
    vormsg(kSolmem, lunit.listing, num);   // messages: SOLMEM 2 4 7 8
}

int32_t monostatic_count() {
    int32_t nmono = 0;
    for (int32_t k = 1; k <= dirc7.nfar; ++k)
        if (dirc7.mode(k) == kMonostatic) nmono += dirc7.ndir(k);
    return nmono;
}

// The buffer of the monostatic batches. In the interpolation phase the case preparation has
// allocated it already and it serves as it is.
void allocate_batch_buffer(int64_t n) {
    if (matri8.allocated()) return;
    const int64_t values = kBatchColumns * n;
    tabdyn("ACOL8 ", values * 16, 1);
    getsvm(matri8, values, 16);
    if (matri8.exhausted()) {
        lvlctr.set_int(4, static_cast<int32_t>(std::min<int64_t>(values * 16 / 1024, INT32_MAX)));
        fatal_message(kSolmem, kNoBatchMemory, kRefusedExit, FatalUnits::terminal_listing, 3);
    }
    impdyn(values * 16, 1);
}

void diagonal_statistics(int64_t n) {
    float sum = 0.0f, smallest = kHuge, largest = -kHuge;
    for (int64_t i = 1; i <= n; ++i) {
        const float m = static_cast<float>(std::abs(matri1((i - 1) * n + i)));
        sum += m;
        smallest = std::min(smallest, m);
        largest = std::max(largest, m);
    }
    nwpage(4);
    lvlctr.set_real(4, sum);
    lvlctr.set_real(5, smallest);
    lvlctr.set_real(6, largest);
    vormsg(kSolmem, lunit.listing, 1);
}

// A zero pivot left by the factorisation would make every solution NaN: the run stops there.
void refuse_singular(int64_t n) {
    for (int64_t k = 1; k <= n; ++k) {
        const std::complex<double> u = matri1((k - 1) * n + k);
        if (std::abs(u.real()) + std::abs(u.imag()) == 0.0) {
            lvlctr.set_int(4, static_cast<int32_t>(k));
            fatal_message(kSolmem, kZeroPivot, kRefusedExit, FatalUnits::terminal_listing, 3);
        }
    }
}

void determinant(int32_t n, const std::vector<int32_t>& ipvt, std::vector<std::complex<double>>& work) {
    timed_message(4);
    std::complex<double> det[2];
    zgedi(matri1.ptr, n, n, ipvt.data(), det, work.data(), 10);
    nwpage(2);
    lvlctr.set_real(4, static_cast<float>(std::abs(det[0])));
    lvlctr.set_int(5, static_cast<int32_t>(det[1].real()));
    if (zebct4.fluid_side == kExteriorFluid) {
        vormsg(kSolmem, lunit.listing, 5);
    } else {
        lvlctr.set_real(6, static_cast<float>(std::atan2(det[0].imag(), det[0].real()) * 180.0 / zebct1.pi));
        vormsg(kSolmem, lunit.listing, 6);
    }
}

int minutes_now() {
    timep(timer1.time);
    return (timer1.time[3] - '0') * 10 + (timer1.time[4] - '0');
}

// The NMONO monostatic vectors of VECMST, solved in batches and written back in place.
void monostatic_batches(int32_t n, int32_t nmono, const std::vector<int32_t>& ipvt) {
    timed_message(8);
    const int32_t nrec = dirc7.mono_records, terms = dirc7.mono_values;
    const int32_t nb = std::min(kBatchColumns * n / (nrec * terms), nmono);
    nwpage(3);
    lvlctr.set_int(4, nb);
    vormsg(kSolmem, lunit.listing, 9);
    int minutes = minutes_now();
    int32_t done = 0;
    const int32_t batches = (nmono + nb - 1) / nb;
    for (int32_t b = 1; b <= batches; ++b) {
        const int32_t ncol = std::min(nb, nmono - done);
        const int32_t first = (b - 1) * nb * nrec + 1;
        for (int32_t r = 1; r <= ncol * nrec; ++r)
            frdblk(zebct0.view(), "VECMST  ", first + r - 1, &matri8(int64_t{r - 1} * terms + 1),
                   dirc7.mono_record_bytes, dirc7.vecmst_unit);
        zgesll(matri1.ptr, n, n, ipvt.data(), matri8.ptr, ncol, nrec * terms, 0);
        for (int32_t r = 1; r <= ncol * nrec; ++r)
            fwrblk(zebct0.view(), "VECMST  ", first + r - 1, &matri8(int64_t{r - 1} * terms + 1),
                   dirc7.mono_record_bytes, dirc7.vecmst_unit);
        done += ncol;
        const int now = minutes_now();
        if (now != minutes) {
            lvlctr.set_int(4, static_cast<int32_t>(done * 100.0 / nmono));
            lvlctr.set_text(6, timer1.time.view());
            vormsg(kSolmem, lunit.term_out, 10);
            minutes = now;
        }
    }
}

}  // namespace

void solmem() {
    const int32_t n = zebct3.n;
    const int64_t n64 = n;
    const int32_t nmono = monostatic_count();
    if (nmono != 0) allocate_batch_buffer(n64);

    diagonal_statistics(n64);

    timed_message(2);
    std::vector<int32_t> ipvt(static_cast<std::size_t>(n));
    std::vector<std::complex<double>> work(static_cast<std::size_t>(n));
    double rcond = kRcondUnset;
    zgeco(matri1.ptr, n, n, ipvt.data(), rcond, work.data());
    if (rcond != kRcondUnset) {
        lvlctr.set_real(4, static_cast<float>(rcond));
        vormsg(kSolmem, lunit.listing, 3);
    }
    refuse_singular(n64);

    determinant(n, ipvt, work);

    if (zebct3.load_cases != 0) {
        timed_message(7);
        // The columns of B in runs of consecutive cases to solve, each run in one call.
        const auto solved = [](int32_t l) { return !(zebct3.load_kind(l) == kScattering && ondpl2(l) == 0); };
        for (int32_t l = 1; l <= zebct3.load_cases;) {
            if (!solved(l)) {
                ++l;
                continue;
            }
            int32_t last = l;
            while (last < zebct3.load_cases && solved(last + 1)) ++last;
            zgesll(matri1.ptr, n, n, ipvt.data(), &matri9.b(int64_t{l - 1} * matri9.ld + 1), last - l + 1, matri9.ld,
                   0);
            l = last + 1;
        }
    }

    if (nmono > 0) monostatic_batches(n, nmono, ipvt);

    if (nmono > 0 || zebct3.interpolation == kFrequencyPhase) {
        const int64_t values = matri8.allocated() ? matri8.n : kBatchColumns * n64;
        tabdyn("ACOL8 ", values * 16, 2);
        freevs(matri8, values, 16);
        impdyn(values * 16, 2);
    }
    tabdyn("A     ", 16 * n64 * n64, 2);
    freevs(matri1, n64 * n64, 16);
    impdyn(16 * n64 * n64, 2);
}

}  // namespace zeb
