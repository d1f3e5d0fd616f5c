// The check of a solution for values that are not finite numbers, before any result is printed.
#include "solver/solution/solution_check.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/messages.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "CHKSOL";
constexpr int32_t kNotFinite = 1;

// The tables print 32-bit reals: a value beyond the largest of them would print as an infinity.
constexpr double kLargest = std::numeric_limits<float>::max();

bool finite(double v) { return std::fabs(v) <= kLargest; }
bool finite(const dcomplex& v) { return std::fabs(v.real()) <= kLargest && std::fabs(v.imag()) <= kLargest; }

template <class T>
bool all_finite(std::span<const T> values) {
    return std::all_of(values.begin(), values.end(), [](const T& v) { return finite(v); });
}

// The first LOAD_CASES columns of B, each its first ROWS terms: the unknowns of every load case. A
// post-generation run prints B plus the incident pressures that PRESB gave (in matr10): their sums too.
bool solutions_finite() {
    if (!matri9.b.allocated()) return true;
    const int64_t ld = matri9.ld, rows = std::min<int64_t>(zebct3.unknowns, ld);
    const bool incident = matr10.allocated();
    for (int64_t l = 1; l <= zebct3.load_cases; ++l) {
        const int64_t first = (l - 1) * ld;
        if (rows <= 0 || first + rows > matri9.b.n) break;
        if (!all_finite<dcomplex>(std::span<const dcomplex>(matri9.b.ptr + first, static_cast<std::size_t>(rows))))
            return false;
        if (!incident || first + rows > matr10.n) continue;
        for (int64_t i = first; i < first + rows; ++i)
            if (!finite(matri9.b.ptr[i] + matr10.ptr[i])) return false;
    }
    return true;
}

template <class T>
bool anchor_finite(const Anchor<T>& a) {
    return !a.allocated() || all_finite<T>(std::span<const T>(a.ptr, static_cast<std::size_t>(a.n)));
}

}  // namespace

void chksol(std::string_view stage) {
    const bool finite_values = zebtrn1.analysis == 2
                                   ? anchor_finite(zebtrn6) && (dirc7.nnear == 0 || anchor_finite(zebtr10))
                                   : solutions_finite();
    if (finite_values) return;
    lvlctr.set_text(4, stage);
    fatal_message(kKey, kNotFinite, kRefusedExit, FatalUnits::terminal_listing, 3);
}

}  // namespace zeb
