// The element loop of a field computation: every element of the current case integrated over every point
// of every diagram of the current kind (the kernels in field_kernels.cpp), the results stored as the
// summation and the completion step read them.
// The far-field kernel is the plane wave exp(i s k d.y) with d the direction of observation, the near-field
// kernel the free-space kernel; images under geometry-only planes come either from a point of the diagram
// that is the image of the current one (velocity term here, pressure term by the completion step) or, for
// points without such an image, from the element integrated at the mirrored point into "MTDRSM".
// The elements go through in blocks: one thread gathers a block's elements, their loads and their Gauss
// grids, and reads the work records of their nodes; then the points of a diagram are shared among the
// threads (OpenMP), the thread of a point integrating every element of the block over it in element order
// and writing only what belongs to that point (its row of "FMAT" or of the records, its entries of
// "FDIR"), so that every value accumulates in the same order as element after element, whatever the
// thread count; one thread then writes the records back. Few blocks mean few joins of the threads, which
// matters most on a machine that other work shares.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "solver/kernels/axisymmetric_tables.h"
#include "solver/kernels/element_geometry.h"
#include "solver/kernels/judged_max.h"
#include "solver/kernels/meridian_geometry.h"
#include "solver/kernels/node_loads.h"
#include "solver/results/axisymmetric_field.h"
#include "solver/results/field_check.h"
#include "solver/results/field_image_sums.h"
#include "solver/results/field_integrals.h"
#include "solver/results/field_kernels.h"
#include "solver/state/field_blocks.h"
#include "solver/state/gauss_blocks.h"

