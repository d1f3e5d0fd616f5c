// The velocity term of the monostatic far-field diagrams of a post-generation run: the structural
// displacements kept for each direction radiate into that direction's field, element after element of the
// complete mesh (images of the geometry planes included), on top of the element loop's terms.
#include <memory>

#include "runtime/blocks.h"
#include "solver/kernels/element_geometry.h"
#include "solver/kernels/meridian_geometry.h"
#include "solver/kernels/node_loads.h"
#include "solver/results/axisymmetric_field.h"
#include "solver/results/field_integrals.h"
#include "solver/results/field_kernels.h"
#include "solver/state/array_triples.h"
#include "solver/state/field_blocks.h"
#include "solver/state/gauss_blocks.h"

namespace zeb {

using namespace field_loop;

namespace {

// An element of the complete mesh for the monostatic velocity term: its nodes, coordinates and normals.
struct SurfaceElement {
    int32_t nnod = 0;
    int32_t node[kMaxElementNodes] = {};
    float x[kMaxElementNodes] = {}, y[kMaxElementNodes] = {}, z[kMaxElementNodes] = {};
    double normal[kMaxElementNodes][3] = {};
};

// Element IEL with the normals of the shape-data routine at its nodes.
SurfaceElement surface_element(int32_t iel) {
    SurfaceElement e;
    e.nnod = element_nodes(elemen.ityp(iel));
    gather_element(iel, e.nnod, e.node, e.x, e.y, e.z);
    ElementLoads scratch{};
    if (e.nnod == 8)
        dpsi8(1, e.node, e.x, e.y, e.z, scratch, e.normal);
    else if (e.nnod == 6)
        dpsi6(1, e.node, e.x, e.y, e.z, scratch, e.normal);
    else
        dpsi3(1, e.node, e.x, e.z, scratch, e.normal);
    return e;
}

// The image of generating element E under geometry-plane image OP: the image element's own nodes and
// coordinates, its normal at the image of local node m the mirror image of E's (whatever the order in which
// the mesh gives the image's nodes).
SurfaceElement image_element(const SurfaceElement& e, int32_t iel, int32_t op) {
    SurfaceElement im;
    im.nnod = e.nnod;
    gather_element(sympb2.imel(iel, op), e.nnod, im.node, im.x, im.y, im.z);
    for (int32_t m = 1; m <= e.nnod; ++m) {
        const int32_t image = sympb2.inod(e.node[m - 1], op);
        int32_t q = 1;
        while (q < e.nnod && im.node[q - 1] != image) ++q;
        for (int32_t c = 1; c <= 3; ++c) im.normal[q - 1][c - 1] = sympb1.sgna(op, c) * e.normal[m - 1][c - 1];
    }
    return im;
}

dcomplex kept_component(const Anchor<dcomplex>& u, int64_t at) { return u.allocated() ? u(at) : dcomplex{}; }

// The geometry of the element in hand, its meridian table or its Gauss grid (kept off the stack), and the
// Bessel failures of its current direction.
struct ElementWork {
    MeridianWork work;
    GridPoint grid[kMaxGridPoints];
    BesselFailures failures;
};

// Adds to every monostatic far-field direction the velocity term of element E: FACTOR times the sum over its
// nodes of FG(m) u.n, u the kept displacement of the direction at the node (the directions numbered in the
// order of the monostatic diagrams, as the files hold them).
void add_monostatic_velocity(const FieldRun& run, const SurfaceElement& e, double factor, ElementWork& w) {
    MeridianWork& work = w.work;
    GridPoint* const grid = w.grid;
    element_geometry(run, e.nnod, e.x, e.y, e.z, work);
    const int32_t points = gauss1.ng1 * gauss1.ng2;
    if (e.nnod != 3) copy_grid(gauss1.ng1, gauss1.ng2, grid);
    const int64_t n = zebct3.n;
    int64_t d = 0;  // monostatic directions before the current one
    for (int32_t j = 1; j <= dirc7.field_count; ++j) {
        const int32_t g = dirc7.field_offset + j;
        if (dirc7.mode(g) != kMonostatic) continue;
        Anchor<dcomplex>& fdir = dirc2.a(g);
        for (int32_t k = 1; k <= dirc7.ndir(g); ++k, ++d) {
            const FieldPoint pt = field_point(run, j, g, k);
            double kp[3];
            kernel_point(run, pt, kp);
            dcomplex fh[kMaxElementNodes], fg[kMaxElementNodes];
            BesselFailures& failures = w.failures;
            if (!run.axisymmetric)
                far_integrals(run, e.nnod, grid, points, kp[0], kp[1], kp[2], fh, fg);
            else if (!run.harmonic)
                idaxi(pt.rho, kp[2], work, fh, fg);
            else
                idobl(pt.rho, kp[2], work, fh, fg, failures);
            report_bessel_failures(failures);
            failures.clear();
            dcomplex sum{};
            for (int32_t m = 1; m <= e.nnod; ++m) {
                const int64_t i = d * n + e.node[m - 1];
                const double* nm = e.normal[m - 1];
                sum += fg[m - 1] * (nm[0] * kept_component(umono.x, i) + nm[1] * kept_component(umono.y, i) +
                                    nm[2] * kept_component(umono.z, i));
            }
            fdir(k) += sum * factor;
        }
    }
}

}  // namespace

void dirmvt() {
    const FieldRun run = field_run();
    const bool kept = umono.x.allocated() || umono.z.allocated();
    if (kept && run.far && run.velocity) {
        const int32_t nop = run.image_pass ? run.nop : 0;
        // The normal gradient is -rho omega^2 u.n, and "FDIR" takes minus the sum over the nodes over 4 pi, as
        // velocity_terms scales it.
        const double factor = zebct2.omega * static_cast<double>(mater.density) * zebct2.omega * 0.25 / run.pi;
        const auto work = std::make_unique<ElementWork>();
        for (int32_t iel = 1; iel <= zebct3.ne; ++iel) {
            if (nop != 0 && sympb2.elem_flag(iel) == 2) continue;
            const SurfaceElement e = surface_element(iel);
            add_monostatic_velocity(run, e, factor, *work);
            for (int32_t op = 1; op <= nop; ++op)
                add_monostatic_velocity(run, image_element(e, iel, op), factor, *work);
        }
    }
    release_array("UZMONO", umono.z);
    release_array("UYMONO", umono.y);
    release_array("UXMONO", umono.x);
}

}  // namespace zeb
