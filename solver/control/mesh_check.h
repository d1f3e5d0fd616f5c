// Mesh check: node use, coherent orientation of a three-dimensional surface and its orientation toward
// the exterior point (the corrected elements written to the file ELE), and the chains of an
// axisymmetric meridian line.
#pragma once

#include <cstdint>

namespace zeb {

// The mesh tables a check works on: the solver's blocks, or the smaller ones of the mesh checker
// program. Node k of element e is list[ideb[e-1] + k - 2]; coordinates of node i at xyz[i-1].
struct MeshView {
    int32_t ne;       // elements
    int32_t nn;       // nodes
    float (*xyz)[3];  // x, y, z of each node
    int32_t* ityp;    // type code of each element: 1 INTEG3, 2 INTEG4, 3 INTEG6, 4 INTEG8
    int32_t* ideb;    // position in list of each element's first node
    int32_t* list;    // node numbers of the elements one after the other
};

// The solver's mesh blocks as a view.
MeshView solver_mesh();

void chkele();  // banner, then the check of the geometry's kind; the time spent into timer word 2
void chk3d();   // three-dimensional surface of 6- and 8-node elements
void chkaxi();  // meridian line of 3-node elements

// The checks on any mesh tables (chk3d and chkaxi pass the solver's).
void chk3d(const MeshView& m);
void chkaxi(const MeshView& m);

}  // namespace zeb
