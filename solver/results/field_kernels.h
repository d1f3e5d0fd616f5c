// What the element loop of a field computation and the monostatic velocity term share: the settings of the
// computation read once from the run blocks, an element's Gauss grid as the kernels read it, the points of a
// diagram, the kernel integrals of three-dimensional elements, the load-plane image sums at a point, and the
// element geometry (with the azimuthal count of a generating line in the near field).
#pragma once

#include <cstdint>

#include "solver/kernels/axisymmetric_tables.h"
#include "solver/kernels/element_data.h"
#include "solver/results/field_image_sums.h"
#include "solver/results/field_integrals.h"
#include "solver/state/gauss_blocks.h"
#include "solver/state/run_blocks.h"

// The element loop's own vocabulary, kept out of the solver's namespace where other stages use the same
// short names.
namespace zeb::field_loop {

// zebct3 word 18 of a post-generation run, where the structural displacements replace the incident field.

// Whether load case L takes a velocity term in the field.
bool has_velocity_term(int32_t l);

// What the current field computation asks of every point and Gauss point, read from the run blocks once
// rather than at every point: the terms formed, the kind of field and of body, the time sign, the wave
// number, the storage, the images, the load planes and the load cases that take a velocity term.
struct FieldRun {
    bool velocity = false;      // some case has a velocity term: FG and the velocity terms into "FDIR"
    bool pressure = false;      // not the rigid baffle: FH and the pressure coefficients
    bool far = false;           // far field (kind 1), else near field
    bool inside = false;        // near field of a fluid inside the body: the pressure coefficients negated
    bool axisymmetric = false;  // generating lines of an axisymmetric body, plain or oblique
    bool harmonic = false;      // oblique incidence: a harmonic other than 0
    bool in_memory = false;     // the pressure coefficients in "FMAT" (storage 1)
    bool in_files = false;      // ... or in the "MATDIR" records (storage 2 and 3)
    double sign = -1.0;         // +1 under "+IWT" (time-sign word exactly 1.0), -1 for any other value
    double k = 0.0;             // wave number
    double pi = 0.0;
    int32_t nop = 0;            // images of the geometry-only planes
    bool image_pass = false;    // geometry-only planes: the points without an image in their diagram
    int32_t planes = 0;         // load-symmetry planes: a position test and an image sum when 1 to 3
    bool image_sum = false;     // an image sum of those planes: symmetric and antisymmetric ones fit
    int32_t symmetric = 0;      // ... of which the first are symmetric
    int32_t antisymmetric = 0;  // ... and the others antisymmetric
    int32_t nvel = 0;           // load cases with a velocity term, in case order
    int32_t vel_case[kMaxLoadCases] = {};
};

FieldRun field_run();

// The Gauss grid of one three-dimensional element as the kernels read it, copied from gauss3 to gauss5
// after p6n2d or p8n2d: point (j1, j2) at (j2 - 1) NG1 + j1 - 1, the first rule fastest.
struct GridPoint {
    double y[3];               // the point
    double n[3];               // the normal T1 x T2
    double wj;                 // weight times surface Jacobian
    double aj;                 // length of the normal
    double shape[kGridNodes];  // shape values of the nodes
};
constexpr int32_t kMaxGridPoints = kGaussMaxOrder3d * kGaussMaxOrder3d;

void copy_grid(int32_t ng1, int32_t ng2, GridPoint* out);

// intdir and intfld under the settings RUN over the COUNT points of GRID.
void far_integrals(const FieldRun& run, int32_t nnod, const GridPoint* grid, int32_t count, double d1, double d2,
                   double d3, dcomplex* fh, dcomplex* fg);
void near_integrals(const FieldRun& run, int32_t nnod, const GridPoint* grid, int32_t count, double xp, double yp,
                    double zp, double rp, dcomplex* fh, dcomplex* fg);

// The same for the element of NNOD (6 or 8) nodes X, Y, Z whose grid of NG1 x NG2 points is GRID, right close
// to the element: on GRID where its rule integrates the kernel at the point, else on the element's parameter
// square cut into quarters, and those again, toward the point, each part on the same NG1 x NG2 rule.
// REACH, from element_reach, spares the points far from the element the test of its rule.
struct ElementReach {
    double middle[3];  // the element's middle
    double cut;        // a point farther than this from the middle takes the element's grid whole
};
ElementReach element_reach(int32_t nnod, const float* x, const float* y, const float* z, int32_t ng1, int32_t ng2);
void near_integrals_cut(const FieldRun& run, int32_t nnod, const float* x, const float* y, const float* z, int32_t ng1,
                        int32_t ng2, const GridPoint* grid, const ElementReach& reach, double xp, double yp, double zp,
                        double rp, dcomplex* fh, dcomplex* fg);

// The velocity terms of a point for each load case with one, (sum over the nodes of FG(m) VNL(m, L))
// / (4 pi), as "FDIR" subtracts them; TERMS(v) for the v-th such case.
void velocity_terms(const FieldRun& run, int32_t nnod, const ElementLoads& vnl, const dcomplex* fg, dcomplex* terms);

// TERMS subtracted from the "FDIR" entries of point K of a bistatic diagram of NP points.
void subtract_velocity(const FieldRun& run, Anchor<dcomplex>& fdir, int32_t np, int32_t k, const dcomplex* terms);

// One point of a diagram: its unit direction d (and RHO = sin theta) for the forms 1 and 2, its position
// P and distance RP from the origin in the near field.
struct FieldPoint {
    double d[3] = {0.0, 0.0, 0.0};
    double rho = 0.0;
    double p[3] = {0.0, 0.0, 0.0};
    double rp = 0.0;
};

// Point K of local diagram J (global G).
FieldPoint field_point(const FieldRun& run, int32_t j, int32_t g, int32_t k);

// The point or direction KP given to the kernel for the point PT, and for its mirror under image OP.
void kernel_point(const FieldRun& run, const FieldPoint& pt, double kp[3]);
void mirrored_point(const FieldRun& run, const FieldPoint& pt, int32_t op, double kp[3]);

// The position test of the load-symmetry planes at the kernel's point or direction KP (negligible
// components set to zero in place), from the position code ICAS.
void position_test(const FieldRun& run, double kp[3], int32_t& icas);

// The image sums of the load-symmetry planes at KP, the position test starting from the code ICAS; KERNEL
// evaluates the element at an image of KP.
void load_images(const FieldRun& run, int32_t icas, int32_t nnod, double kp[3], double rp, dcomplex* fh, dcomplex* fg,
                 const ImageKernel& kernel);

// The element's geometry at its Gauss points; for a generating line in the near field the azimuthal
// count of its ring is set in gauss1 word 2 (the caller restores it).
void element_geometry(const FieldRun& run, int32_t nnod, const float* x, const float* y, const float* z,
                      MeridianWork& work);

}  // namespace zeb::field_loop
