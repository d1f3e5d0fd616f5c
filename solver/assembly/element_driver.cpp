// The three-dimensional element driver. The element's grid is evaluated once and serves every collocation
// node; a node of the element is integrated singularly, any other node on the grid. The images of the
// load-symmetry planes are added, the terms conjugated for the "+IWT" convention, and the row entered.
//
// The elements of a pass are held in a batch and the collocation rows are shared among the OpenMP threads
// (OMP_NUM_THREADS) in blocks: a thread integrates every held element into the rows of its block, from
// data fixed before the parallel region, and writes only those rows. There is one parallel region per
// batch, not per element: a thread that the system holds back delays the others once per batch, never at
// every element. Each row receives its terms in element order, so the matrix, the free terms, the
// right-hand sides and every record come out the same, to the bit, whatever the thread count. What lands
// elsewhere (the right-hand sides of the free-plane images go to the rows of the image nodes, the MATB
// records to a file, the element columns to the BLOCKS or SKYLINE store) is kept per element and node and
// entered after the rows, element after element, node by node in order. Nothing is allocated per element
// or per node of a pass: the batch's buffers (held elements, packed grids, kept terms, a grid per thread)
// are its own, grown once and kept from one run to the next until the pass finishes, which frees them.
#include "solver/assembly/element_driver.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <span>
#include <vector>

#include "exchange/blocks.h"
#include "exchange/exchange_files.h"
#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "solver/assembly/axisymmetric_integration.h"
#include "solver/assembly/matrix_entry.h"
#include "solver/assembly/matrix_terms.h"
#include "solver/kernels/element_geometry.h"
#include "solver/kernels/regular_integrals.h"
#include "solver/kernels/rhs_terms.h"
#include "solver/kernels/singular_integrals.h"
#include "solver/kernels/symmetry_images.h"
#include "solver/kernels/thread_fit.h"
#include "solver/stores/stores.h"

