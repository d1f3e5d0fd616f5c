// Integration of the 3-node meridian elements of axisymmetric bodies against every collocation node.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/kernels/element_data.h"

namespace zeb {

// The meridian element of nodes NODES(1..3) at radii X and axial coordinates Z, load values DEP.
void eiwaxi(const int32_t* nodes, const float* x, const float* z, const ElementLoads& dep, int32_t iel);

// The meridian elements of a harmonic assembly pass, held as ElementBatch holds the three-dimensional
// ones: add does what comes before the other nodes in eiwaxi (ring count, own nodes on tables of their
// own, the listing lines of both) and keeps the element's tables; rows integrates every collocation row
// against every held element in one parallel region, blocks of rows handed out to the threads, a row's
// terms in element order, so the numbers are those of eiwaxi element after element, to the bit, whatever
// the thread count; after(SLOT) enters what lands outside a row (columns outside memory, MATB records),
// in node order.
class MeridianBatch {
public:
    struct Held;
    MeridianBatch();
    ~MeridianBatch();
    MeridianBatch(const MeridianBatch&) = delete;
    MeridianBatch& operator=(const MeridianBatch&) = delete;

    // What one held element takes (its tables and kept terms included).
    static int64_t bytes_per_element();
    // Holds an element; returns its slot.
    int32_t add(const int32_t* nodes, const float* x, const float* z, const ElementLoads& dep);
    int32_t size() const { return count_; }
    void rows();
    void after(int32_t slot);
    void clear();

private:
    static bool keeps_h();
    static bool keeps_g();
    std::vector<Held> held_;
    int32_t count_ = 0;
};

}  // namespace zeb
