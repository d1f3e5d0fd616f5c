// Geometry of the 3-node generating line of an axisymmetric body: the meridian table WORK and the ring
// tables of a whole element (p3n2d) or of one half of it (nmrsa1, nmrsa2), the polar-angle table of the
// null-field coupling (q3n2d), and the node normals and load values of the element (dpsi3).
#pragma once

#include <cstdint>

#include "solver/kernels/axisymmetric_tables.h"
#include "solver/kernels/element_data.h"

namespace zeb {

constexpr int32_t kLineNne = element_kind(kInteg3)->nodes;  // nodes of a generating-line element, 3

// Shape values N_a and derivatives dN_a/ds of the 3-node line at s (nodes at s = -1, 0, +1).
inline void shape3(double s, double n[kLineNne], double dn[kLineNne]) {
    n[0] = s * (s - 1.0) / 2.0;
    n[1] = 1.0 - s * s;
    n[2] = s * (s + 1.0) / 2.0;
    dn[0] = s - 0.5;
    dn[1] = -2.0 * s;
    dn[2] = s + 0.5;
}

// The element of node radii R and axial coordinates Z on the N1-point rule "XGAXI" along the line: WORK
// rows 1 to N1, "CPIAXI" 3 and "CNOAXI" 3, and for the N2 ring points phi_m = (XGAXI(m, N2) + 1) pi / 2
// (half a turn) the ring points and normals "CPIAXI" 1, 2 and "CNOAXI" 1, 2. N2 = 0: no ring points.
void p3n2d(const float* r, const float* z, MeridianWork& work, int32_t n1, int32_t n2);

// The same for the first half (s from -1 to 0) and the second half (s from 0 to 1) of the element, on the
// counts of gauss1 words 1 and 2; J stays the derivative along the whole element's s.
void nmrsa1(const float* xe, const float* ze, MeridianWork& work);
void nmrsa2(const float* xe, const float* ze, MeridianWork& work);

// For the null-field coupling, node coordinates relative to the expansion origin, NG points of "XGAXI"
// and "PGAXI": FN(k, i) = N_k (d theta / ds) w_i at fn[(i-1)*3 + k-1] and THETA(i) = atan2(r, z), the polar
// angle of point i seen from the origin.
void q3n2d(const float* r, const float* z, int32_t ng, double* fn, double* theta);

// Node normals UNRM(c, k) at unrm[k-1][c-1], (-Z'/J, 0, R'/J) at s = -1, 0, 1 (negated for an interior
// fluid), and the load values DEP(k, L) of the element's nodes, as dpsi6 and dpsi8 form them; the point
// sources of an axisymmetric run lie on the axis (only their z is read) and only the radial and axial
// displacements count.
void dpsi3(int32_t mode, const int32_t* nodes, const float* r, const float* z, ElementLoads& dep, double unrm[][3]);

}  // namespace zeb
