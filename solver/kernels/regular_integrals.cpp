// The Helmholtz kernels at one integration point and their sum over the element grid. The kernel is
// e^{+ikr}/(4 pi r); the driver conjugates the terms for the opposite time convention. In the interpolation
// storage phase each node's terms are taken relative to the phase e^{ik DIST(k)} of that node, so that the
// stored terms vary slowly with the frequency.
//
// inthel is the innermost loop of the assembly. It runs in two steps: the kernel values at every grid point
// into small arrays (one loop the compiler turns into vector code, with the vector sin and cos of glibc's
// libmvec), then the sums over the points per node. Every sum is taken in kGridPad interleaved partial sums
// added pairwise, written out, so that its order does not depend on the vector width the compiler picks.
#include "solver/kernels/regular_integrals.h"

#include <cmath>

// glibc declares its vector sin and cos (libmvec) to the compiler only under -ffast-math. They are declared
// here so that the loops over the grid points call them on whole vectors while every other operation keeps
// its exact IEEE meaning. This file is compiled with -fno-math-errno: the vector forms do not set errno, and
// nothing in the solver reads it.
extern "C" {
double sin(double) noexcept __attribute__((__simd__("notinbranch")));
double cos(double) noexcept __attribute__((__simd__("notinbranch")));
}

