// Completion of the assembled system over the planes of the geometry without load symmetry, when the
// problem is solved on the complete mesh without decomposition. The element pass integrates the generating
// elements only; the terms of their mirror images follow from the symmetry of the mesh:
// - the free term of a generating node receives the solid angles of the image elements at it, which by
//   symmetry are those the generating elements leave at its images;
// - the column of a generating node that lies on planes of an operation receives that column mirrored by
//   the operation (the image elements that contain the node), and the column of an image node is the
//   mirrored column of its generating node.
// Mirroring a column by operation k takes row img(i, k) into row i. Rows are the collocation equations of
// the nodes, which holds for the Helmholtz and the coupled formulations (rows 1 .. n); the option check
// refuses these planes with a formulation whose rows are not those of the nodes.
//
// Cost: one pass over the columns of the generating nodes and their images, 2 n^2 moves at most; no file
// access in memory storage. In BLOCKS storage whole columns move: through the column file with priority
// SWAPPING, through the element-column buffer "ACOL8" (at most 8 columns a batch) and the block file with
// priority DISKSTOR; in SKYLINE storage through "ACOL8" and the page store.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "solver/assembly/assembly.h"
#include "solver/kernels/matrix_view.h"
#include "solver/state/run_blocks.h"
#include "solver/stores/stores.h"

