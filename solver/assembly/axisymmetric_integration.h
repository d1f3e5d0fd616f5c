// Integration of the 3-node meridian elements of axisymmetric bodies against every collocation node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "solver/kernels/element_data.h"

namespace zeb {

// The meridian element of nodes NODES(1..3) at radii X and axial coordinates Z, load values DEP, harmonic
// or in the time domain: a MeridianBatch of this one element.
void eiwaxi(const int32_t* nodes, const float* x, const float* z, const ElementLoads& dep, int32_t iel);

// The meridian elements of an assembly pass, held as ElementBatch holds the three-dimensional ones: add
// does what comes before the other nodes (ring count, own nodes on tables of their own, the listing lines
// of both) and keeps the element's tables; rows integrates every collocation row against every held
// element in one parallel region, blocks of rows handed out to the threads, a row's terms in element
// order, so the numbers do not depend on the thread count nor on how the elements fall into batches;
// after(SLOT) enters what lands outside a row (columns outside memory, MATB records, in the time domain
// the MATG records of the later lags), in node order. eiwaxi is a batch of one element, and the time
// domain goes through it one element at a time (its records differ in length from pair to pair, so room
// for a batch of them cannot be set beforehand).
//
// Everything a batch holds is its own (held elements, kept terms and records, a work area per thread):
// clear forgets the held elements and keeps the room for the next ones of the pass; release frees it.
class MeridianBatch {
public:
    struct Held;
    // The Helmholtz rows times given nodal values, formed by rows instead of entering the rows into the
    // system: for node I and load case L, OUT(I, L) += sum_a H(I, a) P(a, L) - sum_a G(I, a) V(a, L), V the
    // held elements' prescribed normal derivatives (cases with one), and ALPHA(I) += the solid-angle term.
    // P(I, L) at p[(L - 1) ld + I - 1], OUT alike; each row written by the thread that owns it.
    // A three-dimensional pass (ElementBatch) forms only the rows of the nodes SAMPLE (null: every node).
    struct Product {
        const dcomplex* p;
        int64_t ld;
        dcomplex* out;
        double* alpha;
        const std::vector<int32_t>* sample = nullptr;
        // Row I's terms G, H and ALPHA against the element of NNE nodes NODES and prescribed normal
        // derivatives DEP, times the nodal values, added to row I.
        void add(int32_t i, int32_t nne, const int32_t* nodes, const ElementLoads& dep, const dcomplex* g,
                 const dcomplex* h, double alpha) const;
    };
    MeridianBatch();
    ~MeridianBatch();
    MeridianBatch(const MeridianBatch&) = delete;
    MeridianBatch& operator=(const MeridianBatch&) = delete;

    // What one held element takes (its tables and kept terms included), in a harmonic pass.
    static int64_t bytes_per_element();
    // Room for ELEMENTS held at once.
    void reserve(int32_t elements);
    // Holds an element; returns its slot.
    int32_t add(const int32_t* nodes, const float* x, const float* z, const ElementLoads& dep);
    int32_t size() const { return count_; }
    void rows();
    void after(int32_t slot);
    void clear();
    void release();
    // The bytes the batch's buffers take (reserved room included).
    int64_t scratch_bytes() const;
    // From here on (before the elements are added) rows forms PRODUCT (null: the rows enter the system
    // again); after is not called then. A node farther from an element's middle node than kFarLengths of
    // its chord takes the element on kFarLinePoints line points, farther than kFarFewLengths on
    // kFarFewPoints where the wave turns by at most kFarFewPhase along the chord, where the element's kernel
    // is smooth, and on the ring count that its distance asks (far_ring_count), the first of kFarRingCounts
    // at or above it and at most the element's own; the near nodes and the element's own take the full rule.
    static constexpr double kFarLengths = 2.0;
    static constexpr int32_t kFarLinePoints = 4;  // at most kFarMaxLinePoints (ring_far_kernels.h)
    static constexpr double kFarFewLengths = 8.0;
    static constexpr int32_t kFarFewPoints = 3;
    static constexpr double kFarFewPhase = 0.3;
    static constexpr int32_t kFarRingCounts[] = {4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256, 300};
    void form_product(const Product* product) { product_ = product; }

private:
    static bool keeps_h();
    static bool keeps_g();
    std::vector<Held> held_;
    int32_t count_ = 0;
    const Product* product_ = nullptr;
    // Kept for the work after the rows, slot S, node I: G and H at [3 (S n + I - 1)], ALPHA and the time
    // domain's MATG record at [S n + I - 1].
    std::vector<dcomplex> kept_g_, kept_h_;
    std::vector<double> kept_alpha_;
    std::vector<std::vector<std::byte>> kept_td_;
    std::vector<std::vector<double>> lags_;  // the lag coefficients of a pair, a work area per thread of rows
};

}  // namespace zeb
