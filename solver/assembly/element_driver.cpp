// The three-dimensional element driver. The element's grid is evaluated once and serves every collocation
// node; a node of the element is integrated singularly, any other node on the grid. The images of the
// load-symmetry planes are added, the terms conjugated for the "+IWT" convention, and the row entered.
//
// The collocation nodes are shared among the OpenMP threads (OMP_NUM_THREADS). Each node is integrated by
// one thread from data fixed before the loop and writes only its own row, so the matrix, the free terms
// and every record come out the same, to the bit, whatever the thread count. What lands elsewhere (the
// right-hand sides of the free-plane images go to the rows of the image nodes, the MATB records to a
// file) is kept per node and entered after the loop, node by node in order. Nothing is allocated per
// element or per node.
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

// The single-layer terms G of every collocation node of one element, node I at [(I - 1) NNE], which the
// serial part of the pass reads after the parallel loop. Grown with the mesh, never per element.
std::vector<dcomplex> kept_terms;

constexpr int32_t kNodesPerChunk = 16;  // the fewest collocation nodes a thread takes at a time

dcomplex* node_terms(int32_t n, int32_t nne) {
    const std::size_t size = std::size_t(n) * std::size_t(nne);
    if (kept_terms.size() < size) kept_terms.resize(size);
    return kept_terms.data();
}

}  // namespace

std::span<const dcomplex> element_single_layer_terms(int32_t n, int32_t nne) {
    return {node_terms(n, nne), std::size_t(n) * std::size_t(nne)};
}

void eiwork(int32_t nne, const int32_t* nodes, const int32_t (*imgnod)[kMaxElementNodes], const float* x,
            const float* y, const float* z, const ElementLoads& dep, const ElementLoads* depimg, int32_t iel) {
    if (zebct3.geometry == kGeometry3D) {
        eiw3d(nne, nodes, imgnod, x, y, z, dep, depimg, iel);
    } else {
        eiwaxi(nodes, x, z, dep, iel);
    }
}

int64_t element_pass_grain = kElementPassGrain;

int32_t pass_threads(int64_t points) {
    const int64_t most = omp_get_max_threads();
    const int64_t grain = element_pass_grain > 0 ? element_pass_grain : 1;
    return static_cast<int32_t>(std::clamp<int64_t>(points / grain, 1, most));
}

void list_element_threads() {
    nwpage(1);
    lvlctr.set_int(4, omp_get_max_threads());
    vormsg("ASSZEB  ", lunit.listing, 4);
}