namespace zeb {

namespace {

// |X_k - P| for the element's nodes, into DIST(1..NNE).
void node_distances(int32_t nne, const float* x, const float* y, const float* z, double xp, double yp, double zp,
                    double* dist) {
    for (int32_t k = 0; k < nne; ++k) dist[k] = std::hypot(x[k] - xp, y[k] - yp, z[k] - zp);
}

// The first local node of the element that is global node I, 0 when none is. LOW and HIGH bound the
// element's node numbers, which settles most nodes at once.
int32_t local_node(int32_t nne, const int32_t* nodes, int32_t low, int32_t high, int32_t i) {
    if (i < low || i > high) return 0;
    for (int32_t k = 1; k <= nne; ++k)
        if (nodes[k - 1] == i) return k;
    return 0;
}

// What the rows of a batch read of the run, fixed before they are integrated.
struct PassFlags {
    TermChoice choice;
    int32_t n, planes, free_images;
    bool load_planes;
    ImagePlanes members;
    bool storage_phase, exported, plain, rhs, conjugate, baffle, records, memory;
    // Kept per element and node for the work after the rows: G for the records, the free-plane images'
    // right-hand sides and the baffle's columns outside memory; H and ALPHA for the columns outside memory.
    bool keep_g, keep_h;
};

PassFlags pass_flags() {
    PassFlags f{};
    f.choice = term_choice();
    f.n = zebct3.n;
    f.planes = sympb2.nload;
    f.load_planes = f.planes >= 1 && f.planes <= 3;
    f.members = f.load_planes ? image_planes(f.planes, sympb2.ns) : ImagePlanes{0, 0};
    f.storage_phase = zebct3.interpolation == kStoragePhase;
    f.exported = zebct3.generation == kPreVor || f.storage_phase;  // the work-flows that write MATB
    f.plain = zebct3.generation == 0 && zebct3.interpolation == 0;
    f.rhs = f.plain && (zebct3.load_kinds == 1 || zebct3.load_kinds == 3) && zebct3.current_page == zebct3.pages;
    f.free_images = f.rhs ? sympb2.free_images : 0;
    f.conjugate = zebct2.time_sign == 1.0f;
    f.baffle = zebct3.formulation == kRigidBaffle;
    f.records = f.exported && !f.baffle;
    f.memory = zebct3.storage == kMemory;
    f.keep_g = f.records || f.free_images > 0 || (f.baffle && f.exported && !f.memory);
    f.keep_h = !f.baffle && !f.memory;
    return f;
}

}  // namespace

// One held element: what its rows read, fixed when it was added. Its grid is kept packed at its own
// point count (in the batch's grids_), not in an ElementGrid of the largest order: a batch of a thousand
// elements would otherwise write some 12 MB of fresh memory on one thread before the rows start, and the
// first touch of fresh pages is slow (tens of microseconds a page on a virtual machine).
struct ElementBatch::Held {
    int32_t iel, nne, low, high;  // LOW and HIGH bound the element's node numbers
    int32_t nodes[kMaxElementNodes];
    float x[kMaxElementNodes], y[kMaxElementNodes], z[kMaxElementNodes];
    int32_t points;    // of the grid, padding included
    std::size_t grid;  // the grid's first value in grids_
    ElementLoads dep;
};

// The free-plane images of a held element, for their right-hand sides: the load values of each image and
// the positions of the element's nodes' images in it.
struct ElementBatch::Images {
    ElementLoads depimg[kMaxImages];
    int32_t image_pos[kMaxImages][kMaxElementNodes];
};

namespace {

// A held element's grid, point after point: x, y, z, the normal, the weight, then the shape values
// (kGridValues doubles a point).
constexpr std::size_t kGridValues = 7 + kGridNodes;

void pack_grid(const ElementGrid& g, double* v) {
    for (int32_t m = 0; m < g.points; ++m, v += kGridValues) {
        v[0] = g.x[m];
        v[1] = g.y[m];
        v[2] = g.z[m];
        v[3] = g.nx[m];
        v[4] = g.ny[m];
        v[5] = g.nz[m];
        v[6] = g.w[m];
        std::copy(g.shape[m], g.shape[m] + kGridNodes, v + 7);
    }
}

// The grid of held element E, packed at V, unpacked into G (a thread's own), as load_element_grid formed it.
void unpack_grid(const ElementBatch::Held& e, const double* v, ElementGrid& g) {
    g.nne = e.nne;
    g.points = e.points;
    for (int32_t m = 0; m < e.points; ++m, v += kGridValues) {
        g.x[m] = v[0];
        g.y[m] = v[1];
        g.z[m] = v[2];
        g.nx[m] = v[3];
        g.ny[m] = v[4];
        g.nz[m] = v[5];
        g.w[m] = v[6];
        std::copy(v + 7, v + kGridValues, g.shape[m]);
    }
}

// The kept terms of a run (the batch's buffers): G and H of slot S, node I at [(S n + I - 1)
// kMaxElementNodes], ALPHA at [S n + I - 1]; the free-plane images of slot S at [S].
struct Kept {
    dcomplex* g;
    dcomplex* h;
    double* alpha;
    const ElementBatch::Images* images;
};

std::size_t kept_at(int32_t slot, int32_t n, int32_t i) {
    return std::size_t(slot) * std::size_t(n) + std::size_t(i - 1);
}

// Collocation node I against held element E: its row, its free term and, without free-plane images, its
// right-hand sides; the terms the work after the rows needs into slot SLOT.
// Collocation node I's terms G, H and ALPHA against held element E (its images through the load planes
// added, conjugated under "+IWT").
void row_terms(const PassFlags& f, const ElementBatch::Held& e, const ElementGrid& grid, int32_t i, dcomplex* g,
               dcomplex* h, double& alpha, double (*dist)[kMaxElementNodes]) {
    const int32_t nne = e.nne;
    const Vec3 p{xyzpt1.xyz(1, i), xyzpt1.xyz(2, i), xyzpt1.xyz(3, i)};
    if (f.storage_phase) node_distances(nne, e.x, e.y, e.z, p.x, p.y, p.z, dist[0]);
    if (const int32_t k = local_node(nne, e.nodes, e.low, e.high, i); k != 0) {
        if (nne == 8) {
            i8n2d(k, f.choice, p, e.x, e.y, e.z, g, h, alpha, dist[0]);
        } else {
            i6n2d(k, f.choice, p, e.x, e.y, e.z, g, h, alpha, dist[0]);
        }
    } else {
        inthel(grid, f.choice, p, g, h, alpha, dist[0]);
    }

    if (f.load_planes) {
        if (f.storage_phase)
            for (int32_t m = 1; m < (1 << f.planes); ++m)
                node_distances(nne, e.x, e.y, e.z, p.x * sympb1.sgnb(m, 1), p.y * sympb1.sgnb(m, 2),
                               p.z * sympb1.sgnb(m, 3), dist[m]);
        int32_t icase = 0;
        if (f.planes == 1) ansas1(p, icase);
        if (f.planes == 2) ansas2(p, icase);
        if (f.planes == 3) ansas3(p, icase);
        add_images(f.members, icase, grid, f.choice, p, g, h, alpha, dist);
    }

    if (f.conjugate)
        for (int32_t k = 0; k < nne; ++k) {
            g[k] = std::conj(g[k]);
            h[k] = std::conj(h[k]);
        }
}

void integrate_row(const PassFlags& f, const ElementBatch::Held& e, const ElementGrid& grid, const Kept& kept,
                   int32_t slot, int32_t i, double (*dist)[kMaxElementNodes]) {
    const int32_t nne = e.nne;
    dcomplex g[kMaxElementNodes] = {}, h[kMaxElementNodes] = {};
    double alpha = 0.0;
    row_terms(f, e, grid, i, g, h, alpha, dist);

    const std::size_t at = kept_at(slot, f.n, i);
    if (f.baffle) {
        if (f.exported && f.memory) matbfd(i, nne, e.nodes, g);
    } else if (f.memory) {
        matzeb(i, nne, std::span<const int32_t>(e.nodes, nne), std::span<dcomplex>(h, nne), alpha, 0);
    } else {
        std::copy(h, h + nne, kept.h + at * kMaxElementNodes);
        kept.alpha[at] = alpha;
    }
    if (f.keep_g) std::copy(g, g + nne, kept.g + at * kMaxElementNodes);
    if (f.rhs && f.free_images == 0) savdps(i, nne, e.dep, g);
}

// What element E leaves outside its rows, in node order: its columns outside memory, the MATB records and
// the free-plane images' right-hand sides (added to the rows of the image nodes); then its columns into
// the BLOCKS or SKYLINE store.
void after_rows(const PassFlags& f, const ElementBatch::Held& e, const Kept& kept, int32_t slot) {
    const int32_t nne = e.nne;
    // Nothing kept (in memory, without records or free-plane images): nothing lands outside the rows, and
    // no pass over the nodes (n empty steps per element, on one thread).
    const bool outside_rows = f.keep_g || f.keep_h;
    for (int32_t i = 1; outside_rows && i <= f.n; ++i) {
        const std::size_t at = kept_at(slot, f.n, i) * kMaxElementNodes;
        dcomplex* g = kept.g + at;
        if (f.keep_h)
            matzeb(i, nne, std::span<const int32_t>(e.nodes, nne), std::span<dcomplex>(kept.h + at, nne),
                   kept.alpha[kept_at(slot, f.n, i)], 0);
        if (f.baffle && f.exported && !f.memory) matbfd(i, nne, e.nodes, g);
        if (f.records) exchange::write_values(luunit.matb, std::span<const dcomplex>(g, nne));
        if (f.free_images > 0) {
            savdps(i, nne, e.dep, g);
            const ElementBatch::Images& images = kept.images[slot];
            for (int32_t k = 1; k <= f.free_images; ++k)
                dpssym_at(sympb2.inod(i, k), nne, images.depimg[k - 1], g, images.image_pos[k - 1]);
        }
    }
    if (f.plain) {
        if (zebct3.storage == kBlocks) cldsk1(nne, std::span<const int32_t>(e.nodes, nne));
        // The SKYLINE store takes the whole element at once, so only on the pass of the last page, like
        // the free terms and the right-hand sides: the earlier passes would add its columns again.
        if (zebct3.storage == kSkyline && zebct3.current_page == zebct3.pages)
            cldsk2(nne, std::span<const int32_t>(e.nodes, nne));
    }
}

}  // namespace

void eiwork(int32_t nne, const int32_t* nodes, const int32_t (*imgnod)[kMaxElementNodes], const float* x,
            const float* y, const float* z, const ElementLoads& dep, const ElementLoads* depimg, int32_t iel) {
    if (zebct3.geometry == kGeometry3D) {
        eiw3d(nne, nodes, imgnod, x, y, z, dep, depimg, iel);
    } else {
        eiwaxi(nodes, x, z, dep, iel);
    }
}

int64_t element_pass_grain = kElementPassGrain;

std::vector<RowBlock> row_blocks(int32_t n, int32_t threads) {
    // Each block takes the rows left over twice the threads (guided), so that the last blocks are small,
    // and at most a share of the rows that gives every thread kBlocksPerThread blocks: a large block handed
    // out late would leave the other threads waiting.
    const int32_t t = std::max(threads, 1);
    std::vector<RowBlock> in_order;
    const int64_t share = 2 * int64_t{t}, spread = int64_t{kBlocksPerThread} * t;
    const int64_t most = std::clamp<int64_t>((int64_t{n} + spread - 1) / spread, kLeastRowsPerBlock, kMostRowsPerBlock);
    for (int32_t first = 1; first <= n;) {
        const int64_t left = int64_t{n} - first + 1;
        const int32_t rows =
            static_cast<int32_t>(std::clamp<int64_t>((left + share - 1) / share, kLeastRowsPerBlock, most));
        const int32_t last = static_cast<int32_t>(std::min<int64_t>(n, int64_t{first} + rows - 1));
        in_order.push_back(RowBlock{first, last});
        first = last + 1;
    }
    // Handed out every T-th block first, then the next ones: blocks taken at the same time lie T blocks
    // apart. Two neighbouring blocks share a cache line of each matrix column at their boundary, which two
    // threads writing them at once would take from each other at every element. Each residue ends on
    // blocks of the shrunk tail, so the last blocks handed out are still small.
    std::vector<RowBlock> blocks;
    blocks.reserve(in_order.size());
    for (std::size_t r = 0; r < std::size_t(t); ++r)
        for (std::size_t b = r; b < in_order.size(); b += std::size_t(t)) blocks.push_back(in_order[b]);
    return blocks;
}

int32_t pass_threads(int64_t points) {
    const int64_t most = omp_get_max_threads();
    const int64_t grain = element_pass_grain > 0 ? element_pass_grain : 1;
    return static_cast<int32_t>(std::clamp<int64_t>(points / grain, 1, most));
}

void eiw3d(int32_t nne, const int32_t* nodes, const int32_t (*imgnod)[kMaxElementNodes], const float* x, const float* y,
           const float* z, const ElementLoads& dep, const ElementLoads* depimg, int32_t iel) {
    ElementBatch one({}, 1);
    one.add(nne, nodes, imgnod, x, y, z, dep, depimg, iel);
    one.finish();
}

ElementBatch::ElementBatch(std::function<void(int32_t)> done, int32_t elements)
    : done_(std::move(done)), elements_(std::max(elements, 1)) {}
ElementBatch::~ElementBatch() = default;

int32_t ElementBatch::capacity() const {
    const PassFlags f = pass_flags();
    const int64_t terms = int64_t{f.n} * kMaxElementNodes * int64_t{sizeof(dcomplex)};
    const int64_t grid = int64_t{kMaxGridPoints} * int64_t{kGridValues * sizeof(double)};
    const int64_t per_element = int64_t{sizeof(Held)} + grid + (f.free_images > 0 ? int64_t{sizeof(Images)} : 0) +
                                (f.keep_g ? terms : 0) +
                                (f.keep_h ? terms + int64_t{f.n} * int64_t{sizeof(double)} : 0);
    return static_cast<int32_t>(
        std::clamp<int64_t>(kBatchBytes / per_element, 1, std::min(element_batch_limit, elements_)));
}

int32_t element_batch_limit = ElementBatch::kBatchElements;

void ElementBatch::add(int32_t nne, const int32_t* nodes, const int32_t (*imgnod)[kMaxElementNodes], const float* x,
                       const float* y, const float* z, const ElementLoads& dep, const ElementLoads* depimg, int32_t iel,
                       Hook opening) {
    const int32_t most = capacity();
    if (count_ >= most) run();
    last_slot_ = -1;
    if (nne == 8) {
        p8n2d(x, y, z, gauss1.ng1, gauss1.ng2);
    } else if (nne == 6) {
        p6n2d(x, y, z, gauss1.ng1, gauss1.ng2);
    }
    // The surface and load sums of IMPEDANC, over the element and its images through the free planes. A run
    // that writes the exchange files computes no impedance, and its pass gathers no image elements (their
    // groups are written from the generating element's terms): the sums read the image tables against
    // image nodes never gathered, and stopped the pre-generation with IMGPOS 1 under a geometry-only plane.
    if (zebct3.impedance == 1 && !pass_flags().exported && product_ == nullptr) dpsimn(nne, nodes, imgnod, dep, depimg);

    // Room for a whole batch at once: growing element by element would move the held elements again and
    // again into fresh memory.
    if (held_.size() <= std::size_t(count_)) {
        held_.reserve(std::size_t(most));
        held_.resize(std::size_t(count_) + 1);
    }
    Held& e = held_[std::size_t(count_)];
    e.iel = iel;
    e.nne = nne;
    std::copy(nodes, nodes + nne, e.nodes);
    std::copy(x, x + nne, e.x);
    std::copy(y, y + nne, e.y);
    std::copy(z, z + nne, e.z);
    e.low = *std::min_element(nodes, nodes + nne);
    e.high = *std::max_element(nodes, nodes + nne);
    e.dep = dep;
    if (!loading_) loading_ = std::make_unique<ElementGrid>();
    const ElementGrid& grid = *loading_;
    load_element_grid(nne, *loading_);
    e.points = grid.points;
    e.grid = count_ == 0 ? 0
                         : held_[std::size_t(count_) - 1].grid +
                               std::size_t(held_[std::size_t(count_) - 1].points) * kGridValues;
    if (const std::size_t end = e.grid + std::size_t(grid.points) * kGridValues; grids_.size() < end) {
        grids_.reserve(std::max(end, std::size_t(most) * std::size_t(grid.points) * kGridValues));
        grids_.resize(end);
    }
    pack_grid(grid, grids_.data() + e.grid);
    // Positions of the nodes' images in the free-plane image elements, for the right-hand sides.
    if (const int32_t free_images = pass_flags().free_images; free_images > 0) {
        if (images_.size() <= std::size_t(count_)) images_.resize(std::size_t(count_) + 1);
        Images& images = images_[std::size_t(count_)];
        for (int32_t k = 1; k <= free_images; ++k) {
            imgpos(k, nne, nodes, imgnod[k - 1], images.image_pos[k - 1]);
            images.depimg[k - 1] = depimg[k - 1];
        }
    }
    entries_.push_back(Entry{iel, count_, std::move(opening)});
    ++count_;
}

void ElementBatch::add_meridian(const int32_t* nodes, const float* x, const float* z, const ElementLoads& dep,
                                int32_t iel, Hook opening) {
    const int64_t most = std::clamp<int64_t>(kBatchBytes / MeridianBatch::bytes_per_element(), 1,
                                             std::min(element_batch_limit, elements_));
    if (meridian_.size() >= most) run();
    meridian_.reserve(static_cast<int32_t>(std::min<int64_t>(most, std::max(zebct3.ne, 1))));
    const int32_t slot = meridian_.add(nodes, x, z, dep);
    entries_.push_back(Entry{iel, slot, std::move(opening)});
}

void ElementBatch::skip(int32_t iel, Hook opening) { entries_.push_back(Entry{iel, -1, std::move(opening)}); }

void ElementBatch::run() {
    if (entries_.empty()) return;
    if (meridian_.size() > 0) {
        meridian_.rows();
        if (product_ != nullptr) {
            meridian_.clear();
            entries_.clear();
            return;
        }
        for (Entry& entry : entries_) {
            if (entry.opening) entry.opening();
            if (entry.slot >= 0) meridian_.after(entry.slot);
            if (done_) done_(entry.iel);
        }
        meridian_.clear();
        entries_.clear();
        return;
    }
    const PassFlags f = pass_flags();
    const int32_t n = f.n, held = count_;
    if (held > 0) {
        const std::size_t rows = std::size_t(held) * std::size_t(n);
        if (f.keep_g && kept_g_.size() < rows * kMaxElementNodes) kept_g_.resize(rows * kMaxElementNodes);
        if (f.keep_h && kept_h_.size() < rows * kMaxElementNodes) kept_h_.resize(rows * kMaxElementNodes);
        if (f.keep_h && kept_alpha_.size() < rows) kept_alpha_.resize(rows);
    }
    const Kept kept{kept_g_.data(), kept_h_.data(), kept_alpha_.data(), images_.data()};

    // Every row against every held element: the rows in blocks handed out one at a time (dynamic), so that
    // the singular rows (dearer than the others) and a thread that the system holds back do not leave the
    // other threads waiting; in a block, element after element, so that a row takes its terms in element
    // order and an element's grid serves the block's rows while it is in cache.
    int64_t points = 0;
    for (int32_t s = 0; s < held; ++s)
        points += int64_t{held_[std::size_t(s)].points} << (f.load_planes ? f.planes : 0);
    // A product's rows are those of its sample, row j of the pass being node sample[j - 1].
    const std::vector<int32_t>* sample = product_ != nullptr ? product_->sample : nullptr;
    const int32_t rows_of_pass = sample != nullptr ? static_cast<int32_t>(sample->size()) : n;
    const int32_t threads = held > 0 ? pass_threads(int64_t{rows_of_pass} * points) : 1;
    const std::vector<RowBlock> blocks =
        held > 0 && rows_of_pass > 0 ? row_blocks(rows_of_pass, threads) : std::vector<RowBlock>{};
    const int32_t block_count = static_cast<int32_t>(blocks.size());
    // A grid per thread, into which it unpacks the element in hand (whole cache lines each: ElementGrid is
    // aligned to 64 bytes, so no two threads write the same line).
    if (held > 0 && thread_grids_.size() < std::size_t(threads)) thread_grids_.resize(std::size_t(threads));
#pragma omp parallel num_threads(threads) if (threads > 1)
    {
        double dist[kMaxImages + 1][kMaxElementNodes] = {};  // DIST(k, m) at dist[m][k-1]
        ElementGrid* grid = held > 0 ? &thread_grids_[std::size_t(omp_get_thread_num())] : nullptr;
#pragma omp for schedule(dynamic, 1)
        for (int32_t b = 0; b < block_count; ++b) {
            const RowBlock rows = blocks[std::size_t(b)];
            for (int32_t s = 0; s < held; ++s) {
                const Held& e = held_[std::size_t(s)];
                unpack_grid(e, grids_.data() + e.grid, *grid);
                for (int32_t j = rows.first; j <= rows.last; ++j) {
                    if (product_ == nullptr) {
                        integrate_row(f, e, *grid, kept, s, j, dist);
                        continue;
                    }
                    const int32_t i = sample != nullptr ? (*sample)[std::size_t(j - 1)] : j;
                    dcomplex g[kMaxElementNodes] = {}, h[kMaxElementNodes] = {};
                    double alpha = 0.0;
                    row_terms(f, e, *grid, i, g, h, alpha, dist);
                    product_->add(i, e.nne, e.nodes, e.dep, g, h, alpha);
                }
            }
        }
    }

    for (Entry& entry : entries_) {
        if (product_ != nullptr) break;
        if (entry.opening) entry.opening();
        if (entry.slot >= 0) after_rows(f, held_[std::size_t(entry.slot)], kept, entry.slot);
        if (done_) done_(entry.iel);
    }
    last_slot_ = f.keep_g ? held - 1 : -1;
    entries_.clear();
    count_ = 0;
}

void ElementBatch::finish() {
    run();
    release_room(entries_);
    release_room(held_);
    release_room(grids_);
    loading_.reset();
    release_room(thread_grids_);
    release_room(images_);
    release_room(kept_g_);
    release_room(kept_h_);
    release_room(kept_alpha_);
    last_slot_ = -1;
    meridian_.release();
}

int64_t ElementBatch::scratch_bytes() const {
    return room(entries_) + room(held_) + room(grids_) + (loading_ ? int64_t{sizeof(ElementGrid)} : 0) +
           room(thread_grids_) + room(images_) + room(kept_g_) + room(kept_h_) + room(kept_alpha_) +
           meridian_.scratch_bytes();
}

std::span<const dcomplex> ElementBatch::last_single_layer_terms() const {
    if (last_slot_ < 0) return {};
    const int32_t n = pass_flags().n;
    return std::span<const dcomplex>(kept_g_.data() + kept_at(last_slot_, n, 1) * kMaxElementNodes,
                                     std::size_t(n) * kMaxElementNodes);
}

bool batched_element_pass() {
    // With an exchange file and planes without load symmetry, eicnel writes the images' groups (and lists
    // them) after each element's own: element by element.
    const bool image_groups = (zebct3.generation == kPreVor || zebct3.interpolation == kStoragePhase) && sympb2.nf != 0;
    return (zebct3.geometry == kGeometry3D || zebct3.geometry == kGeometryAxi) && zebtrn1.analysis != 2 &&
           !image_groups && (zebct3.formulation == kHelmholtz || zebct3.formulation == kRigidBaffle);
}

}  // namespace zeb
