// The judge of the far and near fields of the null-field and coupled formulations, before their tables.
// A field point's value is the sum over the nodes of the field coefficients times the surface pressure, so
// a surface error of e times the largest pressure P moves it by at most e P (k / 4 pi) sum |T(i)|: the
// reach of the point. Where the field is of the size of its reach (a radiating body, a scatterer at ka of
// order 1), the surface error is the field's; where it is far smaller (the scattered field of a small
// body), the surface error is magnified by the ratio. The bound is not reached (the errors that the
// surface judges leave are smooth and largely cancel in the sum): the figure is weighed against a limit
// measured on bodies with a converged reference.
#include "solver/results/field_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "solver/kernels/judged_max.h"
#include "solver/results/field_output.h"
#include "solver/state/field_blocks.h"
#include "solver/state/stage_trace.h"
#include "solver/state/surface_errors.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "CHKFLD  ";
constexpr int32_t kFigure = 1;     // the field's error figure of a diagram and load case
constexpr int32_t kRefused = 2;    // that figure above its bound, the field small beside its reach: the run stops
constexpr int32_t kUnjudged = 3;   // no surface error to weigh where the field is small: the run stops
constexpr int32_t kMeshError = 4;  // the figure above its bound where the field is not small: the run stops

// The bound of the figure on a meridian and on a three-dimensional body (measured: see docs/accuracy.md).
// The field inside a three-dimensional body holds the mesh's own error, which is smooth and moves the
// field far less than the series' error that a meridian's figure holds. On a meridian the figure is no
// upper bound: on a cylinder with flat ends and on the 1:3 oblate spheroid at ka 0.01 and 0.1 the series'
// far field was 1.3 to 3.2 times its figure off (2.4 % at 0.0149, 4.8 % at 0.0245), while on the spheroids
// and the capsule it stayed far below it; at 0.005 the accepted runs stayed within 1.45 %.
constexpr double kFieldLimit = 0.005;
constexpr double kFieldLimit3d = 0.15;
// A field whose largest value is below its reach by this factor or more is a small difference of large
// terms: with no surface error measured it cannot be judged.
constexpr double kUnjudgedGain = 100.0;
// What a refused figure says depends on the gain (the reach over the field). From this gain on, the field is
// small beside what the surface pressure can move it by (the scattered field of a body small beside the
// wavelength: 60 on the unit sphere at ka 0.01, 72 and 331 on its 1:3 slender spheroid, meridian and 3-D), and
// the surface error is magnified (kRefused). Below it (1.5 to 3.0 on the unit sphere at ka 1 to 3) the figure
// is about the surface error itself, which on a series or nodal pressures that have converged is the mesh's:
// the 8-line meridian sphere at ka 3 was refused at 0.00581 with FOURIER 8 0, 12 0 and 16 0 alike, and 16
// lines bring it to 4.8e-4 (kMeshError).
constexpr double kSmallFieldGain = 10.0;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The reach of diagram g (1-based, far and near) for load case L at [(g - 1) kMaxLoadCases + L - 1].
std::vector<double> reaches;

double& reach_of(int32_t g, int32_t l) {
    if (reaches.empty()) reaches.assign(static_cast<std::size_t>(kMaxRequests) * kMaxLoadCases, 0.0);
    return reaches[static_cast<std::size_t>(g - 1) * kMaxLoadCases + static_cast<std::size_t>(l - 1)];
}

// Message NUM with load case L, diagram J and FIGURE (and LIMIT), on the terminal then the listing.
void figure_message(int32_t l, int32_t j, double figure) {
    nwpage(2);
    lvlctr.set_int(4, l);
    lvlctr.set_int(5, j);
    lvlctr.set_text(6, far_field() ? "FARFIELD" : "NEARFIEL");
    lvlctr.set_real(8, static_cast<float>(figure));
    vormsg(kKey, lunit.term_out, kFigure);  // messages: CHKFLD 1
    vormsg(kKey, lunit.listing, kFigure);
}

[[noreturn]] void refuse(int32_t num, int32_t l, int32_t j, double figure, double limit) {
    lvlctr.set_int(4, l);
    lvlctr.set_int(5, j);
    lvlctr.set_text(6, far_field() ? "FARFIELD" : "NEARFIEL");
    lvlctr.set_real(8, static_cast<float>(figure));
    lvlctr.set_real(9, static_cast<float>(limit));
    fatal_message(kKey, num, kRefusedExit, FatalUnits::terminal_listing, 7);  // messages: CHKFLD 2 3 4
}

