// The free term of the integral equation: each node's solid-angle coefficient, summed over the elements
// during the assembly, turned to the fluid side and put on the diagonal of the system. A coefficient of
// 1.001 or more is no solid-angle fraction: the mesh around that node is wrong and the run stops.
#include <cmath>
#include <string_view>

#include "runtime/blocks.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "solver/assembly/assembly.h"
#include "solver/assembly/matrix_entry.h"
#include "solver/kernels/matrix_view.h"
#include "solver/state/run_blocks.h"
#include "solver/stores/stores.h"

namespace zeb {

namespace {

// The bound as the single-precision 1.001 reads in double precision.
constexpr double kAlphaBound = static_cast<double>(1.001f);
constexpr std::string_view kAngmem = "ANGMEM  ";  // message 1: node I's free term ALPHA, no solid-angle fraction

}  // namespace

void angsol() {
    if (zebct4.fluid_side == kInteriorFluid)
        for (int32_t i = 1; i <= zebct3.n; ++i) matr13(i) = 1.0 - matr13(i);
    switch (zebct3.storage) {
        case kMemory:
            angmem();
            break;
        case kBlocks:
            zebct3.priority == kSwapping ? angbc1() : angbc2();
            break;
        case kSkyline:
            angca();
            break;
        default:
            break;
    }
}

void angmem() {
    const bool harmonic = zebtrn1.analysis == 1;
    const MatrixView<double> h(zebtrn2.ptr, zebtrn1.td_rows);
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        const double alpha = matr13(i);
        if (!(alpha < kAlphaBound)) {
            report_solid_angle(kAngmem, i, alpha, true);
        }
        if (ctrimp.print_level > 1) {
            nwpage(1);
            fmt::write(lunit.listing, "('  Alpha (',I5,') = ',1P,E10.3)", i, alpha);
        }
        if (harmonic) {
            system_matrix(i, i) -= alpha;
        } else {
            h(i, i) += alpha;
        }
    }
}

}  // namespace zeb
