// Null-field coupling terms of the coupled formulation: after the element loop, each element's columns of
// the null-field rows of the current expansion origin (cnuct3 word 3) receive the null-field work ZWRK
// weighted by the representation of the surface pressure: a double Fourier series seen from the origin
// (bn2df1, three-dimensional), a Fourier cosine series in the polar angle (bn2df2, axisymmetric), or the
// nodal values themselves (bn2dq). Row r of origin o is n + (o - 1) K + r of the system matrix "A".
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

#include "solver/kernels/element_data.h"

namespace zeb {

// Element of NNOD nodes NODES (6 or 8) with node coordinates X, Y, Z relative to the origin: NG3 x NG4 point
// rules on the cells of its parameter square, cut toward the origin's axis. A point on the axis has no
// defined angular Jacobian and adds nothing.
void bn2df1(int32_t nnod, const int32_t* nodes, const float* x, const float* y, const float* z, int32_t ng3,
            int32_t ng4);

// Whether the term (p, q) of the series lies above the series one lower in each index that is not 0
// (P - 1, Q - 1); every term does for FOURIER 0 0, which has no lower series.
bool series_top_term(int32_t p, int32_t q);

// The null-field rows that the terms above the lower series add to "A" (bn2df1), kept apart for the
// solution's convergence check of a coupled Fourier series on a three-dimensional body: NORIG K rows by n
// node columns, column-major. begin_series_top_rows sizes them to zeros before the coupling pass (to nothing
// for any other case); the solution releases them.
void begin_series_top_rows();
std::vector<std::complex<double>>& series_top_rows();

// Generating-line element of nodes NODES with the NG-point tables FN(3, NG) and THETA(NG) of q3n2d.
void bn2df2(const int32_t* nodes, int32_t ng, const double* fn, const double* theta);

// The node columns of ZWRK, which hold each node's whole null-field column, moved into the element's node
// columns of "A": a node shared by several elements is carried once, by the first element that holds it.
void bn2dq(int32_t nnod, const int32_t* nodes);

// The null-field step of one generating-line element for the current origin: its meridian table for the
// null-field line count (gauss1 word 3, no ring points), its terms by cnwaxi, and in the pre-generation run
// the element's supplementary record of those terms on MATB. R and Z: node radii and axial coordinates
// relative to the origin; DISP and MASK are handed on to cnwaxi.
void cnxsmw(const int32_t* nodes, const float* r, const float* z, const ElementLoads& disp, const int32_t* mask);

}  // namespace zeb
