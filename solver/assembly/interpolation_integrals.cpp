// The storage-phase integrals. An integration point belongs to the reference point of a node that lies
// nearest to it (the first of equal distances); only the points of reference point IH count in pass IH.
// The element's own nodes always take the Gauss-Legendre scheme with the doubled line count.
#include "solver/assembly/interpolation_integrals.h"

#include <cmath>
#include <span>

#include "exchange/blocks.h"
#include "exchange/exchange_files.h"
#include "runtime/blocks.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "solver/assembly/assembly.h"
#include "solver/kernels/meridian_counts.h"
#include "solver/kernels/meridian_geometry.h"

namespace zeb {

namespace {

// The float literal 1.0e-5f widened to double, so the flatness tests compare against exactly the
// single-precision value.
constexpr double kSingleBound = 1.0e-5f;  // the single-precision bound of the flatness tests

// Three doubles per point, with kMaxReferencePoints slots for each element node A; point M of node
// A starts (A-1)*kMaxReferencePoints + (M-1) points in.
const double* reference_point(const double* xyzldb, int32_t m, int32_t a) {
    return xyzldb + (static_cast<int64_t>(a - 1) * kMaxReferencePoints + (m - 1)) * 3;
}

// Index (1 to C) of the reference point of element node A nearest to Y.
int32_t nearest(const double* xyzldb, int32_t c, int32_t a, const double* y) {
    // Only strictly smaller distances replace the best, and a count C below 1 returns 0, which
    // never equals a pass number IH of 1 or more.
    double best = 1.0e10;
    int32_t index = 0;
    for (int32_t m = 1; m <= c; ++m) {
        const double* p = reference_point(xyzldb, m, a);
        const double d =
            std::sqrt((p[0] - y[0]) * (p[0] - y[0]) + (p[1] - y[1]) * (p[1] - y[1]) + (p[2] - y[2]) * (p[2] - y[2]));
        if (d < best) {
            best = d;
            index = m;
        }
    }
    return index;
}

// The sums of pass IH over the element (FACTOR 1) or a half element (1/2), added to G, H and ALPHA.
void phase_reduced_loops(double rp, double zp, const MeridianWork& work, dcomplex* g, dcomplex* h, int32_t flag,
                         int32_t ih, const int32_t* meq, const int32_t* nodes, const double* xyzldb, double& alpha,
                         double factor) {
    const AxiTables t = AxiTables::current();
    const int32_t ng1 = gauss1.ng1, ng2 = gauss1.ng2;
    const double k = zebct2.k;
    // ALPHA is summed only in pass 1 at the upper frequency f2, so the solid-angle term is
    // collected once and not once per reference-point pass.
    const bool first_pass_upper = ih == 1 && zebct2.f == zebct2.f2;
    for (int32_t a = 1; a <= 3; ++a) {
        // MEQ, indexed by node number, gives how many reference points the node has; a pass IH
        // beyond that count adds nothing for the node.
        const int32_t c = meq[nodes[a - 1]];
        if (ih > c) continue;
        const double* p = reference_point(xyzldb, ih, a);
        // The wave phases below are taken relative to the distance from the reference point to the
        // field point (RP, 0, ZP), as k(r - r_ref).
        const double r_ref = std::sqrt((p[0] - rp) * (p[0] - rp) + p[1] * p[1] + (p[2] - zp) * (p[2] - zp));
        double sg_re = 0.0, sg_im = 0.0, sh_re = 0.0, sh_im = 0.0;
        for (int32_t i = 1; i <= ng1; ++i) {
            const double wi = t.w(i, ng1) * factor, zi = t.pz(i), dz = zi - zp, nz = t.nz(i), b = work(i, a);
            for (int32_t j = 1; j <= ng2; ++j) {
                const double qj = t.w(j, ng2) / 4.0;
                const double y[3] = {t.px(i, j), t.py(i, j), zi};
                const double dx = y[0] - rp;
                const double r = std::sqrt(dx * dx + y[1] * y[1] + dz * dz);
                // The normal derivative of 1/r at the integration point, scaled by both Gauss
                // weights; the G and H sums reuse these weights.
                const double v = (dx * t.nx(i, j) + y[1] * t.ny(i, j) + dz * nz) / (r * r * r) * qj * wi;
                // Taken in the node-1 loop and before the ownership test, so every integration
                // point of the element adds to ALPHA exactly once.
                if (first_pass_upper && a == 1) alpha -= v * work(i, 6) * work(i, 7);
                if (nearest(xyzldb, c, a, y) != ih) continue;
                const double ph = k * (r - r_ref), er = std::cos(ph), ei = std::sin(ph), kr = k * r;
                // A nonzero FLAG skips the H sums entirely, leaving only the G sums for this field
                // point.
                if (flag == 0) {
                    // Real and imaginary parts of -(1 - i k r) e^{i ph} times the shape value B,
                    // split so the sums stay in doubles.
                    sh_re += v * (-er - kr * ei) * b;
                    sh_im += v * (kr * er - ei) * b;
                }
                sg_re += qj * wi * er / r * b;
                sg_im += qj * wi * ei / r * b;
            }
        }
        g[a - 1] += dcomplex(sg_re, sg_im);
        h[a - 1] += dcomplex(sh_re, sh_im);
    }
}

void clear(dcomplex* g, dcomplex* h, double& alpha) {
    for (int a = 0; a < 3; ++a) g[a] = h[a] = 0.0;
    alpha = 0.0;
}

}  // namespace

void xhxitp(double rp, double zp, const MeridianWork& work, dcomplex* g, dcomplex* h, int32_t flag, int32_t ih,
            const float*, const float*, const int32_t* meq, int32_t, const int32_t* nodes, const double* xyzldb,
            double& alpha) {
    // Clears first; xmcia only accumulates, which lets x3n2d2 add two halves into one cleared
    // result.
    clear(g, h, alpha);
    phase_reduced_loops(rp, zp, work, g, h, flag, ih, meq, nodes, xyzldb, alpha, 1.0);
}

void xmcia(double rp, double zp, const MeridianWork& work, dcomplex* g, dcomplex* h, int32_t flag, int32_t ih,
           const float*, const float*, const int32_t* meq, int32_t, const int32_t* nodes, const double* xyzldb,
           double& alpha) {
    phase_reduced_loops(rp, zp, work, g, h, flag, ih, meq, nodes, xyzldb, alpha, 0.5);
}

void x3n2d2(double rp, double zp, const float* x, const float* z, dcomplex* g, dcomplex* h, int32_t flag, int32_t ih,
            const int32_t* meq, int32_t iel, const int32_t* nodes, const double* xyzldb, double& alpha) {
    // Cleared once here because the two xmcia calls below each add their half with factor 1/2.
    clear(g, h, alpha);
    MeridianWork half;
    nmrsa1(x, z, half);
    xmcia(rp, zp, half, g, h, flag, ih, x, z, meq, iel, nodes, xyzldb, alpha);
    nmrsa2(x, z, half);
    xmcia(rp, zp, half, g, h, flag, ih, x, z, meq, iel, nodes, xyzldb, alpha);
}

void eiwntx(const int32_t* nodes, const float* x, const float* z, const ElementLoads&, int32_t iel, int32_t ih,
            const int32_t* meq, const double* xyzldb) {
    const int32_t ng2_saved = gauss1.ng2;
    // The ring count grows with the circumference of the second node's radius in wavelengths: NG2
    // = 4 and x[1] = wavelength/pi give 4 * 2 = 8 before ring_count.
    const double value = zebct2.f == 0.0f ? double(ng2_saved) : ng2_saved * 2.0 * zebct1.pi * x[1] / zebct2.wavelength;
    const int32_t ng2e = ring_count(value, "EIWNTX  ");
    // gauss1.ng2 is overwritten for the whole element and restored after the node loop; later
    // calls read it from the block.
    gauss1.ng2 = ng2e;
    if (ctrimp.print_level > 1) fmt::write(lunit.listing, "(3X,'NINT2 =',I3)", ng2e);
    MeridianWork work;
    p3n2d(x, z, work, gauss1.ng1, ng2e);
    double zmax = 0.0;
    const int32_t kind = flat_kind(z, kSingleBound, zmax);
    const bool conjugate = zebct2.time_sign == 1.0f;

    dcomplex g[kMaxElementNodes] = {}, h[kMaxElementNodes] = {};
    double alpha = 0.0;
    bool mark = false;
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        const double rp = xyzpt1.xyz(1, i), zp = xyzpt1.xyz(3, i);
        const int32_t flag = in_plane_flag(kind, zp, z, zmax, kSingleBound);
        const int32_t ng1_saved = gauss1.ng1;
        // For the element's own nodes the meridian count is doubled and WORK is rebuilt at that
        // count; the middle node instead splits the element in two.
        if (i == nodes[0] || i == nodes[1] || i == nodes[2]) {
            gauss1.ng1 = doubled_count(ng1_saved, "EIWNTX  ");
            if (i == nodes[1]) {
                x3n2d2(rp, zp, x, z, g, h, flag, ih, meq, iel, nodes, xyzldb, alpha);
            } else {
                p3n2d(x, z, work, gauss1.ng1, ng2e);
                xhxitp(rp, zp, work, g, h, flag, ih, x, z, meq, iel, nodes, xyzldb, alpha);
            }
            // MARK records that WORK now holds the doubled count, so the next other node rebuilds
            // it at the normal count before use.
            mark = true;
        } else {
            if (mark) {
                mark = false;
                p3n2d(x, z, work, gauss1.ng1, ng2e);
            }
            xhxitp(rp, zp, work, g, h, flag, ih, x, z, meq, iel, nodes, xyzldb, alpha);
        }
        // Conjugated per field point, before both the matrix entry and the G record are written.
        if (conjugate)
            for (int32_t k = 0; k < 3; ++k) {
                g[k] = std::conj(g[k]);
                h[k] = std::conj(h[k]);
            }
        // Row I's H entries and ALPHA go to matzeb, then G follows on MATB, one record per field
        // point in node order.
        matzeb(i, 3, std::span<const int32_t>(nodes, 3), std::span<dcomplex>(h, 3), alpha, ih);
        exchange::write_values(luunit.matb, std::span<const dcomplex>(g, 3));
        // Restores the per-node count; the doubled count from an own node must not reach the next
        // field point.
        gauss1.ng1 = ng1_saved;
    }
    gauss1.ng2 = ng2_saved;
}

