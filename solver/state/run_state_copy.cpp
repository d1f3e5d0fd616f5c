// The copy of the solver's run state (run_state_copy.h): every block taken byte for byte, in one list so
// that the copy and the restore walk the same blocks.
#include "solver/state/run_state_copy.h"

#include <cstring>
#include <type_traits>

#include "runtime/blocks.h"
#include "runtime/named_arrays.h"
#include "solver/state/gauss_blocks.h"
#include "solver/state/interpolation_blocks.h"
#include "solver/state/run_blocks.h"
#include "solver/state/store_blocks.h"

namespace zeb {

namespace {

template <class Each>
void each_block(Each each) {
    const auto block = [&](auto& b) {
        static_assert(std::is_trivially_copyable_v<std::remove_reference_t<decltype(b)>>);
        each(static_cast<void*>(&b), sizeof(b));
    };
    block(zebct0), block(zebct1), block(zebct2), block(zebct3), block(zebct4);
    block(zebtrn1), block(zebtrn7), block(zebtrn8), block(zebtrn9);
    block(xyzpt1), block(xyzpt2), block(elemen), block(elemln), block(mesh_limits), block(mater);
    block(sourc1), block(sourc2), block(ondpl1), block(ondpl2);
    block(sympb1), block(sympb2), block(cnuct1), block(cnuct2), block(cnuct3);
    block(gauss1), block(gauss2), block(gauss3), block(gauss4), block(gauss5);
    block(matri9), block(matri0), block(matr13);
    block(dirc5), block(dirc6), block(dirc7);
    block(luif), block(luiff), block(blcdi1), block(blcdi2), block(stokc1), block(stokc7);
    block(lunit), block(lvlctr), block(ctrimp), block(ctrhdr), block(vaxvm1), block(timer1);
    block(program_profile);
}

// The anchors of the displacement arrays, which hold a named array each and so are not copied as bytes.
template <class Each>
void each_anchor(Each each) {
    for (DisplacementAnchor* d : {&depla1, &depla2, &depla3})
        for (Anchor<dcomplex>& a : d->data) each(a);
}

}  // namespace

RunStateCopy::RunStateCopy() : total_word_(dynamic_total_word) {
    std::size_t total = 0;
    each_block([&](const void*, std::size_t n) { total += n; });
    bytes_.resize(total);
    std::size_t at = 0;
    each_block([&](const void* b, std::size_t n) {
        std::memcpy(bytes_.data() + at, b, n);
        at += n;
    });
    each_anchor([&](const Anchor<dcomplex>& a) { anchors_.push_back({a.ptr, a.n, a.iptr, a.block}); });
}

void RunStateCopy::restore() const {
    std::size_t k = 0;
    each_anchor([&](Anchor<dcomplex>& a) {
        const AnchorWords& was = anchors_[k++];
        // An array the reading allocated goes back to the allocator; the memory total comes back with its word.
        if (a.allocated() && a.block != was.block) freevs(a, a.n, static_cast<int32_t>(sizeof(dcomplex)));
        a.ptr = static_cast<dcomplex*>(was.ptr);
        a.n = was.n;
        a.iptr = was.iptr;
        a.block = was.block;
    });
    std::size_t at = 0;
    each_block([&](void* b, std::size_t n) {
        std::memcpy(b, bytes_.data() + at, n);
        at += n;
    });
    dynamic_total_word = total_word_;
}

}  // namespace zeb
