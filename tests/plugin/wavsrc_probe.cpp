// A small program bound to libwavsrc.so the way zebsolve is: it computes the incident pressure of one
// user-wave load case (wave count -2, load case 3) on three nodes with the solver's pibst1 and prints
// the values on standard output, so a test can tell which library answered.
#include <cstdio>

#include "runtime/named_arrays.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "solver/assembly/incident_field.h"
#include "solver/state/run_blocks.h"

int main(int argc, char** argv) {
    using namespace zeb;
    program_entry(argc, argv);
    iniuse();
    inilv0();
    zebct3.n = zebct3.rows = 3;
    zebct3.formulation = kHelmholtz;
    zebct3.load_cases = 3;
    zebct3.load_kind(3) = 3;
    ondpl2(3) = -2;
    zebct2.k = 2.0;
    const float xyz[3][3] = {{0.0f, 0.0f, 0.0f}, {0.25f, 1.0f, 2.0f}, {1.0f, 0.0f, 0.0f}};
    for (int i = 1; i <= 3; ++i)
        for (int c = 1; c <= 3; ++c) xyzpt1.xyz(c, i) = xyz[i - 1][c - 1];
    getsvm(matr11, 3, 16);
    int32_t ncol = 0;
    pibst1(ncol);
    rio::flush(6);
    std::printf("columns %d\n", ncol);
    for (int i = 1; i <= 3; ++i) std::printf("%.6f %.6f\n", matr11(i).real() + 0.0, matr11(i).imag() + 0.0);  // no "-0"
    std::fflush(stdout);
    return 0;
}
