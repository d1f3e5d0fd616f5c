// Axisymmetric and rigid-baffle preparation. An axisymmetric mesh is entered with x as the radius and
// y along the axis; preaxi moves nodes, prescribed displacements and near-field points to the frame
// whose axis is z, corrects the harmless options with a warning and stops on loads, origins and
// diagrams that an axisymmetric problem cannot take. prebfd checks the plane of a rigid baffle.
#include "solver/control/axisymmetric_preparation.h"

#include <cmath>
#include <string_view>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

namespace {

constexpr std::string_view kPreaxi = "PREAXI  ";
constexpr std::string_view kPrebfd = "PREBFD  ";
constexpr int32_t kElliptic = 1, kGaussLegendre = 2;  // zebct3 word 43
constexpr float kAxisTolerance = 1.0e-5f;

// A corrected option: message NUM of KEY on the terminal, then on the listing, after NWPAGE(LINES).
void report(std::string_view key, int32_t lines, int32_t num) {
    nwpage(lines);
    vormsg(key, lunit.term_out, num);  // messages: PREAXI 1 3 6 7; PREBFD 2
    vormsg(key, lunit.listing, num);   // messages: PREAXI 1 3 6 7; PREBFD 2
}

// What an axisymmetric problem cannot take: the run ends with the message on the terminal and the
// listing.
constexpr int32_t kNotScattering = 2, kSourceOffAxis = 4, kWaveOffAxis = 5, kOriginOffAxis = 8;
constexpr int32_t kBaffleOnSymmetryPlane = 1;

// The loads of an axisymmetric body: displacements turned to the z axis, plane waves of OBLIQUEA
// kept in the meridian plane.
void convert_loads() {
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        const int32_t kind = zebct3.load_kind(l);
        if (zebct3.geometry == kGeometryAxi) {
            if (zebct3.generation == kPreVor || kind != kDisplacement) continue;
            Anchor<dcomplex>& y = depla2.data(l);
            Anchor<dcomplex>& z = depla3.data(l);
            for (int32_t i = 1; i <= zebct3.n; ++i) {
                z(i) = y(i);
                y(i) = dcomplex{};
            }
        } else {
            if (kind != kScattering) {
                lvlctr.set_int(4, l);
                fatal_message(kPreaxi, kNotScattering, kRefusedExit, FatalUnits::terminal_listing, 1);
            }
            for (int32_t j = 1; j <= ondpl2(l); ++j) {
                double& phi = ondpl1.phi(j, l);
                if (phi == 0.0) continue;
                phi = 0.0;
                lvlctr.set_int(4, j);
                lvlctr.set_int(5, l);
                report(kPreaxi, 2, 1);
            }
        }
    }
}

// Sources on the axis, plane waves along it (AXI), an even third Gauss count for scattering cases.
void check_loads() {
    const double tolerance = static_cast<double>(kAxisTolerance);
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        const int32_t kind = zebct3.load_kind(l);
        if (kind == kPointSources) {
            for (int32_t s = 1; s <= sourc2(l); ++s) {
                if (sourc1.xs(s, l) == 0.0f && sourc1.ys(s, l) == 0.0f) continue;
                lvlctr.set_int(4, s);
                lvlctr.set_int(5, l);
                fatal_message(kPreaxi, kSourceOffAxis, kRefusedExit, FatalUnits::terminal_listing, 2);
            }
        } else if (kind == kScattering) {
            if (zebct3.geometry == kGeometryAxi) {
                for (int32_t j = 1; j <= ondpl2(l); ++j) {
                    const double theta = ondpl1.theta(j, l);
                    if (theta == 0.0 || std::abs(theta - zebct1.pi) <= tolerance) continue;
                    lvlctr.set_int(4, j);
                    lvlctr.set_int(5, l);
                    fatal_message(kPreaxi, kWaveOffAxis, kRefusedExit, FatalUnits::terminal_listing, 2);
                }
            }
            if (gauss1.ng3 % 2 != 0) {
                ++gauss1.ng3;
                lvlctr.set_int(4, gauss1.ng3);
                report(kPreaxi, 2, 6);
            }
        }
    }
}

