// The generating-line driver: the element's meridian and ring tables are formed once and serve every
// collocation node away from the element; at the element's own nodes the line count is doubled (and the
// element split at its middle node for the Gauss-Legendre kernel), after which the next node away from
// the element has the tables formed again. Nothing is allocated per node.
#include "solver/assembly/axisymmetric_integration.h"

#include <cmath>
#include <complex>
#include <span>

#include "exchange/blocks.h"
#include "runtime/blocks.h"
#include "runtime/fortran_format.h"
#include "runtime/platform/record_io.h"
#include "solver/assembly/assembly.h"
#include "solver/assembly/matrix_terms.h"
#include "solver/kernels/meridian_counts.h"
#include "solver/kernels/meridian_geometry.h"
#include "solver/kernels/rhs_terms.h"
#include "solver/kernels/ring_kernels.h"

namespace zeb {

namespace {

constexpr double kFlatBound = 1.0e-5;

}  // namespace

void eiwaxi(const int32_t* nodes, const float* x, const float* z, const ElementLoads& dep, int32_t) {
    const int32_t ng2_saved = gauss1.ng2;
    const int32_t ng2e = ring_count(ng2_saved * 2.0 * zebct1.pi * x[1] / zebct2.wavelength, "EIWAXI  ");
    gauss1.ng2 = ng2e;
    if (ctrimp.print_level > 1) fmt::write(lunit.listing, "(3X,'NINT2 =',I3)", ng2e);
    MeridianWork work;
    p3n2d(x, z, work, gauss1.ng1, ng2e);

    double zmax = 0.0;
    const int32_t kind = flat_kind(z, kFlatBound, zmax);
    const bool harmonic = zebtrn1.analysis != 2;
    const bool gauss_legendre = zebct3.axi_integration == 2;
    const bool exported = harmonic && (zebct3.generation == 1 || zebct3.interpolation == 1);
    const bool rhs = harmonic && zebct3.generation == 0 && zebct3.interpolation == 0 &&
                     zebct3.current_page == zebct3.pages && (zebct3.load_kinds == 1 || zebct3.load_kinds == 3);
    const bool conjugate = harmonic && zebct2.time_sign == 1.0f;
    const double c = zebct2.c, dt = zebtrn8.dt;

    dcomplex g[kMaxElementNodes] = {}, h[kMaxElementNodes] = {};
    double alpha = 0.0, a1[3] = {}, a2[3] = {}, a3[3] = {}, a4[3] = {};
    int32_t f1[3] = {}, f2[3] = {};
    bool mark = false;  // WORK and the ring tables hold the geometry of one of the element's own nodes
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        const double rp = xyzpt1.xyz(1, i), zp = xyzpt1.xyz(3, i);
        int32_t active = 0;
        if (!harmonic) {
            for (int32_t k = 0; k < 3; ++k) {
                const double d = std::sqrt((z[k] - zp) * (z[k] - zp) + (x[k] - rp) * (x[k] - rp));
                const double tau = d / c;
                f1[k] = f2[k] = 0;
                if (d == 0.0) {
                    f1[k] = f2[k] = 1;
                } else if (tau > 0.0 && tau < dt) {
                    f1[k] = 1;
                }
                active += f1[k];
            }
        }
        const int32_t flag = in_plane_flag(kind, zp, z, zmax, kFlatBound);
        const bool own = i == nodes[0] || i == nodes[1] || i == nodes[2];
        const int32_t ng1_saved = gauss1.ng1;
        if (gauss_legendre) {
            if (own) {
                gauss1.ng1 = doubled_count(ng1_saved, "EIWAXI  ");
                if (i == nodes[1]) {
                    i3n2d2(rp, zp, x, z, g, h, alpha, flag);
                } else {
                    p3n2d(x, z, work, gauss1.ng1, ng2e);
                    ihxitp(rp, zp, work, g, h, alpha, flag);
                }
                mark = true;
            } else {
                if (mark) {
                    mark = false;
                    p3n2d(x, z, work, gauss1.ng1, ng2e);
                }
                ihxitp(rp, zp, work, g, h, alpha, flag);
            }
        } else {
            if (i == nodes[1]) {
                gauss1.ng1 = doubled_count(ng1_saved, "EIWAXI  ");
                p3n2d(x, z, work, gauss1.ng1, ng2e);
                mark = true;
            } else if (mark) {
                mark = false;
                p3n2d(x, z, work, gauss1.ng1, ng2e);
            }
            if (harmonic) {
                ihaxi(rp, zp, work, g, h, alpha, flag);
            } else {
                ikaxi(rp, zp, work, a1, a2, a3, a4, alpha, flag);
            }
        }

        if (conjugate)
            for (int32_t k = 0; k < 3; ++k) {
                g[k] = std::conj(g[k]);
                h[k] = std::conj(h[k]);
            }

        if (harmonic) {
            matzeb(i, 3, std::span<const int32_t>(nodes, 3), std::span<dcomplex>(h, 3), alpha, 0);
            if (exported) rio::write_record(luunit.matb, std::as_bytes(std::span<const dcomplex>(g, 3)));
        } else {
            mhtzeb(i, 3, nodes, a3, a4, alpha, f1, active, f2);
            const double rec[12] = {a1[0], a1[1], a1[2], a2[0], a2[1], a2[2], a3[0], a3[1], a3[2], a4[0], a4[1], a4[2]};
            rio::write_record(zebtrn9.matg, std::as_bytes(std::span<const double>(rec, 12)));
        }
        if (rhs) savdps(i, 3, dep, g);
        gauss1.ng1 = ng1_saved;
    }
    gauss1.ng2 = ng2_saved;
}

}  // namespace zeb
