// The assembly of the current decomposition case: the Gauss rules of the stage, every element once per
// page of the store (image elements only through their generating element), then the terms that
// belong to the whole formulation: null-field normalisation, coupled terms and the incident fields.
#include <algorithm>
#include <string>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "solver/assembly/assembly.h"
#include "solver/assembly/element_driver.h"
#include "solver/assembly/incident_field.h"
#include "solver/assembly/nullfield_coupling.h"
#include "solver/assembly/nullfield_terms.h"
#include "solver/kernels/axisymmetric_tables.h"
#include "solver/kernels/thread_fit.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

namespace {

constexpr int32_t kImageElement = 2;  // sympb2 element flag of an image element
constexpr std::string_view kAsszeb = "ASSZEB  ";
constexpr int32_t kFourNodeElement = 3;  // element IEL is a 4-node element, which has no integration

int32_t minutes_of_day() {
    timep(timer1.time);
    const std::string_view t = timer1.time.view();
    return (t[3] - '0') * 10 + (t[4] - '0');
}

// SKYLINE pages before the last take only the elements with a node in a column before the next page.
bool element_in_page(int32_t iel, int32_t nnod, int32_t page, int32_t npage) {
    if (zebct3.storage != kSkyline || page >= npage) return true;
    const int32_t next_first = zebct3.page_table(3, page);
    for (int32_t k = 1; k <= nnod; ++k)
        if (elemen.node(iel, k) < next_first) return true;
    return false;
}

}  // namespace

void refuse_four_node_elements(std::string_view key, int32_t num, int32_t lines) {
    for (int32_t iel = 1; iel <= zebct3.ne; ++iel) {
        if (elemen.ityp(iel) != kInteg4) continue;
        lvlctr.set_int(4, iel);
        fatal_message(key, num, kRefusedExit, FatalUnits::terminal_listing, lines);  // messages: ASSZEB 3; DIRPRS 4
    }
}

int32_t element_node_count(int32_t type, int32_t previous) {
    // The 4-node element is refused before any integration: like a code that is no element type, it
    // keeps the count of the element before it.
    const int32_t nodes = type == kInteg4 ? 0 : element_nodes(type);
    return nodes != 0 ? nodes : previous;
}

void asszeb() {
    trace_stage("asszeb");
    fit_threads(zebct3.rows);
    timer.start = second();
    const bool harmonic = zebtrn1.analysis == 1;
    nwpage(5);
    rio::write_line(lunit.listing, "");
    rio::write_line(lunit.listing, " *" + std::string(69, '-') + "*");
    timep(timer1.time);
    nwpage(2);
    rio::write_line(lunit.listing, "");
    lvlctr.set_text(4, timer1.time.view());
    if (harmonic) vormsg(kAsszeb, lunit.term_out, 1);
    vormsg(kAsszeb, lunit.listing, 1);
    list_stage_threads();

    refuse_four_node_elements(kAsszeb, kFourNodeElement, 2);
    cgauss(1);

    int32_t npage = 1;
    if (zebct3.storage == kSkyline)
        npage = zebct3.pages;
    else
        zebct3.pages = 1;
    int32_t m0 = minutes_of_day();
    int32_t passed = 0;
    int32_t nnod = 0;
    // The generating elements, at least one so that a small mesh cannot divide by zero.
    const int32_t generating = std::max(zebct3.ne / (sympb2.free_images + 1), 1);
    // The progress line on the terminal, once a minute, after the element's work.
    auto progress = [&](int32_t) {
        passed += 1;
        const int32_t m = minutes_of_day();
        if (m != m0 && harmonic) {
            lvlctr.set_real(4, static_cast<float>(passed * 100) / static_cast<float>(generating));
            lvlctr.set_text(6, timer1.time.view());
            vormsg(kAsszeb, lunit.term_out, 2);
            m0 = m;
        }
    };
    const bool batched = batched_element_pass();
    for (int32_t page = 1; page <= npage; ++page) {
        zebct3.current_page = page;
        ElementBatch batch(progress);
        for (int32_t iel = 1; iel <= zebct3.ne; ++iel) {
            nnod = element_node_count(elemen.ityp(iel), nnod);
            if (!element_in_page(iel, nnod, page, npage)) continue;
            if (sympb2.nf != 0 && sympb2.elem_flag(iel) == kImageElement) continue;
            if (batched) {
                eicnel(iel, nnod, &batch);
            } else {
                eicnel(iel, nnod);
                progress(iel);
            }
        }
        batch.finish();
    }
    if (npage > 1) caflsh();

    if (zebct3.formulation != kHelmholtz && zebct3.pressure_form == kQuadratic && cnuct2.cnorm != 1.0) norcnq();
    if (zebct3.formulation == kCoupling) {
        begin_series_top_rows();
        nnod = 0;
        for (int32_t iel = 1; iel <= zebct3.ne; ++iel) {
            nnod = element_node_count(elemen.ityp(iel), nnod);
            cncpl(iel, nnod);
        }
    }
    if (zebct3.load_kinds == 2 || zebct3.load_kinds == 3) {
        int32_t ncol = 0;
        if (zebct3.geometry == kGeometryOblique)
            pibst2(ncol);
        else if (harmonic)
            pibst1(ncol);
        else if (zebct3.generation == 0)
            pitr();
        if (zebct3.formulation == kNullField || zebct3.formulation == kCoupling) {
            if (zebct3.geometry == kGeometry3D)
                cml3d();
            else if (zebct3.geometry == kGeometryAxi)
                cmaxi();
            else
                cmqobl();
        }
        if (zebct3.generation == kPreVor && harmonic && ncol != 0) stokpi(ncol);
    }
    if (zebct3.geometry == kGeometryAxi || zebct3.geometry == kGeometryOblique) libaxi();
}

}  // namespace zeb
