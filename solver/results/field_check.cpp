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
#include "solver/results/field_output.h"
#include "solver/state/field_blocks.h"
#include "solver/state/surface_errors.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "CHKFLD  ";
constexpr int32_t kFigure = 1;    // the field's error figure of a diagram and load case
constexpr int32_t kRefused = 2;   // that figure above its bound: the run stops
constexpr int32_t kUnjudged = 3;  // no surface error to weigh where the field is small: the run stops

// The bound of the figure (measured: see docs/accuracy.md).
constexpr double kFieldLimit = 0.025;
// A field whose largest value is below its reach by this factor or more is a small difference of large
// terms: with no surface error measured it cannot be judged.
constexpr double kUnjudgedGain = 100.0;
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
    fatal_message(kKey, num, kRefusedExit, FatalUnits::terminal_listing, 7);  // messages: CHKFLD 2 3
}

}  // namespace

bool fields_judged() {
    return zebct3.generation == 0 && (zebct3.formulation == kNullField || zebct3.formulation == kCoupling);
}

void note_field_reach(int32_t g, int32_t l, double reach) {
    if (g < 1 || g > kMaxRequests || l < 1 || l > kMaxLoadCases) return;
    double& r = reach_of(g, l);
    r = std::isnan(reach) ? kInfinity : std::max(r, reach);
}

void chkfld() {
    if (!fields_judged()) return;
    for (int32_t j = 1; j <= dirc7.field_count; ++j) {
        const int32_t g = j + dirc7.field_offset;
        if (monostatic(g)) continue;
        const int32_t np = npts(g);
        const Anchor<dcomplex>& fdir = dirc2.a(g);
        for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
            if (zebct3.load_kind(l) == kScattering && ondpl2(l) == 0) continue;
            double largest = 0.0;
            for (int32_t d = 1; d <= np; ++d) {
                const double a = std::abs(fdir(int64_t{l - 1} * np + d));
                largest = std::isnan(a) ? kInfinity : std::max(largest, a);
            }
            const double reach = reach_of(g, l);
            // The field's largest value against what a surface error of the size of the surface pressure
            // could move it by.
            const double gain = largest > 0.0 ? reach / largest : (reach > 0.0 ? kInfinity : 0.0);
            const double error = surface_error(l);
            if (error < 0.0) {
                if (gain >= kUnjudgedGain) refuse(kUnjudged, l, j, gain, kUnjudgedGain);
                continue;
            }
            double figure = error > 0.0 ? error * gain : 0.0;
            if (std::isnan(figure)) figure = kInfinity;
            figure_message(l, j, figure);
            if (figure > kFieldLimit) refuse(kRefused, l, j, figure, kFieldLimit);
        }
    }
}

}  // namespace zeb
