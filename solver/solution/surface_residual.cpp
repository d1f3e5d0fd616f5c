// The judge of the surface residual. A Fourier series of the surface pressure can meet its null-field rows,
// converge against the series one lower and leave a field inside the body under its bound while its nodes
// are still off where the body has edges, tips or a neck. The Helmholtz rows A (second kind: -c p + K p = G v
// - p_inc) see the surface itself: for the computed pressures p_F their residual r = A p_F - b is A (p_F -
// p_H), p_H the HELMHOLT solution on the same mesh, so away from the irregular frequencies the error against
// HELMHOLT is about r over A's smallest singular value. The figure is the largest |r_i| relative to the
// largest nodal pressure; its bound is set from the errors measured against converged references.
#include "solver/solution/surface_residual.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "solver/state/run_blocks.h"
#include "solver/state/surface_errors.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "SOLCN   ";
constexpr int32_t kResidualFigure = 21;    // the residual of the Helmholtz rows, relative to the largest pressure
constexpr int32_t kResidualRefused = 22;   // that residual above its bound: the run stops
constexpr int32_t kNullNodalRefused = 25;  // the null field's nodal pressures' residual above its bound
constexpr int32_t kNotANumber = 26;        // a node's pressure or residual that is not a number: the run stops
constexpr int32_t kInfinite = 28;          // a node's pressure or residual that is infinite: the run stops

// The bound of the residual, relative to the largest nodal pressure.
constexpr double kResidualLimit = 0.0035;
// Nodal pressures on a meridian (PRESSURE QUADRATI) are judged by the Helmholtz rows where the coupled least
// squares' own residual (SOLCN 10) does not see their error: a post-generation run sums them from the left
// inverse without the rows and right-hand side of each load case, and a direct run's null field integrated on
// too few points left the least-squares residual under its bound 3.1 % off (the 4:1 spheroid, null field on
// 2 x 2 points, ka 1 to pi). Their residual follows the error at about a half (a null field integrated on too
// few points, or a mesh too coarse for the wave): measured on meridians of 8 to 48 lines (sphere, 2:1 to 4:1
// prolate and 1:3 oblate spheroids, cylinder capped by cones, capsule, dumbbell) at ka 0.01 to 6 with the
// null field's INTEGRAT counts 16, 4 and 2, the runs within 1 % of a mesh twice as fine reached 0.0053 and
// the runs off by more from 0.0079 (1.6 %; 3.1 % from 0.016, 32 % at 0.16). The residual is also their
// surface error, which the fields' judge weighs (note_surface_error).
constexpr double kNodalLimit = 0.0065;
// A three-dimensional body's coupled nodal pressures are not judged so: there the residual holds the mesh's own
// error, which the direct run accepts: on the 74-node sphere (3.5 % off the exact pressure at ka 1 in the
// direct run and the chain, from the centre alone, INIDAT 31) 0.013 at ka 1, 0.078 at ka pi and 0.12 at ka
// 4.4934. The chain's fields, with no surface error measured, are refused where they are small beside their
// reach (CHKFLD 3).
//
// The null field's nodal pressures (PRESSURE QUADRATI, direct run) on a meridian, an OBLICAXI harmonic and in
// three dimensions: their least squares' residual (SOLCN 10) and the conditioning of their rows (SOLCN 23, 24)
// let through runs off by more than their mesh where the body has tips or a neck (the cylinder capped by cones,
// 162 nodes from fifteen origins, 1.41 % off at ka 1 and 3.30 % at ka 2.5 where HELMHOLT on that mesh is 0.20 %
// and 0.37 %; a dumbbell's harmonic 3 on 16 lines, 1.27 %). Their error against a converged reference followed
// the residual at 1.1 to 2.4 times (about twice near the bounds), measured on meridians of 10 and 16 lines and
// harmonics 0 to 3 (sphere, 2:1 to 4:1 prolate and 1:3 oblate spheroids, cylinder, capsule, cone-tipped
// cylinder, dumbbell; ka 0.01 to 8 with pi and 4.4934; one and three origins) and on revolved bodies of 74 to
// 338 nodes from 7 to 30 origins at ka 0.1 to 4.4934: runs within 1 % reached 0.0050 on a meridian and 0.0058
// in three dimensions (0.76 %), those off by more started at 0.0052 (the dumbbell on 10 lines at ka 2.5, 1.02 %)
// and 0.0054 (the capsule of 290 nodes at ka 2.5, 1.10 %). Near an interior eigenfrequency the Helmholtz rows are
// nearly singular and a small residual does not bound the error (the 10-line sphere at ka pi, 155 % off at
// 0.0045 to 0.0054): there the conditioning judge stands. The 74-node sphere's nodal null field (2.7 to 4.5 %
// off, HELMHOLT 1.2 %) is refused at 0.009 to 0.019. The fields' judge takes its surface error from the least
// squares, as before.
constexpr double kNullNodalLimit = 0.0045, kBodyNullNodalLimit = 0.004;

