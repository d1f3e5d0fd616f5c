// Check of the combinations of the options read. The tests run in a fixed order and the first that
// holds ends the run, so that at most one combination is reported. After the combinations of the
// command set come the options no stage can do without: a formulation, a storage, the pressure
// representation of the null-field formulation and Gauss counts the element grids can hold.
#include "solver/control/option_check.h"

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "solver/control/unavailable_options.h"
#include "solver/kernels/axisymmetric_tables.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "VEROC";

constexpr int32_t kMaxMeridianNullField = 300;

// The heading of a refused combination (message 1), then MESSAGE, which ends the run.
[[noreturn]] void refuse(int32_t message, int32_t lines) {
    nwpage(lines);
    vormsg(kKey, lunit.term_out, 1);
    vormsg(kKey, lunit.listing, 1);
    // messages: VEROC 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22
    fatal_message(kKey, message, kRefusedExit);
}

bool null_field(int32_t formulation) { return formulation == kNullField || formulation == kCoupling; }

// The combinations of the command set, in their order.
void check_combinations() {
    const Zebct3& c = zebct3;
    const bool nf = null_field(c.formulation);
    const bool planes = sympb2.ng != 0;
    if (nf && c.storage != kMemory) refuse(2, 6);
    if (nf && planes) {
        if (c.geometry != kGeometry3D) refuse(3, 7);
        if (c.pressure_form == kFourier) refuse(4, 7);
    }
    if (nf && sympb2.decomposed == 1) refuse(5, 7);
    // The null-field equations say that the field radiated by the surface vanishes inside it: they hold for
    // a fluid outside the surface only, and the interior problem has no rows of that kind.
    if (nf && zebct4.fluid_side == kInteriorFluid) refuse(22, 7);
    // The completion of the matrix over a plane without load symmetry mirrors the rows as the collocation
    // equations of the nodes; the null-field rows are expansion terms, fewer than the nodes.
    if (c.formulation == kNullField && sympb2.nf != 0) refuse(18, 7);
    if (c.generation != 0 && c.storage != kMemory) refuse(6, 6);
    // The coupling program reads the single-layer records of every element, which the null-field
    // formulation does not compute.
    if (c.generation == kPreVor && c.formulation == kNullField) refuse(20, 7);
    if (c.interpolation != 0) {
        // The coupled system of an axisymmetric body takes its Helmholtz rows from the bound runs and
        // assembles its null-field rows at each frequency; the other null-field systems are not stored.
        if (nf && !(c.formulation == kCoupling && c.geometry == kGeometryAxi)) refuse(7, 6);
        if (planes) refuse(8, 6);
        if (c.storage != kMemory) refuse(9, 6);
    }
    if (c.formulation == kRigidBaffle && c.geometry != kGeometry3D) refuse(10, 6);
    // The baffled surface has no system to solve: a scattering case would print zero as the total
    // pressure on a rigid plane, where it is twice the incident pressure.
    if (c.formulation == kRigidBaffle) {
        for (int32_t l = 1; l <= c.load_cases; ++l)
            if (c.load_kind(l) == kScattering) refuse(19, 7);
    }
    if (c.generation != 0 && sympb2.decomposed == 1) refuse(11, 8);
    if (sympb2.decomposed != 0) {
        for (int32_t l = 1; l <= c.load_cases; ++l)
            if (c.load_kind(l) == kScattering && ondpl2(l) < 0) refuse(12, 8);
    }
}

// Gauss count WHICH (1 to 4 of INTEGRAT) must lie between 1 and MAX.
void check_count(int32_t which, int32_t value, int32_t max) {
    if (value >= 1 && value <= max) return;
    lvlctr.set_int(4, which);
    lvlctr.set_int(5, value);
    lvlctr.set_int(6, max);
    refuse(16, 7);
}

// The options without which the stages would build nothing, or integrate on empty or overflowing
// grids: a run without SOLVING would print the right-hand sides as its solution, one without ALGORITH
// would hold its matrix nowhere, NULLFIEL without PRESSURE has no unknowns, an interpolation phase of
// an OBLIQUEA problem builds no system.
void check_required() {
    const Zebct3& c = zebct3;
    if (c.formulation == 0) refuse(13, 6);
    if (c.storage == 0) refuse(14, 6);
    if (c.formulation == kNullField && c.pressure_form == 0) refuse(15, 6);
    // The null-field rows of the coupled formulation act on the pressure through its representation.
    if (c.formulation == kCoupling && c.pressure_form == 0) refuse(21, 6);
    // The interpolation phases build a three-dimensional or an axisymmetric system, none for OBLIQUEA.
    if (c.interpolation != 0 && c.geometry == kGeometryOblique) refuse(17, 6);
    const bool nf = null_field(c.formulation);
    if (c.geometry == kGeometry3D) {
        check_count(1, gauss1.ng1, kMaxGrid3D);
        check_count(2, gauss1.ng2, kMaxGrid3D);
        if (nf) {
            check_count(3, gauss1.ng3, kMaxGrid3D);
            check_count(4, gauss1.ng4, kMaxGrid3D);
        }
    } else {
        check_count(1, gauss1.ng1, kMaxMeridian);
        // The ring points a wavelength of circumference: below 1 the element's count is no count at all
        // (the listing printed asterisks for it), above the ring tables' points it is cut to them anyway.
        check_count(2, gauss1.ng2, kAxiMaxPoints);
        if (nf) check_count(3, gauss1.ng3, kMaxMeridianNullField);
    }
}

}  // namespace

void veroc() {
    check_combinations();
    check_required();
    refuse_unavailable_options();
}

}  // namespace zeb