// The null-field options: no second Gauss direction, every origin on the axis.
void check_null_field() {
    if (zebct3.formulation != kNullField && zebct3.formulation != kCoupling) return;
    if (gauss1.ng4 != 0) {
        gauss1.ng4 = 0;
        report(kPreaxi, 1, 7);
    }
    for (int32_t o = 1; o <= cnuct3.norigins; ++o) {
        if (cnuct2.orig(1, o) == 0.0f && cnuct2.orig(2, o) == 0.0f) continue;
        lvlctr.set_int(4, o);
        fatal_message(kPreaxi, kOriginOffAxis, kRefusedExit, FatalUnits::terminal_listing, 1);
    }
}

// The diagrams of one kind (requests OFFSET + 1 to OFFSET + COUNT) of an AXI problem: no monostatic
// diagram, none at fixed THETA, the fixed PHI set to 0. BASE is the first of the kind's three
// messages.
void check_diagrams(int32_t offset, int32_t count, int32_t base) {
    for (int32_t d = 1; d <= count; ++d) {
        const int32_t r = offset + d;
        if (dirc7.mode(r) == kMonostatic) {
            lvlctr.set_int(4, d);
            fatal_message(kPreaxi, base, kRefusedExit, FatalUnits::terminal_listing, 2);  // messages: PREAXI 9 12
        }
        if (dirc7.form(r) == kThetaFixed)
            fatal_message(kPreaxi, base + 1, kRefusedExit, FatalUnits::terminal_listing, 2);  // messages: PREAXI 10 13
        if (dirc6.fixed(r) != 0.0f) {
            dirc6.fixed(r) = 0.0f;
            nwpage(2);
            vormsg(kPreaxi, lunit.listing, base + 2);  // messages: PREAXI 11 14
        }
    }
}

bool ring_frame = false;  // set once preaxi has moved the nodes

}  // namespace

bool nodes_in_ring_frame() { return ring_frame; }

void preaxi() {
    trace_stage("preaxi");
    ring_frame = true;
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        xyzpt1.xyz(3, i) = xyzpt1.xyz(2, i);
        xyzpt1.xyz(2, i) = 0.0f;
    }
    convert_loads();
    if (zebct3.geometry == kGeometryOblique && zebct3.axi_integration == kElliptic) {
        report(kPreaxi, 2, 3);
        zebct3.axi_integration = kGaussLegendre;
    }
    check_loads();
    for (int32_t j = 1; j <= kMaxFieldPoints; ++j) {
        dirc6.pz(j) = dirc6.py(j);
        dirc6.py(j) = 0.0f;
    }
    check_null_field();
    if (zebct3.geometry == kGeometryAxi) {
        check_diagrams(0, dirc7.nfar, 9);
        check_diagrams(kMaxDiagrams, dirc7.nnear, 12);
    }
}

void prebfd() {
    trace_stage("prebfd");
    const int32_t plane = zebct3.baffle_plane;
    for (int32_t g = 1; g <= sympb2.ng; ++g)
        if (sympb2.geom_planes(g) == plane)
            fatal_message(kPrebfd, kBaffleOnSymmetryPlane, kRefusedExit, FatalUnits::terminal_listing, 1);
    // The coordinate normal to the baffle: z for XOY, y for XOZ, x for YOZ.
    if (plane < 1 || plane > 3) return;
    const int32_t c = 4 - plane;
    for (int32_t i = 2; i <= zebct3.n; ++i) {
        if (xyzpt1.xyz(c, i) == xyzpt1.xyz(c, 1)) continue;
        lvlctr.set_int(4, c);
        lvlctr.set_int(5, i);
        report(kPrebfd, 2, 2);
    }
}

}  // namespace zeb
