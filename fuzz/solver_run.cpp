// The solver's blocks and arrays between the inputs of a fuzz target.
#include "fuzz/solver_run.h"

#include <cstring>

#include "exchange/blocks.h"
#include "fuzz/harness.h"
#include "runtime/blocks.h"
#include "runtime/platform/record_io.h"
#include "runtime/reader.h"
#include "runtime/startup.h"
#include "runtime/units.h"
#include "solver/kernels/axisymmetric_tables.h"
#include "solver/state/run_blocks.h"

namespace zebfuzz {

using namespace zeb;

// Puts each solver block listed here back to all zeros between inputs, so that values one input
// wrote cannot reach the next; some blocks are reset by assigning an empty value, the others byte
// by byte with memset.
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

// Frees the named arrays that a run may have left allocated, since a run can stop at any point.
void release_solver_arrays() {
    for (DisplacementAnchor* d : {&depla1, &depla2, &depla3})
        for (auto& a : d->data) release(a);
    for (Anchor<dcomplex>* a : {&matri1, &matri2, &matri3, &matri4, &matri5, &matri6, &matri7, &matri8, &matr10})
        release(*a);
    release(matri9.b);
    // matr11 is released only when its iptr differs from -1, the mark that start_solver_run sets
    // for an array never allocated.
    if (matr11.iptr != -1) release(matr11);
    for (Anchor<double>* a : {&zebtrn2, &zebtrn3, &zebtrn4, &zebtrn5, &zebtrn6, &zebtr10}) release(*a);
    // The ring tables of an axisymmetric stage that ended before its release.
    for (Anchor<double>* a :
         {&gauss6, &gauss7, &gauss8.a(1), &gauss8.a(2), &gauss8.a(3), &gauss9.a(1), &gauss9.a(2), &gauss9.a(3)})
        release(*a);
}

// The blocks are cleared before store_start_values, so the start values are written over zeros and
// are not wiped.
void start_solver_run() {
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
}

}  // namespace zebfuzz
