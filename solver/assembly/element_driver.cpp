// The three-dimensional element driver. The element's grid is evaluated once and serves every collocation
// node; a node of the element is integrated singularly, any other node on the grid. The images of the
// load-symmetry planes are added, the terms conjugated for the "+IWT" convention, and the row entered.
// Nothing is allocated per element or per node.
#include "solver/assembly/element_driver.h"

#include <cmath>
#include <complex>
#include <span>

#include "exchange/blocks.h"
#include "runtime/platform/record_io.h"
#include "solver/assembly/axisymmetric_integration.h"
#include "solver/assembly/matrix_entry.h"
#include "solver/assembly/matrix_terms.h"
#include "solver/kernels/element_geometry.h"
#include "solver/kernels/regular_integrals.h"
#include "solver/kernels/rhs_terms.h"
#include "solver/kernels/singular_integrals.h"
#include "solver/kernels/symmetry_images.h"
#include "solver/stores/stores.h"

namespace zeb {

namespace {

// |X_k - P| for the element's nodes, into DIST(1..NNE).
void node_distances(int32_t nne, const float* x, const float* y, const float* z, double xp, double yp, double zp,
                    double* dist) {
    for (int32_t k = 0; k < nne; ++k) dist[k] = std::hypot(x[k] - xp, y[k] - yp, z[k] - zp);
}

// The first local node of the element that is global node I, 0 when none is.
int32_t local_node(int32_t nne, const int32_t* nodes, int32_t i) {
    for (int32_t k = 1; k <= nne; ++k)
        if (nodes[k - 1] == i) return k;
    return 0;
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

void eiw3d(int32_t nne, const int32_t* nodes, const int32_t (*imgnod)[kMaxElementNodes], const float* x, const float* y,
           const float* z, const ElementLoads& dep, const ElementLoads* depimg, int32_t) {
    if (nne == 8) {
        p8n2d(x, y, z, gauss1.ng1, gauss1.ng2);
    } else if (nne == 6) {
        p6n2d(x, y, z, gauss1.ng1, gauss1.ng2);
    }
    if (zebct3.impedance == 1) dpsimn(nne, nodes, imgnod, dep, depimg);

    const int32_t planes = sympb2.nload;
    ImageMember* const images = planes >= 1 && planes <= 3 ? image_member(planes, sympb2.ns) : nullptr;
    const bool storage_phase = zebct3.interpolation == 1;
    const bool exported = zebct3.generation == 1 || storage_phase;  // the work-flows that write MATB
    const bool plain = zebct3.generation == 0 && zebct3.interpolation == 0;
    const bool rhs = plain && (zebct3.load_kinds == 1 || zebct3.load_kinds == 3) && zebct3.current_page == zebct3.pages;
    const bool conjugate = zebct2.time_sign == 1.0f;
    const bool baffle = zebct3.formulation == kRigidBaffle;

    // Positions of the nodes' images in the free-plane image elements, for the right-hand sides.
    int32_t image_pos[kMaxImages][kMaxElementNodes];
    const int32_t free_images = rhs ? sympb2.free_images : 0;
    for (int32_t k = 1; k <= free_images; ++k) imgpos(k, nne, nodes, imgnod[k - 1], image_pos[k - 1]);

    dcomplex g[kMaxElementNodes] = {}, h[kMaxElementNodes] = {};
    double alpha = 0.0;
    double dist[kMaxImages + 1][kMaxElementNodes] = {};  // DIST(k, m) at dist[m][k-1]
    int32_t icase = 0;
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        const double xp = xyzpt1.xyz(1, i), yp = xyzpt1.xyz(2, i), zp = xyzpt1.xyz(3, i);
        if (storage_phase) node_distances(nne, x, y, z, xp, yp, zp, dist[0]);
        if (const int32_t k = local_node(nne, nodes, i); k != 0) {
            if (nne == 8) {
                i8n2d(k, {xp, yp, zp}, x, y, z, g, h, alpha, dist[0]);
            } else {
                i6n2d(k, {xp, yp, zp}, x, y, z, g, h, alpha, dist[0]);
            }
        } else {
            inthel(nne, {xp, yp, zp}, g, h, alpha, dist[0]);
        }

        if (planes >= 1 && planes <= 3) {
            if (storage_phase)
                for (int32_t m = 1; m < (1 << planes); ++m)
                    node_distances(nne, x, y, z, xp * sympb1.sgnb(m, 1), yp * sympb1.sgnb(m, 2), zp * sympb1.sgnb(m, 3),
                                   dist[m]);
            if (planes == 1) ansas1({xp, yp, zp}, icase);
            if (planes == 2) ansas2({xp, yp, zp}, icase);
            if (planes == 3) ansas3({xp, yp, zp}, icase);
            if (images != nullptr) images(icase, nne, {xp, yp, zp}, g, h, alpha, dist);
        }

        if (conjugate)
            for (int32_t k = 0; k < nne; ++k) {
                g[k] = std::conj(g[k]);
                h[k] = std::conj(h[k]);
            }

        if (baffle) {
            if (exported) matbfd(i, nne, nodes, g);
        } else {
            matzeb(i, nne, std::span<const int32_t>(nodes, nne), std::span<dcomplex>(h, nne), alpha, 0);
            if (exported) rio::write_record(luunit.matb, std::as_bytes(std::span<const dcomplex>(g, nne)));
        }

        if (rhs) {
            savdps(i, nne, dep, g);
            for (int32_t k = 1; k <= free_images; ++k)
                dpssym_at(sympb2.inod(i, k), nne, depimg[k - 1], g, image_pos[k - 1]);
        }
    }

    if (plain) {
        if (zebct3.storage == kBlocks) cldsk1(nne, std::span<const int32_t>(nodes, nne));
        if (zebct3.storage == kSkyline) cldsk2(nne, std::span<const int32_t>(nodes, nne));
    }
}

}  // namespace zeb
