// Ring kernels of the 3-node generating line: for a collocation point (RP, 0, ZP) the Helmholtz kernels
// e^{ikR}/(4 pi R) integrated over the surface of revolution of one element, per element node a = 1 to 3:
// G(a) = int N_a e^{ikR}/(4 pi R) dS, H(a) = int N_a dn_y[e^{ikR}/(4 pi R)] dS, and the solid-angle term
// ALPHA = int dn_y[1/(4 pi R)] dS. The element's WORK and ring tables come from p3n2d (meridian_geometry.h)
// on the counts of gauss1 words 1 (line points) and 2 (ring points). FLAG = 1 (collocation point in the
// plane of a flat element) skips the double-layer terms. G is only touched when the single layer is
// wanted: radiation loads present (zebct3 word 17 = 1 or 3), pre-generation (word 18 = 1) or
// post-generation (word 18 = 2, whose every case carries the structural displacements: its residual judge).
#pragma once

#include <complex>
#include <cstdint>

#include "solver/kernels/axisymmetric_tables.h"

namespace zeb {

// True when the assembly needs the single-layer terms G.
bool single_layer_wanted();

// A collocation point at one of the element's own nodes: its element coordinate S0 (-1, 0 or 1) and the
// element's node radii XE and axial coordinates ZE. There the static ring integral K(M1)/(pi sqrt A) has a
// logarithm of the distance along the line, which the elliptic and time-domain kernels then integrate with
// a rule of its own instead of the plain line rule.
struct OwnNode {
    const float* xe;
    const float* ze;
    double s0;
};

// Elliptic kernel: the static kernels 1/(4 pi R) and dn[1/(4 pi R)] integrated around each ring in closed
// form (complete elliptic integrals), the regular differences on the ring points. Clears its outputs.
// OWN (null when the point is no node of the element): the logarithm of the static kernels integrated apart.
void ihaxi(double rp, double zp, const MeridianWork& work, std::complex<double>* g, std::complex<double>* h,
           double& alpha, int32_t flag, const OwnNode* own = nullptr);

// Gauss-Legendre kernel: the whole kernel on the line and ring points, with the harmonic factor cos(M phi)
// of zebct3 word 44 when it is not 0, but for the single layer's static 1/R, integrated round each ring in
// closed form (ihxitp_single_layer without an own node). Clears its outputs.
void ihxitp(double rp, double zp, const MeridianWork& work, std::complex<double>* g, std::complex<double>* h,
            double& alpha, int32_t flag);

// The single layer of the Gauss-Legendre kernel, harmonic factor included, in place of ihxitp's: the static
// 1/(4 pi R) integrated around each ring in closed form as ihaxi does, with the logarithm at an own node
// (OWN) integrated apart, and e^{ikR} cos(M phi) - 1 over R, which is bounded, on the ring points. The plain
// rule's 1/R is singular on the rings near the collocation point and its line integral logarithmic at the
// element's own nodes: the radiated pressure of a pulsating sphere came out a few per cent off. Overwrites
// G (left alone when no single layer is wanted); WORK and the tables in force are those of the whole element.
void ihxitp_single_layer(double rp, double zp, const MeridianWork& work, std::complex<double>* g, const OwnNode* own);

// The loops of ihxitp on one half element (nmrsa1, nmrsa2), adding half weights to G, H and ALPHA; the
// single layer on the plain rule (the element driver takes the whole element's ihxitp_single_layer instead).
void nmcia(double rp, double zp, const MeridianWork& work, std::complex<double>* g, std::complex<double>* h,
           double& alpha, int32_t flag);

// Collocation point at the element's middle node: the element split there into two halves, each by nmcia
// on the counts of gauss1 (NG1 doubled by the driver). Overwrites the ring tables. Clears its outputs.
void i3n2d2(double rp, double zp, const float* xe, const float* ze, std::complex<double>* g, std::complex<double>* h,
            double& alpha, int32_t flag);

// Time-domain kernel, static kernels only: A3(a) = -int N_a (y - x).n/(4 pi R^2) dS, A4(a) = int N_a
// dn[1/(4 pi R)] dS and ALPHA; in pre-generation (zebct3 word 18 = 1) also A1(a) = int N_a dS/(4 pi) and
// A2(a) = int N_a/(4 pi R) dS, which are zero otherwise. Clears its outputs. OWN as for ihaxi.
void ikaxi(double rp, double zp, const MeridianWork& work, double* a1, double* a2, double* a3, double* a4,
           double& alpha, int32_t flag, const OwnNode* own = nullptr);

// The lag rule of the time domain, the one place it is written. The retarded time TAU (a distance over the
// sound speed, or a distance itself with DT = c dt) falls between two steps of DT: retarded_step is the
// step at or after it, 0 when TAU is not positive, TAU / DT itself when that is a whole number, otherwise
// its integer part plus 1; a history linear between the steps gives that step the weight retarded_weight,
// TAU / DT - (LAG - 1) in [0, 1], and the step before it the rest.
int32_t retarded_step(double tau, double dt);
double retarded_weight(double tau, double dt, int32_t lag);

// Time-domain kernel with the retardation: the retarded double layer int N_a dn_y[P(t - R/c)/(4 pi R)] dS, the
// pressure P linear in time between the steps, is sum_d C(a, d) P(t - d dt), d = 0, 1, ... Each ring point
// has its own delay R/(c dt) and spreads its kernel over the two steps around it:
//   C(a, d) = int N_a (y - x).n/(4 pi R) d/dR[hat_d(R/(c dt))/R] dS, hat_d(s) = max(0, 1 - |s - d|),
// which is the static kernel dn[1/(4 pi R)] on the part nearer than c dt (the value and the time derivative of
// the linear history cancel there), so C(a, 0) is A4 of ikaxi less the static kernel farther than c dt.
// The sum over d is A4. The ring is integrated in the azimuth on panels bounded where R crosses a multiple
// of CDT = c dt, each on a Gauss rule. Fills C(a, d) at c[(a - 1) LD + d] for d = 0 to LD - 1, LD at least
// ring_lag_bound; FLAG = 1 (the point in the plane of a flat element) leaves every coefficient 0. OWN as for
// ihaxi: the logarithm of the static part of C(a, 0) integrated apart.
void ikaxi_lags(double rp, double zp, const MeridianWork& work, double cdt, int32_t flag, double* c, int32_t ld,
                const OwnNode* own = nullptr);

// The lag count ikaxi_lags needs for the point (RP, ZP) and the element in WORK: one past the step at or
// after the largest distance R, retarded_step(R, CDT) + 1, the last lag a ring point at R reaches.
int32_t ring_lag_bound(double rp, double zp, const MeridianWork& work, double cdt);

}  // namespace zeb