void eiw3d(int32_t nne, const int32_t* nodes, const int32_t (*imgnod)[kMaxElementNodes], const float* x, const float* y,
           const float* z, const ElementLoads& dep, const ElementLoads* depimg, int32_t) {
    if (nne == 8) {
        p8n2d(x, y, z, gauss1.ng1, gauss1.ng2);
    } else if (nne == 6) {
        p6n2d(x, y, z, gauss1.ng1, gauss1.ng2);
    }
    if (zebct3.impedance == 1) dpsimn(nne, nodes, imgnod, dep, depimg);

    // Everything the nodes read is fixed here, once per element.
    const TermChoice choice = term_choice();
    ElementGrid grid;
    load_element_grid(nne, grid);
    const int32_t planes = sympb2.nload;
    const bool load_planes = planes >= 1 && planes <= 3;
    const ImagePlanes members = load_planes ? image_planes(planes, sympb2.ns) : ImagePlanes{0, 0};
    const bool storage_phase = zebct3.interpolation == 1;
    const bool exported = zebct3.generation == 1 || storage_phase;  // the work-flows that write MATB
    const bool plain = zebct3.generation == 0 && zebct3.interpolation == 0;
    const bool rhs = plain && (zebct3.load_kinds == 1 || zebct3.load_kinds == 3) && zebct3.current_page == zebct3.pages;
    const bool conjugate = zebct2.time_sign == 1.0f;
    const bool baffle = zebct3.formulation == kRigidBaffle;
    const bool records = exported && !baffle;
    const int32_t n = zebct3.n;
    const int32_t low = *std::min_element(nodes, nodes + nne), high = *std::max_element(nodes, nodes + nne);
    dcomplex* const kept = rhs || records ? node_terms(n, nne) : nullptr;

    // Positions of the nodes' images in the free-plane image elements, for the right-hand sides.
    int32_t image_pos[kMaxImages][kMaxElementNodes];
    const int32_t free_images = rhs ? sympb2.free_images : 0;
    for (int32_t k = 1; k <= free_images; ++k) imgpos(k, nne, nodes, imgnod[k - 1], image_pos[k - 1]);

    // Node I writes row I of the matrix (or of the element's column buffer), the free term of node I and
    // its own G at KEPT; nothing else, so the nodes are shared among the threads in any way. They are
    // handed out in chunks that shrink as the loop goes (guided), so that the element's own nodes (singular
    // integrals, dearer than the others, and numbered close together) and a thread that the system holds
    // back do not leave the other threads waiting.
    const int32_t threads = pass_threads(int64_t{n} * (grid.points << (load_planes ? planes : 0)));
#pragma omp parallel num_threads(threads) if (threads > 1)
    {
        double dist[kMaxImages + 1][kMaxElementNodes] = {};  // DIST(k, m) at dist[m][k-1]
#pragma omp for schedule(guided, kNodesPerChunk)
        for (int32_t i = 1; i <= n; ++i) {
            const Vec3 p{xyzpt1.xyz(1, i), xyzpt1.xyz(2, i), xyzpt1.xyz(3, i)};
            dcomplex g[kMaxElementNodes] = {}, h[kMaxElementNodes] = {};
            double alpha = 0.0;
            if (storage_phase) node_distances(nne, x, y, z, p.x, p.y, p.z, dist[0]);
            if (const int32_t k = local_node(nne, nodes, low, high, i); k != 0) {
                if (nne == 8) {
                    i8n2d(k, choice, p, x, y, z, g, h, alpha, dist[0]);
                } else {
                    i6n2d(k, choice, p, x, y, z, g, h, alpha, dist[0]);
                }
            } else {
                inthel(grid, choice, p, g, h, alpha, dist[0]);
            }

            if (load_planes) {
                if (storage_phase)
                    for (int32_t m = 1; m < (1 << planes); ++m)
                        node_distances(nne, x, y, z, p.x * sympb1.sgnb(m, 1), p.y * sympb1.sgnb(m, 2),
                                       p.z * sympb1.sgnb(m, 3), dist[m]);
                int32_t icase = 0;
                if (planes == 1) ansas1(p, icase);
                if (planes == 2) ansas2(p, icase);
                if (planes == 3) ansas3(p, icase);
                add_images(members, icase, grid, choice, p, g, h, alpha, dist);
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
            }
            if (kept != nullptr) std::copy(g, g + nne, kept + std::size_t(i - 1) * nne);
        }
    }

    // What lands outside row I, in the order of the nodes: the MATB records and the right-hand sides (the
    // free-plane images add to the rows of the image nodes).
    for (int32_t i = 1; kept != nullptr && i <= n; ++i) {
        const dcomplex* g = kept + std::size_t(i - 1) * nne;
        if (records) exchange::write_values(luunit.matb, std::span<const dcomplex>(g, nne));
        if (rhs) {
            savdps(i, nne, dep, g);
            for (int32_t k = 1; k <= free_images; ++k)
                dpssym_at(sympb2.inod(i, k), nne, depimg[k - 1], g, image_pos[k - 1]);
        }
    }

    if (plain) {
        if (zebct3.storage == kBlocks) cldsk1(nne, std::span<const int32_t>(nodes, nne));
        // The SKYLINE store takes the whole element at once, so only on the pass of the last page, like
        // the free terms and the right-hand sides: the earlier passes would add its columns again.
        if (zebct3.storage == kSkyline && zebct3.current_page == zebct3.pages)
            cldsk2(nne, std::span<const int32_t>(nodes, nne));
    }
}

}  // namespace zeb
