// Right-hand-side and impedance terms of the prescribed loads. Each product G(j) DEP(j, L) goes into B at
// once, without a partial sum. The image element of a free plane is matched to the element node by node
// through the image-node table of the SYMMETRY command.
#include "solver/kernels/rhs_terms.h"

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "solver/kernels/matrix_view.h"
#include "solver/state/gauss_blocks.h"

namespace zeb {

namespace {

constexpr int32_t kImgposExit = 3;  // exit code of an image element that does not match the planes

// B(I, L) of the right-hand sides.
dcomplex& rhs(int32_t i, int32_t l) { return MatrixView<dcomplex>(matri9.b.ptr, matri9.ld)(i, l); }

// a b by its four real products, without the library's checks for infinite parts (on the hot path).
inline dcomplex mul(dcomplex a, dcomplex b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

bool prescribed(int32_t l) { return zebct3.load_kind(l) == kPointSources || zebct3.load_kind(l) == kDisplacement; }

}  // namespace

void savdps(int32_t i, int32_t nne, const ElementLoads& dep, const dcomplex* g) {
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        if (!prescribed(l)) continue;
        for (int32_t j = 1; j <= nne; ++j) rhs(i, l) += mul(g[j - 1], dep(j, l));
    }
}

void imgpos(int32_t k, int32_t nne, const int32_t* nodes, const int32_t* imgn, int32_t* pos) {
    for (int32_t j = 1; j <= nne; ++j) {
        const int32_t c = sympb2.inod(nodes[j - 1], k);  // the image of node j under free-plane image K
        int32_t m = 1;
        while (m <= nne && imgn[m - 1] != c) ++m;
        if (m > nne) {
            lvlctr.set_int(4, nodes[j - 1]);
            lvlctr.set_int(5, c);
            lvlctr.set_int(6, k);
            fatal_message("IMGPOS  ", 1, kImgposExit, FatalUnits::terminal_listing, 2);
        }
        pos[j - 1] = m;
    }
}

void dpssym_at(int32_t isym, int32_t nne, const ElementLoads& depk, const dcomplex* g, const int32_t* pos) {
    for (int32_t j = 1; j <= nne; ++j) {
        for (int32_t l = 1; l <= zebct3.load_cases; ++l)
            if (prescribed(l)) rhs(isym, l) += mul(g[j - 1], depk(pos[j - 1], l));
    }
}

void dpssym(int32_t isym, int32_t k, int32_t nne, const ElementLoads& depk, const dcomplex* g, const int32_t* imgn,
            const int32_t* nodes) {
    int32_t pos[kMaxElementNodes];
    imgpos(k, nne, nodes, imgn, pos);
    dpssym_at(isym, nne, depk, g, pos);
}

void dpsimn(int32_t nne, const int32_t* nodes, const int32_t (*imgnod)[kMaxElementNodes], const ElementLoads& dep,
            const ElementLoads* depimg) {
    double s[kMaxElementNodes] = {};
    for (int32_t j2 = 1; j2 <= gauss1.ng2; ++j2) {
        for (int32_t j1 = 1; j1 <= gauss1.ng1; ++j1) {
            const double wj = gauss4.wj(j1, j2);
            zebct2.area = zebct2.area + wj;
            for (int32_t k = 1; k <= nne; ++k) s[k - 1] = s[k - 1] + wj * gauss3.n(k, j1, j2);
        }
    }
    // Q(L), the load sum of case L, is the second per-case array of zebct1 (words 43 to 82).
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        if (zebct3.load_kind(l) == kScattering) continue;
        for (int32_t k = 1; k <= nne; ++k) zebct1.vav(l) += dep(k, l) * s[k - 1];
    }
    if (sympb2.nf == 0) return;
    for (int32_t k = 1; k <= sympb2.free_images; ++k) {
        int32_t pos[kMaxElementNodes];
        imgpos(k, nne, nodes, imgnod[k - 1], pos);
        for (int32_t j = 1; j <= nne; ++j) {
            for (int32_t l = 1; l <= zebct3.load_cases; ++l)
                if (zebct3.load_kind(l) != kScattering) zebct1.vav(l) += depimg[k - 1](pos[j - 1], l) * s[j - 1];
        }
    }
}

}  // namespace zeb
