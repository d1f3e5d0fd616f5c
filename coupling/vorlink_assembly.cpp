// The layout of the coupling-matrix files and the named arrays (ficad), the assembly of Bx, By and Bz
// from the element records of MATB, and the writing of each matrix to its direct-access file. Node
// counts and node numbers are checked before they index a buffer or a column.
#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "coupling/vorlink.h"
#include "exchange/blocks.h"
#include "exchange/exchange_files.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/file_names.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/output_faults.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "runtime/units.h"

namespace zeb::vorlink {

Matri1 matri1;
Matri8 matri8;
Matri9 matri9;

namespace {

constexpr std::string_view kLayout = "FICAD   ";
constexpr std::string_view kElement = "RELTB   ";

// The minute of the time of day (characters 4 and 5 of HH:MM:SS), for the progress lines.
std::string minute_now() {
    timep(timer1.time);
    return timer1.time.str().substr(3, 2);
}

int32_t& coupling_unit(int32_t k) { return k == 1 ? luea1.matbx : k == 2 ? luea1.matby : luea1.matbz; }

exchange::ColumnLayout coupling_layout() { return {luea1.records, luea1.terms, luea1.recl}; }

// Term (row I, column J) of the matrix being built in "A" (N rows, column after column).
dcomplex& term(int64_t i, int64_t j) { return matri1.a.ptr[(j - 1) * vcase.rows + (i - 1)]; }

// Allocates a named array of N values with its report; exhausted memory stops the run.
void allocate(Anchor<dcomplex>& anchor, std::string_view name, int64_t n) {
    const int64_t bytes = n * 16;
    tabdyn(name, bytes, 1);
    getsvm(anchor, n, 16);
    if (anchor.exhausted()) {
        lvlctr.set_text(4, name);
        fatal_message(kLayout, 8, kRefusedFileExit, FatalUnits::terminal_listing, 2);
    }
    impdyn(bytes, 1);
}

// PRESM in the current directory, laid out by the solver for its n node values: record 1 {D, P, n},
// then P columns. Its length must be the case's n and the file must hold its P columns.
void open_presm(int32_t batch) {
    const exchange::ColumnLayout layout = exchange::presm_layout(vcase.n);
    luunit.presm = 0;
    opnfi("PRESM   ", layout.recl, 'U', 'D', luunit.presm, true);
    std::error_code ec;
    const auto size = std::filesystem::file_size(rio::unit_path(luunit.presm), ec);
    if (ec || size < static_cast<std::uintmax_t>(layout.recl)) {
        lvlctr.set_int(4, 0);
        lvlctr.set_int(5, ec ? 0 : static_cast<int32_t>(size / static_cast<std::uintmax_t>(layout.recl)));
        fatal_message(kLayout, 7, kRefusedFileExit, FatalUnits::terminal_listing, 2);
    }
    const exchange::PresmHeader h = exchange::read_presm_header(luunit.presm);
    // Each column holds the M results in place of its n values.
    if (h.n != vcase.n || vcase.columns > vcase.n) {
        lvlctr.set_int(4, h.n);
        lvlctr.set_int(5, vcase.n);
        lvlctr.set_int(6, vcase.columns);
        fatal_message(kLayout, 6, kRefusedFileExit, FatalUnits::terminal_listing, 2);
    }
    // The solver writes PRESM for monostatic diagrams only: at least one diagram and one direction.
    if (h.diagrams < 1 || h.directions < 1) {
        lvlctr.set_int(4, h.diagrams);
        lvlctr.set_int(5, h.directions);
        fatal_message(kLayout, 9, kRefusedFileExit, FatalUnits::terminal_listing, 2);
    }
    const auto records = size / static_cast<std::uintmax_t>(layout.recl);
    const auto want = 1 + static_cast<std::uintmax_t>(h.directions) * layout.records;
    if (records < want) {
        lvlctr.set_int(4, h.directions);
        lvlctr.set_int(5, static_cast<int32_t>(std::min<std::uintmax_t>(records, INT32_MAX)));
        fatal_message(kLayout, 7, kRefusedFileExit, FatalUnits::terminal_listing, 2);
    }
    // Whole records and no more than the header's columns: more would be another case's file.
    if (records > want || size % static_cast<std::uintmax_t>(layout.recl) != 0) {
        lvlctr.set_int(4, h.directions);
        lvlctr.set_int(5, static_cast<int32_t>(std::min<std::uintmax_t>(records, INT32_MAX)));
        fatal_message(kLayout, 10, kRefusedFileExit, FatalUnits::terminal_listing, 2);
    }
    luea2.directions = h.directions;
    nwpage(3);
    lvlctr.set_int(4, h.diagrams);
    lvlctr.set_int(5, h.directions);
    vormsg(kLayout, lunit.listing, 4);
    luea2.chunk2 = std::min(h.directions, batch);
    nwpage(2);
    lvlctr.set_int(4, luea2.chunk2);
    vormsg(kLayout, lunit.listing, 5);
}

}  // namespace

void ficad() {
    const exchange::ColumnLayout layout = exchange::column_layout(vcase.rows);
    luea1.records = layout.records;
    luea1.terms = layout.terms;
    luea1.recl = layout.recl;
    nwpage(8);
    lvlctr.set_int(4, layout.terms);
    lvlctr.set_int(5, layout.recl);
    lvlctr.set_int(6, layout.records);
    vormsg(kLayout, lunit.listing, 1);

    // N <= kBatchTerms (checked with the header), so one record holds a column and a batch at least one.
    const int32_t fit = static_cast<int32_t>(kBatchTerms / layout.values());
    nwpage(3);
    lvlctr.set_int(4, fit);
    vormsg(kLayout, lunit.listing, 2);
    luea2.chunk1 = std::min(vcase.columns, fit);
    nwpage(2);
    lvlctr.set_int(4, luea2.chunk1);
    vormsg(kLayout, lunit.listing, 3);

    luunit.presm = 0;
    luea2.directions = 0;
    luea2.chunk2 = 0;
    if (prsnti("PRESM   ") == 1) open_presm(fit);

    allocate(matri1.a, "A", int64_t{vcase.rows} * vcase.columns);
    allocate(matri8.acol8, "ACOL8", 2 * int64_t{kBatchTerms});
}

void zeroa() { std::fill(matri1.a.span().begin(), matri1.a.span().end(), dcomplex{}); }

void reltb(ElementBuffer& e, int32_t element) {
    const int32_t components = vcase.geometry == 1 ? 3 : 2;
    const exchange::ElementRecord r = exchange::read_element_record(luunit.matb, components, kMaxElementNodes);
    if (r.nodes.empty()) {
        lvlctr.set_int(4, element);
        lvlctr.set_int(5, r.count);
        fatal_message(kElement, 1, kRefusedFileExit, FatalUnits::terminal_listing, 2);
    }
    e.nn = r.count;
    for (int32_t k = 1; k <= e.nn; ++k) {
        const int32_t node = r.nodes[static_cast<std::size_t>(k - 1)];
        if (node < 1 || node > vcase.columns) {
            lvlctr.set_int(4, element);
            lvlctr.set_int(5, node);
            lvlctr.set_int(6, vcase.columns);
            fatal_message(kElement, 2, kRefusedFileExit, FatalUnits::terminal_listing, 2);
        }
        e.nodes[static_cast<std::size_t>(k - 1)] = node;
        const auto at = static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(components);
        const auto kk = static_cast<std::size_t>(k - 1);
        if (components == 3) {
            for (std::size_t d = 0; d < 3; ++d) e.comp[d][kk] = r.normals[at + d];
        } else {
            // A meridian element carries x and z; y is neither read nor used.
            e.comp[0][kk] = r.normals[at];
            e.comp[1][kk] = 0.0;
            e.comp[2][kk] = r.normals[at + 1];
        }
    }
}

void rcoefb(int32_t nn, std::array<dcomplex, kMaxElementNodes>& c) {
    exchange::read_values(luunit.matb, std::span<dcomplex>(c.data(), static_cast<std::size_t>(nn)));
}

void aeltb(int32_t u, const ElementBuffer& e, const std::array<dcomplex, kMaxElementNodes>& c, int32_t k) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(e.nn); ++i)
        term(u, e.nodes[i]) += c[i] * e.comp[static_cast<std::size_t>(k - 1)][i];
}

