// The ring kernels of ring_kernels.h for a collocation point far from the element, on the counts the caller
// picks for the distance (far_ring_count) instead of the run's, their azimuthal loops on vector lanes. They
// serve the rows formed as products (the residual of a series), never the assembly of the system, whose
// numbers stay those of ring_kernels.h.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

#include "solver/kernels/axisymmetric_tables.h"

namespace zeb {

// The most line points of a far rule.
constexpr int32_t kFarMaxLinePoints = 4;

// One far rule of an element on N1 (at most kFarMaxLinePoints) line and N2 ring points, laid out flat for the vector
// lanes: point f = (j - 1) N1 + (i - 1) of line point i and ring point j at PX[f], PY[f] (ring point), NX[f], NY[f],
// NZ[f] (unit normal), PZ[f] (axial coordinate), QW[f] = w(i, N1) w(j, N2) / 4 and COS_M[f] = cos(M phi_j) of the
// harmonic M; W[i - 1] = w(i, N1); the meridian table's row i at LINE[7 (i - 1) + c - 1] = WORK(i, c).
struct FarRule {
    int32_t n1 = 0, n2 = 0;
    std::vector<double> px, py, pz, nx, ny, nz, qw, cos_m, w, line;
    double work(int32_t i, int32_t c) const { return line[static_cast<std::size_t>(7 * (i - 1) + c - 1)]; }
};

// The far rule of the meridian table WORK and the ring tables T in place (p3n2d on N1 line and N2 ring
// points), harmonic M.
void far_rule(const MeridianWork& work, const AxiTables& t, int32_t n1, int32_t n2, int32_t m, FarRule& rule);

// ihaxi (elliptic kernel, no own node) and ihxitp (Gauss-Legendre kernel, its single layer that of
// ihxitp_single_layer) on RULE. Clear their outputs.
void ihaxi_far(double rp, double zp, const FarRule& rule, std::complex<double>* g, std::complex<double>* h,
               double& alpha, int32_t flag);
void ihxitp_far(double rp, double zp, const FarRule& rule, std::complex<double>* g, std::complex<double>* h,
                double& alpha, int32_t flag);

// The ring count of the half-turn Gauss-Legendre rule for the kernels of a ring of radius at most RMAX seen
// from radius RP at a distance of at least DMIN, wavenumber K, harmonic M.
int32_t far_ring_count(double rp, double rmax, double dmin, double k, int32_t m);

// The least d^2 / (2 RMAX RP) at which far_ring_count may stay within N2 (infinite when it never does): below
// it the count is above N2 whatever the wave, so a pair can be sent past N2 at the cost of a division.
double far_ring_spread(int32_t n2);

}  // namespace zeb
