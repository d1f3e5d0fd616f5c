// The incident signal of the time domain: a plane wave travelling along the axis z at the sound speed,
// leaving the source position z0 at time 0 and lasting N steps, as a sine, a sine under a raised-cosine
// envelope or a square pulse. At step m it fills the slab of fluid between the rear and the front of the
// wave; every node outside the slab sees nothing.
#include <cmath>

#include "solver/assembly/assembly.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr int32_t kSine = 1, kRaisedCosine = 2, kSquare = 3;  // zebtrn1 word 109

}  // namespace

void pitr() {
    const int32_t kind = zebtrn1.signal_kind;
    if (kind != kSine && kind != kRaisedCosine && kind != kSquare) return;
    const int32_t m = zebtrn1.step;
    const long double dt = zebtrn8.dt, z0 = zebtrn8.source_z, c = zebct2.c;
    // The phase of the step and the window along the axis, formed in extended precision.
    const double ph = static_cast<double>(static_cast<long double>(zebct2.omega) * (m * dt));
    const double zlo = static_cast<double>(z0 + c * static_cast<long double>(m - zebtrn1.signal_duration) * dt);
    const double zhi = static_cast<double>(z0 + c * static_cast<long double>(m) * dt);
    const double a = ondpl1.amp(1, 1), k = zebct2.k, z0d = zebtrn8.source_z;
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        const double z = xyzpt1.xyz(3, i);
        double p = 0.0;
        if (zlo <= z && z <= zhi) {
            const double theta = ph - k * (z - z0d);
            if (kind == kSine)
                p = a * std::sin(theta);
            else if (kind == kRaisedCosine)
                p = std::sin(theta) * (1.0 - std::cos(theta / 2.0)) * a * 0.5;
            else
                p = a;
        }
        zebtrn4(i) = p;
    }
}

}  // namespace zeb