namespace zeb {

using namespace field_loop;

namespace {

constexpr int32_t kVerboseLevel = 3;  // element details above this print level
// A block holds as many elements as about kBlockBytes allow, up to kBlockElements: the fewer the blocks,
// the fewer the joins of the threads, which cost most when other work shares the machine.
constexpr int32_t kBlockElements = 4096;
constexpr int64_t kBlockBytes = 32 << 20;

// Minutes of a time of day HH:MM:SS.
std::string minute_of(const Name8& time) { return std::string(time.view().substr(3, 2)); }

// The position code with which each point that KP_OF takes (KP_OF(k, kp) true, its kernel point into kp)
// enters the position test, when the points of the diagram are taken one after the other from the code
// ICAS; ICAS is left as the last of them leaves it. A point's test then starts from the same code whichever
// thread takes it, and the codes are those of every element. Empty without load planes: there is no test.
template <class KernelPointOf>
std::vector<int32_t> entry_codes(const FieldRun& run, int32_t np, int32_t& icas, KernelPointOf kp_of) {
    std::vector<int32_t> codes;
    if (run.planes == 0) return codes;
    codes.assign(static_cast<std::size_t>(np), 0);
    for (int32_t k = 1; k <= np; ++k) {
        double kp[3];
        if (!kp_of(k, kp)) continue;
        codes[static_cast<std::size_t>(k - 1)] = icas;
        position_test(run, kp, icas);
    }
    return codes;
}

// The relative error that the line rule of the element in WORK (NG1 points) leaves in the ring-summed
// kernels of the meridian point (RHO, ZP), as a bound of the Gauss-Legendre rule's convergence: the
// kernel is singular where the point meets the line, at an element coordinate no nearer the real segment
// than i d / h (d the point's smallest distance to the line points, h half the element's length), and the
// n-point rule converges as (d / h + sqrt((d / h)^2 + 1))^(-2n). The rings themselves are summed to about
// 1e-6 of their terms, to (kr)^2 of it at small ka (ifaxi follows the distance), not counted here.
double line_rule_error(double rho, double zp, const MeridianWork& work, int32_t ng1) {
    const AxiTables t = AxiTables::current();
    double nearest = std::numeric_limits<double>::infinity(), half = 0.0;
    for (int32_t i = 1; i <= ng1; ++i) {
        nearest = std::min(nearest, std::hypot(work(i, 6) - rho, t.pz(i) - zp));
        half += 0.5 * t.w(i, ng1) * work(i, 7);
    }
    if (half <= 0.0) return 0.0;
    const double q = nearest / half;
    return std::pow(q + std::sqrt(q * q + 1.0), -2.0 * ng1);
}

// How the nodes of image OP pair with the element's: POS[m-1] the local position in the image element of
// the image of node NODE(m) (0 when the image table names none), and VNLOC the image's normal derivatives
// at those positions.
struct ImagePairing {
    int32_t pos[kMaxElementNodes] = {};
    ElementLoads vnloc{};
};

void pair_nodes(const FieldRun& run, int32_t nnod, const int32_t* node, const int32_t* image_nodes, int32_t op,
                const ElementLoads& vnimg, ImagePairing& pairing) {
    for (int32_t m = 1; m <= nnod; ++m) {
        const int32_t target = sympb2.inod(node[m - 1], op);
        int32_t p = 0;
        for (int32_t q = 1; q <= nnod && p == 0; ++q)
            if (image_nodes[q - 1] == target) p = q;
        pairing.pos[m - 1] = p;
        for (int32_t v = 0; v < run.nvel; ++v) {
            const int32_t l = run.vel_case[v];
            pairing.vnloc(m, l) = p != 0 ? vnimg(p, l) : dcomplex{};
        }
    }
}

// The direct-access records of the nodes that a block touches in one work file, read before its points
// and written back after them, in the order in which the elements first name the nodes: node NODES[s] at
// slot s, VALUES values a record, value r of slot s at at(s, r).
class BlockRecords {
public:
    void clear() {
        for (int32_t node : nodes_) where_[static_cast<std::size_t>(node)] = 0;
        nodes_.clear();
    }
    // The slot of NODE, given it if it has none.
    int32_t slot(int32_t node) {
        if (where_.size() <= static_cast<std::size_t>(node)) where_.resize(static_cast<std::size_t>(node) + 1, 0);
        int32_t& at = where_[static_cast<std::size_t>(node)];
        if (at == 0) {
            nodes_.push_back(node);
            at = static_cast<int32_t>(nodes_.size());
        }
        return at - 1;
    }
    void read(int32_t lu, int32_t values) {
        values_per_ = values;
        buffer_.resize(nodes_.size() * static_cast<std::size_t>(values));
        for (std::size_t s = 0; s < nodes_.size(); ++s)
            rio::read_direct(lu, nodes_[s], std::as_writable_bytes(record(s)));
    }
    void write(int32_t lu) {
        for (std::size_t s = 0; s < nodes_.size(); ++s)
            if (rio::write_direct(lu, nodes_[s], std::as_bytes(record(s))) != 0)
                rio::fatal(lu, "a field work record cannot be written");
    }
    dcomplex& at(int32_t s, int32_t r) {
        return buffer_[static_cast<std::size_t>(s) * static_cast<std::size_t>(values_per_) +
                       static_cast<std::size_t>(r - 1)];
    }

private:
    std::span<dcomplex> record(std::size_t s) {
        return {buffer_.data() + s * static_cast<std::size_t>(values_per_), static_cast<std::size_t>(values_per_)};
    }
    std::vector<int32_t> nodes_;
    std::vector<int32_t> where_;  // slot + 1 of node i at [i], 0 for none
    std::vector<dcomplex> buffer_;
    int32_t values_per_ = 0;
};

// The elements integrated together. Each is added with its geometry worked out at once (by the one thread
// that adds them); integrate() then runs every diagram of the current kind over the block, each point on
// one thread that takes the elements in their order, and empties the block.
class ElementBlock {
public:
    ElementBlock(const FieldRun& run, int32_t capacity) : run_(run), capacity_(std::max(capacity, 1)) {
        // Room for the whole block at once: grown element by element, the members and the grids would be
        // moved again and again into fresh memory, on one thread, before the points are shared out.
        const auto most = static_cast<std::size_t>(std::clamp(zebct3.ne, 1, capacity_));
        members_.reserve(most);
        grid_.reserve(most * static_cast<std::size_t>(std::max(gauss1.ng1 * gauss1.ng2, 1)));
        pairing_.reserve(most * static_cast<std::size_t>(std::max(run_.nop, 0)));
    }
    bool empty() const { return members_.empty(); }
    // Full at its capacity, or with a generating line, whose table and ring count are those of one element.
    bool full() const {
        return static_cast<int32_t>(members_.size()) >= capacity_ || (!empty() && members_.back().nnod == 3);
    }

    // The element of NNOD nodes NODE at X, Y, Z with its images INODE, its prescribed normal derivatives VN
    // and those of its images VNIMG (see fdwork).
    void add(int32_t nnod, const int32_t* node, const ImageNodes& inode, const float* x, const float* y, const float* z,
             const ElementLoads& vn, const ElementLoads* vnimg);
    void integrate();
    static int32_t capacity(const FieldRun& run);

private:
    struct Member {
        int32_t nnod = 0;
        int32_t node[kMaxElementNodes] = {};
        ImageNodes inode = {};
        ElementLoads vn{};
        std::size_t grid = 0;      // its first Gauss point in grid_
        int32_t points = 0;        // its Gauss points
        int32_t ng1 = 0, ng2 = 0;  // ... on these orders
        float x[kMaxElementNodes] = {}, y[kMaxElementNodes] = {}, z[kMaxElementNodes] = {};  // its nodes
        ElementReach reach{};  // where its grid may not hold in the near field
    };

