// The generating-line geometry: one routine fills the meridian and ring tables from the shape values at
// the line's Gauss points, for the whole element and for its two halves; the node routine forms the
// normals and load values at the three nodes.
#include "solver/kernels/meridian_geometry.h"

#include <cmath>

#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

// The point (RI, ZI) of a 3-node generating line and its derivative (DR, DZ) along the line, from the
// shape values N and their derivatives DN at one local abscissa.
void interpolate(const double n[kLineNne], const double dn[kLineNne], const float* r, const float* z, double& ri,
                 double& zi, double& dr, double& dz) {
    ri = zi = dr = dz = 0.0;
    for (int a = 0; a < kLineNne; ++a) {
        ri += n[a] * r[a];
        zi += n[a] * z[a];
        dr += dn[a] * r[a];
        dz += dn[a] * z[a];
    }
}

// WORK and the ring tables for N1 line points and N2 ring points; SHAPE(e, n, dn) gives the shape values
// and their derivatives along the element's s at abscissa e of the N1-point rule.
template <class Shape>
void fill_meridian(const float* r, const float* z, MeridianWork& work, int32_t n1, int32_t n2, Shape shape) {
    const AxiTables t = AxiTables::current();
    const double half_pi = zebct1.pi / 2.0;
    double cphi[kAxiMaxPoints], sphi[kAxiMaxPoints];
    for (int32_t m = 1; m <= n2; ++m) {
        const double phi = (t.x(m, n2) + 1.0) * half_pi;
        cphi[m - 1] = std::cos(phi);
        sphi[m - 1] = std::sin(phi);
    }
    for (int32_t i = 1; i <= n1; ++i) {
        double n[kLineNne], dn[kLineNne];
        shape(t.x(i, n1), n, dn);
        double ri, zi, dr, dz;
        interpolate(n, dn, r, z, ri, zi, dr, dz);
        const double jac = std::sqrt(dr * dr + dz * dz);
        const double tr = dr / jac, tz = dz / jac;
        t.pz(i) = zi;
        work(i, 4) = tr;
        work(i, 5) = tz;
        work(i, 6) = ri;
        work(i, 7) = jac;
        for (int32_t m = 1; m <= n2; ++m) {
            t.px(i, m) = ri * cphi[m - 1];
            t.py(i, m) = ri * sphi[m - 1];
            t.nx(i, m) = -tz * cphi[m - 1];
            t.ny(i, m) = -tz * sphi[m - 1];
        }
        t.nz(i) = tr;
        for (int32_t a = 1; a <= kLineNne; ++a) work(i, a) = ri * jac * n[a - 1];
    }
}

// Sum over the point sources of case L, on the axis at z = ZS, of Q_s dn[e^{ikr}/r] at the node of radius
// RK and axial coordinate ZK with meridian normal (NR, NZ).
dcomplex axis_source_gradient(int32_t l, double rk, double zk, double nr, double nz) {
    const double k = zebct2.k;
    double re = 0.0, im = 0.0;
    for (int32_t s = 1; s <= sourc2(l); ++s) {
        const double dz = zk - sourc1.zs(s, l);
        const double r2 = dz * dz + rk * rk, d = std::sqrt(r2);
        const double c = std::cos(k * d), sn = std::sin(k * d);
        const double f = sourc1.qs(s, l) * (dz * nz + rk * nr) / r2;
        re += f * (-c / d - k * sn);
        im += f * (k * c - sn / d);
    }
    return {re, im};
}

}  // namespace

void p3n2d(const float* r, const float* z, MeridianWork& work, int32_t n1, int32_t n2) {
    fill_meridian(r, z, work, n1, n2, [](double s, double* n, double* dn) { shape3(s, n, dn); });
}

void nmrsa1(const float* xe, const float* ze, MeridianWork& work) {
    fill_meridian(xe, ze, work, gauss1.ng1, gauss1.ng2, [](double e, double* n, double* dn) {
        n[0] = (e * e - 4.0 * e + 3.0) / 8.0;
        n[1] = (3.0 + 2.0 * e - e * e) / 4.0;
        n[2] = (e * e - 1.0) / 8.0;
        dn[0] = e / 2.0 - 1.0;
        dn[1] = 1.0 - e;
        dn[2] = e / 2.0;
    });
}

