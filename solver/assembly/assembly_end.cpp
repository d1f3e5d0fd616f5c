// The end of the assembly of one decomposition case: symmetry completion, conversion of the column file,
// free terms, the listing of the system at the highest print level, the rigid baffle's surface pressure
// (-2 times the radiation right-hand sides), the release of the assembly's work arrays and the monostatic
// right-hand sides. The page write-back of the SKYLINE store and that pressure step live here too.
#include <cstdint>

#include "runtime/blocks.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "solver/assembly/assembly.h"
#include "solver/assembly/monostatic_rhs.h"
#include "solver/kernels/matrix_view.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"
#include "solver/state/store_blocks.h"
#include "solver/stores/stores.h"

namespace zeb {

namespace {

bool swapping_helmholtz() {
    return zebct3.storage == kBlocks && zebct3.priority == kSwapping && zebct3.formulation == kHelmholtz;
}

dcomplex& rhs(int32_t i, int32_t l) { return MatrixView<dcomplex>(matri9.b.ptr, matri9.ld)(i, l); }

// Row I of the null-field formulation carries the degree and order of its term: the term lists describe
// the rows of one expansion origin, which every origin repeats.
std::string row_label(int32_t i) {
    const int32_t k = cnuct3.nterms > 0 ? (i - 1) % cnuct3.nterms + 1 : 1;
    return fmt::format("('   m=',I5,' l=',I5,'  I=',I4)", cnuct3.ideg(k), cnuct3.iord(k), i);
}

void list_term(int32_t i, const std::string& tail, dcomplex v) {
    nwpage(1);
    const std::string values = fmt::format("(1P,2(D11.4,1X))", v.real(), v.imag());
    if (zebct3.formulation == kNullField)
        rio::write_line(lunit.listing, row_label(i) + tail + values);
    else
        rio::write_line(lunit.listing, fmt::format("('   I=',I4)", i) + tail + values);
}

}  // namespace

void assend() {
    trace_stage("assend");
    if (sympb2.nf != 0 && zebct3.formulation != kRigidBaffle) symmat();
    if (swapping_helmholtz()) colblc();
    if (zebct3.formulation == kHelmholtz || zebct3.formulation == kCoupling) angsol();
    if (ctrimp.print_level > 3) edtmat();
    // A pre-generation run has no right-hand sides: the structural package forms the baffle's pressures.
    if (zebct3.formulation == kRigidBaffle && matri9.b.allocated()) sbfd1();
    if (swapping_helmholtz()) {
        const int32_t nb = (stokc7.record_terms + kTileDim - 1) / kTileDim;
        for (int32_t i = nb; i >= 1; --i) release_array("XMATJ ", stokc1.xmatj(i));
    }
    if (zebct3.storage == kBlocks || zebct3.storage == kSkyline) release_array("ACOL8", matri8);
    if (zebct3.formulation == kCoupling) release_array("ZWRK", matri7);
    if (zebct3.load_kinds == 2 || zebct3.load_kinds == 3) pimst1();
    timer.assembly += second() - timer.start;
}

void caflsh() {
    if (zebct3.col_page_desc[0] != 0)
        ewrtap(zebct3.col_unit, zebct3.col_page_desc[0], matri3.span(), zebct3.col_page_desc, 2);
    if (zebct3.blc_page_desc[0] != 0)
        ewrtap(zebct3.blc_unit, zebct3.blc_page_desc[0], matri4.span(), zebct3.blc_page_desc, 2);
}

// The surface pressure of the rigid baffle's radiation cases. With the Green's function of the half-space,
// G plus its image G' in the baffle plane, whose normal derivative vanishes on the plane as dp/dn does on
// the baffle around the surface, the field is p = -\int (G + G') dp/dn dS over the surface; on it G' = G,
// so p = -2 \int G dp/dn dS, dp/dn = rho omega^2 u.n with the normal into the fluid. The assembly leaves
// +\int G dp/dn in B (the right-hand side of the Helmholtz equation -c p + \int p dG/dn = \int G dp/dn),
// so the pressure is -2 B; 2 B would be the pressure with its sign changed, and a negative radiation
// resistance. The records written for the structural package hold G itself and are not touched here.
// A term is formed as 0 - 2 b, which is -2 b exactly and keeps a zero +0 (a node without load keeps the
// phase 0). Scattering cases keep B.
void sbfd1() {
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        if (zebct3.load_kind(l) == kScattering) continue;
        for (int32_t i = 1; i <= zebct3.n; ++i) {
            dcomplex& b = rhs(i, l);
            b = dcomplex(0.0 - 2.0 * b.real(), 0.0 - 2.0 * b.imag());
        }
    }
}

void edtmat() {
    nwpage(2);
    vormsg("EDTMAT  ", lunit.listing, 1);
    // Only the in-memory matrix can be listed; the out-of-core stores keep theirs on file.
    if (matri1.allocated()) {
        const MatrixView<dcomplex> a(matri1.ptr, zebct3.rows);
        for (int32_t i = 1; i <= zebct3.rows; ++i)
            for (int32_t j = 1; j <= zebct3.unknowns; ++j) list_term(i, fmt::format("(' J=',I4,' A =')", j), a(i, j));
    }
    nwpage(2);
    vormsg("EDTMAT  ", lunit.listing, 2);
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        nwpage(1);
        lvlctr.set_int(4, l);
        vormsg("EDTMAT  ", lunit.listing, 3);
        for (int32_t i = 1; i <= zebct3.rows; ++i) list_term(i, " B =", rhs(i, l));
    }
}

}  // namespace zeb
