// The radiation fields of a radiator in a rigid baffle. With the Green's function of the half-space, G plus
// its image G' in the baffle plane, the field of the surface is -\int (G + G') dp/dn dS, and for a source
// point in the plane G' = G whatever the field point: the field of a radiation load case is twice the
// free-field single layer that the element loop left in "FDIR". A scattering case has no velocity term,
// and a monostatic diagram holds the scattered field of one incident wave per point: both keep their
// values.
#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "solver/results/field_completion.h"
#include "solver/state/field_blocks.h"
#include "solver/state/run_blocks.h"

namespace zeb {

void sbfd2() {
    timer.start = second();
    for (int32_t j = 1; j <= dirc7.field_count; ++j) {
        const int32_t g = dirc7.field_offset + j;
        if (dirc7.mode(g) != kBistatic) continue;
        const int32_t np = dirc7.ndir(g);
        Anchor<dcomplex>& fdir = dirc2.a(g);
        for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
            if (zebct3.load_kind(l) == kScattering) continue;
            for (int32_t k = 1; k <= np; ++k) fdir(int64_t{l - 1} * np + k) *= dcomplex(2.0, 0.0);
        }
    }
    if (dirc7.field_kind == kFarField) timer.far_field += second() - timer.start;
    if (dirc7.field_kind == kNearField) timer.near_field += second() - timer.start;
}

}  // namespace zeb
