// Symmetry reader (SYMMETRY): the planes of geometric symmetry and of symmetric or antisymmetric load,
// the decomposition flag and, for the free planes (geometry planes without declared load symmetry),
// the generating part of the mesh, the sign table of their images and the image tables of the
// elements and nodes that the assembly and the decomposition use.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "solver/control/command_readers.h"
#include "solver/control/command_support.h"
#include "solver/control/symmetry_signs.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

// Two coordinates are equal when their difference, divided by the largest distance of a node from
// the origin, is not above this.
constexpr float kTolerance = 1.0e-5f;

const std::array<Name8, kMaxPlanes> kPlaneNames{"XOY", "XOZ", "YOZ"};

// The coordinate (1 x, 2 y, 3 z) that the mirror in the plane of CODE negates.
int32_t normal_axis(int32_t code) { return kPlaneYOZ + 1 - code; }

bool within_tolerance(float difference, float rmax) { return !(std::fabs(difference) / rmax > kTolerance); }

// One plane list of the command, in the order given.
struct PlaneList {
    int32_t count = 0;
    int32_t codes[kMaxPlanes] = {};
    bool has(int32_t code) const { return std::find(codes, codes + count, code) != codes + count; }
    std::span<const int32_t> used() const { return {codes, static_cast<std::size_t>(count)}; }
};

// The word that does not fit the command's syntax: message 10 and the end of the run.
[[noreturn]] void refuse_word(const Name8& w) {
    lvlctr.set_text(4, w.view());
    fatal_message("ZEBL5", 10, kRefusedExit, FatalUnits::terminal_listing, 1);
}

// The nodes of element e whose coordinate sums identify its images: the corners of a 6- or 8-node
// element; every node of a 3-node line, whose middle node is not a mid-side node here.
std::span<const int32_t> image_nodes(int32_t e) {
    const int32_t type = elemen.ityp(e);
    const int32_t count = type == kInteg3 ? element_nodes(type) : element_kind(type)->corners;
    return elemen.nodes(e).first(static_cast<std::size_t>(count));
}

// The image searches read the node coordinates of every element: a node number outside the mesh
// (the mesh check runs only after the whole command file) stops the run before it is used.
void check_element_nodes() {
    const int32_t n = zebct3.n;
    for (int32_t e = 1; e <= zebct3.ne; ++e) {
        for (const int32_t node : elemen.nodes(e)) {
            if (node >= 1 && node <= n) continue;
            lvlctr.set_int(4, e);
            lvlctr.set_int(5, node);
            lvlctr.set_int(6, n);
            fatal_message("ZEBL5", 12, kRefusedExit, FatalUnits::terminal_listing, 2);
        }
    }
}

// Flags of the generating part: an element with no node on the negative side of any geometry plane
// is generating (flag 1, and its nodes 1); an element on the negative side of one is an image (flag
// 2, and its nodes 2 unless a generating element holds them); an element with nodes on both sides
// of a plane stops the run (message 7).
void flag_generating_part(const PlaneList& geometry, float rmax) {
    std::fill(std::begin(sympb2.node_flag), std::end(sympb2.node_flag), 0);
    for (int32_t e = 1; e <= zebct3.ne; ++e) {
        const auto nodes = elemen.nodes(e);
        const auto nne = static_cast<int32_t>(nodes.size());
        bool image = false;
        for (const int32_t code : geometry.used()) {
            const int32_t axis = normal_axis(code);
            int32_t s = 0, on_plane = 0;
            for (const int32_t i : nodes) {
                const float c = xyzpt1.xyz(axis, i);
                if (!(std::fabs(c / rmax) > kTolerance))
                    ++on_plane;
                else
                    s += c >= 0.0f ? 1 : -1;
            }
            s = s < 0 ? s - on_plane : s + on_plane;
            if (std::abs(s) != nne) {
                lvlctr.set_int(4, e);
                lvlctr.set_text(6, kPlaneNames[code - 1].view());
                fatal_message("ZEBL5", 7, kRefusedExit, FatalUnits::terminal_listing, 1);
            }
            if (s == -nne) {
                image = true;
                break;
            }
        }
        sympb2.elem_flag(e) = image ? 2 : 1;
        for (const int32_t i : nodes) {
            int32_t& flag = sympb2.node_flag(i);
            if (!image)
                flag = 1;
            else if (flag != 1)
                flag = 2;
        }
    }
}

