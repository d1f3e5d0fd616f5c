// Checks of the values read against each other and against the mesh, run once after the option and
// mesh checks. Each refusal names what to change in the command file.
#include "solver/control/value_checks.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "solver/kernels/axisymmetric_tables.h"
#include "solver/kernels/element_lengths.h"
#include "solver/state/plane_tolerance.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "CHKVAL";
constexpr int32_t kZeroFrequency = 1, kNoLoadCase = 2, kSourceOnNode = 3, kMeridianTooLarge = 4;
constexpr int32_t kOriginOffPlane = 5, kAboveQuarterWavelength = 6, kElementFarLonger = 7, kFrequencyTooSmall = 8;
// The smallest far field (Pa m) whose level the tables print: their dB column, 20 log10 |F| + 120 (re 1 uPa) in
// F7.2, holds -999.99 at the lowest, that is |F| = 10^(-1119.99 / 20) = 1.0E-56.
constexpr double kSmallestPrintedField = 1.0e-56;
// A source closer to a node than this fraction of the mesh's extent is on the node: the pressure and
// the displacement it gives there overflow.
constexpr double kOnNode = 1.0e-6;
// An element longer than this many times the lower median of its neighbours' lengths is warned about: four
// lies between the ratios of the meshes of the examples and the tests and those of a node typed with its
// decimal point shifted, with room for graded meshes whose neighbours differ two or three times (the
// figures: bench/README.md, "Figures behind the case checks").
constexpr double kFarLonger = 4.0;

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

// The largest extent of the mesh along a coordinate, in the frame of the loads.
double mesh_extent() {
    if (zebct3.n < 1) return 0.0;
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
    return std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
}

// The far field of load case L at the run's frequency, as its low-frequency limit gives it for a body of
// radius R: rho omega^2 U R^2 for the displacements U (the pulsating sphere's far field), A k^2 R^3 for the
// waves of amplitude A (the rigid sphere's, the plug-in's taken as 1 Pa). Both fall as the frequency squared;
// 0 for a case whose field does not (point sources) or is not known yet (displacements still to come).
double low_frequency_field(int32_t l, double radius) {
    const double omega = 2.0 * zebct1.pi * static_cast<double>(zebct2.f);
    const double c = std::sqrt(static_cast<double>(mater.bulk) / static_cast<double>(mater.density));
    if (zebct3.load_kind(l) == kDisplacement) {
        double u = 0.0;
        for (const DisplacementAnchor* d : {&depla1, &depla2, &depla3}) {
            const Anchor<dcomplex>& a = d->data(l);
            if (!a.allocated()) return 0.0;
            for (int64_t i = 1; i <= a.n; ++i) u = std::max(u, std::abs(a(i)));
        }
        return static_cast<double>(mater.density) * omega * omega * u * radius * radius;
    }
    if (zebct3.load_kind(l) != kScattering || ondpl2(l) == 0) return 0.0;
    double amplitude = 1.0;
    if (ondpl2(l) > 0) {
        amplitude = 0.0;
        for (int32_t w = 1; w <= ondpl2(l) && w <= kMaxSources; ++w)
            amplitude = std::max(amplitude, std::fabs(static_cast<double>(ondpl1.amp(w, l))));
    }
    const double k = omega / c;
    return amplitude * k * k * radius * radius * radius;
}

// A frequency so small that a load case's far field falls below the smallest level the tables print: the
// run is the static limit, not a result, and the tables' columns cannot print its values. Refused as 0 Hz
// is, naming the case, its level and the frequency from which that level prints (it falls as the frequency
// squared).
void check_printable_frequency() {
    if (zebtrn1.analysis == 2 || zebct2.f == 0.0f || !(mater.bulk > 0.0f) || !(mater.density > 0.0f)) return;
    const double radius = mesh_extent() / 2.0;
    for (int32_t l = 1; l <= zebct3.load_cases && l <= kMaxLoadCases; ++l) {
        const double field = low_frequency_field(l, radius);
        if (!(field > 0.0) || field >= kSmallestPrintedField) continue;
        lvlctr.set_real(4, zebct2.f);
        lvlctr.set_int(5, l);
        lvlctr.set_real(6, static_cast<float>(20.0 * std::log10(field) + 120.0));
        lvlctr.set_real(7,
                        static_cast<float>(static_cast<double>(zebct2.f) * std::sqrt(kSmallestPrintedField / field)));
        fatal_message(kKey, kFrequencyTooSmall, kRefusedExit, FatalUnits::terminal_listing, 3);
    }
}

// A harmonic run without a generation mode or an interpolation phase computes the responses to its
// load cases: with none it would print nothing at all.
void check_load_cases() {
    if (zebtrn1.analysis == 2 || zebct3.generation != 0 || zebct3.interpolation != 0) return;
    if (zebct3.load_cases == 0) fatal_message(kKey, kNoLoadCase, kRefusedExit, FatalUnits::terminal_listing, 2);
}

