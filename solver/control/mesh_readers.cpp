// Readers of the body and the medium: nodes, boundary elements, the fluid and its side, the exterior
// point, the geometry kind, the axisymmetric integration and the frequency with the wave data that
// follow from it.
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/reader.h"
#include "solver/control/command_loop.h"
#include "solver/control/command_readers.h"
#include "solver/control/command_support.h"
#include "solver/kernels/axisymmetric_tables.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

// A real truncated toward zero, held within the integer range.
int32_t truncate_to_int(float v) {
    constexpr float lo = static_cast<float>(std::numeric_limits<int32_t>::min());
    constexpr float hi = 2147483520.0f;  // largest float below 2^31
    if (!(v >= lo)) return v != v ? 0 : std::numeric_limits<int32_t>::min();
    if (v > hi) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

// A node record holds one node: cells left on the record after its values are values that no read takes
// (part of a second node, which the next node would otherwise take as its coordinates), and the run stops
// naming the line and those cells (LECZEB 7). TAKEN is the number of cells that belong to the node.
void refuse_rest_of_record(int32_t taken) {
    int32_t line = 0;
    const std::string record = current_record(line);
    std::size_t p = 0;
    for (int32_t k = 0; k < taken && p != std::string::npos; ++k) {
        p = record.find(' ', p);
        if (p != std::string::npos) ++p;
    }
    unread_values(line, p == std::string::npos ? std::string_view() : std::string_view(record).substr(p));
}

// The element kind whose keyword is W; nullptr for any other word.
const ElementKind* kind_named(const Name8& w) {
    for (const ElementKind& k : kElementKinds)
        if (w == k.name) return &k;
    return nullptr;
}

// Every element kind has at most 8 nodes, so the list cannot run past its end once the element
// count is held to its limit.
static_assert(kMaxListPositions >= kMaxElements * kMaxElementNodes);

// A node record: its three coordinates (fewer leave the others 0), then NODA and NODB.
constexpr int32_t kNodeCellsRead = 5;

// Refusals of NODES and ELEMENTS.
constexpr int32_t kTooManyNodes = 3, kNodesAfterLoad = 5, kCoordinateNotHeld = 6;
constexpr int32_t kMaxHarmonic = kAxiMaxPoints / 2;  // NHARMONI
constexpr int32_t kTooManyElements = 4, kWrongNodeCount = 6, kNoTypeForGroup = 7, kCommandForType = 8;

// True when W is a command keyword of either language, given whole.
bool names_a_command(const Name8& w) {
    for (const auto* row : {&kCommandsFrench, &kCommandsEnglish})
        for (const Name8& c : *row)
            if (w == c) return true;
    return false;
}

// The displacement arrays of a load case hold one value per node read before its PROPAGAT command:
// nodes added after it would have none, and the stages would read past the arrays.
void refuse_nodes_after_displacements() {
    for (int32_t l = 1; l <= zebct3.load_cases && l <= kMaxLoadCases; ++l) {
        if (!depla1.data(l).allocated()) continue;
        lvlctr.set_int(4, l);
        fatal_message("ZEBL1", kNodesAfterLoad, kRefusedExit, FatalUnits::terminal_listing, 2);
    }
}

// A value of node I's record written as a number that no finite 32-bit real holds (NaN, an infinity, or
// beyond the range): the blocks and the files hold the coordinates as such reals, and read as the end of the
// data list the value would end NODES there and send the next node records to the command loop. The run
// stops naming the node, the record's line and the value as written (ZEBL1 6).
[[noreturn]] void refuse_unheld_value(int32_t i, const std::string& text) {
    lvlctr.set_int(4, i);
    lvlctr.set_int(5, current_record_line());
    const auto texts = static_cast<int32_t>((text.size() + 7) / 8);
    lvlctr.set_int(6, texts);
    std::string cell = text;
    cell.resize(static_cast<std::size_t>(8 * texts), ' ');
    // The texts start at a pair of words (word 8), as the message codes read them.
    for (int32_t k = 0; k < texts; ++k)
        lvlctr.set_text(8 + 2 * k, std::string_view(cell).substr(static_cast<std::size_t>(8 * k), 8));
    fatal_message("ZEBL1", kCoordinateNotHeld, kRefusedExit, FatalUnits::terminal_listing, 3);
}

}  // namespace