// The entries of a table (entry i at [i - 1]) ordered by value, so that the image searches look only
// at the entries whose first coordinate can match instead of at every pair.
class SortedAxis {
public:
    explicit SortedAxis(std::vector<float> values) : values_(std::move(values)), order_(values_.size()) {
        for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int32_t>(i + 1);
        std::sort(order_.begin(), order_.end(), [&](int32_t a, int32_t b) { return value(a) < value(b); });
    }
    float value(int32_t i) const { return values_[static_cast<std::size_t>(i - 1)]; }
    // The entries whose value lies within twice the tolerance of TARGET, in ascending order: every
    // entry that the tolerance test can accept is among them.
    void near(float target, float rmax, std::vector<int32_t>& out) const {
        out.clear();
        const double half = 2.0 * static_cast<double>(kTolerance) * std::fabs(static_cast<double>(rmax));
        const double lo = target - half, hi = target + half;
        auto it = std::lower_bound(order_.begin(), order_.end(), lo,
                                   [&](int32_t i, double v) { return static_cast<double>(value(i)) < v; });
        for (; it != order_.end() && static_cast<double>(value(*it)) <= hi; ++it) out.push_back(*it);
        std::sort(out.begin(), out.end());
    }

private:
    std::vector<float> values_;
    std::vector<int32_t> order_;
};

// The factor of free-plane image k on coordinate a (0 x, 1 y, 2 z, as the local sums hold them).
float sign_of(int32_t k, int a) { return sympb1.sgna(k, a + 1); }

// IMEL(e, k): for every element e that is not an image, the elements of its type, outside the
// generating part, whose corner-coordinate sums are those of e mirrored by free-plane image k. Each
// match counts; a count other than the number of images is reported for the element (message 8) and
// ends the run after the last one. Matches past the table's width are counted, not stored.
void find_element_images(float rmax) {
    const int32_t ne = zebct3.ne;
    const int32_t images = sympb2.free_images;
    std::vector<std::array<float, 3>> sum(static_cast<std::size_t>(ne));
    std::vector<float> sum_x(static_cast<std::size_t>(ne));
    for (int32_t e = 1; e <= ne; ++e) {
        auto& s = sum[static_cast<std::size_t>(e - 1)];
        s = {0.0f, 0.0f, 0.0f};
        for (const int32_t i : image_nodes(e))
            for (int c = 0; c < 3; ++c) s[c] += xyzpt1.xyz(c + 1, i);
        sum_x[static_cast<std::size_t>(e - 1)] = s[0];
    }
    const SortedAxis by_x(std::move(sum_x));
    std::vector<int32_t> candidates;
    bool fault = false;
    for (int32_t e = 1; e <= ne; ++e) {
        if (sympb2.elem_flag(e) == 2) continue;
        const auto& se = sum[static_cast<std::size_t>(e - 1)];
        int32_t c = 0;
        for (int32_t k = 1; k <= images; ++k) {
            by_x.near(sign_of(k, 0) * se[0], rmax, candidates);
            for (const int32_t f : candidates) {
                if (sympb2.elem_flag(f) == 1 || elemen.ityp(f) != elemen.ityp(e)) continue;
                const auto& sf = sum[static_cast<std::size_t>(f - 1)];
                bool equal = true;
                for (int a = 0; a < 3; ++a) equal = equal && within_tolerance(sf[a] - sign_of(k, a) * se[a], rmax);
                if (!equal) continue;
                ++c;
                if (c <= kMaxImages) sympb2.imel(e, c) = f;
            }
        }
        if (c != images) {
            rio::write_line(lunit.term_out, fmt::free_form("JGEOCH NEL", images, c));
            nwpage(1);
            lvlctr.set_int(4, e);
            lvlctr.set_int(5, c);
            lvlctr.set_int(6, images);
            refusal_message("ZEBL5", 8);
            fault = true;
        }
    }
    // Every element without its images has been reported: the run ends after the last one.
    if (fault) end_refused_run();
}

