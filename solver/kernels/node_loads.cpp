// Node normals and load values of the 6- and 8-node elements. The normal at a node is T1 x T2 of the
// element grid at the node's reference coordinates, normalised; the load value is the normal derivative of
// the point sources' field Q e^{ikr}/r, or rho omega^2 times the normal displacement.
#include "solver/kernels/node_loads.h"

#include <cmath>

#include "solver/kernels/element_geometry.h"
#include "solver/kernels/vec3.h"

namespace zeb {

namespace {

// Sum over the point sources of case L of Q_s dn[e^{ikr}/r] at node position P with unit normal N.
dcomplex point_source_gradient(int32_t l, const Vec3& p, const Vec3& n) {
    const double k = zebct2.k;
    double re = 0.0, im = 0.0;
    for (int32_t s = 1; s <= sourc2(l); ++s) {
        const Vec3 d = p - Vec3{sourc1.xs(s, l), sourc1.ys(s, l), sourc1.zs(s, l)};
        const double r2 = dot(d, d), r = std::sqrt(r2);
        const double c = std::cos(k * r), sn = std::sin(k * r);
        const double f = sourc1.qs(s, l) * dot(d, n) / r2;
        re += f * (-c / r - k * sn);
        im += f * (k * c - sn / r);
    }
    return {re, im};
}

// DEP(kn, L) for every load case of local node KN of global number NODE at P with unit normal N.
void node_loads(int32_t mode, int32_t kn, int32_t node, const Vec3& p, const Vec3& n, ElementLoads& dep) {
    if (zebct3.generation == kPreVor) return;  // pre-generation: the normals only
    const double omega = zebct2.omega, rho = mater.density;
    const dcomplex i_omega_rho(0.0, omega * rho);
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        const int32_t kind = zebct3.load_kind(l);
        const dcomplex vref = zebct1.vref(l);
        if (kind == 1) {
            // Under "+IWT" the sources' field, its gradient and its velocity dp/dn / (i omega rho) are the
            // conjugates of those under exp(-iwt); the velocity factor is the conjugate of the velocity over the
            // reference, as for a prescribed displacement.
            const bool conjugate = zebct2.time_sign == 1.0f;
            const dcomplex gradient = point_source_gradient(l, p, n);
            dcomplex v = conjugate ? std::conj(gradient) : gradient;
            if (mode == 2) {
                const dcomplex velocity = gradient / i_omega_rho;
                v = std::conj((conjugate ? std::conj(velocity) : velocity) / vref);
            }
            dep(kn, l) = v;
        } else if (kind == 2 || zebct3.generation == kPostVor) {
            const dcomplex un = n.x * depla1.data(l)(node) + n.y * depla2.data(l)(node) + n.z * depla3.data(l)(node);
            if (mode == 1) {
                dep(kn, l) = rho * omega * omega * un;
            } else {
                const double tau = time_convention_sign();
                dep(kn, l) = std::conj((tau * dcomplex(0.0, omega) * un) / vref);
            }
        }
    }
}

// Normal and loads at every node of an element; SHAPE gives the shape values and the derivatives along
// the two directions of T1 and T2 at a node's reference coordinates. The normal's length is formed as
// |(|(N1, N2)|, N3)|, so that no square overflows.
template <int Nne, class Shape>
void node_data(int32_t mode, const int32_t* nodes, const float* x, const float* y, const float* z, ElementLoads& dep,
               double unrm[][3], Shape shape) {
    const double side = zebct4.fluid_side == kInteriorFluid ? -1.0 : 1.0;
    for (int32_t kn = 1; kn <= Nne; ++kn) {
        double nv[Nne], d1[Nne], d2[Nne];
        shape(kn, nv, d1, d2);
        Vec3 t1{0.0, 0.0, 0.0}, t2{0.0, 0.0, 0.0};
        for (int32_t k = 0; k < Nne; ++k) {
            const Vec3 xk{x[k], y[k], z[k]};
            t1 += d1[k] * xk;
            t2 += d2[k] * xk;
        }
        const Vec3 nrm = cross(t1, t2);
        const double len = std::hypot(std::hypot(nrm.x, nrm.y), nrm.z);
        const Vec3 un{side * (nrm.x / len), side * (nrm.y / len), side * (nrm.z / len)};
        unrm[kn - 1][0] = un.x;
        unrm[kn - 1][1] = un.y;
        unrm[kn - 1][2] = un.z;
        node_loads(mode, kn, nodes[kn - 1], Vec3{x[kn - 1], y[kn - 1], z[kn - 1]}, un, dep);
    }
}

}  // namespace

void dpsi6(int32_t mode, const int32_t* nodes, const float* x, const float* y, const float* z, ElementLoads& dep,
           double unrm[][3]) {
    node_data<kTriangleNne>(mode, nodes, x, y, z, dep, unrm, [](int32_t kn, double* nv, double* dzeta, double* deta) {
        shape6(kTriangleNodes[kn - 1][0], kTriangleNodes[kn - 1][1], nv, dzeta, deta);
    });
}

void dpsi8(int32_t mode, const int32_t* nodes, const float* x, const float* y, const float* z, ElementLoads& dep,
           double unrm[][3]) {
    node_data<kQuadNne>(mode, nodes, x, y, z, dep, unrm, [](int32_t kn, double* nv, double* dv, double* du) {
        shape8(kQuadNodes[kn - 1][0], kQuadNodes[kn - 1][1], nv, du, dv);
    });
}

}  // namespace zeb
