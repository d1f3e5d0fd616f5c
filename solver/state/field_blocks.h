// The blocks of the far-field and near-field computation: the anchors of the field arrays "FMAT", "FDIR"
// and "FDRVOR", and the names of the direct-access work files "MATDIR" and "MTDRSM" whose units dirc7
// holds. The field driver fills them; the element loop, the summation and
// the tables read them.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/named_arrays.h"
#include "runtime/tables.h"
#include "solver/state/run_blocks.h"

namespace zeb {

// One anchor per field diagram. dirc1 is indexed by the local diagram number j of the current
// computation (1-80), dirc2 and dirc3 by the global number g (far-field diagram j is g = j, near-field
// diagram j is g = 80 + j).
struct FieldAnchors1 {
    Table<Anchor<dcomplex>, kMaxDiagrams> a;  // a(j): "FMAT" of local diagram j: element (k-1) n + i, node i, point k
};
struct FieldAnchors2 {
    Table<Anchor<dcomplex>, kMaxRequests> a;  // a(g): "FDIR" / "FDRVOR" of diagram g
};
static_assert(sizeof(FieldAnchors1) == kMaxDiagrams * sizeof(Anchor<dcomplex>));
static_assert(sizeof(FieldAnchors2) == kMaxRequests * sizeof(Anchor<dcomplex>));
extern FieldAnchors1 dirc1;  // "FMAT", per call
extern FieldAnchors2 dirc2;  // "FDIR": bistatic (L-1) NPTS + k for load case L and point k; monostatic k
extern FieldAnchors2 dirc3;  // "FDRVOR": laid out as a bistatic "FDIR"

// The monostatic displacements of a post-generation run as the structural package wrote them in UXMONO,
// UYMONO and UZMONO, kept by the summation before it replaces the files' columns by their products: node i
// of the d-th monostatic direction at (d - 1) n + i ("UYMONO" on three-dimensional bodies only). The far
// field takes their velocity term.
struct MonostaticDisplacements {
    Anchor<dcomplex> x, y, z;
};
extern MonostaticDisplacements umono;

// Logical name of work file J of a diagram: STEM ("MATDIR" or "MTDRSM") followed by J, one digit and a
// blank for J below 10 ("MATDIR3 "), two digits from 10 on ("MTDRSM12").
std::string field_work_file(std::string_view stem, int32_t j);

}  // namespace zeb