namespace zeb {

namespace {

int32_t image(int32_t i, int32_t k) { return sympb2.inod(i, k); }
bool generating(int32_t i) { return sympb2.node_flag(i) == 1; }

// Free terms: ALPHA(I) gains, for each operation k, the solid angle 1 - ALPHA(img(I, k)) of the image
// elements (all read before ALPHA(I) changes); the images then take the completed values.
void complete_free_terms(int32_t n, int32_t m) {
    for (int32_t i = 1; i <= n; ++i) {
        if (!generating(i)) continue;
        double gain = 0.0;
        for (int32_t k = 1; k <= m; ++k) gain += 1.0 - matr13(image(i, k));
        matr13(i) -= gain;
    }
    for (int32_t i = 1; i <= n; ++i)
        if (generating(i))
            for (int32_t k = 1; k <= m; ++k) matr13(image(i, k)) = matr13(i);
}

constexpr int32_t kBatchColumns = 8;  // columns of "ACOL8"

// The first operation of node I that gives image M, so that each distinct image is written once.
bool first_operation(int32_t i, int32_t k) {
    for (int32_t q = 1; q < k; ++q)
        if (image(i, q) == image(i, k)) return false;
    return true;
}

// The completion on the column file: whole columns read and written by direct access.
void complete_column_file(int32_t n, int32_t m) {
    std::vector<dcomplex> first(matrix_column_terms()), second(static_cast<std::size_t>(n));
    const auto at = [](std::vector<dcomplex>& v, int32_t i) -> dcomplex& { return v[static_cast<std::size_t>(i - 1)]; };
    for (int32_t i = 1; i <= n; ++i) {
        if (!generating(i)) continue;
        bool read = false;
        for (int32_t k = 1; k <= m; ++k) {
            if (image(i, k) != i) continue;
            if (!read) {
                read_matrix_column(i, first);
                std::copy_n(first.begin(), n, second.begin());
                read = true;
            }
            for (int32_t r = 1; r <= n; ++r) at(first, r) += at(second, image(r, k));
        }
        if (read) write_matrix_column(i, first);
    }
    for (int32_t i = 1; i <= n; ++i) {
        if (!generating(i)) continue;
        bool read = false;
        for (int32_t k = 1; k <= m; ++k) {
            const int32_t target = image(i, k);
            if (target == i || !first_operation(i, k)) continue;
            if (!read) {
                read_matrix_column(i, first);
                std::copy_n(first.begin(), n, second.begin());
                read = true;
            }
            for (int32_t r = 1; r <= n; ++r) at(first, image(r, k)) = at(second, r);
            write_matrix_column(target, first);
        }
    }
}

// The completion on the DISKSTOR block file or the SKYLINE pages in batches of column slots (source,
// target, operation): the sources read into "ACOL8", each mirrored by its operation, then added into the
// targets (and, on SKYLINE pages, the pages in memory written back when there are several). The own
// images of a node are flushed together, so that every one of them reads the column before any is added;
// an image column holds no assembled term, so adding into it writes it.
class SlotBatch {
public:
    explicit SlotBatch(int32_t n) : n_(n), skyline_(zebct3.storage == kSkyline), work_(static_cast<std::size_t>(n)) {}
    std::size_t pending() const { return source_.size(); }
    void add(int32_t source, int32_t target, int32_t k) {
        source_.push_back(source);
        target_.push_back(target);
        op_.push_back(k);
    }
    void flush() {
        if (source_.empty()) return;
        const auto b = static_cast<int32_t>(source_.size());
        if (skyline_)
            cldskr(b, source_);
        else
            bcdskr(b, source_);
        const MatrixView<dcomplex> acol(matri8.ptr, n_);
        for (int32_t s = 1; s <= b; ++s) {
            std::copy_n(acol.ptr(1, s), n_, work_.begin());
            const int32_t k = op_[static_cast<std::size_t>(s - 1)];
            for (int32_t r = 1; r <= n_; ++r) acol(r, s) = work_[static_cast<std::size_t>(image(r, k) - 1)];
        }
        if (skyline_) {
            cldsk2(b, target_);
            if (zebct3.pages != 1) caflsh();
        } else {
            cldsk1(b, target_);
        }
        source_.clear();
        target_.clear();
        op_.clear();
    }

private:
    int32_t n_;
    bool skyline_;
    std::vector<dcomplex> work_;
    std::vector<int32_t> source_, target_, op_;
};

void complete_in_batches(int32_t n, int32_t m) {
    SlotBatch batch(n);
    for (int32_t i = 1; i <= n; ++i) {
        if (!generating(i)) continue;
        std::size_t own = 0;
        for (int32_t k = 1; k <= m; ++k) own += image(i, k) == i ? 1 : 0;
        if (batch.pending() + own > kBatchColumns) batch.flush();
        if (own > 0) {
            for (int32_t k = 1; k <= m; ++k)
                if (image(i, k) == i) batch.add(i, i, k);
            batch.flush();
        }
        for (int32_t k = 1; k <= m; ++k) {
            if (image(i, k) == i || !first_operation(i, k)) continue;
            if (batch.pending() == kBatchColumns) batch.flush();
            batch.add(i, image(i, k), k);
        }
    }
    batch.flush();
}

}  // namespace

void symat1() {
    const int32_t n = zebct3.n, m = sympb2.free_images;
    const MatrixView<dcomplex> a(matri1.ptr, zebct3.rows);
    std::vector<dcomplex> copy(static_cast<std::size_t>(n));
    // Own images: column I plus column I mirrored, each operation from the column as assembled.
    for (int32_t i = 1; i <= n; ++i) {
        if (!generating(i)) continue;
        bool copied = false;
        for (int32_t k = 1; k <= m; ++k) {
            if (image(i, k) != i) continue;
            if (!copied) std::copy_n(a.ptr(1, i), n, copy.begin());
            copied = true;
            for (int32_t r = 1; r <= n; ++r) a(r, i) += copy[static_cast<std::size_t>(image(r, k) - 1)];
        }
    }
    // Image nodes: the mirrored column of their generating node, each image written once.
    for (int32_t i = 1; i <= n; ++i) {
        if (!generating(i)) continue;
        for (int32_t k = 1; k <= m; ++k) {
            const int32_t target = image(i, k);
            bool done = target == i;
            for (int32_t q = 1; q < k && !done; ++q) done = image(i, q) == target;
            if (done) continue;
            for (int32_t r = 1; r <= n; ++r) a(r, target) = a(image(r, k), i);
        }
    }
}

void symat2() {
    const int32_t n = zebct3.n, m = sympb2.free_images;
    if (zebct3.priority == kSwapping)
        complete_column_file(n, m);
    else
        complete_in_batches(n, m);
}

void symat3() { complete_in_batches(zebct3.n, sympb2.free_images); }

void symmat() {
    complete_free_terms(zebct3.n, sympb2.free_images);
    switch (zebct3.storage) {
        case kMemory:
            symat1();
            break;
        case kBlocks:
            symat2();
            break;
        case kSkyline:
            symat3();
            break;
        default:
            break;
    }
}

}  // namespace zeb
