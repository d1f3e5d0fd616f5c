// The Helmholtz kernels at one integration point and their sum over the element grid. The kernel is
// e^{+ikr}/(4 pi r); the driver conjugates the terms for the opposite time convention. In the interpolation
// storage phase each node's terms are taken relative to the phase e^{ik DIST(k)} of that node, so that the
// stored terms vary slowly with the frequency.
#include "solver/kernels/regular_integrals.h"

#include <cmath>

#include "solver/state/gauss_blocks.h"

namespace zeb {

TermChoice term_choice() {
    TermChoice c;
    c.g = zebct3.load_kinds == 1 || zebct3.load_kinds == 3 || zebct3.interpolation == 1 || zebct3.generation == 1;
    c.h = zebct3.formulation != kRigidBaffle;
    c.phase = zebct3.interpolation;
    c.k = zebct2.k;
    c.pi = zebct1.pi;
    return c;
}

void clear_terms(const TermChoice& choice, int32_t nne, dcomplex* g, dcomplex* h, double& alpha) {
    if (choice.g)
        for (int32_t k = 0; k < nne; ++k) g[k] = 0.0;
    if (choice.h) {
        for (int32_t k = 0; k < nne; ++k) h[k] = 0.0;
        alpha = 0.0;
    }
}

namespace {

// One point: D = Q - P, NRM the normal of length AJ, NV the shape values, W the weight. Two divisions per
// point; everything else is products (this is the innermost loop of the assembly).
inline void add_point(const TermChoice& c, int32_t nne, const double* nv, const Vec3& d, const Vec3& nrm, double aj,
                      double w, dcomplex* g, dcomplex* h, double& alpha, const double* dist) {
    const double r = norm(d);
    const double inv_r = 1.0 / r;
    const double dn = dot(d, nrm) / aj;             // component along the unit normal
    const double scale = w * inv_r / (4.0 * c.pi);  // w / (4 pi r)
    const double dn_r = dn * inv_r;
    if (c.h) alpha = alpha - scale * dn_r * inv_r;  // w dn / (4 pi r^3)
    if (c.phase == 0) {
        const double gr = scale * std::cos(c.k * r), gi = scale * std::sin(c.k * r);
        if (c.g)
            for (int32_t k = 0; k < nne; ++k) g[k] += dcomplex(nv[k] * gr, nv[k] * gi);
        if (c.h) {
            // (ik - 1/r) gw (dn / r)
            const double hr = (-c.k * gi - gr * inv_r) * dn_r, hi = (c.k * gr - gi * inv_r) * dn_r;
            for (int32_t k = 0; k < nne; ++k) h[k] += dcomplex(nv[k] * hr, nv[k] * hi);
        }
    } else if (c.phase == 1) {
        for (int32_t k = 0; k < nne; ++k) {
            const double phi = c.k * (r - dist[k]);
            const double gr = scale * std::cos(phi), gi = scale * std::sin(phi);
            const double hr = (-c.k * gi - gr * inv_r) * dn_r, hi = (c.k * gr - gi * inv_r) * dn_r;
            g[k] += dcomplex(nv[k] * gr, nv[k] * gi);
            h[k] += dcomplex(nv[k] * hr, nv[k] * hi);
        }
    }
}

}  // namespace

void inthel(int32_t nne, const Vec3& p, dcomplex* g, dcomplex* h, double& alpha, const double* dist) {
    const TermChoice c = term_choice();
    clear_terms(c, nne, g, h, alpha);
    const int32_t ng1 = gauss1.ng1, ng2 = gauss1.ng2;
    for (int32_t j2 = 1; j2 <= ng2; ++j2) {
        for (int32_t j1 = 1; j1 <= ng1; ++j1) {
            add_point(c, nne, gauss3.shapes(j1, j2), vec3(gauss4.point(j1, j2)) - p, vec3(gauss5.normal(j1, j2)),
                      gauss5.aj(j1, j2), gauss4.wj(j1, j2), g, h, alpha, dist);
        }
    }
}

void icalc2(int32_t nne, const double* nv, const Vec3& q, const Vec3& p, double ajq, double w, const Vec3& nq,
            dcomplex* g, dcomplex* h, double& alpha, const double* dist) {
    add_point(term_choice(), nne, nv, q - p, nq, ajq, w, g, h, alpha, dist);
}

}  // namespace zeb
