// Storage of the solver's run-control blocks, zero at load; inizeb stores their start values.
#include "solver/state/run_blocks.h"

#include "runtime/blocks.h"
#include "runtime/named_arrays.h"

namespace zeb {

Zebct3 zebct3;
Zebct2 zebct2;
Zebct1 zebct1;
Name8 zebct0;
Zebct4 zebct4;

Zebtrn1 zebtrn1;
Zebtrn8 zebtrn8;
// zebtrn2 holds H, which facth factorises in place. zebtrn3 holds the right-hand side of a step,
// which solmtr overwrites with the step's pressures. zebtrn4 holds the incident pressure. zebtrn6
// holds the pressure history, node i of step m at (m - 1) n + i. zebtr10 holds the field-point
// pressures PF, point p of step m at (m - 1) NPOINTS + p.
Anchor<double> zebtrn2, zebtrn3, zebtrn4, zebtrn5, zebtrn6, zebtr10;
// Work array that facth passes to dgedi with job 10, so only the determinant is computed.
double zebtrn7[6144];
Zebtrn9 zebtrn9;

Xyzpt1 xyzpt1;
Xyzpt2 xyzpt2;
Elemen elemen;
Elemln elemln;
MeshLimits mesh_limits;
Mater mater;

Sourc1 sourc1;
Table<int32_t, kMaxLoadCases> sourc2;
Ondpl1 ondpl1;
Table<int32_t, kMaxLoadCases> ondpl2;
DisplacementAnchor depla1, depla2, depla3;

Sympb1 sympb1;
Sympb2 sympb2;

Table<double, 82 * 82> cnuct1;
Cnuct2 cnuct2;
Cnuct3 cnuct3;
Gauss1 gauss1;

Anchor<dcomplex> matri1, matri2, matri3, matri4, matri5, matri6, matri7, matri8;
Matri9 matri9;
Anchor<dcomplex> matr10, matr11;
Table2<dcomplex, 8, kMaxSelected> matri0;
Table<double, kMaxNodes> matr13;

Table2<double, kMaxRequests, kMaxDirections> dirc5;
Dirc6 dirc6;
Dirc7 dirc7;

// A load case has an incident field only when it is a scattering case and its ondpl2 entry is
// nonzero.
bool has_incident_field(int32_t l) { return zebct3.load_kind(l) == kScattering && ondpl2(l) != 0; }

bool has_load_pressures() { return zebct3.generation != kPreVor; }

// Counts the load cases 1 to load_cases that has_incident_field accepts; with no load cases the
// loop does not run and the count is 0.
int32_t incident_field_cases() {
    int32_t count = 0;
    for (int32_t l = 1; l <= zebct3.load_cases; ++l)
        if (has_incident_field(l)) ++count;
    return count;
}

void store_start_values() {
    ctrimp.print_level = 0;
    zebct3.ne = 0;
    zebct3.n = 0;
    zebct3.load_cases = 0;
    zebct3.fourier_terms = 0;
    zebct3.load_kinds = 0;
    zebct3.generation = 0;
    zebct3.impedance = 0;
    zebct3.interpolation = 0;
    zebct3.bound_files = 0;
    zebct3.pressure_form = 0;
    zebct3.self_pairs = 0;
    zebct3.baffle_plane = 0;
    zebct3.memory_in_use = 0;
    dynamic_total_word = &zebct3.memory_in_use;
    zebct3.result_form = 2;
    zebct3.geometry = kGeometry3D;
    zebct3.axi_integration = 1;
    zebct3.harmonic = 0;
    zebct3.close_nodes = 0;
    zebct1.pi = 3.141592653589793;
    zebct4.fluid_side = 1;
    zebtrn1.analysis = 1;
    // One step, not zero, so that edttrr's loops over 1..steps and PF's size, NPOINTS times steps,
    // cover at least one step.
    zebtrn1.steps = 1;
    zebtrn8.dt = 0.0f;
    cnuct2.cnorm = 1.0;
    cnuct3.nterms = 0;
    cnuct3.norigins = 1;
    sympb2.free_images = 0;
    sympb2.cases = 1;
    sympb2.decomposed = 0;
    sympb2.current_case = 1;
}

// Copies the node numbers and the x, y, z coordinates of element IEL's nodes 1 to NNOD into
// 0-based arrays, each of which must hold NNOD entries.
void gather_element(int32_t iel, int32_t nnod, int32_t* nodes, float* x, float* y, float* z) {
    for (int32_t k = 1; k <= nnod; ++k) {
        const int32_t node = elemen.node(iel, k);
        nodes[k - 1] = node;
        x[k - 1] = xyzpt1.xyz(1, node);
        y[k - 1] = xyzpt1.xyz(2, node);
        z[k - 1] = xyzpt1.xyz(3, node);
    }
}

}  // namespace zeb
