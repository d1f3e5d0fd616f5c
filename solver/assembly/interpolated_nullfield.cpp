// The null-field part of an axisymmetric coupled system in the frequency phase of the two-frequency
// interpolation. The Helmholtz rows come from the stored bound matrices; what the coupled formulation
// adds is assembled here at the working frequency, as the direct assembly does it: the null-field terms
// of every generating line about each expansion origin on the axis, their normalisation and transfer
// into the null-field rows, the incident fields of the scattering cases, the release of the work arrays
// of the pass and the monostatic right-hand sides.
#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "solver/assembly/assembly.h"
#include "solver/assembly/incident_field.h"
#include "solver/assembly/monostatic_rhs.h"
#include "solver/assembly/nullfield_coupling.h"
#include "solver/assembly/nullfield_terms.h"
#include "solver/control/command_support.h"
#include "solver/kernels/axisymmetric_tables.h"
#include "solver/kernels/meridian_geometry.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

namespace {

constexpr std::string_view kCnxsmi = "CNXSMI  ", kCnxsml = "CNXSML  ";
constexpr int32_t kOffAxis = 3;

int32_t minutes_of_day() {
    timep(timer1.time);
    const std::string_view t = timer1.time.view();
    return (t[3] - '0') * 10 + (t[4] - '0');
}

// At print level 4: the element's three nodes, then each node with its radius and axial coordinate.
void list_element(const int32_t* nodes, const float* r, const float* z) {
    if (ctrimp.print_level <= 3) return;
    nwpage(1);
    lvlctr.set_int(4, 3);
    for (int a = 0; a < 3; ++a) lvlctr.set_int(5 + a, nodes[a]);
    vormsg(kCnxsml, lunit.listing, 1);
    for (int a = 0; a < 3; ++a) {
        nwpage(1);
        lvlctr.set_int(4, nodes[a]);
        lvlctr.set_real(5, r[a]);
        lvlctr.set_real(6, z[a]);
        vormsg(kCnxsml, lunit.listing, 2);
    }
}

// The null-field terms of element IEL about every expansion origin.
void cnxsml(int32_t iel) {
    int32_t nodes[3];
    float r[3], z[3];
    for (int32_t a = 1; a <= 3; ++a) {
        nodes[a - 1] = elemen.node(iel, a);
        r[a - 1] = xyzpt1.xyz(1, nodes[a - 1]);
        z[a - 1] = xyzpt1.xyz(3, nodes[a - 1]);
    }
    list_element(nodes, r, z);
    ElementLoads disp{};
    if (zebct3.load_kinds == 1 || zebct3.load_kinds == 3 || zebct3.generation == kPreVor) {
        double unrm[3][3] = {};
        dpsi3(1, nodes, r, z, disp, unrm);
    }
    const int32_t norig = cnuct3.norigins;
    for (int32_t o = 1; o <= norig; ++o) {
        cnuct3.current_origin = o;
        const float* orig = cnuct2.orig.column(o);
        // The axisymmetric wave functions are expansions about a point of the axis.
        if (orig[0] != 0.0f || orig[1] != 0.0f)
            fatal_message(kCnxsml, kOffAxis, kRefusedExit, FatalUnits::listing_terminal, 1);
        int32_t mask[3] = {1, 1, 1};
        float zrel[3] = {z[0], z[1], z[2]};
        if (norig != 1 || orig[2] != 0.0f) {
            for (int32_t a = 0; a < 3; ++a) {
                zrel[a] = z[a] - orig[2];
                if (zebct3.close_nodes != 1) continue;
                // The node takes part in the rows of every origin nearest to it, ties included.
                const auto d = [&](int32_t q) {
                    const float dz = z[a] - cnuct2.orig(3, q);
                    return static_cast<float>(std::sqrt(r[a] * r[a] + dz * dz));
                };
                float nearest = d(1);
                for (int32_t q = 2; q <= norig; ++q) nearest = std::min(nearest, d(q));
                mask[a] = d(o) == nearest ? 1 : 0;
            }
            list_element(nodes, r, zrel);
        }
        if (mask[0] + mask[1] + mask[2] > 0) cnxsmw(nodes, r, zrel, disp, mask);
    }
}

// The end of the stage: the work arrays of the null-field pass released, the monostatic right-hand sides.
void cnxsme() {
    if (ctrimp.print_level > 3) edtmat();
    release_array("ACOL8 ", matri8);
    release_array("ZWRK  ", matri7);
    if (zebct3.load_kinds == 2 || zebct3.load_kinds == 3) pimst1();
    timer.assembly += second() - timer.start;
}

}  // namespace

void cnxsmi() {
    trace_stage("cnxsmi");
    timer.start = second();
    nwpage(5);
    rio::write_line(lunit.listing, "");
    rio::write_line(lunit.listing, " *" + std::string(69, '-') + "*");
    stage_banner(kCnxsmi);  // messages: CNXSMI 1
    cgauss(1);
    zebct3.pages = 1;
    int32_t m0 = minutes_of_day();
    const int32_t generating = std::max(zebct3.ne / (sympb2.free_images + 1), 1);
    for (int32_t iel = 1; iel <= zebct3.ne; ++iel) {
        cnxsml(iel);
        const int32_t m = minutes_of_day();
        if (m != m0) {
            lvlctr.set_real(4, static_cast<float>(100 * iel) / static_cast<float>(generating));
            lvlctr.set_text(6, timer1.time.view());
            vormsg(kCnxsmi, lunit.term_out, 2);
            m0 = m;
        }
    }
    if (zebct3.pressure_form == kQuadratic && cnuct2.cnorm != 1.0) norcnq();
    for (int32_t iel = 1; iel <= zebct3.ne; ++iel) cncpl(iel, 3);
    if (zebct3.load_kinds == 2 || zebct3.load_kinds == 3) {
        int32_t ncol = 0;
        pibst1(ncol);
        cmaxi();
        if (zebct3.generation == kPreVor && ncol != 0) stokpi(ncol);
    }
    libaxi();
    cnxsme();
}

}  // namespace zeb
