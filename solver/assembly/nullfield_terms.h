// The null-field terms of the assembly as the element pass and the assembly driver call them: the
// element terms of a three-dimensional element and of a meridian element, the normalisation of the
// rows and the rows of the incident waves.
#pragma once

#include <cstdint>

#include "solver/kernels/axisymmetric_tables.h"
#include "solver/kernels/element_data.h"
#include "solver/state/run_blocks.h"

namespace zeb {

// The highest degree of the term list (the Bessel and Legendre tables go one degree further).
int32_t highest_degree();
// Null-field terms of the element NODES for the current expansion origin, added over the NG3 x NG4 grid of
// p8n2d or p6n2d already built (a part of the element, or the whole); MASK(j) = 1 when node j takes part in
// the origin's rows. The value terms of PRE-VOR are added to matri0, which the caller zeroes.
void cnw3d(int32_t nnod, const int32_t* nodes, const int32_t (*imgnod)[kMaxElementNodes], const ElementLoads& disp,
           const ElementLoads* imgdisp, const int32_t* mask, int32_t ng3, int32_t ng4);
// The same for a meridian element of an axisymmetric body (WORK from p3n2d) and under oblique incidence.
void cnwaxi(const int32_t* nodes, const ElementLoads& disp, const MeridianWork& work, const int32_t* mask);
void cnwobl(const int32_t* nodes, const ElementLoads& disp, const MeridianWork& work, const int32_t* mask);
// The element's supplementary null-field record on MATB: for each selected term, the NNOD node values
// that the null-field routines left in matri0.
void write_nullfield_terms(int32_t nnod);
// Accumulation of one term L of the current origin: the Fourier column (IP, IQ) of TERM times the value
// BASIS of its basis function cos(IP theta) exp(-i IQ phi), the node columns NODES(j) of VALS(j) for the
// active nodes (MASK(j) = 1), into "A" for the null field and "ZWRK" for the coupled formulation (TERM and
// VALS conjugated under "+IWT", the basis never: the coefficient of order IQ stays that of exp(-i IQ phi));
// and the right-hand sides VALS(j, LC) of the radiation load cases into "B" (the callers conjugate those
// themselves).
void matcnf(int32_t nnod, const int32_t* nodes, int32_t ip, int32_t iq, int32_t l, dcomplex term, dcomplex basis);
void matcnq(int32_t n, const int32_t* nodes, int32_t l, dcomplex* vals, const int32_t* mask);
void savbcn(int32_t n, int32_t l, const ElementLoads& vals, const int32_t* mask);
// 1 / CNORM when norcnq divides the null-field rows of the case, else 1: the incident rows, formed after
// it, are divided alike.
double incident_row_scale();
void norcnq();  // normalisation of the null-field rows (QUADRATI with NORMALNF not 1)
void cml3d();   // null-field rows of the incident waves, three-dimensional body
void cmaxi();   // the same, axisymmetric body
void cmqobl();  // the same, oblique incidence

}  // namespace zeb