    // One diagram over the block: what its points share.
    struct Pass {
        int32_t j = 0, g = 0, np = 0;
        bool velocity = false;       // velocity terms into "FDIR" (bistatic diagrams with a radiation load)
        bool hold = false;           // those terms reach other points' entries: held, then subtracted in order
        int32_t slots = 0;           // held terms per element and point: its own, its images', its mirrors'
        std::vector<int32_t> codes;  // position codes of the points (load planes)
        std::vector<int32_t> mirror_codes[kMaxImages];  // ... of their mirrors under each image
        bool matdir = false, mtdrsm = false;            // records of the nodes, of the image nodes
        std::vector<int32_t> node_slot;                 // member b, node m at b kMaxElementNodes + m - 1
        std::vector<int32_t> image_slot;       // member b, image op, local node q: ((b nop) + op - 1) 8 + q - 1
        std::vector<dcomplex> held;            // member b, point k, slot s: ((b np + k - 1) slots + s) nvel
        std::vector<int32_t> first, from;      // the held terms each point takes (prepare_sources)
        std::vector<BesselFailures> failures;  // point k's failed Bessel evaluations at [k - 1], said after
        // The line-rule error of point k at [k - 1] (a meridian's near field that the field judge weighs:
        // empty otherwise), the largest over the elements, noted for the judge after the points.
        std::vector<double> integration;
    };

    void diagram(int32_t j, int32_t& icas);
    void prepare_records(Pass& pass);
    void prepare_sources(Pass& pass) const;
    void point(Pass& pass, int32_t k);
    void subtract_held(const Pass& pass, int32_t p);
    double kernel(const Member& e, const Pass& pass, const FieldPoint& pt, double kp[3], dcomplex* fh, dcomplex* fg,
                  BesselFailures& failures) const;
    void image_kernel(const Member& e, double x, double y, double z, double rp, dcomplex* fh, dcomplex* fg,
                      BesselFailures& failures) const;
    void load_plane_images(int32_t icas, const Member& e, double kp[3], double rp, dcomplex* fh, dcomplex* fg,
                           BesselFailures& failures) const;
    dcomplex* held_at(Pass& pass, std::size_t b, int32_t k, int32_t s) const {
        return pass.held.data() + ((b * static_cast<std::size_t>(pass.np) + static_cast<std::size_t>(k - 1)) *
                                       static_cast<std::size_t>(pass.slots) +
                                   static_cast<std::size_t>(s)) *
                                      static_cast<std::size_t>(run_.nvel);
    }
    const ImagePairing& pairing(std::size_t b, int32_t op) const {
        return pairing_[b * static_cast<std::size_t>(run_.nop) + static_cast<std::size_t>(op - 1)];
    }