void eicntx(int32_t iel, const int32_t* nodes, int32_t ih, const float* x, const float* z, const int32_t* meq,
            const double* xyzldb) {
    nwpage(1);
    lvlctr.set_int(4, iel);
    vormsg("EICNTX  ", lunit.listing, 1);
    if (ctrimp.print_level > 3) {
        nwpage(1);
        lvlctr.set_int(4, 3);
        for (int a = 0; a < 3; ++a) lvlctr.set_int(5 + a, nodes[a]);
        vormsg("EICNTX  ", lunit.listing, 2);
        for (int a = 0; a < 3; ++a) {
            nwpage(1);
            lvlctr.set_int(4, nodes[a]);
            lvlctr.set_real(5, x[a]);
            lvlctr.set_real(6, z[a]);
            vormsg("EICNTX  ", lunit.listing, 3);
        }
    }
    ElementLoads dep{};
    double unrm[3][3] = {};
    // The derivatives are formed for load kinds 1 or 3, the storage phase or pre-generation, but a
    // normals record is written only in the last two cases.
    if (zebct3.load_kinds == 1 || zebct3.load_kinds == 3 || zebct3.interpolation == kStoragePhase ||
        zebct3.generation == kPreVor) {
        dpsi3(1, nodes, x, z, dep, unrm);
        if (zebct3.generation == kPreVor || zebct3.interpolation == kStoragePhase) {
            double normals[6];
            for (int a = 0; a < 3; ++a) {
                // Only the first and third components of each node's normal are recorded, six
                // values in node order.
                normals[2 * a] = unrm[a][0];
                normals[2 * a + 1] = unrm[a][2];
            }
            exchange::write_element_record(luunit.matb, std::span<const int32_t>(nodes, 3), normals);
        }
    }
    eiwntx(nodes, x, z, dep, iel, ih, meq, xyzldb);
}

}  // namespace zeb
