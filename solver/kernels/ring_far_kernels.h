// The ring kernels of ring_kernels.h for a collocation point far from the element, on the counts the caller
// picks for the distance (far_ring_count) instead of the run's, their azimuthal loops on vector lanes. They
// serve the rows formed as products (the residual of a series), never the assembly of the system, whose
// numbers stay those of ring_kernels.h.
#pragma once

#include <complex>
#include <cstdint>

#include "solver/kernels/axisymmetric_tables.h"

namespace zeb {

// One far rule of an element: its meridian table WORK and ring tables T on N1 line and N2 ring points, the
// ring weights Q(j) = w(j, N2) / 4 and COS_M(j) = cos(M phi_j) of the harmonic M (1 for M = 0).
struct FarRing {
    const MeridianWork* work;
    AxiTables t;
    int32_t n1, n2;
    const double* q;
    const double* cos_m;
};

// ihaxi (elliptic kernel, no own node) and ihxitp (Gauss-Legendre kernel) on RING. Clear their outputs.
void ihaxi_far(double rp, double zp, const FarRing& ring, std::complex<double>* g, std::complex<double>* h,
               double& alpha, int32_t flag);
void ihxitp_far(double rp, double zp, const FarRing& ring, std::complex<double>* g, std::complex<double>* h,
                double& alpha, int32_t flag);

// The ring count of the half-turn Gauss-Legendre rule for the kernels of a ring of radius at most RMAX seen
// from radius RP at a distance of at least DMIN, wavenumber K, harmonic M.
int32_t far_ring_count(double rp, double rmax, double dmin, double k, int32_t m);

// The least d^2 / (2 RMAX RP) at which far_ring_count may stay within N2 (infinite when it never does): below
// it the count is above N2 whatever the wave, so a pair can be sent past N2 at the cost of a division.
double far_ring_spread(int32_t n2);

}  // namespace zeb
