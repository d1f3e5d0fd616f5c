// Checks of the values read against each other and against the mesh, run once after the option and
// mesh checks. Each refusal names what to change in the command file.
#include "solver/control/value_checks.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "solver/kernels/axisymmetric_tables.h"
#include "solver/state/plane_tolerance.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "CHKVAL";
constexpr int32_t kZeroFrequency = 1, kNoLoadCase = 2, kSourceOnNode = 3, kMeridianTooLarge = 4;
constexpr int32_t kOriginOffPlane = 5;
// A source closer to a node than this fraction of the mesh's extent is on the node: the pressure and
// the displacement it gives there overflow.
constexpr double kOnNode = 1.0e-6;

bool axisymmetric() { return zebct3.geometry == kGeometryAxi || zebct3.geometry == kGeometryOblique; }

// Node I in the frame of the loads: a meridian is read with x the radius and y along the axis, the
// loads of an axisymmetric body in the frame whose axis is z.
void load_frame(int32_t i, double p[3]) {
    p[0] = xyzpt1.xyz(1, i);
    p[1] = axisymmetric() ? 0.0 : xyzpt1.xyz(2, i);
    p[2] = axisymmetric() ? xyzpt1.xyz(2, i) : xyzpt1.xyz(3, i);
}

// A harmonic run computes the response at its frequency: at 0 Hz (no FREQUENC, or a value read as 0)
// the null-field expansions divide by the wave number, and the other formulations give no pressure at
// all (every level -999.99 dB). The time domain has its own check of the signal's frequency.
void check_frequency() {
    if (zebtrn1.analysis == 2 || zebct2.f != 0.0f) return;
    fatal_message(kKey, kZeroFrequency, kRefusedExit, FatalUnits::terminal_listing, 2);
}

// A harmonic run without a generation mode or an interpolation phase computes the responses to its
// load cases: with none it would print nothing at all.
void check_load_cases() {
    if (zebtrn1.analysis == 2 || zebct3.generation != 0 || zebct3.interpolation != 0) return;
    if (zebct3.load_cases == 0) fatal_message(kKey, kNoLoadCase, kRefusedExit, FatalUnits::terminal_listing, 2);
}

void check_sources() {
    if (zebct3.n < 1) return;
    double lo[3], hi[3];
    load_frame(1, lo);
    load_frame(1, hi);
    for (int32_t i = 2; i <= zebct3.n; ++i) {
        double p[3];
        load_frame(i, p);
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], p[c]);
            hi[c] = std::max(hi[c], p[c]);
        }
    }
    const double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    for (int32_t l = 1; l <= zebct3.load_cases && l <= kMaxLoadCases; ++l) {
        if (zebct3.load_kind(l) != kPointSources) continue;
        for (int32_t s = 1; s <= sourc2(l) && s <= kMaxSources; ++s) {
            const double q[3] = {sourc1.xs(s, l), sourc1.ys(s, l), sourc1.zs(s, l)};
            for (int32_t i = 1; i <= zebct3.n; ++i) {
                double p[3];
                load_frame(i, p);
                const double d = std::hypot(q[0] - p[0], q[1] - p[1], q[2] - p[2]);
                if (!(d <= kOnNode * extent)) continue;
                lvlctr.set_int(4, s);
                lvlctr.set_int(5, l);
                lvlctr.set_int(6, i);
                fatal_message(kKey, kSourceOnNode, kRefusedExit, FatalUnits::terminal_listing, 2);
            }
        }
    }
}

// The ring rules of a meridian hold at most kAxiMaxPoints points: a body whose largest circumference
// spans more wavelengths than that leaves less than one point a wavelength, and its integrals are noise.
void check_meridian_size() {
    if (!axisymmetric() || zebct2.f == 0.0f || !(zebct2.wavelength > 0.0)) return;
    double rmax = 0.0;
    for (int32_t i = 1; i <= zebct3.n; ++i) rmax = std::max(rmax, std::fabs(static_cast<double>(xyzpt1.xyz(1, i))));
    const double waves = 2.0 * zebct1.pi * rmax / zebct2.wavelength;
    if (waves <= kAxiMaxPoints) return;
    lvlctr.set_real(4, static_cast<float>(rmax));
    lvlctr.set_real(5, static_cast<float>(waves));
    lvlctr.set_int(6, kAxiMaxPoints);
    fatal_message(kKey, kMeridianTooLarge, kRefusedExit, FatalUnits::terminal_listing, 3);
}

// The null-field rows of a body with symmetry planes add, for each element, the terms of its mirror images,
// reflected about planes through the current expansion origin: they are the terms of the images only when
// the origin lies on every declared plane. Off one, the rows are those of another body: a half sphere
// (XOY) with one origin at z = 0.4 came out 26.6 % off at ka = 1 and 31 to 57 % at ka = pi, where the
// whole sphere is 1.1 %; with every origin on the planes the half, quarter and eighth models give the whole
// sphere's numbers. The first origin off a plane is named, with the plane.
void check_origins_on_planes() {
    static const char* const kPlaneNames[] = {"XOY", "XOZ", "YOZ"};
    if (zebct3.formulation != kNullField && zebct3.formulation != kCoupling) return;
    const int32_t planes = std::min(sympb2.ng, kMaxPlanes);
    for (int32_t o = 1; o <= cnuct3.norigins && o <= kMaxOrigins; ++o) {
        for (int32_t p = 1; p <= planes; ++p) {
            const int32_t code = sympb2.geom_planes(p);  // 1 XOY, 2 XOZ, 3 YOZ: the coordinate z, y or x
            if (code < 1 || code > 3 || in_plane(cnuct2.orig(4 - code, o))) continue;
            lvlctr.set_int(4, o);
            for (int32_t c = 1; c <= 3; ++c) lvlctr.set_real(4 + c, cnuct2.orig(c, o));
            lvlctr.set_text(8, kPlaneNames[code - 1]);
            fatal_message(kKey, kOriginOffPlane, kRefusedExit, FatalUnits::terminal_listing, 3);
        }
    }
}

}  // namespace

void chkval() {
    check_frequency();
    check_load_cases();
    check_sources();
    check_meridian_size();
    check_origins_on_planes();
}

}  // namespace zeb