void nmrsa2(const float* xe, const float* ze, MeridianWork& work) {
    fill_meridian(xe, ze, work, gauss1.ng1, gauss1.ng2, [](double e, double* n, double* dn) {
        n[0] = (e * e - 1.0) / 8.0;
        n[1] = (3.0 - 2.0 * e - e * e) / 4.0;
        n[2] = (e * e + 4.0 * e + 3.0) / 8.0;
        dn[0] = e / 2.0;
        dn[1] = -1.0 - e;
        dn[2] = e / 2.0 + 1.0;
    });
}

void q3n2d(const float* r, const float* z, int32_t ng, double* fn, double* theta) {
    const AxiTables t = AxiTables::current();
    for (int32_t i = 1; i <= ng; ++i) {
        double n[kLineNne], dn[kLineNne];
        shape3(t.x(i, ng), n, dn);
        double ri, zi, dr, dz;
        interpolate(n, dn, r, z, ri, zi, dr, dz);
        const double rho2 = ri * ri + zi * zi;
        const double dtheta = (zi * dr - ri * dz) / rho2;
        for (int a = 0; a < kLineNne; ++a) fn[(i - 1) * kLineNne + a] = n[a] * dtheta * t.w(i, ng);
        theta[i - 1] = std::atan2(ri, zi);
    }
}

void dpsi3(int32_t mode, const int32_t* nodes, const float* r, const float* z, ElementLoads& dep, double unrm[][3]) {
    const double side = zebct4.fluid_side == kInteriorFluid ? -1.0 : 1.0;
    const double omega = zebct2.omega, rho = mater.density;
    const dcomplex i_omega_rho(0.0, omega * rho);
    for (int32_t kn = 1; kn <= kLineNne; ++kn) {
        double n[kLineNne], dn[kLineNne];
        shape3(static_cast<double>(kn - 2), n, dn);
        double dr = 0.0, dz = 0.0;
        for (int a = 0; a < kLineNne; ++a) {
            dr += dn[a] * r[a];
            dz += dn[a] * z[a];
        }
        const double jac = std::sqrt(dr * dr + dz * dz);
        double* un = unrm[kn - 1];
        un[0] = side * (-dz / jac);
        un[1] = 0.0;
        un[2] = side * (dr / jac);
        if (zebct3.generation == kPreVor) continue;  // pre-generation: the normals only
        const int32_t node = nodes[kn - 1];
        for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
            const int32_t kind = zebct3.load_kind(l);
            const dcomplex vref = zebct1.vref(l);
            if (kind == 1) {
                // Under "+IWT" the sources' field, its gradient and its velocity dp/dn / (i omega rho) are the
                // conjugates of those under exp(-iwt); the velocity factor is the conjugate of the velocity over the
                // reference, as for a prescribed displacement.
                const bool conjugate = zebct2.time_sign == 1.0f;
                const dcomplex gradient = axis_source_gradient(l, r[kn - 1], z[kn - 1], un[0], un[2]);
                dcomplex v = conjugate ? std::conj(gradient) : gradient;
                if (mode == 2) {
                    const dcomplex velocity = gradient / i_omega_rho;
                    v = std::conj((conjugate ? std::conj(velocity) : velocity) / vref);
                }
                dep(kn, l) = v;
            } else if (kind == 2 || zebct3.generation == kPostVor) {
                const dcomplex un_disp = un[0] * depla1.data(l)(node) + un[2] * depla3.data(l)(node);
                if (mode == 1) {
                    dep(kn, l) = rho * omega * omega * un_disp;
                } else {
                    const double tau = time_convention_sign();
                    dep(kn, l) = std::conj((tau * dcomplex(0.0, omega) * un_disp) / vref);
                }
            }
        }
    }
}

}  // namespace zeb
