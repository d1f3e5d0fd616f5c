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

namespace zeb {

namespace {

constexpr std::string_view kKey = "SOLCN   ";
constexpr int32_t kResidualFigure = 21;   // the residual of the Helmholtz rows, relative to the largest pressure
constexpr int32_t kResidualRefused = 22;  // that residual above its bound: the run stops

// The bound of the residual, relative to the largest nodal pressure.
constexpr double kResidualLimit = 0.0035;

struct Kept {
    int32_t l;
    double residual, largest;
};
std::vector<Kept> kept;

}  // namespace

bool surface_residual_judged() {
    if (zebct3.pressure_form != kFourier || !has_load_pressures() || zebct3.interpolation != 0) return false;
    if (zebct3.formulation == kCoupling) return true;
    return zebct3.formulation == kNullField;
}

void judge_surface_residual(int32_t l, double residual, double largest) {
    double figure = largest > 0.0 ? residual / largest : (residual > 0.0 ? 1.0 : 0.0);
    if (!std::isfinite(figure)) figure = 1.0;
    nwpage(2);
    lvlctr.set_int(4, l);
    lvlctr.set_real(5, static_cast<float>(figure));
    vormsg(kKey, lunit.term_out, kResidualFigure);  // messages: SOLCN 21
    vormsg(kKey, lunit.listing, kResidualFigure);
    if (figure <= kResidualLimit) return;
    lvlctr.set_int(4, l);
    lvlctr.set_real(5, static_cast<float>(figure));
    lvlctr.set_real(6, static_cast<float>(kResidualLimit));
    fatal_message(kKey, kResidualRefused, kRefusedExit, FatalUnits::terminal_listing, 6);  // messages: SOLCN 22
}

void keep_surface_residual(int32_t l, double residual, double largest) { kept.push_back({l, residual, largest}); }

bool surface_residuals_kept() { return !kept.empty(); }

void judge_kept_surface_residuals() {
    const std::vector<Kept> cases = std::move(kept);
    kept.clear();
    for (const Kept& k : cases) judge_surface_residual(k.l, k.residual, k.largest);
}

}  // namespace zeb
