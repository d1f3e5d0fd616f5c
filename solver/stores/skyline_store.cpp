// The column-segment store of SKYLINE storage as the assembly fills it: the element columns of "ACOL8"
// added into the upper store (column c holds rows c down to 1) and the lower store (row r holds columns r
// down to 1), complete columns read back out of both, and the free terms subtracted from the diagonal of
// the upper store. One page of each store is in memory ("CDA" upper, "CDA2" lower, described by zebct3
// words 46-49 and 50-53); a page change writes the page in memory and reads the wanted one. The walks
// start at the page in memory and visit the pages in a cyclic order, so that one call loads a page at
// most once and an element whose nodes all lie in the upper page in memory moves nothing.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <span>
#include <string_view>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/startup.h"
#include "solver/kernels/matrix_view.h"
#include "solver/state/run_blocks.h"
#include "solver/stores/stores.h"

namespace zeb {

namespace {

// The bound as the single-precision 1.001 reads in double precision.
constexpr double kAlphaBound = static_cast<double>(1.001f);

// One of the two stores: its page file, its page buffer and the descriptor of the page in memory.
struct Side {
    int32_t unit;
    std::span<dcomplex> buf;
    std::span<int32_t, 4> desc;
    bool wrote = false;  // cldskr: the page in memory already written back in this call