// NODES: the nodes are numbered in the order of their records over the whole run; a second command
// appends to the first. Every NODES command comes before the load cases that hold displacements.
void zebl1() {
    refuse_nodes_after_displacements();
    const int32_t level = ctrimp.print_level;
    int32_t n = zebct3.n;
    const int32_t first = n + 1;
    if (level == 4) {
        nwpage(1);
        lvlctr.set_int(4, n);
        vormsg("ZEBL1", lunit.listing, 1);
        nwpage(0);
        nwpage(1);
        vormsg("ZEBL1", lunit.listing, 2);
    }
    for (;;) {
        float v[kNodeCellsRead];
        int32_t count = 0;
        std::string unheld;
        readr_finite(kNodeCellsRead, count, v, unheld);
        if (!unheld.empty()) refuse_unheld_value(n + 1, unheld);
        if (count <= 0) break;
        if (record_unfinished()) refuse_rest_of_record(kNodeCellsRead);
        if (level == 4) {
            nwpage(1);
            fmt::write(lunit.listing, "(1X,5E12.5)", std::span<const float>(v, count));
        }
        if (n >= mesh_limits.nodes) {
            lvlctr.set_int(4, mesh_limits.nodes);
            fatal_message("ZEBL1", kTooManyNodes, kRefusedExit, FatalUnits::listing_terminal, 1);
        }
        ++n;
        for (int c = 0; c < 3; ++c) xyzpt1.xyz(c + 1, n) = v[c];
        xyzpt2.noda(n) = truncate_to_int(v[3]);
        xyzpt2.nodb(n) = truncate_to_int(v[4]);
    }
    if (level >= 3) {
        nwpage(0);
        if (level == 4) {
            nwpage(1);
            lvlctr.set_int(4, n);
            vormsg("ZEBL1", lunit.listing, 1);
            nwpage(1);
            vormsg("ZEBL1", lunit.listing, 4);
        }
        for (int32_t i = first; i <= n; ++i) {
            nwpage(1);
            fmt::write(lunit.listing, "(1X,I5,3(1X,1P,E12.5),2(1X,I5))", i, xyzpt1.xyz(1, i), xyzpt1.xyz(2, i),
                       xyzpt1.xyz(3, i), xyzpt2.noda(i), xyzpt2.nodb(i));
        }
    }
    nwpage(1);
    lvlctr.set_int(4, n);
    vormsg("ZEBL1", lunit.listing, 1);
    zebct3.n = n;
}

// ELEMENTS: groups of elements of one type; the elements are numbered in the order of their records
// over the whole run and a second command appends its elements and node lists to the first.
void zebl2() {
    const bool echo = ctrimp.print_level >= 2;
    int32_t ne = zebct3.ne;
    int32_t nl = elemen.nl;
    if (echo) {
        nwpage(0);
        nwpage(1);
        vormsg("ZEBL2", lunit.listing, 1);
    }
    const ElementKind* type = nullptr;  // the kind of the current group
    for (;;) {
        Name8 w;
        const int32_t got = read_word(w);
        if (echo) {
            nwpage(1);
            lvlctr.set_text(4, w.view());
            vormsg("ZEBL2", lunit.listing, 2);
        }
        if (got <= 0) break;
        const ElementKind* named = kind_named(w);
        // A command word where a group type is awaited: the empty record that ends the groups is
        // missing, and reading the commands that follow as elements would only confuse.
        if (!named && names_a_command(w)) {
            lvlctr.set_int(4, ne);
            lvlctr.set_text(6, w.view());
            fatal_message("ZEBL2", kCommandForType, kRefusedExit, FatalUnits::terminal_listing, 2);
        }
        if (!named) {
            nwpage(1);
            vormsg("ZEBL2", lunit.listing, 3);
            // Without an earlier group of this command there is no type to read the group with.
            if (!type) {
                lvlctr.set_text(4, w.view());
                fatal_message("ZEBL2", kNoTypeForGroup, kRefusedExit, FatalUnits::terminal_listing, 1);
            }
        } else {
            type = named;
        }
        for (;;) {
            int32_t nodes[kMaxElementNodes];
            int32_t count = 0;
            readi(kMaxElementNodes, count, nodes);
            if (count <= 0) break;
            if (ne >= mesh_limits.elements) {
                lvlctr.set_int(4, mesh_limits.elements);
                fatal_message("ZEBL2", kTooManyElements, kRefusedExit, FatalUnits::terminal_listing, 1);
            }
            ++ne;
            if (echo) {
                nwpage(1);
                lvlctr.set_int(4, ne);
                lvlctr.set_int(5, type->nodes);
                for (int32_t k = 0; k < type->nodes; ++k) lvlctr.set_int(6 + k, nodes[k]);
                vormsg("ZEBL2", lunit.listing, 5);
            }
            if (count != type->nodes) {
                lvlctr.set_int(4, ne);
                lvlctr.set_text(6, w.view());
                fatal_message("ZEBL2", kWrongNodeCount, kRefusedExit, FatalUnits::listing_terminal, 1);
            }
            elemln.line(ne) = current_record_line();
            elemen.ityp(ne) = type->code;
            elemen.ideb(ne) = nl + 1;
            for (int32_t k = 1; k <= type->nodes; ++k) elemen.list(nl + k) = nodes[k - 1];
            nl += type->nodes;
            elemen.nl = nl;
            zebct3.ne = ne;
        }
    }
    elemen.nl = nl;
    zebct3.ne = ne;
}