void racn(const ElementBuffer& e, int32_t k) {
    // W(r, k): the rows r outer, the element's nodes inner.
    std::array<dcomplex, kMaxSupplementaryRows * kMaxElementNodes> w{};
    const int32_t nr = vcase.terms, nn = e.nn;
    for (int32_t o = 1; o <= vcase.origins; ++o) {
        exchange::read_values(luunit.matb, std::span<dcomplex>(w.data(), static_cast<std::size_t>(nr * nn)));
        for (int32_t i = 1; i <= nn; ++i)
            for (int32_t r = 1; r <= nr; ++r)
                term(int64_t{vcase.columns} + int64_t{o - 1} * nr + r, e.nodes[static_cast<std::size_t>(i - 1)]) +=
                    w[static_cast<std::size_t>((r - 1) * nn + (i - 1))] *
                    e.comp[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(i - 1)];
    }
}

void check_matb(int32_t sets) {
    ElementBuffer e;
    std::array<dcomplex, kMaxElementNodes> c{};
    std::array<dcomplex, kMaxSupplementaryRows * kMaxElementNodes> w{};
    for (int32_t set = 1; set <= sets; ++set)
        for (int32_t el = 1; el <= vcase.nel; ++el) {
            reltb(e, el);
            for (int32_t u = 1; u <= vcase.n; ++u) rcoefb(e.nn, c);
            for (int32_t o = 1; o <= vcase.origins && vcase.terms != 0; ++o)
                exchange::read_values(luunit.matb,
                                      std::span<dcomplex>(w.data(), static_cast<std::size_t>(vcase.terms * e.nn)));
        }
    // A header that announces fewer elements than the file holds would leave the rest unread.
    if (exchange::data_after(luunit.matb)) {
        lvlctr.set_int(4, vcase.nel);
        lvlctr.set_int(5, sets);
        fatal_message(kElement, 3, kRefusedFileExit, FatalUnits::terminal_listing, 2);
    }
}

