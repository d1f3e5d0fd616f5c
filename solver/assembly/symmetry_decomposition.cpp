// Symmetry decomposition of a case. With NF free planes the problem is split into 2^NF cases, each
// solved on the generating part of the mesh: every free plane becomes a plane of symmetric or
// antisymmetric load according to the case, and nodes, elements and prescribed displacements are
// compacted to the generating part, whose choice does not depend on the case.
#include "solver/assembly/symmetry_decomposition.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "solver/assembly/assembly.h"
#include "solver/control/symmetry_signs.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

namespace {

constexpr std::string_view kPreelm = "PREELM  ";
constexpr int32_t kNodesPerLine = 10;  // kept nodes per listing line
constexpr int32_t kPlaneMessage = 4;   // messages 4, 5, 6: the planes XOY, XOZ, YOZ

// Symmetric (S) or antisymmetric (A) load on each free plane, in the order of the free planes, for
// each case of two and of three free planes; with one free plane case 1 is S and every other A.
// Three planes are ordered by their number of antisymmetric planes.
constexpr std::string_view kCases2[] = {"SS", "SA", "AS", "AA"};
constexpr std::string_view kCases3[] = {"SSS", "SSA", "SAS", "ASS", "SAA", "ASA", "AAS", "AAA"};

// Step 3 and 4: the free planes appended to the symmetric or antisymmetric list of the case, the
// combined list rebuilt and its sign table recomputed.
void free_planes_to_load_planes() {
    const std::string_view pattern = case_pattern(sympb2.nf, sympb2.current_case);
    for (int32_t j = 1; j <= static_cast<int32_t>(pattern.size()); ++j) {
        const int32_t code = sympb2.free_planes(j);
        if (pattern[j - 1] == 'S') {
            sympb2.ns += 1;
            sympb2.sym_planes(sympb2.ns) = code;
        } else {
            sympb2.na += 1;
            sympb2.anti_planes(sympb2.na) = code;
        }
    }
    sympb2.nload += sympb2.nf;
    int32_t* p = sympb2.load_planes.data();
    p = std::copy_n(sympb2.sym_planes.data(), sympb2.ns, p);
    std::copy_n(sympb2.anti_planes.data(), sympb2.na, p);
    // SGNB(., c): the factors of coordinate c in the images of the load planes.
    const auto signs = [](int32_t c) { return std::span<float, kMaxImages>(sympb1.sgnb.column(c), kMaxImages); };
    valsym(sympb2.nload, sympb2.load_planes.span(), signs(1), signs(2), signs(3), sympb2.load_images);
    sympb2.nf = 0;
    sympb2.free_images = 0;
}

// Step 6: the nodes of the generating part renumbered in ascending order, their coordinates and
// prescribed displacements moved to their new numbers. IPOS(i) is the new number of kept node i.
void compact_nodes(std::vector<int32_t>& ipos) {
    const bool list = ctrimp.print_level > 2;
    std::vector<int32_t> line;
    if (list) vormsg(kPreelm, lunit.listing, 1);
    int32_t count = 0;
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        if (sympb2.node_flag(i) != 1) continue;
        ++count;
        ipos[i] = count;
        std::copy_n(xyzpt1.xyz.column(i), 3, xyzpt1.xyz.column(count));
        for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
            if (zebct3.load_kind(l) != kDisplacement) continue;
            for (auto* a : {&depla1, &depla2, &depla3}) a->data(l)(count) = a->data(l)(i);
        }
        if (!list) continue;
        line.push_back(i);
        if (static_cast<int32_t>(line.size()) == kNodesPerLine) {
            rio::write_line(lunit.listing, fmt::free_form(std::span<const int32_t>(line)));
            line.clear();
        }
    }
    if (!line.empty()) rio::write_line(lunit.listing, fmt::free_form(std::span<const int32_t>(line)));
    zebct3.n = count;
    zebct3.rows = count;
}