// MATERIAL: the name of the medium, then its bulk modulus and density.
void zebl3() {
    Name8 name;
    if (read_word(name) != 1) fatal_message("ZEBL3", 1, kRefusedExit, FatalUnits::terminal_listing, 1);
    nwpage(2);
    lvlctr.set_text(4, name.view());
    vormsg("ZEBL3", lunit.listing, 2);
    float v[2];
    const int32_t count = read_reals(2, v);
    mater.bulk = v[0];
    mater.density = v[1];
    if (count != 2) fatal_message("ZEBL3", 3, kRefusedExit, FatalUnits::terminal_listing, 1);
    nwpage(3);
    lvlctr.set_real(4, mater.bulk);
    lvlctr.set_real(5, mater.density);
    vormsg("ZEBL3", lunit.listing, 4);
}

// FLUID: the side of the body on which the fluid lies.
void zebl34() {
    static const Keywords<2> sides{{"EXTERNE", "INTERNE"}, {"OUTSIDE", "INSIDE"}};
    Name8 w;
    if (read_word(w) != 1) fatal_message("ZEBL34", 1, kRefusedExit, FatalUnits::terminal_listing, 1);
    const int32_t side = match(sides, w);
    if (side == 0) fatal_message("ZEBL34", 2, kRefusedExit, FatalUnits::terminal_listing, 1);
    zebct4.fluid_side = side;
    nwpage(2);
    vormsg("ZEBL34", lunit.listing, side == 1 ? 3 : 4);  // messages: ZEBL34 3 4
}

// EXTERNAL: the exterior point that orients the normals; missing coordinates are 0.0.
void zebl15() {
    float v[3];
    read_reals(3, v);
    for (int c = 0; c < 3; ++c) zebct2.exterior[c] = v[c];
    nwpage(3);
    for (int c = 0; c < 3; ++c) lvlctr.set_real(4 + c, v[c]);
    vormsg("ZEBL15", lunit.listing, 1);
}

