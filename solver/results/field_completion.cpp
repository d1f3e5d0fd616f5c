// Completion of the field's node coefficients over the geometry-only symmetry planes. The element loop
// integrates the generating elements only, while every node of the mirror part has a value of its own in
// the solution. A mirror operation maps the mesh onto itself, so the coefficient of the mirror node op(i)
// at the mirror point op(k) is that of node i at point k, and a node on the planes of op also collects, at
// each point k, the coefficient it has at op(k). A point whose mirror is not a point of its diagram cannot
// be completed that way: the element loop integrated the mirror contributions of such points into the
// "MTDRSM" records, added here last.
#include "solver/results/field_completion.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "solver/state/field_blocks.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "SYMDIR  ";
constexpr int32_t kGeneratingNode = 1;  // node flag of a node of a generating element

// One record of a work file or one node's values at the points of a diagram. The direction tables
// refuse more than kMaxDirections points in a request when there are geometry-only planes, so a
// diagram's values and its missing-image numbers fit.
using Values = std::array<dcomplex, kMaxDirections>;

void read_values(int32_t lu, int32_t rec, dcomplex* values, int32_t count) {
    rio::read_direct(lu, rec, std::as_writable_bytes(std::span(values, static_cast<std::size_t>(count))));
}

void write_values(int32_t lu, int32_t rec, const dcomplex* values, int32_t count) {
    if (rio::write_direct(lu, rec, std::as_bytes(std::span(values, static_cast<std::size_t>(count)))) != 0)
        rio::fatal(lu, "a field work record cannot be written");
}

// The values of one node at the points of a diagram, point k at (k): a column of "FMAT" (stride n) or a
// record held in a buffer.
struct NodeRow {
    dcomplex* first = nullptr;
    int64_t stride = 1;
    dcomplex& operator()(int32_t k) const { return first[int64_t{k - 1} * stride]; }
};

// The coefficients V(i, k) of local diagram J: element (k - 1) n + i of "FMAT" (storage 1) or value k of
// record i of its "MATDIR" file (storage 2 and 3). Any other storage holds none.
class Coefficients {
public:
    Coefficients(int32_t j, int32_t np)
        : np_(np),
          n_(zebct3.n),
          memory_(zebct3.storage == kMemory),
          files_(zebct3.storage == kBlocks || zebct3.storage == kSkyline),
          fmat_(dirc1.a(j)),
          lu_(dirc7.matdir_unit(j)) {}

    bool held() const { return memory_ || files_; }

    // Node I's values: the column of "FMAT" itself in memory, record I read into BUFFER from the file.
    NodeRow fetch(int32_t i, Values& buffer) {
        if (memory_) return {fmat_.ptr + (i - 1), n_};
        read_values(lu_, i, buffer.data(), np_);
        return {buffer.data(), 1};
    }
    // Node I's values back into its record after a fetch into BUFFER (in place already in memory).
    void store(int32_t i, const Values& buffer) {
        if (files_) write_values(lu_, i, buffer.data(), np_);
    }

private:
    int32_t np_;
    int64_t n_;
    bool memory_, files_;
    Anchor<dcomplex>& fmat_;
    int32_t lu_;
};

// Step 1a: a generating node that operation op leaves in place (it lies on the planes of op) adds, at
// every point k whose mirror op(k) is a point of the diagram, its own value at op(k). Every term comes
// from the node's values before the step, so a node on two planes adds one term per operation that fixes
// it; its record is read once and written once.
void complete_nodes_on_planes(Coefficients& v, int32_t g, int32_t np, int32_t nop, Values& row_buffer, Values& before) {
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        if (sympb2.node_flag(i) != kGeneratingNode) continue;
        bool fixed = false;
        NodeRow row;
        for (int32_t op = 1; op <= nop; ++op) {
            if (sympb2.inod(i, op) != i) continue;
            if (!fixed) {
                row = v.fetch(i, row_buffer);
                for (int32_t k = 1; k <= np; ++k) before[static_cast<std::size_t>(k - 1)] = row(k);
                fixed = true;
            }
            for (int32_t k = 1; k <= np; ++k)
                if (const int32_t p = dirc7.img(g, k, op); p != 0) row(k) += before[static_cast<std::size_t>(p - 1)];
        }
        if (fixed) v.store(i, row_buffer);
    }
}

// Step 1b: the mirror node m = op(i) of a generating node i takes, at the mirror op(k) of every point k,
// node i's value at k as step 1a left it. Its points that are no mirror of a point keep their values.
// Record i is read once per node; record m once per operation that maps a point, and written back after it.
void complete_mirror_nodes(Coefficients& v, int32_t g, int32_t np, int32_t nop, Values& source_buffer,
                           Values& target_buffer) {
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        if (sympb2.node_flag(i) != kGeneratingNode) continue;
        bool read = false;
        NodeRow source;
        for (int32_t op = 1; op <= nop; ++op) {
            const int32_t m = sympb2.inod(i, op);
            if (m == i) continue;
            if (!read) {
                source = v.fetch(i, source_buffer);
                read = true;
            }
            bool mapped = false;
            NodeRow target;
            for (int32_t k = 1; k <= np; ++k) {
                const int32_t p = dirc7.img(g, k, op);
                if (p == 0) continue;
                if (!mapped) {
                    target = v.fetch(m, target_buffer);
                    mapped = true;
                }
                target(p) = source(k);
            }
            if (mapped) v.store(m, target_buffer);
        }
    }
}

// Step 2 for local diagram J with NMISS extra terms: every node i adds, at each point k of missing-image
// number u, the value u of its "MTDRSM" record. Every record of both files is read and written once.
void add_extra_terms(int32_t j, int32_t nmiss, Values& extra, Values& row_buffer) {
    const int32_t g = dirc7.field_offset + j;
    const int32_t np = std::min(dirc7.ndir(g), kMaxDirections);
    nmiss = std::min(nmiss, kMaxDirections);
    Coefficients v(j, np);
    const int32_t lu = dirc7.mtdrsm_unit(j);
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        read_values(lu, i, extra.data(), nmiss);
        if (!v.held() || np == 0) continue;
        const NodeRow row = v.fetch(i, row_buffer);
        for (int32_t k = 1; k <= np; ++k)
            if (const int32_t u = dirc7.ord(g, k); u != 0) row(k) += extra[static_cast<std::size_t>(u - 1)];
        v.store(i, row_buffer);
    }
}

}  // namespace

void symdir() {
    timep(timer1.time);
    nwpage(1);
    lvlctr.set_text(4, timer1.time.view());
    vormsg(kKey, lunit.term_out, 1);
    vormsg(kKey, lunit.listing, 1);

    Values first, second;
    const int32_t nop = std::clamp(sympb2.free_images, 0, kMaxImages);
    for (int32_t j = 1; j <= dirc7.field_count; ++j) {
        const int32_t g = dirc7.field_offset + j;
        const int32_t np = std::min(dirc7.ndir(g), kMaxDirections);
        Coefficients v(j, np);
        if (!v.held() || np == 0) continue;
        complete_nodes_on_planes(v, g, np, nop, first, second);
        complete_mirror_nodes(v, g, np, nop, first, second);
    }
    for (int32_t j = 1; j <= dirc7.field_count; ++j)
        if (const int32_t nmiss = dirc7.nmiss(j); nmiss != 0) add_extra_terms(j, nmiss, first, second);
}

}  // namespace zeb