void check_sources() {
    if (zebct3.n < 1) return;
    const double extent = mesh_extent();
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
// the origin lies on every declared plane. Off one, the rows are those of another body; with every origin
// on the planes the half, quarter and eighth models give the whole body's numbers. The first origin off a
// plane is named, with the plane.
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

int32_t warnings = 0;  // the warnings of these checks, counted at the end of the run

// The longest length of each element (0 for an element without lengths, INTEG4), as the mesh checker
// measures them, and the highest frequency of the quarter-wavelength criterion over the mesh.
struct MeshLengths {
    std::vector<double> longest;  // element e at [e - 1]
    double fmin = 0.0;            // 0 when no element has a length
};

MeshLengths measure_elements(double c) {
    MeshLengths m;
    m.longest.assign(static_cast<std::size_t>(std::max(zebct3.ne, 0)), 0.0);
    const LengthRules rules;
    double longest_anywhere = 0.0;
    for (int32_t e = 1; e <= zebct3.ne; ++e) {
        double lengths[2] = {0.0, 0.0};
        const int32_t count = element_lengths(e, rules, lengths);
        for (int32_t k = 0; k < count; ++k) {
            m.longest[std::size_t(e - 1)] = std::max(m.longest[std::size_t(e - 1)], lengths[k]);
            longest_anywhere = std::max(longest_anywhere, lengths[k]);
        }
    }
    if (longest_anywhere > 0.0) m.fmin = c / (4.0 * longest_anywhere);
    return m;
}

// The frequency against the mesh: above the highest frequency at which every element is at most a quarter
// of a wavelength (zeblg's limit), the elements cannot follow the pressure, and a frequency typed ten times
// too high would give results far off with exit 0. Warned, with the limit, on the terminal and the listing.
void check_quarter_wavelength(const MeshLengths& m) {
    if (!(m.fmin > 0.0) || !(static_cast<double>(zebct2.f) > m.fmin)) return;
    nwpage(3);
    lvlctr.set_real(4, zebct2.f);
    lvlctr.set_real(5, static_cast<float>(m.fmin));
    vormsg(kKey, lunit.term_out, kAboveQuarterWavelength);
    vormsg(kKey, lunit.listing, kAboveQuarterWavelength);
    ++warnings;
}

// An element far longer than the elements round it: a node typed with its decimal point shifted (y = -4.47
// for -0.447, or -1e9) gives such elements, and results far off with exit 0. Each element is compared with
// the lower median of the longest lengths of the elements that share a node with it: an
// element at a misplaced node has the other elements of that node among its neighbours, long too, but not
// the most of them (a line of a meridian has two neighbours, the lower one not at the misplaced node).
void check_element_lengths(const MeshLengths& m) {
    std::vector<std::vector<int32_t>> at_node(static_cast<std::size_t>(std::max(zebct3.n, 0) + 1));
    for (int32_t e = 1; e <= zebct3.ne; ++e)
        for (const int32_t i : elemen.nodes(e))
            if (i >= 1 && i <= zebct3.n) at_node[std::size_t(i)].push_back(e);
    int32_t worst = 0, far = 0;
    double worst_ratio = 0.0;
    std::vector<int32_t> near;
    std::vector<double> lengths;
    for (int32_t e = 1; e <= zebct3.ne; ++e) {
        const double own = m.longest[std::size_t(e - 1)];
        if (!(own > 0.0)) continue;
        near.clear();
        for (const int32_t i : elemen.nodes(e))
            if (i >= 1 && i <= zebct3.n)
                for (const int32_t f : at_node[std::size_t(i)])
                    if (f != e) near.push_back(f);
        std::sort(near.begin(), near.end());
        near.erase(std::unique(near.begin(), near.end()), near.end());
        lengths.clear();
        for (const int32_t f : near)
            if (m.longest[std::size_t(f - 1)] > 0.0) lengths.push_back(m.longest[std::size_t(f - 1)]);
        if (lengths.empty()) continue;
        std::sort(lengths.begin(), lengths.end());
        const double reference = lengths[(lengths.size() - 1) / 2];
        const double ratio = own / reference;
        if (ratio > worst_ratio) {
            worst_ratio = ratio;
            worst = e;
        }
        if (ratio > kFarLonger) ++far;
    }
    if (far == 0) return;
    nwpage(3);
    lvlctr.set_int(4, worst);
    lvlctr.set_real(5, static_cast<float>(worst_ratio));
    lvlctr.set_int(6, far);
    vormsg(kKey, lunit.term_out, kElementFarLonger);
    vormsg(kKey, lunit.listing, kElementFarLonger);
    ++warnings;
}

// The element lengths against the frequency and against each other, after the refusals: warnings only.
void check_mesh_scale() {
    if (zebct3.ne < 1 || !(mater.bulk > 0.0f) || !(mater.density > 0.0f)) return;
    const double c = std::sqrt(static_cast<double>(mater.bulk) / static_cast<double>(mater.density));
    const MeshLengths m = measure_elements(c);
    check_quarter_wavelength(m);
    check_element_lengths(m);
}

}  // namespace

int32_t value_warnings() { return warnings; }

void chkval() {
    check_frequency();
    check_printable_frequency();
    check_load_cases();
    check_sources();
    check_meridian_size();
    check_origins_on_planes();
    check_mesh_scale();
}

}  // namespace zeb