// INOD(i, k): for every node i, the nodes j whose coordinates mirrored by free-plane image k are
// those of i; counted, reported (message 9) and stored as for the elements.
void find_node_images(float rmax) {
    const int32_t n = zebct3.n;
    const int32_t images = sympb2.free_images;
    std::vector<float> x(static_cast<std::size_t>(n));
    for (int32_t i = 1; i <= n; ++i) x[static_cast<std::size_t>(i - 1)] = xyzpt1.xyz(1, i);
    const SortedAxis by_x(std::move(x));
    std::vector<int32_t> candidates;
    bool fault = false;
    for (int32_t i = 1; i <= n; ++i) {
        const float* pi = xyzpt1.xyz.column(i);
        int32_t c = 0;
        for (int32_t k = 1; k <= images; ++k) {
            by_x.near(sign_of(k, 0) * pi[0], rmax, candidates);
            for (const int32_t j : candidates) {
                const float* pj = xyzpt1.xyz.column(j);
                bool equal = true;
                for (int a = 0; a < 3; ++a) equal = equal && within_tolerance(sign_of(k, a) * pj[a] - pi[a], rmax);
                if (!equal) continue;
                ++c;
                if (c <= kMaxImages) sympb2.inod(i, c) = j;
            }
        }
        if (c != images) {
            lvlctr.set_int(4, i);
            lvlctr.set_int(5, c);
            lvlctr.set_int(6, images);
            refusal_message("ZEBL5", 9, FatalUnits::terminal_listing, 1);
            fault = true;
        }
    }
    // Every node without its images has been reported: the run ends after the last one.
    if (fault) end_refused_run();
}

// The heading and the planes of one list on the listing.
void list_planes(const PlaneList& list, int32_t message) {
    if (list.count == 0) return;
    nwpage(1);
    vormsg("ZEBL5", lunit.listing, message);  // messages: ZEBL5 4 5 6
    for (const int32_t code : list.used()) {
        nwpage(1);
        fmt::write(lunit.listing, "(5X,A8)", kPlaneNames[code - 1]);
    }
}

// Column C (1 x, 2 y, 3 z) of a sign table, as valsym fills it.
std::span<float, kMaxImages> signs(Table2<float, kMaxImages, 3>& table, int32_t c) {
    return std::span<float, kMaxImages>(table.column(c), kMaxImages);
}

void store(const PlaneList& list, Table<int32_t, kMaxPlanes>& words) {
    std::fill(words.begin(), words.end(), 0);
    std::copy(list.codes, list.codes + list.count, words.begin());
}

// A mesh of generating lines is a meridian whatever PROBLEM says, and PROBLEM may come after SYMMETRY.
bool meridian_mesh() {
    if (zebct3.geometry != kGeometry3D) return true;
    for (int32_t e = 1; e <= zebct3.ne; ++e)
        if (elemen.ityp(e) == kInteg3) return true;
    return false;
}

}  // namespace

// The image tables mirror nodes and elements through the free planes in the frame of the NODES command,
// while the assembly of a meridian integrates each generating line round its ring and takes no images: a
// free plane there would be accepted by the image checks and then ignored. Every free plane on a meridian is
// refused here, before any table is built.
void refuse_free_planes_on_meridian() {
    if (sympb2.nf == 0) return;
    lvlctr.set_text(4, kPlaneNames[sympb2.free_planes(1) - 1].view());
    fatal_message("ZEBL5", 13, kRefusedExit, FatalUnits::terminal_listing, 2);
}

