// Axisymmetric element integrals of the storage phase of the two-frequency interpolation: each node carries
// reference points on its ring, and pass IH takes, for each element node, only the integration points
// nearest to that node's reference point IH, with the phase measured from it: e^{ik(R - R_ref)}.
// MEQ(1 + N) at meq[N] is the reference-point count of node N; XYZLDB(c, m, a) at
// xyzldb[((a - 1) * kMaxReferencePoints + m - 1) * 3 + c - 1] is reference point m of element node a.
#pragma once

#include <complex>
#include <cstdint>

#include "solver/kernels/axisymmetric_tables.h"
#include "solver/kernels/element_data.h"

namespace zeb {

constexpr int32_t kMaxReferencePoints = 3072;  // reference points of one node

// One element of pass IH: trace on the listing, node normals and, in the storage phase or pre-generation,
// the element's header record on MATB, then the collocation-node loop.
void eicntx(int32_t iel, const int32_t* nodes, int32_t ih, const float* x, const float* z, const int32_t* meq,
            const double* xyzldb);

// The collocation-node loop of pass IH (a reduced eiwaxi): rows into the matrix, single-layer rows on MATB.
void eiwntx(const int32_t* nodes, const float* x, const float* z, const ElementLoads& dep, int32_t iel, int32_t ih,
            const int32_t* meq, const double* xyzldb);

// Phase-reduced Gauss-Legendre kernel of pass IH; clears G, H and ALPHA. ALPHA is formed only in pass 1 at
// the upper bound frequency.
void xhxitp(double rp, double zp, const MeridianWork& work, std::complex<double>* g, std::complex<double>* h,
            int32_t flag, int32_t ih, const float* x, const float* z, const int32_t* meq, int32_t iel,
            const int32_t* nodes, const double* xyzldb, double& alpha);

// The same on the element split at its middle node (clears), and on one half of it (adds half weights).
void x3n2d2(double rp, double zp, const float* x, const float* z, std::complex<double>* g, std::complex<double>* h,
            int32_t flag, int32_t ih, const int32_t* meq, int32_t iel, const int32_t* nodes, const double* xyzldb,
            double& alpha);
void xmcia(double rp, double zp, const MeridianWork& work, std::complex<double>* g, std::complex<double>* h,
           int32_t flag, int32_t ih, const float* x, const float* z, const int32_t* meq, int32_t iel,
           const int32_t* nodes, const double* xyzldb, double& alpha);

}  // namespace zeb
