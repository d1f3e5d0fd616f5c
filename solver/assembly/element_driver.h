// Integration of one boundary element against every collocation node of the mesh: the double-layer and
// solid-angle terms into the node's row of the system matrix, the single-layer terms into the right-hand
// sides or, in the exchange and interpolation work-flows, into the element records of MATB.
#pragma once

#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "solver/assembly/axisymmetric_integration.h"
#include "solver/kernels/element_data.h"
#include "solver/kernels/regular_integrals.h"

namespace zeb {

// The scratch of an element pass: what a vector holds (its capacity, in bytes) and its release, so that a
// finished pass keeps no room through the factorisation.
template <class T>
void release_room(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

template <class T>
int64_t room(const std::vector<T>& v) {
    return int64_t(v.capacity() * sizeof(T));
}

// The element IEL of NNE nodes NODES (local order) at X, Y, Z with load values DEP; IMGNOD(j, K) at
// imgnod[K-1][j-1] and DEPIMG at depimg[K-1] describe its images through the free planes. eiwork hands a
// three-dimensional element to eiw3d and a meridian element to eiwaxi.
void eiwork(int32_t nne, const int32_t* nodes, const int32_t (*imgnod)[kMaxElementNodes], const float* x,
            const float* y, const float* z, const ElementLoads& dep, const ElementLoads* depimg, int32_t iel);

// The threads of the element pass. The collocation rows are shared among OpenMP's threads
// (OMP_NUM_THREADS sets their count), but each thread is given at least element_pass_grain integration
// points (kernel evaluations), so that a small element or mesh does not pay for threads that would have
// almost nothing to do: pass_threads(POINTS), the threads for POINTS points in all. The results are the
// same whatever the count. element_pass_grain starts at kElementPassGrain; a test sets it to 1 to put
// every thread to work on a small mesh.
constexpr int64_t kElementPassGrain = 4096;
extern int64_t element_pass_grain;
int32_t pass_threads(int64_t points);

// The collocation rows 1 .. N of a pass on THREADS threads in blocks [first, last], in the order they are
// handed out, one at a time. A block has at most kMostRowsPerBlock rows (an element's grid serves a block's
// rows while it is in cache) and at most an eighth of a thread's share of the rows; the blocks shrink
// towards the last rows to as few as kLeastRowsPerBlock, so that the threads come to the end of the pass
// together instead of waiting for the one that took a large last block; blocks handed out together lie
// far apart in the rows. Each row is in one block; the rows' results do not depend on the blocks or their
// order.
struct RowBlock {
    int32_t first, last;
};
constexpr int32_t kMostRowsPerBlock = 32;
constexpr int32_t kLeastRowsPerBlock = 2;
constexpr int32_t kBlocksPerThread = 8;  // at least, where the rows allow
std::vector<RowBlock> row_blocks(int32_t n, int32_t threads);

// The element IEL as eiwork has it, through a batch of its own (one element).
void eiw3d(int32_t nne, const int32_t* nodes, const int32_t (*imgnod)[kMaxElementNodes], const float* x, const float* y,
           const float* z, const ElementLoads& dep, const ElementLoads* depimg, int32_t iel);

// The three-dimensional elements of one assembly pass, held until the collocation rows are integrated
// against all of them at once: one parallel region for the whole batch, each thread taking blocks of rows
// (dynamic schedule) and integrating every held element into them, element after element. A row is
// written by one thread only and its terms come in element order, so the matrix, the free terms and the
// right-hand sides are those of eiw3d element after element, to the bit, whatever the thread count. What
// lands outside a row (records, free-plane images' right-hand sides, element columns of the BLOCKS and
// SKYLINE stores) is kept per element and entered after the rows, element after element, in the order of
// the elements. A batch holds as many elements as kBatchBytes allows (kept terms included).
//
// Everything a batch holds is its own (held elements, their grids and image loads, kept terms, the work
// areas of its threads): two batches alive at once do not see each other. Its buffers serve every run of
// the pass; finish ends the pass and frees them, before the solution needs the memory.
class ElementBatch {
public:
    using Hook = std::function<void()>;
    static constexpr int64_t kBatchBytes = int64_t{64} << 20;
    static constexpr int32_t kBatchElements = 4096;
    struct Held;    // one held element
    struct Images;  // the free-plane images of one held element

    // DONE(IEL) runs after each element's work, in element order (the assembly's progress lines). ELEMENTS
    // bounds the elements held at once (a batch of one element reserves no room for more).
    explicit ElementBatch(std::function<void(int32_t)> done = {}, int32_t elements = kBatchElements);
    ~ElementBatch();
    ElementBatch(const ElementBatch&) = delete;
    ElementBatch& operator=(const ElementBatch&) = delete;

    // Holds element IEL (the arguments of eiw3d): its grid and everything its rows read are fixed here,
    // with its impedance sums (dpsimn). OPENING runs, in element order, before the element's records.
    // A full batch is integrated first.
    void add(int32_t nne, const int32_t* nodes, const int32_t (*imgnod)[kMaxElementNodes], const float* x,
             const float* y, const float* z, const ElementLoads& dep, const ElementLoads* depimg, int32_t iel,
             Hook opening = {});
    // The meridian element IEL (the arguments of eiwaxi), held in the same way (MeridianBatch).
    void add_meridian(const int32_t* nodes, const float* x, const float* z, const ElementLoads& dep, int32_t iel,
                      Hook opening = {});
    // Element IEL, listed but not integrated: only OPENING and DONE, in its place.
    void skip(int32_t iel, Hook opening = {});
    // Integrates the rows against the held elements, then each element's own work in order. The buffers
    // stay for the next elements of the pass.
    void run();
    // Ends the pass: runs what is held and frees every buffer.
    void finish();
    // The bytes the batch's buffers take (reserved room included): none after finish.
    int64_t scratch_bytes() const;
    // From here on (before the elements are added) run forms PRODUCT, the Helmholtz rows of its sample
    // times its nodal values (MeridianBatch::Product), instead of entering the rows into the system: no
    // record, column, right-hand side or impedance sum is touched.
    void form_product(const MeridianBatch::Product* product) {
        product_ = product;
        meridian_.form_product(product);
    }
    // The single-layer terms G of the last three-dimensional element of the last run, kept for its records
    // or free-plane images, collocation node I at [(I - 1) kMaxElementNodes]; empty when none were kept.
    // Valid until the next add or finish.
    std::span<const dcomplex> last_single_layer_terms() const;

private:
    struct Entry {
        int32_t iel;
        int32_t slot;  // the held element, -1 when skipped
        Hook opening;
    };
    int32_t capacity() const;
    std::function<void(int32_t)> done_;
    int32_t elements_;
    std::vector<Entry> entries_;
    std::vector<Held> held_;
    int32_t count_ = 0;  // held elements in use
    // The grids of the held elements, packed point after point (pack_grid); the grid of the element being
    // added before it is packed; a grid per thread of the run, into which a thread unpacks the element in hand.
    std::vector<double> grids_;
    std::unique_ptr<ElementGrid> loading_;
    std::vector<ElementGrid> thread_grids_;
    std::vector<Images> images_;  // slot S at [S]
    // The terms kept for the work after the rows, slot S, node I: G and H at [(S n + I - 1) kMaxElementNodes],
    // ALPHA at [S n + I - 1].
    std::vector<dcomplex> kept_g_, kept_h_;
    std::vector<double> kept_alpha_;
    int32_t last_slot_ = -1;  // the slot of the last element of the last run
    MeridianBatch meridian_;
    const MeridianBatch::Product* product_ = nullptr;
};

// The most elements a batch holds, at most ElementBatch::kBatchElements (a test lowers it to run a mesh in
// several batches).
extern int32_t element_batch_limit;

// The element pass of asszeb runs its elements through one ElementBatch: a harmonic Helmholtz or
// rigid-baffle problem, three-dimensional or axisymmetric (the null-field formulations integrate their
// origins element by element), unless an exchange file takes the groups of the images through planes
// without load symmetry after each element's own.
bool batched_element_pass();

}  // namespace zeb