// Step 7: the generating elements packed in ascending order, 6 list positions for a 6-node element
// and 8 for any other, their nodes renumbered. A 3- or 4-node element keeps its own nodes and zeros
// after them; an element of no known type keeps 8 nodes. The new list is built aside, and each
// element's nodes are read before its new position is stored over an old one.
void compact_elements(const std::vector<int32_t>& ipos) {
    std::vector<int32_t> list;
    int32_t count = 0;
    for (int32_t e = 1; e <= zebct3.ne; ++e) {
        if (sympb2.elem_flag(e) != 1) continue;
        const int32_t type = elemen.ityp(e);
        const int32_t own = element_kind(type) != nullptr ? element_nodes(type) : kMaxElementNodes;
        const int32_t width = type == kInteg6 ? 6 : kMaxElementNodes;
        const int32_t start = static_cast<int32_t>(list.size()) + 1;
        for (int32_t k = 1; k <= width; ++k) list.push_back(k <= own ? ipos[elemen.node(e, k)] : 0);
        ++count;
        elemen.ityp(count) = type;
        elemen.ideb(count) = start;
    }
    std::copy(list.begin(), list.end(), elemen.list.data());
    zebct3.ne = count;
}

// The planes of a list on the listing, one line each.
void print_planes(const Table<int32_t, 3>& codes, int32_t count) {
    for (int32_t p = 1; p <= count; ++p) {
        nwpage(1);
        vormsg(kPreelm, lunit.listing, kPlaneMessage + codes(p) - 1);  // messages: PREELM 4 5 6
    }
}

// Step 8: the banner of the case on the terminal and the listing, the reduced sizes in case 1 and
// the load-symmetry planes of the case.
void print_case_tables() {
    nwpage(4);
    timep(timer1.time);
    const std::string stars = " " + std::string(71, '*');
    rio::write_line(lunit.term_out, stars);
    lvlctr.set_int(4, sympb2.current_case);
    lvlctr.set_text(6, timer1.time.view());
    vormsg(kPreelm, lunit.term_out, 8);
    rio::write_line(lunit.listing, "");
    rio::write_line(lunit.listing, stars);
    rio::write_line(lunit.listing, "");
    vormsg(kPreelm, lunit.listing, 8);
    if (sympb2.current_case == 1) {
        nwpage(3);
        lvlctr.set_int(4, zebct3.ne);
        lvlctr.set_int(5, zebct3.n);
        vormsg(kPreelm, lunit.listing, 2);
    }
    if (sympb2.ns > 0) {
        nwpage(2);
        vormsg(kPreelm, lunit.listing, 3);
        print_planes(sympb2.sym_planes, sympb2.ns);
    }
    if (sympb2.na > 0) {
        nwpage(2);
        vormsg(kPreelm, lunit.listing, 7);
        print_planes(sympb2.anti_planes, sympb2.na);
    }
}

}  // namespace

std::string_view case_pattern(int32_t nf, int32_t c) {
    if (nf == 1) return c == 1 ? "S" : "A";
    if (nf == 2 && c >= 1 && c <= 4) return kCases2[c - 1];
    if (nf == 3 && c >= 1 && c <= 8) return kCases3[c - 1];
    return {};
}

void preelm(int32_t mode) {
    trace_stage("preelm", mode);
    if (sympb2.current_case == 1)
        save_complete_case();
    else
        inielm();
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        switch (zebct3.load_kind(l)) {
            case kPointSources:
                prelm1(l);
                break;
            case kDisplacement:
                prelm2(l);
                break;
            case kScattering:
                prelm3(l);
                break;
            default:
                break;
        }
    }
    free_planes_to_load_planes();
    // IPOS keeps, for a node that is not kept, whatever an earlier case left there.
    static std::vector<int32_t> ipos(kMaxNodes + 1);
    compact_nodes(ipos);
    compact_elements(ipos);
    if (mode == 1) print_case_tables();
}

}  // namespace zeb