namespace zeb {

TermChoice term_choice() {
    TermChoice c;
    c.g = zebct3.load_kinds == 1 || zebct3.load_kinds == 3 || zebct3.interpolation == kStoragePhase ||
          zebct3.generation == kPreVor || zebct3.generation == kPostVor;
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

void load_element_grid(int32_t nne, ElementGrid& e) {
    const int32_t ng1 = gauss1.ng1, ng2 = gauss1.ng2;
    const double four_pi = 4.0 * zebct1.pi;
    e.nne = nne;
    int32_t m = 0;
    for (int32_t j2 = 1; j2 <= ng2; ++j2) {
        for (int32_t j1 = 1; j1 <= ng1; ++j1, ++m) {
            const double* q = gauss4.point(j1, j2);
            const double* n = gauss5.normal(j1, j2);
            const double aj = gauss5.aj(j1, j2);
            e.x[m] = q[0];
            e.y[m] = q[1];
            e.z[m] = q[2];
            e.nx[m] = n[0] / aj;
            e.ny[m] = n[1] / aj;
            e.nz[m] = n[2] / aj;
            e.w[m] = gauss4.wj(j1, j2) / four_pi;
            for (int32_t k = 1; k <= kGridNodes; ++k) e.shape[m][k - 1] = k <= nne ? gauss3.n(k, j1, j2) : 0.0;
        }
    }
    // The padding repeats the last point (so that r stays that of a point of the element) with no weight.
    e.points = (m + kGridPad - 1) / kGridPad * kGridPad;
    for (; m < e.points; ++m) {
        e.x[m] = e.x[m - 1];
        e.y[m] = e.y[m - 1];
        e.z[m] = e.z[m - 1];
        e.nx[m] = e.nx[m - 1];
        e.ny[m] = e.ny[m - 1];
        e.nz[m] = e.nz[m - 1];
        e.w[m] = 0.0;
        for (int32_t k = 0; k < kGridNodes; ++k) e.shape[m][k] = 0.0;
    }
}

namespace {

// The per-point values of one collocation point, on the stack of the thread that integrates it.
struct PointValues {
    alignas(64) double r[kMaxGridPoints];
    alignas(64) double inv_r[kMaxGridPoints];
    alignas(64) double scale[kMaxGridPoints];  // w / (4 pi r)
    alignas(64) double dn_r[kMaxGridPoints];   // the normal component of Q - P, over r
    alignas(64) double solid[kMaxGridPoints];  // w dn / (4 pi r^3)
    alignas(64) double phi[kMaxGridPoints];    // the phase and its cosine
    alignas(64) double cos_phi[kMaxGridPoints];
    alignas(64) double gr[kMaxGridPoints];  // w e^{ikr} / (4 pi r), real and imaginary parts
    alignas(64) double gi[kMaxGridPoints];
    alignas(64) double hr[kMaxGridPoints];  // (ik - 1/r) w e^{ikr} / (4 pi r) dn / r
    alignas(64) double hi[kMaxGridPoints];
};

// The geometric values of the points [0, N) of grid E seen from P. The expressions are those of add_point.
inline void geometry(const ElementGrid& e, const Vec3& p, int32_t n, PointValues& v) {
#pragma omp simd
    for (int32_t m = 0; m < n; ++m) {
        const double dx = e.x[m] - p.x, dy = e.y[m] - p.y, dz = e.z[m] - p.z;
        const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double inv_r = 1.0 / r;
        const double scale = e.w[m] * inv_r;
        const double dn_r = (dx * e.nx[m] + dy * e.ny[m] + dz * e.nz[m]) * inv_r;
        v.r[m] = r;
        v.inv_r[m] = inv_r;
        v.scale[m] = scale;
        v.dn_r[m] = dn_r;
        v.solid[m] = scale * dn_r * inv_r;
    }
}

// The kernel values of the points [0, N) at the phase k (r - D), D = 0 for the plain kernel (r - 0 is r):
// G and H as add_point forms them. The cosines and the sines are taken in two loops: in one loop the
// compiler would fuse the two calls into a scalar sincos and leave the loop unvectorised.
inline void kernel_values(double k, double d, int32_t n, PointValues& v) {
#pragma omp simd
    for (int32_t m = 0; m < n; ++m) {
        v.phi[m] = k * (v.r[m] - d);
        v.cos_phi[m] = cos(v.phi[m]);
    }
#pragma omp simd
    for (int32_t m = 0; m < n; ++m) {
        const double re = v.scale[m] * v.cos_phi[m], im = v.scale[m] * sin(v.phi[m]);
        v.gr[m] = re;
        v.gi[m] = im;
        v.hr[m] = (-k * im - re * v.inv_r[m]) * v.dn_r[m];
        v.hi[m] = (k * re - im * v.inv_r[m]) * v.dn_r[m];
    }
}

// SUM_m A(m) over [0, N), N a multiple of kGridPad: kGridPad interleaved partial sums, added pairwise.
inline double sum_points(const double* a, int32_t n) {
    double s[kGridPad] = {};
    for (int32_t m = 0; m < n; m += kGridPad)
        for (int32_t l = 0; l < kGridPad; ++l) s[l] += a[m + l];
    return (s[0] + s[1]) + (s[2] + s[3]);
}

// Four doubles as one vector value (GCC's vector extension: one AVX register, or two SSE2 registers): the
// sums over the points below run on the nodes four by four.
using Quad = double __attribute__((vector_size(4 * sizeof(double))));
constexpr int32_t kNodeQuads = kGridNodes / 4;

// SA(k) = SUM_m N_k(m) A(m) and SB(k) = SUM_m N_k(m) B(m) for the kGridNodes nodes: the even points and the
// odd points summed apart (two chains of additions that run side by side), then the two sums added.
inline void node_sums(const ElementGrid& e, const double* a, const double* b, double (&sa)[kGridNodes],
                      double (&sb)[kGridNodes]) {
    static_assert(kGridPad % 2 == 0);
    Quad va[2][kNodeQuads] = {}, vb[2][kNodeQuads] = {};
    for (int32_t m = 0; m < e.points; m += 2) {
        for (int32_t l = 0; l < 2; ++l) {
            const double am = a[m + l], bm = b[m + l];
            for (int32_t q = 0; q < kNodeQuads; ++q) {
                Quad nm;
                __builtin_memcpy(&nm, e.shape[m + l] + 4 * q, sizeof nm);
                va[l][q] += nm * am;
                vb[l][q] += nm * bm;
            }
        }
    }
    for (int32_t q = 0; q < kNodeQuads; ++q) {
        const Quad ta = va[0][q] + va[1][q], tb = vb[0][q] + vb[1][q];
        __builtin_memcpy(sa + 4 * q, &ta, sizeof ta);
        __builtin_memcpy(sb + 4 * q, &tb, sizeof tb);
    }
}

// One point: D = Q - P, NRM the normal of length AJ, NV the shape values, W the weight. Two divisions per
// point; everything else is products.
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

// The grid loops below are compiled twice (target_clones), for AVX2 (four doubles a vector, libmvec's
// four-wide sin and cos) and for the x86-64 baseline (SSE2, two-wide); the loader picks the first the
// processor runs. Neither enables FMA, so the two differ only through the vector sin and cos, in the last
// bits; on one machine every run takes the same one.
__attribute__((target_clones("avx2", "default"))) void inthel(const ElementGrid& e, const TermChoice& c, const Vec3& p,
                                                              dcomplex* g, dcomplex* h, double& alpha,
                                                              const double* dist) {
    const int32_t n = e.points;
    PointValues v;
    geometry(e, p, n, v);
    if (c.phase == 0) {
        // The plain kernel sets the terms the run computes, and leaves the others as they are.
        if (c.h) alpha = 0.0 - sum_points(v.solid, n);
        if (!c.g && !c.h) return;
        kernel_values(c.k, 0.0, n, v);
        double sa[kGridNodes], sb[kGridNodes];
        if (c.g) {
            node_sums(e, v.gr, v.gi, sa, sb);
            for (int32_t k = 0; k < e.nne; ++k) g[k] = dcomplex(sa[k], sb[k]);
        }
        if (c.h) {
            node_sums(e, v.hr, v.hi, sa, sb);
            for (int32_t k = 0; k < e.nne; ++k) h[k] = dcomplex(sa[k], sb[k]);
        }
        return;
    }
    clear_terms(c, e.nne, g, h, alpha);
    if (c.h) alpha = alpha - sum_points(v.solid, n);
    if (c.phase == 1) {
        // Each node's phase relative to its own distance: one pass over the points per node.
        for (int32_t k = 0; k < e.nne; ++k) {
            kernel_values(c.k, dist[k], n, v);
            double s[4] = {};
            for (int32_t m = 0; m < n; ++m) {
                const double nk = e.shape[m][k];
                s[0] += nk * v.gr[m];
                s[1] += nk * v.gi[m];
                s[2] += nk * v.hr[m];
                s[3] += nk * v.hi[m];
            }
            g[k] += dcomplex(s[0], s[1]);
            h[k] += dcomplex(s[2], s[3]);
        }
    }
}

void inthel(int32_t nne, const Vec3& p, dcomplex* g, dcomplex* h, double& alpha, const double* dist) {
    ElementGrid grid;
    load_element_grid(nne, grid);
    inthel(grid, term_choice(), p, g, h, alpha, dist);
}

__attribute__((target_clones("avx2", "default"))) double solid_angle(const ElementGrid& e, const Vec3& p) {
    PointValues v;
    geometry(e, p, e.points, v);
    return 0.0 - sum_points(v.solid, e.points);
}

void icalc2(const TermChoice& choice, int32_t nne, const double* nv, const Vec3& q, const Vec3& p, double ajq, double w,
            const Vec3& nq, dcomplex* g, dcomplex* h, double& alpha, const double* dist) {
    add_point(choice, nne, nv, q - p, nq, ajq, w, g, h, alpha, dist);
}

void icalc2(int32_t nne, const double* nv, const Vec3& q, const Vec3& p, double ajq, double w, const Vec3& nq,
            dcomplex* g, dcomplex* h, double& alpha, const double* dist) {
    icalc2(term_choice(), nne, nv, q, p, ajq, w, nq, g, h, alpha, dist);
}

}  // namespace zeb
