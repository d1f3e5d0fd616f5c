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
// access in memory storage.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "runtime/fatal.h"
#include "solver/assembly/assembly.h"
#include "solver/kernels/matrix_view.h"
#include "solver/state/run_blocks.h"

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

void symmat() {
    complete_free_terms(zebct3.n, sympb2.free_images);
    switch (zebct3.storage) {
        case kMemory:
            symat1();
            break;
        case kBlocks:
            unavailable_stage("symat2");
            break;
        case kSkyline:
            unavailable_stage("symat3");
            break;
        default:
            break;
    }
}

}  // namespace zeb
