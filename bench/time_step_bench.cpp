// One step of the time-domain marching against the number of nodes n: the right-hand side m2tr1, which
// rereads the whole history-coefficient file MATG (NEL x n records) at every step, and the solve solmtr
// with the factors of H. Beside m2tr1, a pass that only reads MATG record by record gives the share of
// the step spent in the file layer. The meridian is a half circle of (n - 1) / 2 generating lines with
// a history of 64 steps; the coefficients are made up (the figures are those of the data movement and
// the lag arithmetic, not of any physics), each pair with the lags its ring spans at c dt = 0.15. A plain
// program: arguments are the node counts (odd).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "bench/bench_support.h"
#include "runtime/blocks.h"
#include "runtime/named_arrays.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "runtime/units.h"
#include "solver/solution/time_domain.h"
#include "solver/state/run_blocks.h"

using namespace zeb;
using zebbench::Clock;
using zebbench::seconds_since;

namespace {

constexpr int32_t kSteps = 64;
double matg_bytes = 0.0;  // the MATG just written

void set_up(int32_t n) {
    const int32_t ne = (n - 1) / 2;
    zebct3.n = zebtrn1.td_rows = n;
    zebct3.ne = ne;
    zebtrn1.steps = kSteps;
    zebtrn1.signal_kind = 0;
    zebct2.c = 1500.0;
    zebtrn8.dt = 1.0e-4f;
    for (int32_t i = 1; i <= n; ++i) {
        const double t = 3.141592653589793 * (i - 1) / (n - 1);
        xyzpt1.xyz(1, i) = static_cast<float>(std::sin(t));
        xyzpt1.xyz(3, i) = static_cast<float>(std::cos(t));
    }
    for (Anchor<double>* a : {&zebtrn2, &zebtrn3, &zebtrn4, &zebtrn6})
        if (a->allocated()) freevs(*a, a->n, 8);
    getsvm(zebtrn2, int64_t{n} * n, 8);
    getsvm(zebtrn3, n, 8);
    getsvm(zebtrn4, n, 8);
    getsvm(zebtrn6, int64_t{n} * kSteps, 8);
    for (int64_t k = 1; k <= zebtrn6.n; ++k) zebtrn6(k) = 1.0e-3 * static_cast<double>(k % 97);
    for (int64_t k = 1; k <= zebtrn4.n; ++k) zebtrn4(k) = 0.0;
    for (int32_t j = 1; j <= n; ++j)
        for (int32_t i = 1; i <= n; ++i) zebtrn2(int64_t{j - 1} * n + i) = i == j ? 2.0 + n : 1.0 / (1 + i + j);

    if (zebtrn9.matg != 0) clsf(zebtrn9.matg);
    if (presnt("MATG    ") == 1) del("MATG    ");
    zebtrn9.matg = 0;
    opnfs("MATG    ", 0, 'U', zebtrn9.matg);
    // Per pair (collocation node i, element node a) the lags its ring spans: from the nearest point of the
    // ring, |r_i - r_a| across, to the farthest, r_i + r_a across, in steps of c dt.
    const double cdt = zebct2.c * zebtrn8.dt;
    matg_bytes = 0;
    for (int32_t e = 1; e <= ne; ++e) {
        rio::RecordOut head;
        head.put(int32_t{3}).put(2 * e - 1).put(2 * e).put(2 * e + 1);
        for (int k = 0; k < 6; ++k) head.put(0.5);
        rio::write_record(zebtrn9.matg, head.bytes());
        matg_bytes += static_cast<double>(head.bytes().size());
        for (int32_t i = 1; i <= n; ++i) {
            int32_t first[3], count[3];
            for (int k = 0; k < 3; ++k) {
                const int32_t a = 2 * e - 1 + k;
                const double ri = xyzpt1.xyz(1, i), ra = xyzpt1.xyz(1, a), dz = xyzpt1.xyz(3, i) - xyzpt1.xyz(3, a);
                const int32_t near = static_cast<int32_t>(std::hypot(ri - ra, dz) / cdt);
                const int32_t far = static_cast<int32_t>(std::hypot(ri + ra, dz) / cdt) + 1;
                first[k] = std::max(near, 1);
                count[k] = std::max(far - first[k] + 1, 0);
            }
            std::vector<double> values;
            for (int k = 0; k < 3; ++k)
                for (int32_t j = 0; j < count[k]; ++j) values.push_back(1.0e-3 * (i + k + j));
            rio::RecordOut rec;
            rec.put(std::span<const int32_t>(first, 3)).put(std::span<const int32_t>(count, 3));
            rec.put(std::span<const double>(values));
            rio::write_record(zebtrn9.matg, rec.bytes());
            matg_bytes += static_cast<double>(rec.bytes().size()) + 8;
        }
    }
}

// Reads MATG through as m2tr1 does, without the arithmetic.
void read_only() {
    const int32_t lu = zebtrn9.matg;
    rio::rewind(lu);
    std::vector<std::byte> bytes;
    for (int32_t e = 1; e <= zebct3.ne; ++e) {
        rio::read_record(lu, bytes);
        for (int32_t i = 1; i <= zebct3.n; ++i) rio::read_record(lu, bytes);
    }
}

}  // namespace

int main(int argc, char** argv) {
    zebbench::start_runtime();
    const std::vector<int32_t> orders = zebbench::orders(argc, argv, {201, 401, 801, 1601});
    std::printf("%8s %10s %14s %14s %14s %10s\n", "n", "MATG MB", "m2tr1 s/step", "read s/step", "solmtr s/step",
                "I/O share");
    for (int32_t n : orders) {
        set_up(n);
        facth();
        const int32_t reps = 3;
        double t_rhs = 0.0, t_read = 0.0, t_solve = 0.0;
        for (int r = 0; r < reps; ++r) {
            zebtrn1.step = kSteps - 1;
            auto t0 = Clock::now();
            m2tr1();
            t_rhs += seconds_since(t0);
            t0 = Clock::now();
            read_only();
            t_read += seconds_since(t0);
            t0 = Clock::now();
            solmtr();
            t_solve += seconds_since(t0);
        }
        const double mb = matg_bytes / 1.0e6;
        std::printf("%8d %10.1f %14.5f %14.5f %14.5f %9.0f%%\n", n, mb, t_rhs / reps, t_read / reps, t_solve / reps,
                    100.0 * t_read / (t_rhs + t_solve));
    }
    return 0;
}
