// Field kernels of the 3-node generating line of an axisymmetric body: the far-field and near-field
// kernels of the element loop integrated over the whole ring that the element sweeps, per local node 1-3,
// on the same scale as intdir and intfld (no factor 1/(4 pi)): FG integrates the kernel, FH (i/k) times
// its normal derivative. The element's meridian table WORK comes from p3n2d; the near field also reads the
// ring tables of the same call ("CPIAXI", "CNOAXI") on gauss1 word 2 azimuthal points. FG is cleared and
// accumulated only when the field forms its velocity term (field_velocity_term), FH only when the
// formulation is not the rigid baffle.
// Nothing here writes shared state: the loop calls them from several threads at once.
#pragma once

#include <vector>

#include "solver/kernels/axisymmetric_tables.h"
#include "solver/state/run_blocks.h"

namespace zeb {

// Far field of harmonic 0, for the kernel direction of radial part RHO (>= 0) and axial part DZ: the
// azimuthal integral of the plane wave exp(-i k D.y) in closed form with J0 and J1.
void idaxi(double rho, double dz, const MeridianWork& work, dcomplex* fh, dcomplex* fg);

// A Bessel evaluation of the harmonic far field that failed: the order, besj's error code and the IDOBL
// message number (1 for J_m, 2 for J_(m+1), 3 for J_(m-1)).
struct BesselFailure {
    int32_t order, ier, message;
};
using BesselFailures = std::vector<BesselFailure>;

// Far field of harmonic m = zebct3 word 44 (not 0): the same integral weighted with cos(m phi), in closed
// form with J_m, J_(m+1) and J_(m-1); a Bessel evaluation that fails is appended to FAILURES and the value
// obtained is used. The caller prints them (report_bessel_failures) once its points are done, in point
// order, so that the listing does not follow the threads' schedule. Under "+IWT" (DZ = -cos theta given)
// the direction's radial part is taken at the azimuth pi, as -d has it.
void idobl(double rho, double dz, const MeridianWork& work, dcomplex* fh, dcomplex* fg, BesselFailures& failures);

// IDOBL 1, 2 or 3 on the listing for each failure, in their order.
void report_bessel_failures(const BesselFailures& failures);

// Near field of any harmonic at the point (RHO, 0, ZP): the free-space kernel of the time convention
// summed over the half turn of azimuthal points, weighted with cos(m phi), and doubled.
void ifaxi(double rho, double zp, const MeridianWork& work, dcomplex* fh, dcomplex* fg);

// The same for the generating line of node radii R and heights Z (local nodes 1 to 3) whose table is WORK,
// right close to the line: ifaxi itself where the line's Gauss rule integrates the kernel at the point (the
// point farther than about 0.4 of the line's length from it on 16 points), else the line cut into pieces that
// crowd toward the point's foot, each on the same rule, their rings on azimuths graded toward the point.
// Returns -1 where the line was integrated whole, else the largest error estimated for its pieces (the Gauss
// rule's convergence for the point's complex foot, about 1e-9 but where the point lies on the line itself).
double ifaxi_line(double rho, double zp, const float* r, const float* z, const MeridianWork& work, dcomplex* fh,
                  dcomplex* fg);

}  // namespace zeb
