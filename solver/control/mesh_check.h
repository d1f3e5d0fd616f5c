// Mesh check: node use, coherent orientation of a three-dimensional surface and its orientation toward
// the exterior point (the corrected elements written to the file ELE), and the chains of an
// axisymmetric meridian line.
#pragma once

#include <cstdint>

#include "solver/kernels/matrix_view.h"
#include "solver/state/run_blocks.h"

namespace zeb {

// Largest coordinate of a node: distances are formed from squares of 32-bit coordinates, and three
// squares of this size still add up below the largest 32-bit real.
constexpr float kMaxCoordinate = 1.0e18f;

// The mesh tables a check works on: the solver's blocks, or the smaller ones of the mesh checker
// program (the same block types with its own limits). Read from 1 as the blocks are.
class MeshView {
public:
    template <int32_t NodeMax, int32_t ElemMax, int32_t ListMax>
    MeshView(int32_t ne, int32_t nn, Xyzpt1Of<NodeMax>& nodes, ElemenOf<ElemMax, ListMax>& elements)
        : ne(ne),
          nn(nn),
          xyz_(nodes.xyz.data(), 3),
          ityp_(elements.ityp.data()),
          ideb_(elements.ideb.data()),
          list_(elements.list.data()) {}

    int32_t ne;  // elements
    int32_t nn;  // nodes

    // Coordinate c (1 x, 2 y, 3 z) of node i.
    float& x(int32_t c, int32_t i) const { return xyz_(c, i); }
    // Type code of element e (kInteg3 ... kInteg8), its node count and its corner count.
    int32_t type(int32_t e) const { return ityp_(e); }
    int32_t nodes(int32_t e) const { return element_nodes(type(e)); }
    int32_t corners(int32_t e) const { return element_kind(type(e))->corners; }
    // Node k of element e, which the check may change.
    int32_t& node(int32_t e, int32_t k) const { return list_(ideb_(e) + k - 1); }

private:
    MatrixView<float> xyz_;
    VectorView<int32_t> ityp_;
    VectorView<int32_t> ideb_;
    VectorView<int32_t> list_;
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