// PROBLEM: three-dimensional, axisymmetric, or axisymmetric under one Fourier harmonic of the load.
void zebl28() {
    static const Keywords<3> kinds{{"3D", "AXI", "OBLIQUEA"}, {"3D", "AXI", "OBLICAXI"}};
    Name8 w;
    if (read_word(w) != 1) fatal_message("ZEBL28", 1, kRefusedExit, FatalUnits::terminal_listing, 1);
    const int32_t kind = match(kinds, w);
    if (kind == 0) fatal_message("ZEBL28", 2, kRefusedExit, FatalUnits::terminal_listing, 1);
    zebct3.geometry = kind;
    nwpage(2);
    vormsg("ZEBL28", lunit.listing, 2 + kind);  // messages: ZEBL28 3 4 5
    // A SYMMETRY command before PROBLEM has taken its free planes on a mesh then seen as three-dimensional.
    if (kind != kGeometry3D) refuse_free_planes_on_meridian();
    if (kind != kGeometryOblique) return;
    Name8 h;
    read_word(h);
    if (!(h == "NHARMONI")) fatal_message("ZEBL28", 6, kRefusedExit, FatalUnits::terminal_listing, 1);
    if (read_int(zebct3.harmonic) != 1) fatal_message("ZEBL28", 7, kRefusedExit, FatalUnits::terminal_listing, 1);
    // The ring rules of a stage hold at most kAxiMaxPoints points: a harmonic of more than half as many
    // waves round the ring is not integrated; the harmonic number counts from 0.
    if (zebct3.harmonic < 0 || zebct3.harmonic > kMaxHarmonic) {
        lvlctr.set_int(4, zebct3.harmonic);
        lvlctr.set_int(5, kMaxHarmonic);
        fatal_message("ZEBL28", 9, kRefusedExit, FatalUnits::terminal_listing, 1);
    }
    nwpage(1);
    lvlctr.set_int(4, zebct3.harmonic);
    vormsg("ZEBL28", lunit.listing, 8);
}

// INTEGAXI: elliptic integrals or direct Gauss-Legendre quadrature for axisymmetric elements.
void zebl30() {
    static const Keywords<2> methods{{"ELLIPTIQ", "GAUSSLEG"}, {"ELLIPTIC", "GAUSSLEG"}};
    Name8 w;
    if (read_word(w) != 1) fatal_message("ZEBL30", 1, kRefusedExit, FatalUnits::terminal_listing, 1);
    const int32_t method = match(methods, w);
    if (method == 0) fatal_message("ZEBL30", 2, kRefusedExit, FatalUnits::terminal_listing, 1);
    zebct3.axi_integration = method;
    nwpage(2);
    vormsg("ZEBL30", lunit.listing, 2 + method);  // messages: ZEBL30 3 4
}

// FREQUENC: the frequency, and the sound speed, wave number, wavelength and angular frequency from
// the MATERIAL values present.
void zebl4() {
    float f = 0.0f;
    const int32_t count = read_real(f);
    zebct2.f = f;
    if (count != 1) fatal_message("ZEBL4", 1, kRefusedExit);
    // Without a usable medium the sound speed would be computed from zeros: MATERIAL must come first.
    if (!(mater.bulk > 0.0f) || !(mater.density > 0.0f)) {
        lvlctr.set_real(4, mater.bulk);
        lvlctr.set_real(5, mater.density);
        fatal_message("ZEBL4", 7, kRefusedExit, FatalUnits::terminal_listing, 2);
    }
    const float c = std::sqrt(mater.bulk / mater.density);
    const double pi = zebct1.pi;
    // The sound speed, the wave number and the wavelength are printed and used as 32-bit reals: values
    // near the ends of their range (a frequency below 0, or MATERIAL values near 1E38 or 1E-38) would
    // reach the tables as infinities.
    const auto fits = [](double v) { return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max(); };
    if (!(f >= 0.0f) || !fits(c) || !(c > 0.0f) || !fits(2.0 * pi * f / c) ||
        (f != 0.0f && !fits(static_cast<double>(c) / f))) {
        lvlctr.set_real(4, f);
        lvlctr.set_real(5, c);
        fatal_message("ZEBL4", 8, kRefusedExit, FatalUnits::terminal_listing, 2);
    }
    zebct2.c = c;
    zebct2.k = 2.0 * pi * f / c;
    if (f != 0.0f) zebct2.wavelength = static_cast<double>(c) / f;
    zebct2.omega = 2.0 * pi * f;
    nwpage(5);
    lvlctr.set_real(4, f);
    vormsg("ZEBL4", lunit.listing, 2);
    lvlctr.set_real(4, static_cast<float>(zebct2.k));
    vormsg("ZEBL4", lunit.listing, 3);
    if (f != 0.0f) {
        lvlctr.set_real(4, static_cast<float>(zebct2.wavelength));
        vormsg("ZEBL4", lunit.listing, 4);
    } else {
        vormsg("ZEBL4", lunit.listing, 5);
    }
    lvlctr.set_real(4, c);
    vormsg("ZEBL4", lunit.listing, 6);
}

}  // namespace zeb