void assembly_pass(int32_t k, std::string_view key, int32_t num) {
    zeroa();
    std::string kept = minute_now();
    ElementBuffer e;
    std::array<dcomplex, kMaxElementNodes> c{};
    for (int32_t el = 1; el <= vcase.nel; ++el) {
        reltb(e, el);
        for (int32_t u = 1; u <= vcase.n; ++u) {
            rcoefb(e.nn, c);
            aeltb(u, e, c, k);
        }
        if (vcase.terms != 0) racn(e, k);
        const std::string now = minute_now();
        if (now != kept) {
            lvlctr.set_real(4, 100.0f * static_cast<float>(el) / static_cast<float>(vcase.nel));
            lvlctr.set_text(6, timer1.time.view());
            vormsg(key, lunit.term_out, num);  // messages: ZEBVOR 8; ZEBAP3 2; ZEBAPX 2
            kept = now;
        }
    }
}

void wmatb(int32_t k, int32_t irep, int32_t nrep) {
    const std::string_view name = coupling_file(k);
    int32_t& lu = coupling_unit(k);
    const exchange::ColumnLayout layout = coupling_layout();
    const int64_t m = vcase.columns;
    if (irep == 1) {
        // The matrix goes to a temporary started empty, which replaces the earlier file (or the file a symbolic
        // link at its name leads to) only when the run puts its files in place: a run that fails keeps it.
        modnam(name);
        rio::stage_file(std::string(current_path()), false);  // a failure is reported by the opening
        lu = 0;
        opnfd(name, layout.recl, 'U', lu);
        // A file that cannot take its size (a full disk) is a failed output like any other: named, exit 1.
        if (const int status = exchange::presize_columns(lu, layout, exchange::kCouplingHeader, m * nrep); status != 0)
            outerr(rio::unit_path(lu), status);
    }
    for (int64_t j = 1; j <= m; ++j) {
        const std::span<const dcomplex> column(&term(1, j), static_cast<std::size_t>(layout.values()));
        exchange::write_column(lu, layout, exchange::kCouplingHeader, (irep - 1) * m + j, column);
    }
}

}  // namespace zeb::vorlink
