// The table of the option paths that this version does not compute: one row per path, its condition on
// the run-control blocks and its refusal in the words of the command language (the row of the language in
// force). The stages of these paths are empty entries that would print right-hand sides, zeros or nothing
// as results; a path is made available by building its stages and deleting its row.
#include "solver/control/unavailable_options.h"

#include <string_view>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "solver/control/command_support.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "NOTAVL";
constexpr int32_t kSingleOriginNodal = 4;       // SOLVING NULLFIEL, PRESSURE QUADRATI, 3-D, one origin
constexpr int32_t kCoupledAzimuthalOrders = 5;  // SOLVING COUPLING, PRESSURE FOURIER with Q > 0, 3-D

// A command or option word as the French and the English keyword rows of the readers spell it.
struct Word {
    std::string_view french, english;
    std::string_view text() const { return language_is_english() ? english : french; }
};

constexpr Word kAnalysis{"ANALYSE", "ANALYSIS"}, kTimeDomain{"TEMPOREL", "TIMEDOMA"};
constexpr Word kSignal{"SIGNAL", "SIGNAL"}, kSquare{"CARRE", "SQUARE"};
constexpr Word kGenerati{"GENERATI", "GENERATI"};
constexpr Word kPreVorWord{"PRE-VOR", "PRE-VOR"};
constexpr Word kOrigins{"ORIGINES", "ORIGINS"}, kCloseNodes{"NOEUDSPR", "CLOSENOD"};
constexpr Word kSolving{"RESOLUTI", "SOLVING"}, kNullFiel{"CHAMP NU", "NULLFIEL"}, kCouplingWord{"COUPLEE", "COUPLING"};
constexpr Word kSymmetry{"SYMETRIE", "SYMMETRY"}, kGeometry{"GEOMETRI", "GEOMETRY"};
constexpr Word kFarField{"CHAMPLOI", "FARFIELD"};
constexpr Word kFluid{"FLUIDE", "FLUID"}, kInside{"INTERNE", "INSIDE"};
constexpr Word kRigidBaf{"RIGIDBAF", "RIGIDBAF"};
constexpr Word kPropagat{"PROPAGAT", "PROPAGAT"}, kScatteri{"DIFFRACT", "SCATTERI"};
constexpr Word kMonostat{"MONOSTAT", "MONOSTAT"};
constexpr Word kProblem{"PROBLEME", "PROBLEM"}, kOblicaxi{"OBLIQUEA", "OBLICAXI"};
constexpr Word kPressureProgramm{"PRESSION", "PRESSURE"}, kProgramm{"PROGRAMM", "PROGRAMM"};
constexpr Word kFourierWord{"FOURIER", "FOURIER"};
constexpr Word kNone{"", ""};

// zebct3 word 18 (generation mode), zebtrn1 words 1 (analysis) and 109 (signal kind).
constexpr int32_t kTimeDomainAnalysis = 2, kSquareSignal = 3;

bool interior() { return zebct4.fluid_side == kInteriorFluid; }

bool scattering_case() {
    for (int32_t l = 1; l <= zebct3.load_cases; ++l)
        if (zebct3.load_kind(l) == kScattering) return true;
    return false;
}

// A scattering case whose incident pressure comes from the plug-in (its wave count is -p).
bool plugin_wave() {
    for (int32_t l = 1; l <= zebct3.load_cases; ++l)
        if (zebct3.load_kind(l) == kScattering && ondpl2(l) < 0) return true;
    return false;
}

bool monostatic_pattern() {
    for (int32_t k = 1; k <= dirc7.nfar; ++k)
        if (dirc7.mode(k) == kMonostatic) return true;
    return false;
}

// "W1 W2 with W3 W4" (W4 blank when the second command has no option word): NOTAVL 2.
void refuse(Word w1, Word w2, Word w3, Word w4 = kNone) {
    refuse_unavailable(w1.text(), w2.text(), w3.text(), w4.text());
}

struct Row {
    bool (*applies)();
    void (*refuse)();  // ends the run
};