// Load case L of diagram J: its reach REACH against its largest value LARGEST, weighed with the surface
// error that the judges after the solution noted. INTEGRATION: the relative error, against the reach, that
// the field's own integration is estimated to hold, or a negative value where it is not estimated (the
// element grids of a three-dimensional near field).
void judge(int32_t l, int32_t j, double reach, double largest, double integration) {
    const double limit = zebct3.geometry == kGeometry3D ? kFieldLimit3d : kFieldLimit;
    // A field, a reach or an integration estimate that is not a finite number gives no figure: refused as an
    // infinite one (a field that is not a number must not read as one infinitely far below its reach, nor an
    // infinite field beside a finite reach as a figure of 0).
    if (!std::isfinite(reach) || !std::isfinite(largest) || !std::isfinite(integration)) {
        figure_message(l, j, kInfinity);
        refuse(kRefused, l, j, kInfinity, limit);
    }
    // The field's largest value against what a surface error of the size of the surface pressure could
    // move it by.
    const double gain = largest > 0.0 ? reach / largest : (reach > 0.0 ? kInfinity : 0.0);
    const double error = surface_error(l);
    // A field that small beside its reach whose integration is not estimated is as unjudged as one without
    // a surface error.
    if (error < 0.0 || integration < 0.0) {
        if (gain >= kUnjudgedGain) refuse(kUnjudged, l, j, gain, kUnjudgedGain);
        if (error < 0.0) return;
    }
    double figure = error > 0.0 ? error * gain : 0.0;
    if (integration > 0.0) figure += integration * gain;
    if (std::isnan(figure)) figure = kInfinity;
    figure_message(l, j, figure);
    if (figure <= limit) return;
    // A figure held by the field's own integration keeps the message of a small field.
    const bool mesh = gain < kSmallFieldGain && (integration <= 0.0 || error >= integration);
    refuse(mesh ? kMeshError : kRefused, l, j, figure, limit);
}

// The largest line-rule error of the points of diagram g (1-based, far and near) at [g - 1], noted by the
// field stage's element loop on a meridian's near field (note_field_integration).
std::vector<double> integrations;

double& integration_of(int32_t g) {
    if (integrations.empty()) integrations.assign(static_cast<std::size_t>(kMaxRequests), 0.0);
    return integrations[static_cast<std::size_t>(g - 1)];
}

// Whether the fields are judged before the surface results: a run without symmetry planes or decomposition
// (with them the field stage's image sums are needed, and the fields are judged before their tables, chkfdr).
bool judged_before_results() { return sympb2.decomposed != 1 && sympb2.nf == 0 && sympb2.nload == 0; }

// Each load case of every bistatic diagram of the current kind (dirc7 words 7-9), from the fields that the
// field stage formed ahead of the surface results ("FDIR"), the reach its summation noted and, on a
// meridian's near field, the line-rule error its element loop noted.
void judge_formed_fields() {
    const bool axi = zebct3.geometry != kGeometry3D;
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        if (zebct3.load_kind(l) == kScattering && ondpl2(l) == 0) continue;
        for (int32_t j = 1; j <= dirc7.field_count; ++j) {
            const int32_t g = j + dirc7.field_offset;
            if (monostatic(g)) continue;
            const int32_t np = npts(g);
            const Anchor<dcomplex>& fdir = dirc2.a(g);
            double largest = 0.0;
            for (int32_t d = 1; d <= np; ++d) largest = judged_max(largest, std::abs(fdir(int64_t{l - 1} * np + d)));
            const double integration = far_field() ? 0.0 : (axi ? integration_of(g) : -1.0);
            judge(l, j, reach_of(g, l), largest, integration);
        }
    }
}

}  // namespace

bool fields_judged() {
    return has_load_pressures() && (zebct3.formulation == kNullField || zebct3.formulation == kCoupling);
}

void note_field_reach(int32_t g, int32_t l, double reach) {
    if (g < 1 || g > kMaxRequests || l < 1 || l > kMaxLoadCases) return;
    double& r = reach_of(g, l);
    r = judged_max(r, reach);
}

bool fields_formed_ahead() { return fields_judged() && zebct3.load_cases != 0 && judged_before_results(); }

void note_field_integration(int32_t g, double error) {
    if (g < 1 || g > kMaxRequests) return;
    double& e = integration_of(g);
    e = judged_max(e, error);
}

void chkfld() {
    if (!fields_formed_ahead()) return;
    trace_stage("chkfld");
    const int32_t saved_kind = dirc7.field_kind, saved_count = dirc7.field_count, saved_offset = dirc7.field_offset;
    for (const int32_t kind : {kFarField, kNearField}) {
        const int32_t count = kind == kFarField ? dirc7.nfar : dirc7.nnear;
        if (count <= 0) continue;
        dirc7.field_kind = kind;
        dirc7.field_count = count;
        dirc7.field_offset = kind == kFarField ? 0 : kMaxDiagrams;
        judge_formed_fields();
    }
    dirc7.field_kind = saved_kind;
    dirc7.field_count = saved_count;
    dirc7.field_offset = saved_offset;
}

void chkfdr() {
    if (!fields_judged() || judged_before_results()) return;
    for (int32_t j = 1; j <= dirc7.field_count; ++j) {
        const int32_t g = j + dirc7.field_offset;
        if (monostatic(g)) continue;
        const int32_t np = npts(g);
        const Anchor<dcomplex>& fdir = dirc2.a(g);
        for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
            if (zebct3.load_kind(l) == kScattering && ondpl2(l) == 0) continue;
            double largest = 0.0;
            for (int32_t d = 1; d <= np; ++d) largest = judged_max(largest, std::abs(fdir(int64_t{l - 1} * np + d)));
            judge(l, j, reach_of(g, l), largest, far_field() ? 0.0 : -1.0);
        }
    }
}

}  // namespace zeb
