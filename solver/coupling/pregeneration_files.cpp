// The exchange files of a pre-generation run, created at the start of the case before the assembly
// fills them: MATA pre-sized for the inverse, MATB with its header, PRESB and PRESM opened when the case
// has incident waves or monostatic diagrams, VECS with the image-node table of the geometry planes. A
// PRESB or PRESM left by an earlier run is deleted even when this case writes none, so that the coupling
// program never multiplies the vectors of another case; the coupling matrices MATBX, MATBY and MATBZ made
// from an earlier MATA go too, so that no later run takes them for this case's. Beside them goes the
// record of the case (MADEBY): INCOMPLETE from here until the end of the inversion seals it, and kept by a
// run that stops while a file of the earlier set is left. Every one of these files is written under a
// temporary name (staged files, runtime/units.h) and they all become readable together, the sealed record
// last, when the run ends with 0 (its group commit, which an interruption no longer stops).
#include <algorithm>
#include <vector>

#include "exchange/blocks.h"
#include "exchange/exchange_files.h"
#include "runtime/block_files.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/output_faults.h"
#include "runtime/platform/staged_files.h"
#include "runtime/units.h"
#include "solver/control/made_by_check.h"
#include "solver/coupling/coupling.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "PREEF1  ";
constexpr int32_t kWrongTimeConvention = 1;  // exp(-iwt) where the coupling needs exp(+iwt)

// The file of LNAME deleted when present, so that the new one starts empty: a failure of the run from here on tells
// that the earlier file is gone.
void remove_stale(std::string_view lname) {
    if (presnt(lname) != 1) return;
    earlier_files_deleted();
    del(lname);
}

// Time domain: MATH pre-sized by its last record, the rows of one column as zeros. The zero record
// is sized to the rows, whatever their count.
void presize_time_domain_matrix() {
    remove_stale("MATH    ");
    zebtrn9.math = 0;
    taklu(zebtrn9.math);
    const int32_t rows = zebtrn1.td_rows;
    const std::vector<double> zeros(static_cast<std::size_t>(std::max(rows, 0)));
    fwrblk(zebct0.view(), "MATH    ", zebtrn1.td_columns, zeros.data(), static_cast<int32_t>(8 * zeros.size()),
           zebtrn9.math);
}

void create_matb() {
    remove_stale("MATB    ");
    luunit.matb = 0;
    opnfs("MATB    ", kSequentialRecl, 'U', luunit.matb);
    exchange::MatbHeader h;
    h.n = zebct3.n;
    h.nel = zebct3.ne;
    h.geometry = zebct3.geometry;
    h.rows = zebct3.rows;
    h.columns = zebct3.unknowns;
    h.origins = cnuct3.norigins;
    h.terms = cnuct3.nterms;
    exchange::write_matb_header(luunit.matb, h);
}

bool has_incident_wave() { return incident_field_cases() > 0; }

bool has_monostatic_diagram() {
    for (int32_t k = 1; k <= dirc7.nfar; ++k)
        if (dirc7.mode(k) == kMonostatic) return true;
    return false;
}

// PRESM in the column layout for the n node values, with its layout on the listing.
void create_presm() {
    const exchange::ColumnLayout layout = exchange::presm_layout(zebct3.n);
    dirc7.mono_records = layout.records;
    dirc7.mono_values = layout.terms;
    dirc7.mono_record_bytes = layout.recl;
    luunit.presm = 0;
    opnfd("PRESM   ", layout.recl, 'U', luunit.presm);
    nwpage(5);
    vormsg(kKey, lunit.listing, 2);
    lvlctr.set_int(4, layout.terms);
    lvlctr.set_int(5, layout.recl);
    vormsg(kKey, lunit.listing, 3);
    lvlctr.set_int(4, layout.records);
    vormsg(kKey, lunit.listing, 4);
}

// VECS: the node codes and the image node of every node under every symmetry operation.
void create_vecs() {
    remove_stale("VECS    ");
    luunit.vecs = 0;
    opnfs("VECS    ", kSequentialRecl, 'U', luunit.vecs);
    exchange::Vecs v;
    v.n = zebct3.n;
    v.images = sympb2.free_images;
    for (int32_t i = 1; i <= v.n; ++i) v.codes.push_back(sympb2.node_flag(i));
    for (int32_t s = 1; s <= v.images; ++s)
        for (int32_t i = 1; i <= v.n; ++i) v.image_nodes.push_back(sympb2.inod(i, s));
    exchange::write_vecs(luunit.vecs, v);
}

}  // namespace

void check_time_convention() {
    if (zebct2.time_sign != 1.0f)
        fatal_message(kKey, kWrongTimeConvention, kRefusedExit, FatalUnits::terminal_listing, 1);
}

void preef1() {
    trace_stage("preef1");
    if (zebtrn1.analysis == 2) {
        presize_time_domain_matrix();
        return;
    }
    if (zebtrn1.analysis != 1) return;
    // Checked before any file is touched; an earlier file that this run may not replace (one the user made
    // read-only) too.
    check_time_convention();
    static constexpr std::string_view set[] = {"MATA    ", "MATB    ", "PRESB   ", "PRESM   ",
                                               "MATBX   ", "MATBY   ", "MATBZ   ", "VECS    "};
    for (std::string_view lname : set) chkwrt(lname);
    chkwrt("MADEBY  ");
    // The record says the set is being replaced before any file of the earlier one goes.
    begin_made_by(set);
    // The files of the set, the sealed record among them, wait for the commit at the successful end: a run
    // stopped after the inversion leaves none of them in place.
    rio::keep_commits_for_the_end();

    remove_stale("MATA    ");
    luunit.mata = 0;
    taklu(luunit.mata);
    if (zebct3.formulation == kHelmholtz || zebct3.formulation == kCoupling)
        exchange::presize_mata(zebct0.view(), zebct3.rows, zebct3.unknowns, luunit.mata);

    // The vectors of an earlier case would pass for this one's, and so would its coupling matrices.
    remove_stale("PRESB   ");
    remove_stale("PRESM   ");
    for (std::string_view products : {"MATBX   ", "MATBY   ", "MATBZ   "}) remove_stale(products);
    if (zebct3.formulation != kRigidBaffle) {
        create_matb();
        if (has_incident_wave()) {
            luunit.presb = 0;
            opnfs("PRESB   ", kSequentialRecl, 'U', luunit.presb);
        }
        if (has_monostatic_diagram()) create_presm();
    }
    if (sympb2.nf != 0) create_vecs();
}

}  // namespace zeb