// Whether the pressures judged are nodal pressures.
bool nodal() { return zebct3.pressure_form != kFourier; }

struct Kept {
    int32_t l;
    JudgedLargest residual, pressures;
};
std::vector<Kept> kept;

}  // namespace

bool surface_residual_judged() {
    if (!has_load_pressures()) return false;
    if (zebct3.formulation != kCoupling && zebct3.formulation != kNullField) return false;
    // The frequency run of an interpolated coupled system keeps its least squares' residual as a direct run.
    if (zebct3.interpolation != 0 && !(zebct3.interpolation == kFrequencyPhase && zebct3.formulation == kCoupling))
        return false;
    if (zebct3.pressure_form == kFourier) return true;
    // Nodal pressures on a meridian: the coupled run's (its least squares' own residual, SOLCN 10, let a null
    // field integrated on too few points through) and those a post-generation run sums, which no least squares
    // judge (kNodalLimit), and the null field's, whose least squares and conditioning (SOLCN 10, 23, 24) let
    // runs through off by more than their mesh on bodies with tips and necks, on a meridian and in three
    // dimensions (kNullNodalLimit, kBodyNullNodalLimit).
    if (zebct3.formulation == kNullField && zebct3.generation == 0) return true;
    return zebct3.geometry != kGeometry3D && (zebct3.generation != 0 || zebct3.formulation == kCoupling);
}

void judge_surface_residual(int32_t l, const JudgedLargest& residual, const JudgedLargest& pressures) {
    // A residual or a pressure that is not a finite number gives no figure: the run stops naming the node and
    // saying what its value is, where a figure of 1 (or NaN from infinity over infinity, or 0 from a finite
    // residual over an infinite pressure) would read as a residual as large as the pressure, or as none.
    if (!residual.finite() || !pressures.finite()) {
        const JudgedLargest& named = pressures.at != 0 ? pressures : residual;
        const bool infinite =
            named.at != 0 ? named.infinite : !std::isnan(residual.largest) && !std::isnan(pressures.largest);
        lvlctr.set_int(4, named.at);
        // messages: SOLCN 26 28
        fatal_message(kKey, infinite ? kInfinite : kNotANumber, kRefusedExit, FatalUnits::terminal_listing, 6);
    }
    const double largest = pressures.largest;
    const double figure = largest > 0.0 ? residual.largest / largest : (residual.largest > 0.0 ? 1.0 : 0.0);
    nwpage(2);
    lvlctr.set_int(4, l);
    lvlctr.set_real(5, static_cast<float>(figure));
    vormsg(kKey, lunit.term_out, kResidualFigure);  // messages: SOLCN 21
    vormsg(kKey, lunit.listing, kResidualFigure);
    // The null field's own least squares give the fields' judge its surface error (SOLCN 10); the residual
    // weighs the nodal pressures of the other runs.
    if (nodal() && zebct3.formulation != kNullField) note_surface_error(l, figure);
    const double limit = !nodal()                           ? kResidualLimit
                         : zebct3.formulation != kNullField ? kNodalLimit
                         : zebct3.geometry == kGeometry3D   ? kBodyNullNodalLimit
                                                            : kNullNodalLimit;
    if (figure <= limit) return;
    lvlctr.set_int(4, l);
    lvlctr.set_real(5, static_cast<float>(figure));
    lvlctr.set_real(6, static_cast<float>(limit));
    const bool null_nodal = nodal() && zebct3.formulation == kNullField;
    const int32_t num = null_nodal ? kNullNodalRefused : kResidualRefused, lines = null_nodal ? 8 : 6;
    fatal_message(kKey, num, kRefusedExit, FatalUnits::terminal_listing, lines);  // messages: SOLCN 22 25
}

void keep_surface_residual(int32_t l, const JudgedLargest& residual, const JudgedLargest& pressures) {
    kept.push_back({l, residual, pressures});
}

bool surface_residuals_kept() { return !kept.empty(); }

void judge_kept_surface_residuals() {
    const std::vector<Kept> cases = std::move(kept);
    kept.clear();
    for (const Kept& k : cases) judge_surface_residual(k.l, k.residual, k.pressures);
}

}  // namespace zeb