    int32_t page() const { return desc[0]; }
    int32_t first() const { return desc[2]; }
    int32_t next() const { return desc[3]; }
    bool holds(int32_t c) const { return first() <= c && c < next(); }
    // Page P in memory: the page held is written first when WRITE_BACK() says so, then P read with its
    // descriptor.
    template <class WriteBack>
    void load(int32_t p, WriteBack write_back) {
        if (page() == p) return;
        if (write_back()) ewrtap(unit, page(), buf, desc, 2);
        ewrtap(unit, p, buf, desc, 1);
    }
};

Side upper() { return {zebct3.col_unit, matri3.span(), std::span<int32_t, 4>(zebct3.col_page_desc)}; }
Side lower() { return {zebct3.blc_unit, matri4.span(), std::span<int32_t, 4>(zebct3.blc_page_desc)}; }

// The page whose columns hold column C.
int32_t page_of(int32_t c) {
    int32_t lo = 1, hi = zebct3.pages;
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        if (c < zebct3.page_table(3, mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Offset (from 0) in its page of the segment of column (or row) C, a page whose first column is T2: the
// segment holds the terms of rows (columns) C, C - 1, ..., 1 in that order.
int64_t segment(int64_t c, int64_t t2) { return c * (c - 1) / 2 - (t2 - 1) * t2 / 2; }

// The element's nodes in increasing order, equal numbers in their order in NODES: node s[k] is element
// column o[k] (both from 0).
struct Order {
    std::vector<int32_t> s, o;
    explicit Order(std::span<const int32_t> nodes) : s(nodes.size()), o(nodes.size()) {
        std::iota(o.begin(), o.end(), 0);
        std::stable_sort(o.begin(), o.end(), [&](int32_t a, int32_t b) { return nodes[a] < nodes[b]; });
        for (std::size_t k = 0; k < o.size(); ++k) s[k] = nodes[static_cast<std::size_t>(o[k])];
    }
};

// The upper store's walk: OP(c, element column) on every node, the nodes of the page in memory first,
// then the others in increasing order, cyclically, changing page when a node lies outside it.
template <class WriteBack, class Op>
void walk_upper(Side& u, const Order& ord, WriteBack write_back, Op op) {
    const auto nne = static_cast<int32_t>(ord.s.size());
    int32_t k0 = 0;
    if (ord.s.front() < u.next() && ord.s.back() >= u.first()) {
        while (ord.s[static_cast<std::size_t>(k0)] < u.first()) ++k0;
        if (ord.s[static_cast<std::size_t>(k0)] >= u.next()) k0 = 0;
    }
    for (int32_t v = 0; v < nne; ++v) {
        const auto k = static_cast<std::size_t>((k0 + v) % nne);
        const int32_t c = ord.s[k];
        if (!u.holds(c)) u.load(page_of(c), write_back);
        op(c, ord.o[k]);
    }
}

// The lower store's walk: every page from the one holding the smallest node to the last, the page in
// memory first when it is among them, OP(page) on each.
template <class WriteBack, class Op>
void walk_lower(Side& l, const Order& ord, WriteBack write_back, Op op) {
    const int32_t p1 = page_of(ord.s.front()), np = zebct3.pages;
    const int32_t start = ord.s.front() < l.next() ? l.page() : p1;
    for (int32_t p = start; p <= np; ++p) {
        l.load(p, write_back);
        op();
    }
    for (int32_t p = p1; p < start; ++p) {
        l.load(p, write_back);
        op();
    }
}

}  // namespace

void cldsk2(int32_t nne, std::span<const int32_t> nodes) {
    if (nne <= 0) return;
    const int32_t n = zebct3.n;
    const MatrixView<dcomplex> acol(matri8.ptr, n);
    const Order ord(nodes.first(static_cast<std::size_t>(nne)));
    Side u = upper(), l = lower();
    const auto always = [] { return true; };
    walk_upper(u, ord, always, [&](int32_t c, int32_t col) {
        dcomplex* seg = u.buf.data() + segment(c, u.first());
        const dcomplex* from = acol.ptr(1, col + 1);
        for (int32_t r = 1; r <= c; ++r) seg[c - r] += from[r - 1];
    });
    walk_lower(l, ord, always, [&]() {
        const int32_t t2 = l.first(), t3 = l.next();
        for (int32_t k = 0; k < nne; ++k) {
            const int32_t c = ord.s[static_cast<std::size_t>(k)];
            const dcomplex* from = acol.ptr(1, ord.o[static_cast<std::size_t>(k)] + 1);
            for (int32_t r = std::max(t2, c); r < t3; ++r) l.buf[segment(r, t2) + (r - c)] += from[r - 1];
        }
    });
}

void cldskr(int32_t nne, std::span<const int32_t> nodes) {
    if (nne <= 0) return;
    const int32_t n = zebct3.n;
    const MatrixView<dcomplex> acol(matri8.ptr, n);
    const Order ord(nodes.first(static_cast<std::size_t>(nne)));
    Side u = upper(), l = lower();
    // Nothing changes: only the page held on entry may differ from its file, so each store writes back
    // at its first change only.
    const auto first_change = [](Side& s) {
        return [&s] {
            const bool w = !s.wrote && zebct3.pages > 1;
            s.wrote = true;
            return w;
        };
    };
    walk_lower(l, ord, first_change(l), [&]() {
        const int32_t t2 = l.first(), t3 = l.next();
        for (int32_t k = 0; k < nne; ++k) {
            const int32_t c = ord.s[static_cast<std::size_t>(k)];
            dcomplex* to = acol.ptr(1, ord.o[static_cast<std::size_t>(k)] + 1);
            for (int32_t r = std::max(t2, c); r < t3; ++r) to[r - 1] = l.buf[segment(r, t2) + (r - c)];
        }
    });
    walk_upper(u, ord, first_change(u), [&](int32_t c, int32_t col) {
        const dcomplex* seg = u.buf.data() + segment(c, u.first());
        dcomplex* to = acol.ptr(1, col + 1);
        for (int32_t r = 1; r <= c; ++r) to[r - 1] = seg[c - r];
    });
}

void angca() {
    Side u = upper();
    bool bad = false;
    for (int32_t p = 1; p <= zebct3.pages; ++p) {
        u.load(p, [] { return false; });
        const int32_t t2 = u.first();
        for (int32_t j = t2; j < u.next(); ++j) {
            const double alpha = matr13(j);
            if (!(alpha > 0.0 && alpha < kAlphaBound)) {
                report_solid_angle("ANGCA   ", j, alpha, false);
                bad = true;
                continue;
            }
            if (ctrimp.print_level > 1) {
                nwpage(1);
                fmt::write(lunit.listing, "('  Alpha (',I5,') = ',1P,E10.3)", j, alpha);
            }
            dcomplex& d = u.buf[segment(j, t2)];
            d = dcomplex(d.real() - alpha, d.imag());
        }
        ewrtap(u.unit, p, u.buf, u.desc, 2);
    }
    if (bad) end_refused_run();
}

}  // namespace zeb
