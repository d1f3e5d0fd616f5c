// The free terms of BLOCKS storage: each node's solid-angle coefficient subtracted from the diagonal of
// the stored matrix, one diagonal tile (SWAPPING) or block (DISKSTOR) at a time. A coefficient that is no
// solid-angle fraction stops the run: on the tiles at the first such node, on the blocks once every node
// is reported and the coefficients listed.
#include <cmath>
#include <string_view>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "solver/kernels/matrix_view.h"
#include "solver/state/run_blocks.h"
#include "solver/state/store_blocks.h"
#include "solver/stores/stores.h"

namespace zeb {

namespace {

// The bound as the single-precision 1.001 reads in double precision.
constexpr double kAlphaBound = static_cast<double>(1.001f);
constexpr int32_t kNoSolidAngle = 1;    // message 1 of ANGMEM, ANGBC1, ANGBC2 and ANGCA: node and coefficient
constexpr int32_t kSolidAngleNaN = 26;  // SOLCN 26: a value at a node that is not a number

void coefficient_line(int32_t g, double alpha) {
    if (ctrimp.print_level <= 1) return;
    nwpage(1);
    fmt::write(lunit.listing, "('  Alpha (',I5,') = ',1P,E10.3)", g, alpha);
}

}  // namespace

void report_solid_angle(std::string_view key, int32_t i, double alpha, bool at_once) {
    const bool nan = std::isnan(alpha);
    lvlctr.set_int(4, i);
    if (!nan) lvlctr.set_real(5, static_cast<float>(alpha));
    const std::string_view k = nan ? std::string_view("SOLCN   ") : key;
    const int32_t num = nan ? kSolidAngleNaN : kNoSolidAngle;
    // messages: ANGMEM 1; ANGBC1 1; SOLCN 26
    if (at_once) fatal_message(k, num, kRefusedExit, FatalUnits::listing_terminal, 2);
    refusal_message(k, num, FatalUnits::listing_terminal, 2);  // messages: ANGBC2 1; ANGCA 1; SOLCN 26
}

void angbc1() {
    const std::span<dcomplex> tile = stokc1.xmatj(1).span();
    const MatrixView<dcomplex> t(tile.data(), kTileDim);
    for (int32_t i = 1; i <= blcdi2.block_columns; ++i) {
        int32_t m = 0, mc = 0;
        getmt(1, i, i, m, mc, tile);
        for (int32_t r = 1; r <= m; ++r) {
            const int32_t g = (i - 1) * kTileDim + r;
            const double alpha = matr13(g);
            if (!(alpha < kAlphaBound)) {
                report_solid_angle("ANGBC1  ", g, alpha, true);
            }
            coefficient_line(g, alpha);
            t(r, r) = dcomplex(t(r, r).real() - alpha, t(r, r).imag());
        }
        putmt(1, i, i, m, m, tile);
    }
}

void angbc2() {
    const int32_t bs = zebct3.block_dim, n = zebct3.n;
    const std::span<dcomplex> block(matri2.ptr, static_cast<std::size_t>(zebct3.page_terms));
    const MatrixView<dcomplex> b(block.data(), bs);
    bool bad = false;
    for (int32_t i = 1; i <= blcdi2.block_rows; ++i) {
        ioblc(i, i, block, 1, 1);
        for (int32_t r = 1; r <= bs; ++r) {
            const int32_t g = (i - 1) * bs + r;
            if (g > n) break;
            const double alpha = matr13(g);
            if (!(alpha > 0.0 && alpha < kAlphaBound)) {
                report_solid_angle("ANGBC2  ", g, alpha, false);
                bad = true;
                continue;
            }
            coefficient_line(g, alpha);
            b(r, r) = dcomplex(b(r, r).real() - alpha, b(r, r).imag());
        }
        ioblc(i, i, block, 2, 1);
    }
    if (!bad) return;
    for (int32_t g = 1; g <= n; ++g) fmt::write(lunit.listing, "(' Alpha(',I5,') = ',1P,E10.3)", g, matr13(g));
    end_refused_run();
}

}  // namespace zeb
