// The solver's command file through the reading and checking sequence of a run: the command loop to
// its end word, the check of the options and the check of the mesh, as zebsolve runs them before the
// case preparation. The input is the command file.
#include <cstdint>
#include <cstring>
#include <string>

#include "exchange/blocks.h"
#include "fuzz/harness.h"
#include "runtime/blocks.h"
#include "runtime/platform/record_io.h"
#include "runtime/reader.h"
#include "runtime/startup.h"
#include "runtime/units.h"
#include "solver/control/command_loop.h"
#include "solver/control/mesh_check.h"
#include "solver/control/option_check.h"
#include "solver/state/run_blocks.h"

namespace {

using namespace zeb;

// Every block the readers and the checks write, back to the zero of the program start.
void clear_solver_blocks() {
    zebct3 = {};
    zebct2 = {};
    zebct1 = {};
    zebct4 = {};
    zebtrn1 = {};
    zebtrn8 = {};
    std::memset(&zebtrn9, 0, sizeof zebtrn9);
    std::memset(&xyzpt1, 0, sizeof xyzpt1);
    std::memset(&xyzpt2, 0, sizeof xyzpt2);
    std::memset(&elemen, 0, sizeof elemen);
    mater = {};
    gauss1 = {};
    cnuct2 = {};
    cnuct3 = {};
    sourc1 = {};
    std::memset(&sourc2, 0, sizeof sourc2);
    ondpl1 = {};
    std::memset(&ondpl2, 0, sizeof ondpl2);
    std::memset(&sympb1, 0, sizeof sympb1);
    std::memset(&sympb2, 0, sizeof sympb2);
    std::memset(&dirc6, 0, sizeof dirc6);
    std::memset(&dirc7, 0, sizeof dirc7);
    std::memset(&luunit, 0, sizeof luunit);
    std::memset(&timer, 0, sizeof timer);
}

// The arrays a reader may have allocated (the displacements of the load cases, and anything a check
// allocates on the way).
void release_arrays() {
    for (DisplacementAnchor* d : {&depla1, &depla2, &depla3})
        for (auto& a : d->data) zebfuzz::release(a);
    for (Anchor<dcomplex>* a : {&matri1, &matri2, &matri3, &matri4, &matri5, &matri6, &matri7, &matri8, &matr10})
        zebfuzz::release(*a);
    zebfuzz::release(matri9.b);
    if (matr11.iptr != -1) zebfuzz::release(matr11);
    for (Anchor<double>* a : {&zebtrn2, &zebtrn3, &zebtrn4, &zebtrn5, &zebtrn6, &zebtr10}) zebfuzz::release(*a);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zebfuzz::start(21, 20000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zebfuzz::write_file("case.zeb", std::span(data, size));
    zebfuzz::run([] {
        iniuse();
        inilv0();
        reader_reset();
        clear_solver_blocks();
        matr11.iptr = -1;  // PRSINC counts as never allocated
        store_start_values();
        vaxvm1.job = Name8("CASE");
        opnfs("LST", 121, 'F', lunit.listing);
        lunit.command = 0;
        opnfsr("ZEB", 80, 'F', lunit.command);
        leczeb();
        veroc();
        chkele();
    });
    zebfuzz::run(release_arrays);
    zebfuzz::finish_run();
    return 0;
}
