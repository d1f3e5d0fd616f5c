// The element loop of a field computation and the element field integrals of three-dimensional elements.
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
#include "solver/results/field_integrals.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "solver/kernels/element_geometry.h"
#include "solver/kernels/meridian_geometry.h"
#include "solver/kernels/node_loads.h"
#include "solver/results/axisymmetric_field.h"
#include "solver/results/field_image_sums.h"
#include "solver/state/array_triples.h"
#include "solver/state/field_blocks.h"
#include "solver/state/gauss_blocks.h"

namespace zeb {

namespace {

constexpr int32_t kFarField = 1;
constexpr int32_t kMonostatic = 1;
constexpr int32_t kPointList = 3;       // diagram form: a list of points
constexpr int32_t kMaxAzimuthal = 300;  // azimuthal points of a ring in the near field
constexpr int32_t kVerboseLevel = 3;    // element details above this print level
constexpr int32_t kAzimuthalLevel = 1;  // azimuthal count of a ring above this print level
// A block holds as many elements as about kBlockBytes allow, up to kBlockElements: the fewer the blocks,
// the fewer the joins of the threads, which cost most when other work shares the machine.
constexpr int32_t kBlockElements = 4096;
constexpr int64_t kBlockBytes = 32 << 20;

// zebct3 word 18 of a post-generation run, where the structural displacements replace the incident field.
constexpr int32_t kPostVorGeneration = 2;

bool in_files() { return zebct3.storage == kBlocks || zebct3.storage == kSkyline; }
bool has_velocity_term(int32_t l) {
    const int32_t kind = zebct3.load_kind(l);
    return kind == 1 || kind == 2 || zebct3.generation == kPostVorGeneration;
}

// What the current field computation asks of every point and Gauss point, read from the run blocks once
// rather than at every point: the terms formed, the kind of field and of body, the time sign, the wave
// number, the storage, the images, the load planes and the load cases that take a velocity term.
struct FieldRun {
    bool velocity = false;      // some case has a velocity term: FG and the velocity terms into "FDIR"
    bool pressure = false;      // not the rigid baffle: FH and the pressure coefficients
    bool far = false;           // far field (kind 1), else near field
    bool axisymmetric = false;  // generating lines of an axisymmetric body, plain or oblique
    bool harmonic = false;      // oblique incidence: a harmonic other than 0
    bool in_memory = false;     // the pressure coefficients in "FMAT" (storage 1)
    bool in_files = false;      // ... or in the "MATDIR" records (storage 2 and 3)
    double sign = -1.0;         // +1 under "+IWT" (time-sign word exactly 1.0), -1 for any other value
    double k = 0.0;             // wave number
    double pi = 0.0;
    int32_t nop = 0;            // images of the geometry-only planes
    bool image_pass = false;    // geometry-only planes: the points without an image in their diagram
    int32_t planes = 0;         // load-symmetry planes: a position test and an image sum when 1 to 3
    bool image_sum = false;     // an image sum of those planes: symmetric and antisymmetric ones fit
    int32_t symmetric = 0;      // ... of which the first are symmetric
    int32_t antisymmetric = 0;  // ... and the others antisymmetric
    int32_t nvel = 0;           // load cases with a velocity term, in case order
    int32_t vel_case[kMaxLoadCases] = {};
};

FieldRun field_run() {
    FieldRun r;
    r.velocity = field_velocity_term();
    r.pressure = zebct3.formulation != kRigidBaffle;
    r.far = dirc7.field_kind == kFarField;
    r.axisymmetric = zebct3.geometry == kGeometryAxi || zebct3.geometry == kGeometryOblique;
    r.harmonic = zebct3.harmonic != 0;
    r.in_memory = zebct3.storage == kMemory;
    r.in_files = in_files();
    r.sign = zebct2.time_sign == 1.0f ? 1.0 : -1.0;
    r.k = zebct2.k;
    r.pi = zebct1.pi;
    r.nop = std::clamp(sympb2.free_images, 0, kMaxImages);
    r.image_pass = sympb2.nf != 0;
    r.planes = sympb2.nload >= 1 && sympb2.nload <= 3 ? sympb2.nload : 0;
    r.symmetric = sympb2.ns;
    r.antisymmetric = sympb2.na;
    r.image_sum =
        r.planes != 0 && r.symmetric >= 0 && r.antisymmetric >= 0 && r.symmetric + r.antisymmetric == r.planes;
    for (int32_t l = 1; l <= std::min(zebct3.load_cases, kMaxLoadCases); ++l)
        if (has_velocity_term(l)) r.vel_case[r.nvel++] = l;
    return r;
}

// The Gauss grid of one three-dimensional element as the kernels read it, copied from gauss3 to gauss5
// after p6n2d or p8n2d: point (j1, j2) at (j2 - 1) NG1 + j1 - 1, the first rule fastest.
struct GridPoint {
    double y[3];               // the point
    double n[3];               // the normal T1 x T2
    double wj;                 // weight times surface Jacobian
    double aj;                 // length of the normal
    double shape[kGridNodes];  // shape values of the nodes
};
constexpr int32_t kMaxGridPoints = kGaussMaxOrder3d * kGaussMaxOrder3d;

void copy_grid(int32_t ng1, int32_t ng2, GridPoint* out) {
    for (int32_t i = 1; i <= ng2; ++i) {
        for (int32_t j = 1; j <= ng1; ++j) {
            GridPoint& p = *out++;
            std::copy_n(gauss4.point(j, i), 3, p.y);
            std::copy_n(gauss5.normal(j, i), 3, p.n);
            p.wj = gauss4.wj(j, i);
            p.aj = gauss5.aj(j, i);
            std::copy_n(gauss3.shapes(j, i), kGridNodes, p.shape);
        }
    }
}

void clear_terms(const FieldRun& run, int32_t nnod, dcomplex* fh, dcomplex* fg) {
    if (run.velocity) std::fill(fg, fg + nnod, dcomplex{});
    if (run.pressure) std::fill(fh, fh + nnod, dcomplex{});
}

// intdir and intfld under the settings RUN over the COUNT points of GRID.
void far_integrals(const FieldRun& run, int32_t nnod, const GridPoint* grid, int32_t count, double d1, double d2,
                   double d3, dcomplex* fh, dcomplex* fg) {
    clear_terms(run, nnod, fh, fg);
    const bool velocity = run.velocity, pressure = run.pressure;
    const double k = run.k;
    for (const GridPoint& p : std::span(grid, static_cast<std::size_t>(count))) {
        const double* y = p.y;
        const double* n = p.n;
        const double wj = p.wj;
        const double phase = k * (d1 * y[0] + d2 * y[1] + d3 * y[2]);
        const dcomplex wave(std::cos(phase) * wj, std::sin(-phase) * wj);
        const double dn = (d1 * n[0] + d2 * n[1] + d3 * n[2]) / p.aj;
        const double* shape = p.shape;
        for (int32_t m = 0; m < nnod; ++m) {
            if (velocity) fg[m] += shape[m] * wave;
            if (pressure) fh[m] += shape[m] * dn * wave;
        }
    }
}

void near_integrals(const FieldRun& run, int32_t nnod, const GridPoint* grid, int32_t count, double xp, double yp,
                    double zp, double rp, dcomplex* fh, dcomplex* fg) {
    clear_terms(run, nnod, fh, fg);
    const bool velocity = run.velocity, pressure = run.pressure;
    const double k = run.k, s = run.sign;
    for (const GridPoint& p : std::span(grid, static_cast<std::size_t>(count))) {
        const double* y = p.y;
        const double* n = p.n;
        const double wj = p.wj;
        const double r =
            std::sqrt(y[0] * y[0] + y[1] * y[1] + y[2] * y[2] + rp * rp - 2.0 * (xp * y[0] + yp * y[1] + zp * y[2]));
        const double kr = k * r, c = std::cos(kr), sn = std::sin(kr);
        const double dn = ((y[0] - xp) * n[0] + (y[1] - yp) * n[1] + (y[2] - zp) * n[2]) / p.aj;
        const dcomplex g = dcomplex(c, -s * sn) / r;
        const dcomplex h = (dn / (r * r)) * dcomplex(s * (c - sn / kr), -(c / kr + sn));
        const double* shape = p.shape;
        for (int32_t m = 0; m < nnod; ++m) {
            if (velocity) fg[m] += shape[m] * wj * g;
            if (pressure) fh[m] += shape[m] * wj * h;
        }
    }
}

// The velocity terms of a point for each load case with one, (sum over the nodes of FG(m) VNL(m, L))
// / (4 pi), as "FDIR" subtracts them; TERMS(v) for the v-th such case.
void velocity_terms(const FieldRun& run, int32_t nnod, const ElementLoads& vnl, const dcomplex* fg, dcomplex* terms) {
    for (int32_t v = 0; v < run.nvel; ++v) {
        const int32_t l = run.vel_case[v];
        dcomplex sum{};
        for (int32_t m = 1; m <= nnod; ++m) sum += fg[m - 1] * vnl(m, l);
        terms[v] = sum * 0.25 / run.pi;
    }
}

// TERMS subtracted from the "FDIR" entries of point K of a bistatic diagram of NP points.
void subtract_velocity(const FieldRun& run, Anchor<dcomplex>& fdir, int32_t np, int32_t k, const dcomplex* terms) {
    for (int32_t v = 0; v < run.nvel; ++v) fdir(int64_t{run.vel_case[v] - 1} * np + k) -= terms[v];
}

// Minutes of a time of day HH:MM:SS.
std::string minute_of(const Name8& time) { return std::string(time.view().substr(3, 2)); }

// Direct-access records NODE(1..NNOD) of unit LU, NP values each, into or out of the columns of dirc4.
void move_records(int32_t lu, int32_t nnod, const int32_t* node, int32_t np, bool read) {
    for (int32_t m = 1; m <= nnod; ++m) {
        const std::span<dcomplex> row(dirc4.column(m), static_cast<std::size_t>(np));
        if (read) {
            rio::read_direct(lu, node[m - 1], std::as_writable_bytes(row));
        } else if (rio::write_direct(lu, node[m - 1], std::as_bytes(row)) != 0) {
            rio::fatal(lu, "a field work record cannot be written");
        }
    }
}

// One point of a diagram: its unit direction d (and RHO = sin theta) for the forms 1 and 2, its position
// P and distance RP from the origin in the near field.
struct FieldPoint {
    double d[3] = {0.0, 0.0, 0.0};
    double rho = 0.0;
    double p[3] = {0.0, 0.0, 0.0};
    double rp = 0.0;
};

FieldPoint field_point(const FieldRun& run, int32_t j, int32_t g, int32_t k) {
    FieldPoint pt;
    const int32_t form = dirc7.form(g);
    if (form == kPointList) {
        pt.p[0] = dirc6.px(k);
        pt.p[1] = dirc6.py(k);
        pt.p[2] = dirc6.pz(k);
        pt.rp = std::sqrt(pt.p[0] * pt.p[0] + pt.p[1] * pt.p[1] + pt.p[2] * pt.p[2]);
        return pt;
    }
    const double fixed = static_cast<double>(dirc6.fixed(g)) * run.pi / 180.0;
    const double varying = dirc5(g, k);
    const double theta = form == 1 ? fixed : varying;
    const double phi = form == 1 ? varying : fixed;
    pt.d[0] = std::sin(theta) * std::cos(phi);
    pt.d[1] = std::sin(theta) * std::sin(phi);
    pt.d[2] = std::cos(theta);
    pt.rho = std::sin(theta);
    if (!run.far) {
        const double dist = dirc6.distance(j);
        for (int c = 0; c < 3; ++c) pt.p[c] = dist * pt.d[c];
        pt.rp = dist;
    }
    return pt;
}

// The point or direction KP given to the kernel for the point PT, and for its mirror under image OP.
void kernel_point(const FieldRun& run, const FieldPoint& pt, double kp[3]) {
    if (run.far) {
        for (int c = 0; c < 3; ++c) kp[c] = run.sign == 1.0 ? -pt.d[c] : pt.d[c];
    } else {
        std::copy(pt.p, pt.p + 3, kp);
    }
}
void mirrored_point(const FieldRun& run, const FieldPoint& pt, int32_t op, double kp[3]) {
    for (int32_t c = 1; c <= 3; ++c)
        kp[c - 1] = run.far ? sympb1.sgna(op, c) * pt.d[c - 1] * (run.sign == 1.0 ? -1.0 : 1.0)
                            : sympb1.sgna(op, c) * pt.p[c - 1];
}

// The position test of the load-symmetry planes at the kernel's point or direction KP (negligible
// components set to zero in place), from the position code ICAS.
void position_test(const FieldRun& run, double kp[3], int32_t& icas) {
    if (run.planes == 1)
        bnsas1(kp[0], kp[1], kp[2], icas);
    else if (run.planes == 2)
        bnsas2(kp[0], kp[1], kp[2], icas);
    else if (run.planes == 3)
        bnsas3(kp[0], kp[1], kp[2], icas);
}

// The image sums of the load-symmetry planes at KP, the position test starting from the code ICAS; KERNEL
// evaluates the element at an image of KP.
void load_images(const FieldRun& run, int32_t icas, int32_t nnod, double kp[3], double rp, dcomplex* fh, dcomplex* fg,
                 const ImageKernel& kernel) {
    if (run.planes == 0) return;
    position_test(run, kp, icas);
    if (run.image_sum) image_sum(run.symmetric, run.antisymmetric, icas, nnod, kp[0], kp[1], kp[2], rp, fh, fg, kernel);
}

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

// The element's geometry at its Gauss points; for a generating line in the near field the azimuthal
// count of its ring is set in gauss1 word 2 (the caller restores it).
void element_geometry(const FieldRun& run, int32_t nnod, const float* x, const float* y, const float* z,
                      MeridianWork& work) {
    if (nnod == 8) {
        p8n2d(x, y, z, gauss1.ng1, gauss1.ng2);
    } else if (nnod == 6) {
        p6n2d(x, y, z, gauss1.ng1, gauss1.ng2);
    } else if (run.far) {
        p3n2d(x, z, work, gauss1.ng1, 0);
    } else {
        const double turns = gauss1.ng2 * 2.0 * zebct1.pi * static_cast<double>(x[1]) / zebct2.wavelength;
        int32_t naz = std::max<int32_t>(static_cast<int32_t>(std::lround(turns)), 2);
        if (naz > kMaxAzimuthal) {
            nwpage(1);
            lvlctr.set_int(4, naz);
            lvlctr.set_int(5, kMaxAzimuthal);
            vormsg("FDWORK  ", lunit.listing, 1);
            naz = kMaxAzimuthal;
        }
        gauss1.ng2 = naz;
        if (ctrimp.print_level > kAzimuthalLevel) rio::write_line(lunit.listing, fmt::format("(3X,'NINT2 =',I4)", naz));
        p3n2d(x, z, work, gauss1.ng1, naz);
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
        std::size_t grid = 0;  // its first Gauss point in grid_
        int32_t points = 0;    // its Gauss points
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
        std::vector<int32_t> image_slot;   // member b, image op, local node q: ((b nop) + op - 1) 8 + q - 1
        std::vector<dcomplex> held;        // member b, point k, slot s: ((b np + k - 1) slots + s) nvel
        std::vector<int32_t> first, from;  // the held terms each point takes (prepare_sources)
    };

    void diagram(int32_t j, int32_t& icas);
    void prepare_records(Pass& pass);
    void prepare_sources(Pass& pass) const;
    void point(Pass& pass, int32_t k);
    void subtract_held(const Pass& pass, int32_t p);
    void kernel(const Member& e, const Pass& pass, const FieldPoint& pt, double kp[3], dcomplex* fh,
                dcomplex* fg) const;
    void image_kernel(const Member& e, double x, double y, double z, double rp, dcomplex* fh, dcomplex* fg) const;
    void load_plane_images(int32_t icas, const Member& e, double kp[3], double rp, dcomplex* fh, dcomplex* fg) const;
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
    const MeridianWork* work_ = nullptr;  // the meridian table of a generating line
};

void ElementBlock::add(int32_t nnod, const int32_t* node, const ImageNodes& inode, const float* x, const float* y,
                       const float* z, const ElementLoads& vn, const ElementLoads* vnimg) {
    // The meridian table of a generating line, read by its points (its block holds it alone).
    static MeridianWork work;
    Member& e = members_.emplace_back();
    e.nnod = nnod;
    std::copy_n(node, nnod, e.node);
    for (int32_t op = 1; op <= run_.nop; ++op) std::copy_n(inode[op - 1], nnod, e.inode[op - 1]);
    e.vn = vn;
    ng2_ = gauss1.ng2;
    element_geometry(run_, nnod, x, y, z, work);
    if (nnod == 3) {
        work_ = &work;
    } else {
        e.grid = grid_.size();
        e.points = gauss1.ng1 * gauss1.ng2;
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

void ElementBlock::kernel(const Member& e, const Pass& pass, const FieldPoint& pt, double kp[3], dcomplex* fh,
                          dcomplex* fg) const {
    kernel_point(run_, pt, kp);
    const GridPoint* grid = grid_.data() + e.grid;
    if (run_.far) {
        if (!run_.axisymmetric)
            far_integrals(run_, e.nnod, grid, e.points, kp[0], kp[1], kp[2], fh, fg);
        else if (!run_.harmonic)
            idaxi(pt.rho, kp[2], *work_, fh, fg);
        else
            idobl(pt.rho, kp[2], *work_, fh, fg);
        return;
    }
    if (!run_.axisymmetric) {
        near_integrals(run_, e.nnod, grid, e.points, kp[0], kp[1], kp[2], pt.rp, fh, fg);
    } else if (dirc7.form(pass.g) == kPointList) {
        ifaxi(std::sqrt(pt.p[0] * pt.p[0] + pt.p[1] * pt.p[1]), pt.p[2], *work_, fh, fg);
    } else {
        const double dist = pt.rp;
        ifaxi(dist * pt.rho, dist * pt.d[2], *work_, fh, fg);
    }
}

// Member E at an image (X, Y, Z) of its kernel point, RP the near-field point's distance from the origin:
// its own Gauss grid, or for a generating line its ring seen from the image's radius and height (the
// mirrors through XOZ and YOZ keep both).
void ElementBlock::image_kernel(const Member& e, double x, double y, double z, double rp, dcomplex* fh,
                                dcomplex* fg) const {
    if (!run_.axisymmetric) {
        const GridPoint* grid = grid_.data() + e.grid;
        if (run_.far)
            far_integrals(run_, e.nnod, grid, e.points, x, y, z, fh, fg);
        else
            near_integrals(run_, e.nnod, grid, e.points, x, y, z, rp, fh, fg);
        return;
    }
    const double radius = std::sqrt(x * x + y * y);
    if (!run_.far)
        ifaxi(radius, z, *work_, fh, fg);
    else if (!run_.harmonic)
        idaxi(radius, z, *work_, fh, fg);
    else
        idobl(radius, z, *work_, fh, fg);
}

// The image sums of the load planes for member E at its kernel point KP, from the position code ICAS.
void ElementBlock::load_plane_images(int32_t icas, const Member& e, double kp[3], double rp, dcomplex* fh,
                                     dcomplex* fg) const {
    const auto at_image = [&](int32_t, double x, double y, double z, double r, dcomplex* h, dcomplex* g) {
        image_kernel(e, x, y, z, r, h, g);
    };
    load_images(run_, icas, e.nnod, kp, rp, fh, fg, at_image);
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

    for (std::size_t b = 0; b < members_.size(); ++b) {
        const Member& e = members_[b];
        double kp[3];
        dcomplex fh[kMaxElementNodes], fg[kMaxElementNodes];
        kernel(e, pass, pt, kp, fh, fg);
        if (!pass.codes.empty()) load_plane_images(pass.codes[static_cast<std::size_t>(k - 1)], e, kp, pt.rp, fh, fg);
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
                near_integrals(run_, e.nnod, grid, e.points, mk[0], mk[1], mk[2], pt.rp, fh, fg);
            const std::vector<int32_t>& codes = pass.mirror_codes[op - 1];
            if (!codes.empty()) load_plane_images(codes[static_cast<std::size_t>(k - 1)], e, mk, pt.rp, fh, fg);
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

// Prescribed normal derivatives of the element of NNOD nodes at its own nodes (integral-equation mode).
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

bool field_velocity_term() {
    const bool radiation = zebct3.load_kinds == 1 || zebct3.load_kinds == 3;
    return radiation || zebct3.generation == kPostVorGeneration;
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

void intdir(int32_t nnod, double d1, double d2, double d3, dcomplex* fh, dcomplex* fg) {
    GridPoint grid[kMaxGridPoints];
    copy_grid(gauss1.ng1, gauss1.ng2, grid);
    far_integrals(field_run(), nnod, grid, gauss1.ng1 * gauss1.ng2, d1, d2, d3, fh, fg);
}

void intfld(int32_t nnod, double xp, double yp, double zp, double rp, dcomplex* fh, dcomplex* fg) {
    GridPoint grid[kMaxGridPoints];
    copy_grid(gauss1.ng1, gauss1.ng2, grid);
    near_integrals(field_run(), nnod, grid, gauss1.ng1 * gauss1.ng2, xp, yp, zp, rp, fh, fg);
}

void dirmat(int32_t nnod, const int32_t* node, int32_t j, int32_t k, const dcomplex* fh, const dcomplex* fg,
            const ElementLoads& vn) {
    if (field_velocity_term()) assfdr(j, k, nnod, vn, fg);
    if (zebct3.formulation == kRigidBaffle) return;
    if (zebct3.storage == kMemory) {
        Anchor<dcomplex>& fmat = dirc1.a(j);
        const int64_t base = int64_t{k - 1} * zebct3.n;
        for (int32_t m = 1; m <= nnod; ++m) fmat(base + node[m - 1]) += fh[m - 1];
    } else {
        for (int32_t m = 1; m <= nnod; ++m) dirc4(k, m) += fh[m - 1];
    }
}

void assfdr(int32_t j, int32_t k, int32_t nnod, const ElementLoads& vnl, const dcomplex* fg) {
    const int32_t g = dirc7.field_offset + j;
    if (dirc7.mode(g) == kMonostatic) return;
    const FieldRun run = field_run();
    dcomplex terms[kMaxLoadCases];
    velocity_terms(run, nnod, vnl, fg, terms);
    subtract_velocity(run, dirc2.a(g), dirc7.ndir(g), k, terms);
}

namespace {

// An element of the complete mesh for the monostatic velocity term: its nodes, coordinates and normals.
struct SurfaceElement {
    int32_t nnod = 0;
    int32_t node[kMaxElementNodes] = {};
    float x[kMaxElementNodes] = {}, y[kMaxElementNodes] = {}, z[kMaxElementNodes] = {};
    double normal[kMaxElementNodes][3] = {};
};

// Element IEL with the normals of the shape-data routine at its nodes.
SurfaceElement surface_element(int32_t iel) {
    SurfaceElement e;
    e.nnod = element_nodes(elemen.ityp(iel));
    gather_element(iel, e.nnod, e.node, e.x, e.y, e.z);
    ElementLoads scratch{};
    if (e.nnod == 8)
        dpsi8(1, e.node, e.x, e.y, e.z, scratch, e.normal);
    else if (e.nnod == 6)
        dpsi6(1, e.node, e.x, e.y, e.z, scratch, e.normal);
    else
        dpsi3(1, e.node, e.x, e.z, scratch, e.normal);
    return e;
}

// The image of generating element E under geometry-plane image OP: the image element's own nodes and
// coordinates, its normal at the image of local node m the mirror image of E's (whatever the order in which
// the mesh gives the image's nodes).
SurfaceElement image_element(const SurfaceElement& e, int32_t iel, int32_t op) {
    SurfaceElement im;
    im.nnod = e.nnod;
    gather_element(sympb2.imel(iel, op), e.nnod, im.node, im.x, im.y, im.z);
    for (int32_t m = 1; m <= e.nnod; ++m) {
        const int32_t image = sympb2.inod(e.node[m - 1], op);
        int32_t q = 1;
        while (q < e.nnod && im.node[q - 1] != image) ++q;
        for (int32_t c = 1; c <= 3; ++c) im.normal[q - 1][c - 1] = sympb1.sgna(op, c) * e.normal[m - 1][c - 1];
    }
    return im;
}

dcomplex kept_component(const Anchor<dcomplex>& u, int64_t at) { return u.allocated() ? u(at) : dcomplex{}; }

// Adds to every monostatic far-field direction the velocity term of element E: FACTOR times the sum over its
// nodes of FG(m) u.n, u the kept displacement of the direction at the node (the directions numbered in the
// order of the monostatic diagrams, as the files hold them).
void add_monostatic_velocity(const FieldRun& run, const SurfaceElement& e, double factor) {
    static MeridianWork work;
    static GridPoint grid[kMaxGridPoints];
    element_geometry(run, e.nnod, e.x, e.y, e.z, work);
    const int32_t points = gauss1.ng1 * gauss1.ng2;
    if (e.nnod != 3) copy_grid(gauss1.ng1, gauss1.ng2, grid);
    const int64_t n = zebct3.n;
    int64_t d = 0;  // monostatic directions before the current one
    for (int32_t j = 1; j <= dirc7.field_count; ++j) {
        const int32_t g = dirc7.field_offset + j;
        if (dirc7.mode(g) != kMonostatic) continue;
        Anchor<dcomplex>& fdir = dirc2.a(g);
        for (int32_t k = 1; k <= dirc7.ndir(g); ++k, ++d) {
            const FieldPoint pt = field_point(run, j, g, k);
            double kp[3];
            kernel_point(run, pt, kp);
            dcomplex fh[kMaxElementNodes], fg[kMaxElementNodes];
            if (!run.axisymmetric)
                far_integrals(run, e.nnod, grid, points, kp[0], kp[1], kp[2], fh, fg);
            else if (!run.harmonic)
                idaxi(pt.rho, kp[2], work, fh, fg);
            else
                idobl(pt.rho, kp[2], work, fh, fg);
            dcomplex sum{};
            for (int32_t m = 1; m <= e.nnod; ++m) {
                const int64_t i = d * n + e.node[m - 1];
                const double* nm = e.normal[m - 1];
                sum += fg[m - 1] * (nm[0] * kept_component(umono.x, i) + nm[1] * kept_component(umono.y, i) +
                                    nm[2] * kept_component(umono.z, i));
            }
            fdir(k) += sum * factor;
        }
    }
}

}  // namespace

void dirmvt() {
    const FieldRun run = field_run();
    const bool kept = umono.x.allocated() || umono.z.allocated();
    if (kept && run.far && run.velocity) {
        const int32_t nop = run.image_pass ? run.nop : 0;
        // The normal gradient is -rho omega^2 u.n, and "FDIR" takes minus the sum over the nodes over 4 pi, as
        // velocity_terms scales it.
        const double factor = zebct2.omega * static_cast<double>(mater.density) * zebct2.omega * 0.25 / run.pi;
        for (int32_t iel = 1; iel <= zebct3.ne; ++iel) {
            if (nop != 0 && sympb2.elem_flag(iel) == 2) continue;
            const SurfaceElement e = surface_element(iel);
            add_monostatic_velocity(run, e, factor);
            for (int32_t op = 1; op <= nop; ++op) add_monostatic_velocity(run, image_element(e, iel, op), factor);
        }
    }
    release_array("UZMONO", umono.z);
    release_array("UYMONO", umono.y);
    release_array("UXMONO", umono.x);
}

void rlmtdr(int32_t nnod, const int32_t* node, int32_t j, int32_t np) {
    move_records(dirc7.matdir_unit(j), nnod, node, np, true);
}

void wlmtdr(int32_t nnod, const int32_t* node, int32_t j, int32_t np) {
    move_records(dirc7.matdir_unit(j), nnod, node, np, false);
}

}  // namespace zeb