// SYMMETRY: sub-records GEOMETRY SYMMETRI, LOAD SYMMETRI or ANTISYMM, PLANE XOY, XOZ or YOZ (added to
// the current list) and DECOMPOS, up to an empty record. Must follow NODES and ELEMENTS.
void zebl5() {
    static const Keywords<4> items{{"GEOMETRI", "CHARGEME", "PLAN", "DECOMPOS"},
                                   {"GEOMETRY", "LOAD", "PLANE", "DECOMPOS"}};
    static const Keywords<2> kinds{{"SYMETRIQ", "ANTISYME"}, {"SYMMETRI", "ANTISYMM"}};
    nwpage(2);
    vormsg("ZEBL5", lunit.listing, 1);

    // The geometry list, the symmetric-load list and the antisymmetric-load list.
    PlaneList lists[3];
    PlaneList& geometry = lists[0];
    PlaneList& symmetric = lists[1];
    PlaneList& antisymmetric = lists[2];
    int current = 0;
    for (;;) {
        Name8 w;
        if (read_word(w) <= 0) break;
        Name8 v;
        switch (match(items, w)) {
            case 1:
                read_word(v);
                if (match(kinds, v) != 1) refuse_word(v);
                current = 0;
                break;
            case 2: {
                read_word(v);
                const int32_t kind = match(kinds, v);
                if (kind == 0) refuse_word(v);
                current = kind;
                break;
            }
            case 3: {
                read_word(v);
                const int32_t code = match_row(kPlaneNames, v);
                if (code == 0) refuse_word(v);
                // Three places per list, each plane once; a plane cannot carry both a symmetric and an
                // antisymmetric load.
                PlaneList& list = lists[current];
                if (list.count == kMaxPlanes || list.has(code)) refuse_word(v);
                if (current != 0 && lists[3 - current].has(code)) refuse_word(v);
                list.codes[list.count++] = code;
                break;
            }
            case 4:
                sympb2.decomposed = 1;
                nwpage(2);
                vormsg("ZEBL5", lunit.listing, 2);
                break;
            default:
                refuse_word(w);
        }
    }

    // A load plane that is not a geometry plane would make the count of free planes wrong.
    for (const PlaneList* list : {&symmetric, &antisymmetric}) {
        for (const int32_t code : list->used()) {
            if (geometry.has(code)) continue;
            lvlctr.set_text(4, kPlaneNames[code - 1].view());
            fatal_message("ZEBL5", 11, kRefusedExit, FatalUnits::terminal_listing, 2);
        }
    }

    sympb2.ng = geometry.count;
    sympb2.ns = symmetric.count;
    sympb2.na = antisymmetric.count;
    const int32_t nf = geometry.count - symmetric.count - antisymmetric.count;
    sympb2.nf = nf;
    store(geometry, sympb2.geom_planes);
    store(symmetric, sympb2.sym_planes);
    store(antisymmetric, sympb2.anti_planes);

    if (sympb2.decomposed == 1 && nf == 0) fatal_message("ZEBL5", 3, kRefusedExit, FatalUnits::terminal_listing, 2);

    PlaneList free_list;
    for (const int32_t code : geometry.used())
        if (!symmetric.has(code) && !antisymmetric.has(code)) free_list.codes[free_list.count++] = code;
    if (nf != 0) store(free_list, sympb2.free_planes);

    list_planes(geometry, 4);
    list_planes(symmetric, 5);
    list_planes(antisymmetric, 6);

    if (nf != 0) {
        if (meridian_mesh()) refuse_free_planes_on_meridian();
        check_element_nodes();
        float rmax = -1.0e30f;
        for (int32_t i = 1; i <= zebct3.n; ++i) {
            const float* p = xyzpt1.xyz.column(i);
            rmax = std::max(rmax, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
        }
        flag_generating_part(geometry, rmax);
        valsym(nf, sympb2.free_planes.span(), signs(sympb1.sgna, 1), signs(sympb1.sgna, 2), signs(sympb1.sgna, 3),
               sympb2.free_images);
        if (sympb2.decomposed == 1) sympb2.cases = sympb2.free_images + 1;
        find_element_images(rmax);
        find_node_images(rmax);
    } else {
        // No free plane: no images (an earlier SYMMETRY command may have left some).
        sympb2.free_images = 0;
    }

    sympb2.load_images = 0;
    sympb2.nload = symmetric.count + antisymmetric.count;
    if (sympb2.nload != 0) {
        std::fill(sympb2.load_planes.begin(), sympb2.load_planes.end(), 0);
        std::copy(symmetric.codes, symmetric.codes + symmetric.count, sympb2.load_planes.ptr(1));
        std::copy(antisymmetric.codes, antisymmetric.codes + antisymmetric.count,
                  sympb2.load_planes.ptr(1 + symmetric.count));
        valsym(sympb2.nload, sympb2.load_planes.span(), signs(sympb1.sgnb, 1), signs(sympb1.sgnb, 2),
               signs(sympb1.sgnb, 3), sympb2.load_images);
    }
}

}  // namespace zeb
