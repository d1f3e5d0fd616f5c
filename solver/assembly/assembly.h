// The integral-equation assembly as the other stages call it: the system of the current case, its
// completion, the axisymmetric storage pass, the element step, the matrix entry, the Gauss set-up,
// the null-field coupling terms and the loads of a decomposition case.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <span>
#include <string_view>

#include "solver/kernels/element_data.h"
#include "solver/state/run_blocks.h"

namespace zeb {

void asszeb();               // assembles the system of the current decomposition case
void assend();               // completes the assembly begun by asszeb
[[noreturn]] void asintx();  // axisymmetric assembly of the interpolation storage phase; ends the run
void cnxsmi();               // right-hand sides of the axisymmetric coupled system, interpolation phase
class ElementBatch;
// The per-element step of the assembly. With BATCH, the element's integration and what follows it are
// held in the batch (batched_element_pass), which enters them in element order.
void eicnel(int32_t iel, int32_t nnod, ElementBatch* batch = nullptr);
// The null-field terms of one element for the current expansion origin (coordinates relative to it).
void cnwork(int32_t nnod, const int32_t* nodes, const int32_t (*imgnod)[kMaxElementNodes], const float* x,
            const float* y, const float* z, const ElementLoads& disp, const ElementLoads* imgdisp, const int32_t* mask);
// Node count of an element of type code TYPE (3 for INTEG3, 6 for INTEG6, 8 for INTEG8); PREVIOUS for any
// other code.
int32_t element_node_count(int32_t type, int32_t previous);
// No integration exists for the 4-node element (INTEG4): a mesh holding one stops (exit 3) before a stage
// integrates anything, with message NUM of KEY naming the first such element after LINES listing lines.
void refuse_four_node_elements(std::string_view key, int32_t num, int32_t lines);
// On the listing: message NODES_MSG of KEY with the element's NNOD node numbers, then message NODE_MSG for each
// node with its coordinates.
void list_element_nodes(std::string_view key, int32_t nodes_msg, int32_t node_msg, int32_t nnod, const int32_t* nodes,
                        const float* x, const float* y, const float* z);
void angsol();  // free terms turned to the fluid side and put on the diagonal of the storage mode
void angmem();  // free terms on the diagonal of the in-memory matrix (harmonic) or of H (time domain)
void caflsh();  // writes back the SKYLINE pages held in memory
void sbfd1();   // rigid baffle: the surface pressure, -2 times the radiation right-hand sides
void edtmat();  // lists the system matrix and right-hand sides
void symmat();  // completes the matrix of a mesh with planes without load symmetry
void symat1();  // ... its columns, in memory
void symat2();  // ... its columns, in the BLOCKS store
void symat3();  // ... its columns, in the SKYLINE pages
void pitr();    // incident signal of the time domain
// Adds one row of element terms to the system matrix (VAL is negated in place for an interior fluid).
void matzeb(int32_t i, int32_t n, std::span<const int32_t> jcol, std::span<std::complex<double>> val, double alpha,
            int32_t ih);
void cgauss(int32_t mode);              // Gauss set-up of a stage: 1 equations, 2 far field, 3 field points
void cncpl(int32_t iel, int32_t nnod);  // null-field terms of an element for every expansion origin
void prelm1(int32_t igr);               // point sources of load case IGR for the current decomposition case
void prelm2(int32_t igr);               // prescribed displacement of load case IGR for the current case
void prelm3(int32_t igr);               // plane waves of load case IGR for the current case
// Prescribed displacements of node I, load case L, for the current case of one, two or three free planes:
// each component replaced by (D(i) + sum over the operations k of its sign times D at the image of i by
// k) / N. The signs, +1 or -1, are those of the x, then y, then z components for operations 1, 2, ...
void symdp1(int32_t& i, int32_t& l, int32_t& sx, int32_t& sy, int32_t& sz);
void symdp2(int32_t& i, int32_t& l, int32_t& sx1, int32_t& sx2, int32_t& sx3, int32_t& sy1, int32_t& sy2, int32_t& sy3,
            int32_t& sz1, int32_t& sz2, int32_t& sz3);
void symdp3(int32_t& i, int32_t& l, const std::array<int32_t, kMaxImages>& sx,
            const std::array<int32_t, kMaxImages>& sy, const std::array<int32_t, kMaxImages>& sz);

}  // namespace zeb