// One row per path; the first row that applies is reported. The comment names the empty stages of the
// path (or what is wrong with it). The errors measured on these paths are in the README's "What the system
// does not do" and in bench/README.md, "Figures behind the case checks".
constexpr Row kRows[] = {
    // ANALYSIS TIMEDOMA with SIGNAL SQUARE: each sampled jump sets the marching ringing from one step to the
    // next, against the exact response to the pulse band-limited to the step's band (cut at pi / dt); the
    // ringing outlasts the pulse and grows as the step shrinks, and a finer mesh does not help. The smooth
    // signals follow their exact transient.
    {[] { return zebtrn1.analysis == kTimeDomainAnalysis && zebtrn1.signal_kind == kSquareSignal; },
     [] { refuse(kAnalysis, kTimeDomain, kSignal, kSquare); }},
    // SOLVING NULLFIEL, PRESSURE QUADRATI on a three-dimensional body with a single origin: its rows (at most
    // 81, degree 8) do not fix nodal pressures, even with several rows a node. Several origins bring the
    // pressures to the mesh's error (the row check of the preparation).
    {[] {
         return zebct3.formulation == kNullField && zebct3.pressure_form == kQuadratic &&
                zebct3.geometry == kGeometry3D && cnuct3.norigins <= 1;
     },
     [] { fatal_message(kKey, kSingleOriginNodal, kRefusedExit, FatalUnits::terminal_listing, 6); }},
    // SOLVING COUPLING with GENERATI PRE-VOR and geometry-only SYMMETRY planes: the exchange file would need
    // the null-field records of every image element, whose nodes move on their own, and the assembly
    // gathers no image for the null-field rows in pre-generation: it would stop on an inconsistent image
    // element after the exchange files were begun.
    {[] { return zebct3.formulation == kCoupling && zebct3.generation == kPreVor && sympb2.nf != 0; },
     [] { refuse(kCouplingWord, kPreVorWord, kSymmetry, kGeometry); }},
    // SOLVING COUPLING with ORIGINS CLOSENOD ACTIVATI: the null-field rows of an origin integrated over the
    // nodes nearest to it only are no null-field equations of the body.
    {[] { return zebct3.formulation == kCoupling && zebct3.close_nodes == 1; },
     [] { refuse(kSolving, kCouplingWord, kOrigins, kCloseNodes); }},
    // SOLVING NULLFIEL with ORIGINS CLOSENOD ACTIVATI, for the same reason.
    {[] { return zebct3.formulation == kNullField && zebct3.close_nodes == 1; },
     [] { refuse(kSolving, kNullFiel, kOrigins, kCloseNodes); }},
    // ANALYSIS TIMEDOMA with FLUID INSIDE: no interior marching is built; the exterior one on a filled
    // meridian grows without bound (an infinite settled amplitude at the nodes).
    {[] { return zebtrn1.analysis == kTimeDomainAnalysis && interior(); },
     [] { refuse(kAnalysis, kTimeDomain, kFluid, kInside); }},
    // ANALYSIS TIMEDOMA with GENERATI PRE-VOR: the time domain writes no MATA, which zebvorlink reads.
    {[] { return zebtrn1.analysis == kTimeDomainAnalysis && zebct3.generation == kPreVor; },
     [] { refuse(kAnalysis, kTimeDomain, kGenerati, kPreVorWord); }},
    // SOLVING RIGIDBAF with FLUID INSIDE: the baffled surface radiates into the half space in front of it,
    // and its rows give the pressure of that side, not of a cavity behind it.
    {[] { return zebct3.formulation == kRigidBaffle && interior(); },
     [] { refuse(kSolving, kRigidBaf, kFluid, kInside); }},
    // FLUID INSIDE with FARFIELD: a closed cavity has no far field.
    {[] { return interior() && dirc7.nfar != 0; }, [] { refuse(kFluid, kInside, kFarField); }},
    // FLUID INSIDE with PROPAGAT SCATTERI: a wave scattered by a body has no meaning inside it, on any
    // geometry and for any incident wave.
    {[] { return interior() && scattering_case(); }, [] { refuse(kFluid, kInside, kPropagat, kScatteri); }},
    // SOLVING COUPLING with PRESSURE FOURIER on a three-dimensional body in GENERATI PRE-VOR: the series is
    // judged by its convergence in the least-squares solution of the direct run (SOLCN 12), which the
    // pre-generation's left inverse does not make, and unjudged the series' last term moves the pressures by
    // more than the mesh's error.
    {[] {
         return zebct3.formulation == kCoupling && zebct3.pressure_form == kFourier && zebct3.geometry == kGeometry3D &&
                zebct3.generation == kPreVor;
     },
     [] { refuse(kGenerati, kPreVorWord, kPressureProgramm, kFourierWord); }},
    // SOLVING COUPLING with PRESSURE FOURIER P Q, Q > 0, on a three-dimensional body: the coupled rows replace
    // each coefficient by its analysis integral over the surface, uniform in theta and phi, and the orders
    // q != 0 of the pressure, which vanish at the poles of the series, are not cosines of theta there: the
    // null-field rows of those orders then pull the nodal pressures off in proportion to ka, whatever P and
    // Q, while the series' difference from the series one lower stays small and cannot tell it. With Q = 0
    // the rows of the other orders cannot be met by any pressure and leave the Helmholtz rows alone, and the
    // series' convergence is judged after the solution (SOLCN 12).
    {[] {
         return zebct3.formulation == kCoupling && zebct3.pressure_form == kFourier && zebct3.geometry == kGeometry3D &&
                zebct3.fourier_q > 0;
     },
     [] {
         lvlctr.set_int(4, zebct3.fourier_q);
         fatal_message(kKey, kCoupledAzimuthalOrders, kRefusedExit, FatalUnits::terminal_listing, 7);
     }},
    // SOLVING COUPLING with FARFIELD MONOSTAT: its monostatic pattern is far off where SOLVING HELMHOLT's is
    // right.
    {[] { return zebct3.formulation == kCoupling && monostatic_pattern(); },
     [] { refuse(kSolving, kCouplingWord, kFarField, kMonostat); }},
    // SOLVING NULLFIEL with FARFIELD MONOSTAT: the least-squares solution leaves the monostatic right-hand
    // sides unsolved.
    {[] { return zebct3.formulation == kNullField && monostatic_pattern(); },
     [] { refuse(kSolving, kNullFiel, kFarField, kMonostat); }},
    // FARFIELD MONOSTAT on PROBLEM OBLICAXI: the monostatic pattern comes out right on the axis only.
    {[] { return zebct3.geometry == kGeometryOblique && monostatic_pattern(); },
     [] { refuse(kProblem, kOblicaxi, kFarField, kMonostat); }},
    // PRESSURE PROGRAMM on PROBLEM OBLICAXI, or with SOLVING NULLFIEL or COUPLING: the plug-in's wave is
    // right in Helmholtz runs on three-dimensional bodies and on meridians when it is symmetric about
    // the axis (a wave that is not is refused when the plug-in is sampled round the rings, PIBST1 2). The
    // harmonics of OBLICAXI and the null-field and coupled rows do not take it (the null-field rows miss the
    // incident field).
    {[] { return plugin_wave() && zebct3.geometry == kGeometryOblique; },
     [] { refuse(kPressureProgramm, kProgramm, kProblem, kOblicaxi); }},
    {[] { return plugin_wave() && zebct3.formulation == kNullField; },
     [] { refuse(kPressureProgramm, kProgramm, kSolving, kNullFiel); }},
    {[] { return plugin_wave() && zebct3.formulation == kCoupling; },
     [] { refuse(kPressureProgramm, kProgramm, kSolving, kCouplingWord); }},
};

}  // namespace

void refuse_unavailable_options() {
    for (const Row& row : kRows)
        if (row.applies()) row.refuse();
}

}  // namespace zeb