    const FieldRun& run_;
    int32_t capacity_;
    std::vector<Member> members_;
    std::vector<GridPoint> grid_;
    std::vector<ImagePairing> pairing_;  // member b, image op at b nop + op - 1
    BlockRecords matdir_, mtdrsm_;
    int32_t ng2_ = 0;  // gauss1 word 2 before a generating line's geometry, restored after its points
    // The meridian table of the last element added, read by the points of a generating line (its block
    // holds it alone); 16 KB, kept off the stack.
    std::unique_ptr<MeridianWork> work_ = std::make_unique<MeridianWork>();
    float line_r_[3] = {}, line_z_[3] = {};  // that element's node radii and heights
};

void ElementBlock::add(int32_t nnod, const int32_t* node, const ImageNodes& inode, const float* x, const float* y,
                       const float* z, const ElementLoads& vn, const ElementLoads* vnimg) {
    Member& e = members_.emplace_back();
    e.nnod = nnod;
    std::copy_n(node, nnod, e.node);
    for (int32_t op = 1; op <= run_.nop; ++op) std::copy_n(inode[op - 1], nnod, e.inode[op - 1]);
    e.vn = vn;
    ng2_ = gauss1.ng2;
    element_geometry(run_, nnod, x, y, z, *work_);
    if (nnod == 3) {
        std::copy_n(x, 3, line_r_);
        std::copy_n(z, 3, line_z_);
    }
    if (nnod != 3) {
        e.grid = grid_.size();
        e.points = gauss1.ng1 * gauss1.ng2;
        e.ng1 = gauss1.ng1;
        e.ng2 = gauss1.ng2;
        std::copy_n(x, nnod, e.x);
        std::copy_n(y, nnod, e.y);
        std::copy_n(z, nnod, e.z);
        if (!run_.far) e.reach = element_reach(nnod, x, y, z, e.ng1, e.ng2);
        grid_.resize(grid_.size() + static_cast<std::size_t>(e.points));
        copy_grid(gauss1.ng1, gauss1.ng2, grid_.data() + e.grid);
    }
    for (int32_t op = 1; op <= run_.nop; ++op)
        pair_nodes(run_, nnod, node, inode[op - 1], op, vnimg[op - 1], pairing_.emplace_back());
}

void ElementBlock::integrate() {
    int32_t icas = 0;
    for (int32_t j = 1; j <= dirc7.field_count; ++j) {
        const int32_t g = dirc7.field_offset + j;
        // A monostatic near-field diagram has neither a field nor a table: it takes nothing, whatever the
        // storage of the coefficients.
        if (!run_.far && dirc7.mode(g) == kMonostatic) continue;
        diagram(j, icas);
    }
    if (members_.size() == 1 && members_.front().nnod == 3 && !run_.far) gauss1.ng2 = ng2_;
    members_.clear();
    grid_.clear();
    pairing_.clear();
}

// The slots of the records that the block reads for diagram J: "MATDIR" at the element nodes (storage 2
// and 3); "MTDRSM" at the nodes of every image under which some point of the diagram has no image.
void ElementBlock::prepare_records(Pass& pass) {
    pass.matdir = run_.in_files;
    if (pass.matdir) {
        matdir_.clear();
        pass.node_slot.assign(members_.size() * kMaxElementNodes, 0);
        for (std::size_t b = 0; b < members_.size(); ++b)
            for (int32_t m = 1; m <= members_[b].nnod; ++m)
                pass.node_slot[b * kMaxElementNodes + static_cast<std::size_t>(m - 1)] =
                    matdir_.slot(members_[b].node[m - 1]);
        matdir_.read(dirc7.matdir_unit(pass.j), pass.np);
    }
    pass.mtdrsm = false;
    if (!run_.image_pass || dirc7.mtdrsm_unit(pass.j) == 0) return;
    bool missing[kMaxImages] = {};
    for (int32_t op = 1; op <= run_.nop; ++op)
        for (int32_t k = 1; k <= pass.np && !missing[op - 1]; ++k) missing[op - 1] = dirc7.img(pass.g, k, op) == 0;
    mtdrsm_.clear();
    pass.image_slot.assign(members_.size() * static_cast<std::size_t>(run_.nop) * kMaxElementNodes, 0);
    for (std::size_t b = 0; b < members_.size(); ++b) {
        for (int32_t op = 1; op <= run_.nop; ++op) {
            if (!missing[op - 1]) continue;
            pass.mtdrsm = true;
            for (int32_t q = 1; q <= members_[b].nnod; ++q)
                pass.image_slot[(b * static_cast<std::size_t>(run_.nop) + static_cast<std::size_t>(op - 1)) *
                                    kMaxElementNodes +
                                static_cast<std::size_t>(q - 1)] = mtdrsm_.slot(members_[b].inode[op - 1][q - 1]);
        }
    }
    if (pass.mtdrsm) mtdrsm_.read(dirc7.mtdrsm_unit(pass.j), dirc7.nmiss(pass.j));
}

// For each point P, the held terms that reach its entries, in the order in which element after element
// would subtract them: those of the points K in order, each point its own terms (slot 0) before those of
// its images (slot op) when P is the image of K under op. Point P takes from[first[p]] to
// from[first[p + 1] - 1], each (K - 1) slots + slot.
void ElementBlock::prepare_sources(Pass& pass) const {
    const auto np = static_cast<std::size_t>(pass.np);
    auto each_source = [&](auto take) {
        for (int32_t k = 1; k <= pass.np; ++k) {
            take(k, k, 0);
            for (int32_t op = 1; op <= run_.nop; ++op)
                if (const int32_t mm = dirc7.img(pass.g, k, op); mm != 0) take(mm, k, op);
        }
    };
    pass.first.assign(np + 2, 0);
    each_source([&](int32_t p, int32_t, int32_t) { ++pass.first[static_cast<std::size_t>(p) + 1]; });
    for (std::size_t p = 1; p <= np; ++p) pass.first[p + 1] += pass.first[p];
    pass.from.assign(static_cast<std::size_t>(pass.first[np + 1]), 0);
    std::vector<int32_t> next(pass.first);
    each_source([&](int32_t p, int32_t k, int32_t op) {
        pass.from[static_cast<std::size_t>(next[static_cast<std::size_t>(p)]++)] = (k - 1) * pass.slots + op;
    });
}

// The integrals of member E at the point PT of the pass (its kernel point into KP); returns, for a meridian's
// near field whose points the pass estimates (pass.integration), the error that the line rule is estimated
// to leave there (the cut line's own estimate where it was cut into pieces), 0 otherwise.
double ElementBlock::kernel(const Member& e, const Pass& pass, const FieldPoint& pt, double kp[3], dcomplex* fh,
                            dcomplex* fg, BesselFailures& failures) const {
    kernel_point(run_, pt, kp);
    const GridPoint* grid = grid_.data() + e.grid;
    if (run_.far) {
        if (!run_.axisymmetric)
            far_integrals(run_, e.nnod, grid, e.points, kp[0], kp[1], kp[2], fh, fg);
        else if (!run_.harmonic)
            idaxi(pt.rho, kp[2], *work_, fh, fg);
        else
            idobl(pt.rho, kp[2], *work_, fh, fg, failures);
        return 0.0;
    }
    if (!run_.axisymmetric) {
        near_integrals_cut(run_, e.nnod, e.x, e.y, e.z, e.ng1, e.ng2, grid, e.reach, kp[0], kp[1], kp[2], pt.rp, fh,
                           fg);
        return 0.0;
    }
    const bool listed = dirc7.form(pass.g) == kPointList;
    const double rho = listed ? std::sqrt(pt.p[0] * pt.p[0] + pt.p[1] * pt.p[1]) : pt.rp * pt.rho;
    const double zp = listed ? pt.p[2] : pt.rp * pt.d[2];
    const double cut = ifaxi_line(rho, zp, line_r_, line_z_, *work_, fh, fg);
    if (pass.integration.empty()) return 0.0;
    return cut >= 0.0 ? cut : line_rule_error(rho, zp, *work_, gauss1.ng1);
}

// Member E at an image (X, Y, Z) of its kernel point, RP the near-field point's distance from the origin:
// its own Gauss grid, or for a generating line its ring seen from the image's radius and height (the
// mirrors through XOZ and YOZ keep both).
void ElementBlock::image_kernel(const Member& e, double x, double y, double z, double rp, dcomplex* fh, dcomplex* fg,
                                BesselFailures& failures) const {
    if (!run_.axisymmetric) {
        const GridPoint* grid = grid_.data() + e.grid;
        if (run_.far)
            far_integrals(run_, e.nnod, grid, e.points, x, y, z, fh, fg);
        else
            near_integrals_cut(run_, e.nnod, e.x, e.y, e.z, e.ng1, e.ng2, grid, e.reach, x, y, z, rp, fh, fg);
        return;
    }
    const double radius = std::sqrt(x * x + y * y);
    if (!run_.far)
        ifaxi_line(radius, z, line_r_, line_z_, *work_, fh, fg);
    else if (!run_.harmonic)
        idaxi(radius, z, *work_, fh, fg);
    else
        idobl(radius, z, *work_, fh, fg, failures);
}

// The image sums of the load planes for member E at its kernel point KP, from the position code ICAS.
void ElementBlock::load_plane_images(int32_t icas, const Member& e, double kp[3], double rp, dcomplex* fh, dcomplex* fg,
                                     BesselFailures& failures) const {
    const auto at_image = [&](int32_t, double x, double y, double z, double r, dcomplex* h, dcomplex* g) {
        image_kernel(e, x, y, z, r, h, g, failures);
    };
    load_images(run_, icas, e.nnod, kp, rp, fh, fg, at_image);
}

// The pressure coefficients FH of a point inside the body, where the fluid fills it.
void turn_over(int32_t nnod, dcomplex* fh) {
    for (int32_t m = 0; m < nnod; ++m) fh[m] = -fh[m];
}

// Point K of the pass over every element of the block in turn: the element's integrals at the point, the
// pressure coefficients into the point's row of "FMAT" or of the "MATDIR" records, the velocity terms into
// the point's "FDIR" entries or held; then, under each image for which the point has no image in its
// diagram, the element at the mirrored point, its velocity terms held and its pressure terms into row ORD
// of the point in the "MTDRSM" records of the image nodes.
void ElementBlock::point(Pass& pass, int32_t k) {
    const int32_t g = pass.g, np = pass.np, nop = run_.nop;
    const FieldPoint pt = field_point(run_, pass.j, g, k);
    bool missing[kMaxImages] = {};
    double mirror[kMaxImages][3] = {};
    if (run_.image_pass) {
        for (int32_t op = 1; op <= nop; ++op) {
            missing[op - 1] = dirc7.img(g, k, op) == 0;
            if (missing[op - 1]) mirrored_point(run_, pt, op, mirror[op - 1]);
        }
    }
    // ORD holds the 361 points an imaged diagram may have; a list of points without planes has more.
    const int32_t row = run_.image_pass ? dirc7.ord(g, k) : 0;
    const bool image_row = run_.pressure && pass.mtdrsm && row >= 1 && row <= kMaxDirections;
    Anchor<dcomplex>& fdir = dirc2.a(g);
    Anchor<dcomplex>& fmat = dirc1.a(pass.j);
    const int64_t base = int64_t{k - 1} * zebct3.n;
    BesselFailures& failures = pass.failures[static_cast<std::size_t>(k - 1)];

    for (std::size_t b = 0; b < members_.size(); ++b) {
        const Member& e = members_[b];
        double kp[3];
        dcomplex fh[kMaxElementNodes], fg[kMaxElementNodes];
        const double estimate = kernel(e, pass, pt, kp, fh, fg, failures);
        if (!pass.integration.empty()) {
            double& at = pass.integration[static_cast<std::size_t>(k - 1)];
            at = judged_max(at, estimate);
        }
        if (!pass.codes.empty())
            load_plane_images(pass.codes[static_cast<std::size_t>(k - 1)], e, kp, pt.rp, fh, fg, failures);
        if (run_.inside) turn_over(e.nnod, fh);
        if (run_.pressure && run_.in_memory) {
            for (int32_t m = 1; m <= e.nnod; ++m) fmat(base + e.node[m - 1]) += fh[m - 1];
        } else if (run_.pressure && pass.matdir) {
            for (int32_t m = 1; m <= e.nnod; ++m)
                matdir_.at(pass.node_slot[b * kMaxElementNodes + static_cast<std::size_t>(m - 1)], k) += fh[m - 1];
        }
        if (pass.velocity) {
            dcomplex own[kMaxLoadCases];
            dcomplex* terms = pass.hold ? held_at(pass, b, k, 0) : own;
            velocity_terms(run_, e.nnod, e.vn, fg, terms);
            if (!pass.hold) subtract_velocity(run_, fdir, np, k, terms);
            for (int32_t op = 1; op <= nop && pass.hold; ++op)
                if (dirc7.img(g, k, op) != 0)
                    velocity_terms(run_, e.nnod, pairing(b, op).vnloc, fg, held_at(pass, b, k, op));
        }

        for (int32_t op = 1; op <= nop; ++op) {
            if (!missing[op - 1]) continue;
            double mk[3] = {mirror[op - 1][0], mirror[op - 1][1], mirror[op - 1][2]};
            const GridPoint* grid = grid_.data() + e.grid;
            if (run_.far)
                far_integrals(run_, e.nnod, grid, e.points, mk[0], mk[1], mk[2], fh, fg);
            else
                near_integrals_cut(run_, e.nnod, e.x, e.y, e.z, e.ng1, e.ng2, grid, e.reach, mk[0], mk[1], mk[2], pt.rp,
                                   fh, fg);
            const std::vector<int32_t>& codes = pass.mirror_codes[op - 1];
            if (!codes.empty())
                load_plane_images(codes[static_cast<std::size_t>(k - 1)], e, mk, pt.rp, fh, fg, failures);
            if (run_.inside) turn_over(e.nnod, fh);
            const ImagePairing& pr = pairing(b, op);
            if (pass.velocity) velocity_terms(run_, e.nnod, pr.vnloc, fg, held_at(pass, b, k, nop + op));
            if (!image_row) continue;
            const std::size_t slots =
                (b * static_cast<std::size_t>(nop) + static_cast<std::size_t>(op - 1)) * kMaxElementNodes;
            for (int32_t m = 1; m <= e.nnod; ++m)
                if (const int32_t q = pr.pos[m - 1]; q != 0)
                    mtdrsm_.at(pass.image_slot[slots + static_cast<std::size_t>(q - 1)], row) += fh[m - 1];
        }
    }
}

// The held terms that reach the entries of point P, subtracted element after element in the order of
// prepare_sources, then those of its mirrors image after image.
void ElementBlock::subtract_held(const Pass& pass, int32_t p) {
    Anchor<dcomplex>& fdir = dirc2.a(pass.g);
    const auto per_member = static_cast<std::size_t>(pass.np) * static_cast<std::size_t>(pass.slots);
    const auto nvel = static_cast<std::size_t>(run_.nvel);
    for (std::size_t b = 0; b < members_.size(); ++b) {
        const dcomplex* held = pass.held.data() + b * per_member * nvel;
        for (int32_t i = pass.first[static_cast<std::size_t>(p)]; i < pass.first[static_cast<std::size_t>(p) + 1]; ++i)
            subtract_velocity(run_, fdir, pass.np, p,
                              held + static_cast<std::size_t>(pass.from[static_cast<std::size_t>(i)]) * nvel);
        if (!run_.image_pass) continue;
        for (int32_t op = 1; op <= run_.nop; ++op)
            if (dirc7.img(pass.g, p, op) == 0)
                subtract_velocity(run_, fdir, pass.np, p,
                                  held + static_cast<std::size_t>((p - 1) * pass.slots + run_.nop + op) * nvel);
    }
}

void ElementBlock::diagram(int32_t j, int32_t& icas) {
    Pass pass;
    pass.j = j;
    pass.g = dirc7.field_offset + j;
    pass.np = dirc7.ndir(pass.g);
    pass.velocity = run_.velocity && dirc7.mode(pass.g) != kMonostatic;
    pass.hold = pass.velocity && run_.nop > 0;
    pass.slots = 1 + 2 * run_.nop;
    const int32_t g = pass.g;
    pass.codes = entry_codes(run_, pass.np, icas, [&](int32_t k, double kp[3]) {
        kernel_point(run_, field_point(run_, j, g, k), kp);
        return true;
    });
    for (int32_t op = 1; op <= run_.nop && run_.image_pass; ++op) {
        int32_t from = 0;
        pass.mirror_codes[op - 1] = entry_codes(run_, pass.np, from, [&](int32_t k, double kp[3]) {
            if (dirc7.img(g, k, op) != 0) return false;
            mirrored_point(run_, field_point(run_, j, g, k), op, kp);
            return true;
        });
    }
    prepare_records(pass);
    pass.failures.resize(static_cast<std::size_t>(pass.np));
    if (run_.axisymmetric && !run_.far && fields_judged())
        pass.integration.assign(static_cast<std::size_t>(pass.np), 0.0);
    if (pass.hold) {
        pass.held.assign(members_.size() * static_cast<std::size_t>(pass.np) * static_cast<std::size_t>(pass.slots) *
                             static_cast<std::size_t>(run_.nvel),
                         dcomplex{});
        prepare_sources(pass);
    }

    const int64_t grid_points = grid_.empty() ? int64_t{gauss1.ng1} * gauss1.ng2 * static_cast<int64_t>(members_.size())
                                              : static_cast<int64_t>(grid_.size());
    const bool threads = int64_t{pass.np} * grid_points >= kParallelGaussPoints;
#pragma omp parallel for schedule(dynamic) if (threads)
    for (int32_t k = 1; k <= pass.np; ++k) point(pass, k);
    // What the points had to say, in point order, whichever threads took them.
    for (const BesselFailures& said : pass.failures) report_bessel_failures(said);
    double estimate = 0.0;
    for (const double e : pass.integration) estimate = judged_max(estimate, e);
    if (!pass.integration.empty()) note_field_integration(g, estimate);
    if (pass.hold) {
#pragma omp parallel for schedule(dynamic) if (threads)
        for (int32_t p = 1; p <= pass.np; ++p) subtract_held(pass, p);
    }

    if (pass.matdir) matdir_.write(dirc7.matdir_unit(j));
    if (pass.mtdrsm) mtdrsm_.write(dirc7.mtdrsm_unit(j));
}

// The elements of a block: what one element takes (its data, its grid, and for the largest diagram its
// held terms and records) into kBlockBytes, at most kBlockElements.
int32_t ElementBlock::capacity(const FieldRun& run) {
    const int64_t value = sizeof(dcomplex);
    int64_t per_diagram = 0;
    for (int32_t j = 1; j <= dirc7.field_count; ++j) {
        const int64_t np = dirc7.ndir(dirc7.field_offset + j);
        int64_t bytes = 0;
        if (run.velocity && run.nop > 0) bytes += np * (1 + 2 * run.nop) * run.nvel * value;
        if (run.in_files) bytes += kMaxElementNodes * np * value;
        if (run.image_pass) bytes += int64_t{kMaxElementNodes} * run.nop * dirc7.nmiss(j) * value;
        per_diagram = std::max(per_diagram, bytes);
    }
    const int64_t per_element = static_cast<int64_t>(sizeof(Member) + run.nop * sizeof(ImagePairing)) +
                                int64_t{gauss1.ng1} * gauss1.ng2 * static_cast<int64_t>(sizeof(GridPoint)) +
                                per_diagram;
    return static_cast<int32_t>(std::clamp<int64_t>(kBlockBytes / per_element, 1, kBlockElements));
}

// The node list and the nodes of an element (print level above 3).
void print_nodes(int32_t nnod, const int32_t* node, const float* x, const float* y, const float* z) {
    lvlctr.set_int(4, nnod);
    for (int32_t m = 1; m <= nnod; ++m) lvlctr.set_int(4 + m, node[m - 1]);
    vormsg("DIREL   ", lunit.listing, 7);
    for (int32_t m = 1; m <= nnod; ++m) {
        lvlctr.set_int(4, node[m - 1]);
        lvlctr.set_real(5, x[m - 1]);
        lvlctr.set_real(6, y[m - 1]);
        lvlctr.set_real(7, z[m - 1]);
        vormsg("DIREL   ", lunit.listing, 10);
    }
}

// An element and its images under the geometry-only planes as direl gathers them for fdwork.
struct GatheredElement {
    int32_t node[kMaxElementNodes] = {};
    float x[kMaxElementNodes] = {}, y[kMaxElementNodes] = {}, z[kMaxElementNodes] = {};
    ImageNodes inode = {};
    float xi[kMaxImages][kMaxElementNodes] = {}, yi[kMaxImages][kMaxElementNodes] = {},
          zi[kMaxImages][kMaxElementNodes] = {};
    ElementLoads vn{};
    ElementLoads vnimg[kMaxImages]{};
};

// Element IEL of NNOD nodes and its images gathered, listed above print level 3, and their prescribed
// normal derivatives formed.
void gather_with_images(int32_t iel, int32_t nnod, GatheredElement& ge) {
    gather_element(iel, nnod, ge.node, ge.x, ge.y, ge.z);
    const int32_t nop = std::clamp(sympb2.free_images, 0, kMaxImages);
    const bool verbose = ctrimp.print_level > kVerboseLevel;
    if (verbose) {
        const int32_t header = (nnod == 8 ? 1 : nnod == 6 ? 2 : 3) + (sympb2.nf != 0 ? 3 : 0);
        lvlctr.set_int(4, iel);
        vormsg("DIREL   ", lunit.listing, header);  // messages: DIREL 1 2 3 4 5 6
        print_nodes(nnod, ge.node, ge.x, ge.y, ge.z);
    }
    for (int32_t op = 1; op <= nop; ++op) {
        const int32_t image = sympb2.imel(iel, op);
        if (verbose) {
            lvlctr.set_int(4, image);
            vormsg("DIREL   ", lunit.listing, 11);
        }
        gather_element(image, nnod, ge.inode[op - 1], ge.xi[op - 1], ge.yi[op - 1], ge.zi[op - 1]);
    }
    if (verbose)
        for (int32_t op = 1; op <= nop; ++op)
            print_nodes(nnod, ge.inode[op - 1], ge.xi[op - 1], ge.yi[op - 1], ge.zi[op - 1]);

    if (!field_velocity_term()) return;
    element_loads(nnod, ge.node, ge.x, ge.y, ge.z, ge.vn);
    for (int32_t op = 1; op <= nop; ++op) {
        ElementLoads scratch{};
        element_loads(nnod, ge.inode[op - 1], ge.xi[op - 1], ge.yi[op - 1], ge.zi[op - 1], scratch);
        for (int32_t l = 1; l <= zebct3.load_cases; ++l)
            if (has_velocity_term(l))
                for (int32_t m = 1; m <= nnod; ++m) ge.vnimg[op - 1](m, l) = scratch(m, l);
    }
}

}  // namespace

void element_loads(int32_t nnod, const int32_t* node, const float* x, const float* y, const float* z,
                   ElementLoads& vn) {
    double normals[kMaxElementNodes][3];
    if (nnod == 8)
        dpsi8(1, node, x, y, z, vn, normals);
    else if (nnod == 6)
        dpsi6(1, node, x, y, z, vn, normals);
    else
        dpsi3(1, node, x, z, vn, normals);
}

void assdir() {
    timep(timer1.time);
    nwpage(1);
    lvlctr.set_text(4, timer1.time.view());
    vormsg("ASSDIR  ", lunit.listing, 1);
    vormsg("ASSDIR  ", lunit.term_out, 1);
    const int32_t nf = sympb2.nf;
    const int32_t ntot = nf >= 1 && nf <= 3 ? zebct3.ne / (1 << nf) : zebct3.ne;
    std::string minute = minute_of(timer1.time);
    // The share of the elements done, on the terminal when the minute has changed.
    auto progress = [&](int32_t done) {
        Name8 now;
        timep(now);
        if (minute_of(now) == minute) return;
        lvlctr.set_real(4, 100.0f * static_cast<float>(done) / static_cast<float>(ntot));
        lvlctr.set_text(6, now.view());
        vormsg("ASSDIR  ", lunit.term_out, 2);
        minute = minute_of(now);
    };
    const FieldRun run = field_run();
    ElementBlock block(run, ElementBlock::capacity(run));
    const auto ge = std::make_unique<GatheredElement>();
    int32_t count = 0;
    for (int32_t iel = 1; iel <= zebct3.ne; ++iel) {
        if (nf != 0 && sympb2.elem_flag(iel) == 2) continue;
        // Four-node elements never come here: dirprs refuses them first.
        const int32_t nnod = element_nodes(elemen.ityp(iel));
        ++count;
        *ge = GatheredElement{};
        gather_with_images(iel, nnod, *ge);
        block.add(nnod, ge->node, ge->inode, ge->x, ge->y, ge->z, ge->vn, ge->vnimg);
        if (!block.full()) continue;
        block.integrate();
        progress(count);
    }
    if (block.empty()) return;
    block.integrate();
    progress(count);
}

void direl(int32_t iel, int32_t nnod) {
    const auto ge = std::make_unique<GatheredElement>();
    gather_with_images(iel, nnod, *ge);
    fdwork(nnod, ge->node, ge->inode, ge->x, ge->y, ge->z, ge->vn, ge->vnimg);
}

void fdwork(int32_t nnod, const int32_t* node, const ImageNodes& inode, const float* x, const float* y, const float* z,
            const ElementLoads& vn, const ElementLoads* vnimg) {
    const FieldRun run = field_run();
    ElementBlock block(run, 1);
    block.add(nnod, node, inode, x, y, z, vn, vnimg);
    block.integrate();
}

}  // namespace zeb
