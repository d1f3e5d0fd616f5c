// Case sizes, null-field terms and named arrays. The arrays used across the decomposition cases (B,
// BVOR, G, PRSINC) are allocated in the first case and only cleared later; the others are allocated
// anew in every case, their users having released them. In the first case of a decomposed problem the
// mesh is still complete, but the arrays of the case are sized on its generating part.
#include "solver/control/case_sizes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "solver/control/axisymmetric_preparation.h"
#include "solver/kernels/axis_view.h"
#include "solver/kernels/element_geometry.h"
#include "solver/kernels/gauss_rules.h"
#include "solver/kernels/nullfield_grid.h"
#include "solver/state/array_triples.h"
#include "solver/state/gauss_blocks.h"
#include "solver/state/plane_tolerance.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "INIDAT";

// Refusals of the null-field terms.
constexpr int32_t kDegreeBelowHarmonic = 2, kTooFewTermsForFourier = 4, kTooFewRowsForNodes = 5, kTooManyTerms = 21,
                  kTermOutOfRange = 23, kTooFewRowsOfAnOrder = 24, kFirstHarmonicInFourier = 25;
// The element terms hold spherical Bessel and Legendre values up to degree 81: a term's degree is at most 80.
constexpr int32_t kMaxTermDegree = 80;

// Two azimuths round a line of origins are one half-plane when they differ by at most this angle (radians).
constexpr float kSameAzimuth = 1.0e-4f;

// Null field with the pressure as a Fourier series: the rows of azimuthal order q (the wave functions in
// e^(i q phi)) are the ones that fix the P + 1 unknowns a(p, q) of that order, so every order of the series
// needs at least P + 1 of them, counted over all origins: the terms of order q on a three-dimensional body,
// every term for q = 0 and none for the others on an axisymmetric one (its series has q = 0 only). A
// system short of rows in one order is under-determined however many rows the others have: its least
// squares would return pressures of any size. Refused here, before any work.
void check_rows_of_each_order(int32_t k) {
    if (zebct3.formulation != kNullField || zebct3.pressure_form != kFourier) return;
    const int32_t qmax = zebct3.fourier_q, unknowns = zebct3.fourier_p + 1;
    for (int32_t q = -qmax; q <= qmax; ++q) {
        int32_t terms = 0;
        if (zebct3.geometry != kGeometry3D) {
            terms = q == 0 ? k : 0;
        } else {
            for (int32_t e = 1; e <= k; ++e)
                if (cnuct3.iord(e) == q) ++terms;
        }
        const int64_t rows = int64_t{terms} * cnuct3.norigins;
        if (rows >= unknowns) continue;
        lvlctr.set_int(4, q);
        lvlctr.set_int(5, static_cast<int32_t>(rows));
        lvlctr.set_int(6, unknowns);
        fatal_message(kKey, kTooFewRowsOfAnOrder, kRefusedExit, FatalUnits::listing_terminal, 2);
    }
}

// Null field with nodal pressures: the rows of every origin act on the same n nodal unknowns, so the system
// is judged on all its rows, NORIG x K. Fewer rows than nodes leave nodal patterns that no row sees, whose
// least squares would return pressures of any size. On a three-dimensional body the rows of degree NMAX and
// below about a few points see the fine nodal patterns of the surface so faintly that the smallest singular
// values of the system take up the discretisation errors of its rows: the error falls as the rows per node
// grow, and reaches the mesh's own from about seven rows a node on (the figures: bench/README.md, "Figures behind the
// case checks"). A three-dimensional body is therefore refused below seven times as many rows as nodes; a meridian's
// rows are right from one row per node on. Refused here, before any work; the solution judges its rows again (solcn).
constexpr int64_t kRowsPerNode3D = 7;

// The nodes of the whole body that a model cut by load-symmetry planes stands for: each node of the model
// once for each of its distinct images, 2^(L - q) for a node on q of the L load planes. The rows of an
// origin (every origin lies on every plane) are the whole body's rows folded onto the model, and the model's
// solution is the whole body's from the same origins (to 1e-14), so the rows are judged against the whole
// body's nodes: counted on the model's own nodes, a model would pass with rows that the whole body, solved
// alike, is refused with.
int64_t body_nodes() {
    const int32_t planes = std::min(sympb2.nload, 3);
    if (zebct3.geometry != kGeometry3D || planes <= 0) return zebct3.n;
    int64_t nodes = 0;
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        int32_t on = 0;
        for (int32_t p = 1; p <= planes; ++p) {
            const int32_t code = sympb2.load_planes(p);  // 1 XOY, 2 XOZ, 3 YOZ: the coordinate z, y or x
            if (code >= 1 && code <= 3 && in_plane(xyzpt1.xyz(4 - code, i))) ++on;
        }
        nodes += int64_t{1} << (planes - on);
    }
    return nodes;
}

void check_rows_for_nodes(int32_t k) {
    if (zebct3.formulation != kNullField || zebct3.pressure_form != kQuadratic) return;
    const bool body = zebct3.geometry == kGeometry3D;
    const int64_t rows = int64_t{cnuct3.norigins} * k, nodes = body_nodes();
    const int64_t needed = body ? kRowsPerNode3D * nodes : nodes;
    if (rows >= needed) return;
    lvlctr.set_int(4, static_cast<int32_t>(rows));
    lvlctr.set_int(5, cnuct3.norigins);
    lvlctr.set_int(6, k);
    lvlctr.set_int(7, static_cast<int32_t>(std::min<int64_t>(nodes, INT32_MAX)));
    lvlctr.set_int(8, static_cast<int32_t>(std::min<int64_t>(needed, INT32_MAX)));
    fatal_message(kKey, kTooFewRowsForNodes, kRefusedExit, FatalUnits::listing_terminal, 4);
}

// Null field with nodal pressures on a three-dimensional body: the origins of the whole body (each origin of
// the model and its images through the symmetry planes) must spread in three dimensions. Wave functions
// about points of one line carry the azimuthal orders |m| <= MAXDEGRE round it and nothing else, so every
// nodal pattern of a higher order round the line is left to rounding, with a residual the residual check
// cannot see; nodes that lie on at most 2 MAXDEGRE half-planes from the line carry no higher order. Rows
// about points of one plane see the nodal patterns poorly too, unless the plane is a load plane, whose model
// holds the pressure's part of one parity across it (a plane of the body's mirror symmetry is not enough).
// Refused, before any work: origins on one line when the whole body's nodes lie on more than 2 MAXDEGRE
// half-planes from it, and origins in one plane unless it is a declared load plane. A Fourier series (at
// most a few dozen unknowns) is right from such sets, and the coupled formulation too, its Helmholtz rows
// holding the nodal pressures. The figures: bench/README.md, "Figures behind the case checks".
constexpr int32_t kOriginsOnALine = 27, kOriginsInAPlane = 28, kOriginsWherePlanesMeet = 29;

struct Point3 {
    double x[3];
};

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// P and its images through the declared planes, added to OUT.
void add_with_images(const Point3& p, std::vector<Point3>& out) {
    const int32_t planes = std::min(sympb2.ng, 3);
    for (int32_t set = 0; set < (1 << planes); ++set) {
        Point3 q = p;
        for (int32_t b = 0; b < planes; ++b) {
            const int32_t code = sympb2.geom_planes(b + 1);  // 1 XOY, 2 XOZ, 3 YOZ: the coordinate z, y or x
            if ((set >> b & 1) != 0 && code >= 1 && code <= 3) q.x[3 - code] = -q.x[3 - code];
        }
        out.push_back(q);
    }
}

// The expansion origins of the whole body.
std::vector<Point3> body_origins() {
    std::vector<Point3> out;
    for (int32_t o = 1; o <= cnuct3.norigins && o <= kMaxOrigins; ++o)
        add_with_images({{cnuct2.orig(1, o), cnuct2.orig(2, o), cnuct2.orig(3, o)}}, out);
    return out;
}

// Whether every origin lies on one of the declared load planes.
bool origins_on_load_plane(const std::vector<Point3>& pts) {
    for (int32_t p = 1; p <= std::min(sympb2.nload, 3); ++p) {
        const int32_t code = sympb2.load_planes(p);
        if (code < 1 || code > 3) continue;
        bool all = true;
        for (const Point3& q : pts) all = all && in_plane(q.x[3 - code]);
        if (all) return true;
    }
    return false;
}

// The nodes of the whole body.
std::vector<Point3> body_node_points() {
    std::vector<Point3> out;
    for (int32_t i = 1; i <= zebct3.n; ++i)
        add_with_images({{xyzpt1.xyz(1, i), xyzpt1.xyz(2, i), xyzpt1.xyz(3, i)}}, out);
    return out;
}

// Origins on the line through A along the unit vector U see the azimuthal orders |m| <= NMAX round it (NMAX
// the highest degree of the terms). Nodes off the line on D distinct half-planes through it carry the orders
// up to D / 2 and no others (a higher order aliases to a lower one on D azimuths): the rows see every nodal
// pattern when D <= 2 NMAX. Azimuths within kSameAzimuth of each other are one.
bool line_sees_every_order(const double a[3], const double u[3]) {
    int32_t nmax = 0;
    for (int32_t e = 1; e <= cnuct3.nterms; ++e) nmax = std::max(nmax, cnuct3.ideg(e));
    // Two unit vectors across the line.
    const double seed[3] = {std::fabs(u[0]) < 0.9 ? 1.0 : 0.0, std::fabs(u[0]) < 0.9 ? 0.0 : 1.0, 0.0};
    double e1[3] = {seed[0] - dot(seed, u) * u[0], seed[1] - dot(seed, u) * u[1], seed[2] - dot(seed, u) * u[2]};
    const double l1 = std::sqrt(dot(e1, e1));
    for (double& c : e1) c /= l1;
    const double e2[3] = {u[1] * e1[2] - u[2] * e1[1], u[2] * e1[0] - u[0] * e1[2], u[0] * e1[1] - u[1] * e1[0]};
    const double tol = in_plane_distance();
    std::vector<double> phi;
    for (const Point3& q : body_node_points()) {
        const double d[3] = {q.x[0] - a[0], q.x[1] - a[1], q.x[2] - a[2]};
        const double x = dot(d, e1), y = dot(d, e2);
        if (std::hypot(x, y) > tol) phi.push_back(std::atan2(y, x));
    }
    if (phi.empty()) return true;
    std::sort(phi.begin(), phi.end());
    constexpr double kTwoPi = 6.283185307179586;
    int64_t distinct = 1;
    for (std::size_t i = 1; i < phi.size(); ++i)
        if (phi[i] - phi[i - 1] > kSameAzimuth) ++distinct;
    if (distinct > 1 && phi.front() + kTwoPi - phi.back() <= kSameAzimuth) --distinct;  // across -pi = pi
    return distinct <= 2 * int64_t{nmax};
}

// A model cut by two symmetry planes has every origin on both (CHKVAL 5), that is on the coordinate axis where
// they meet, and a point of that axis is its own image through both: the whole body's origins lie on that one
// line, whatever the model's origins are. Its own message says so (the planes named), where the plain line's
// message, or the plane's that says the plane is no load plane, would not tell why. Returns whether the case
// was that one (refused when the line does not see every order, left to run otherwise).
bool check_origins_where_planes_meet(const std::vector<Point3>& pts) {
    int32_t on[2] = {0, 0}, count = 0;
    for (int32_t p = 1; p <= std::min(sympb2.ng, 3) && count < 2; ++p) {
        const int32_t code = sympb2.geom_planes(p);
        if (code < 1 || code > 3) continue;
        bool all = true;
        for (const Point3& q : pts) all = all && in_plane(q.x[3 - code]);
        if (all) on[count++] = code;
    }
    if (count < 2) return false;
    // The axis that both planes hold: the coordinate that neither negates (codes 1 XOY z, 2 XOZ y, 3 YOZ x).
    double u[3] = {1.0, 1.0, 1.0};
    u[3 - on[0]] = 0.0;
    u[3 - on[1]] = 0.0;
    const double centre[3] = {0.0, 0.0, 0.0};
    if (line_sees_every_order(centre, u)) return true;
    static const char* const kNames[] = {"XOY", "XOZ", "YOZ"};
    lvlctr.set_int(4, cnuct3.norigins);
    lvlctr.set_text(6, kNames[on[0] - 1]);
    lvlctr.set_text(8, kNames[on[1] - 1]);
    fatal_message(kKey, kOriginsWherePlanesMeet, kRefusedExit, FatalUnits::listing_terminal, 8);
}

void check_origins_spread() {
    if (zebct3.formulation != kNullField || zebct3.pressure_form != kQuadratic || zebct3.geometry != kGeometry3D ||
        cnuct3.norigins < 2)
        return;
    const std::vector<Point3> pts = body_origins();
    if (check_origins_where_planes_meet(pts)) return;
    const double tol = in_plane_distance();
    const double* a = pts.front().x;
    // The farthest origin from the first gives the line's direction; the farthest from that line, the plane.
    auto from_first = [&](const Point3& q, double d[3]) {
        for (int c = 0; c < 3; ++c) d[c] = q.x[c] - a[c];
    };
    double u[3] = {0.0, 0.0, 0.0}, far = 0.0;
    for (const Point3& q : pts) {
        double d[3];
        from_first(q, d);
        if (const double len = std::sqrt(dot(d, d)); len > far) {
            far = len;
            for (int c = 0; c < 3; ++c) u[c] = d[c] / len;
        }
    }
    double w[3] = {0.0, 0.0, 0.0}, off_line = 0.0;
    for (const Point3& q : pts) {
        double d[3];
        from_first(q, d);
        const double t = dot(d, u);
        double r[3] = {d[0] - t * u[0], d[1] - t * u[1], d[2] - t * u[2]};
        if (const double len = std::sqrt(dot(r, r)); len > off_line) {
            off_line = len;
            for (int c = 0; c < 3; ++c) w[c] = r[c] / len;
        }
    }
    if (far <= tol) return;  // every origin at one point: the rows of each order judge it
    int32_t num = 0;
    if (off_line <= tol) {
        if (!line_sees_every_order(a, u)) num = kOriginsOnALine;
    } else {
        const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        double off_plane = 0.0;
        for (const Point3& q : pts) {
            double d[3];
            from_first(q, d);
            off_plane = std::max(off_plane, std::fabs(dot(d, n)));
        }
        if (off_plane <= tol && !origins_on_load_plane(pts)) num = kOriginsInAPlane;
    }
    if (num == 0) return;
    lvlctr.set_int(4, cnuct3.norigins);
    if (num == kOriginsOnALine) fatal_message(kKey, kOriginsOnALine, kRefusedExit, FatalUnits::listing_terminal, 8);
    fatal_message(kKey, kOriginsInAPlane, kRefusedExit, FatalUnits::listing_terminal, 6);
}

// An expansion origin of the null-field rows must lie inside the body, and not too near its surface. Seen
// from an origin outside, or on the surface, the rows hold no null field; from one just inside, they weigh
// the interpolation of the pressure on the nearest element so much that the solution follows it. The rows
// themselves are integrated accurately there (the grid of null_field_parts), and the residual does not
// always tell it. Refused before any work: an origin from which the solid angle of the meshed surface (the
// flux of (x - o) / |x - o|^3 on the null-field grid: 4 pi inside, 0 outside) is off 4 pi by more than a
// hundredth, or whose nearest element lies within 0.025 of its span of it, the distance below which the
// pressures leave the mesh's own error (the figures: bench/README.md, "Figures behind the case checks"). A body given
// with symmetry planes is judged whole: its part and the part's images.
constexpr int32_t kOriginNotInside = 30;
constexpr double kInsideTolerance = 0.01, kNearestElement = 0.025;

struct OriginView {
    double solid_angle = 0.0;  // over 4 pi
    double nearest = 1.0e30;   // the nearest element's distance over its span
    double seen_again = 0.0;   // over 4 pi: the directions along which the surface is met more than once
};

// Under load planes the mesh holds the part, the body is the part and its images (a mesh under free planes
// holds the whole body): the view of an image of an element from the origin is the view of the element from
// the origin's image through the same planes.
OriginView view_from(const float origin[3]) {
    OriginView v;
    double flux = 0.0, flux_moduli = 0.0;
    int32_t nodes[kMaxElementNodes];
    float x[kMaxElementNodes], y[kMaxElementNodes], z[kMaxElementNodes];
    std::vector<Point3> images;
    const int32_t planes = std::min(sympb2.nload, 3);
    for (int32_t set = 0; set < (1 << planes); ++set) {
        Point3 q{{origin[0], origin[1], origin[2]}};
        for (int32_t b = 0; b < planes; ++b) {
            const int32_t code = sympb2.load_planes(b + 1);  // 1 XOY, 2 XOZ, 3 YOZ: the coordinate z, y or x
            if ((set >> b & 1) != 0 && code >= 1 && code <= 3) q.x[3 - code] = -q.x[3 - code];
        }
        images.push_back(q);
    }
    for (const Point3& o : images)
        for (int32_t e = 1; e <= zebct3.ne; ++e) {
            const int32_t nne = element_nodes(elemen.ityp(e));
            if (nne != kTriangleNne && nne != kQuadNne) continue;
            gather_element(e, nne, nodes, x, y, z);
            for (int32_t k = 0; k < nne; ++k) {
                x[k] = static_cast<float>(x[k] - o.x[0]);
                y[k] = static_cast<float>(y[k] - o.x[1]);
                z[k] = static_cast<float>(z[k] - o.x[2]);
            }
            const double span = element_span(nne, x, y, z);
            if (span > 0.0) v.nearest = std::min(v.nearest, element_distance(nne, x, y, z) / span);
            for (const NullFieldPart& p : null_field_parts(nne, x, y, z, 0, 1, 1)) {
                if (nne == kQuadNne)
                    p8n2d(x, y, z, p.ng3, p.ng4, p.part);
                else
                    p6n2d(x, y, z, p.ng3, p.ng4, p.part);
                for (int32_t j = 1; j <= p.ng4; ++j)
                    for (int32_t i = 1; i <= p.ng3; ++i) {
                        const Vec3 q = vec3(gauss4.point(i, j)), n = vec3(gauss5.normal(i, j));
                        const double r = norm(q);
                        if (r <= 0.0) continue;
                        const double f = dot(q, n) / (r * r * r) * gauss4.wj(i, j) / gauss5.aj(i, j);
                        flux += f;
                        flux_moduli += std::fabs(f);
                    }
            }
        }
    constexpr double kFourPi = 12.566370614359172;
    v.solid_angle = flux / kFourPi;
    // A direction met 2 m + 1 times counts 2 m + 1 times in the moduli and once in the flux.
    v.seen_again = std::max(0.0, flux_moduli - std::fabs(flux)) / (2.0 * kFourPi);
    return v;
}

// A meridian's origins lie on its axis (preaxi refuses the others), inside the body when the meridian's outline,
// closed through the axis, goes round them: the solid angle of the swept surface, exactly 4 pi or 0 (axis_view),
// with the 3-D tolerance. A ring, whose meridian never meets the axis, has no point of its axis inside: from its
// hole the coupled rows were 72 % off with a residual of 0.33, and no origin can serve (a message of its own).
// The rows of a meridian are integrated on the INTEGRAT points of each line, not on a grid that follows the
// origin, and from an origin near a line their terms of high degree follow that line's interpolation: at the
// interior eigenfrequencies of the unit sphere (ka = pi, 4.4934), whose null-field rows alone fix the solution,
// one origin near the pole left the pressures 1 % to 60 % off with residuals of 1e-4 to 6e-3, from a distance
// of about 0.1 of the pole line's span at MAXDEGRE 4, 0.13 at 8 and 0.2 at 12, whatever the lines' count
// (8 to 32). Refused nearer than 0.02 times the highest degree of the span (0.025 at least, as in 3-D); the
// figures: docs/accuracy.md.
constexpr int32_t kMeridianOriginNotInside = 32, kMeridianOffAxis = 33;
constexpr double kNearestPerDegree = 0.02;

// The generating lines of the meridian, radius and axial coordinate.
std::vector<GeneratingLine> meridian_lines() {
    std::vector<GeneratingLine> lines;
    int32_t nodes[kMaxElementNodes];
    float x[kMaxElementNodes], y[kMaxElementNodes], z[kMaxElementNodes];
    for (int32_t e = 1; e <= zebct3.ne; ++e) {
        if (elemen.ityp(e) != kInteg3) continue;
        gather_element(e, element_nodes(kInteg3), nodes, x, y, z);
        // Before preaxi (the mesh checker runs without it) the axis is y.
        const float* axis = nodes_in_ring_frame() ? z : y;
        lines.push_back({{x[0], x[1], x[2]}, {axis[0], axis[1], axis[2]}});
    }
    return lines;
}

void check_meridian_origins_inside() {
    const std::vector<GeneratingLine> lines = meridian_lines();
    int32_t nmax = 0;
    for (int32_t l = 1; l <= cnuct3.nterms; ++l) nmax = std::max(nmax, cnuct3.ideg(l));
    const double margin = std::max(kNearestElement, kNearestPerDegree * nmax);
    for (int32_t o = 1; o <= cnuct3.norigins && o <= kMaxOrigins; ++o) {
        const double z0 = cnuct2.orig(3, o);
        const AxisView v = view_from_axis(lines, z0);
        if (std::fabs(std::fabs(v.solid_angle) - 1.0) <= kInsideTolerance && v.nearest >= margin) continue;
        lvlctr.set_int(4, o);
        lvlctr.set_real(5, static_cast<float>(z0));
        if (!v.meets_axis) fatal_message(kKey, kMeridianOffAxis, kRefusedExit, FatalUnits::listing_terminal, 6);
        lvlctr.set_real(6, static_cast<float>(v.solid_angle));
        lvlctr.set_real(7, static_cast<float>(v.nearest));
        lvlctr.set_real(8, static_cast<float>(margin));
        lvlctr.set_int(9, nmax);
        fatal_message(kKey, kMeridianOriginNotInside, kRefusedExit, FatalUnits::listing_terminal, 8);
    }
}

void check_origins_inside() {
    if ((zebct3.formulation != kNullField && zebct3.formulation != kCoupling) || zebct3.ne == 0) return;
    if (zebct3.geometry != kGeometry3D) {
        check_meridian_origins_inside();
        return;
    }
    ingaus(kGeometry3D, 0, nullptr, nullptr);
    for (int32_t o = 1; o <= cnuct3.norigins && o <= kMaxOrigins; ++o) {
        const OriginView v = view_from(cnuct2.orig.column(o));
        // Its sign follows the elements' orientation, which the check of the mesh may have left turned over.
        if (std::fabs(std::fabs(v.solid_angle) - 1.0) <= kInsideTolerance && v.nearest >= kNearestElement) continue;
        lvlctr.set_int(4, o);
        lvlctr.set_real(5, static_cast<float>(v.solid_angle));
        lvlctr.set_real(6, static_cast<float>(v.nearest));
        fatal_message(kKey, kOriginNotInside, kRefusedExit, FatalUnits::listing_terminal, 7);
    }
}

// PRESSURE FOURIER of the null field: the series is a function of the polar angles seen from the coordinate
// origin, whatever the ORIGINS of the rows (the surface results rebuild the nodal pressures from those angles,
// fourier_pressure), so it can only stand for a surface that the coordinate origin sees once along every
// direction: inside the body and round which the body is star-shaped. A sphere of radius 0.5 centred at z 0.7
// (meridian and 3-D, one origin at its centre) left residuals of 0.19 to 0.60 at FOURIER 8 0 to 16 0, where the
// same sphere at the origin is 3.6e-4 off. Refused before any work, with the inside test of the origins (the
// solid angle of the surface seen from the point, and what it sees through more than one sheet, each within
// kInsideTolerance). A meridian that never meets the axis has no point of its axis inside: kMeridianOffAxis
// says so for every origin.
constexpr int32_t kSeriesCentreNotInside = 34;

void check_series_centre() {
    if (zebct3.formulation != kNullField || zebct3.pressure_form != kFourier || zebct3.ne == 0) return;
    double solid_angle = 0.0, seen_again = 0.0;
    if (zebct3.geometry != kGeometry3D) {
        const AxisView v = view_from_axis(meridian_lines(), 0.0);
        if (!v.meets_axis) return;
        solid_angle = v.solid_angle;
        seen_again = v.seen_again;
    } else {
        ingaus(kGeometry3D, 0, nullptr, nullptr);
        constexpr float kCoordinateOrigin[3] = {0.0f, 0.0f, 0.0f};
        const OriginView v = view_from(kCoordinateOrigin);
        solid_angle = v.solid_angle;
        seen_again = v.seen_again;
    }
    if (std::fabs(std::fabs(solid_angle) - 1.0) <= kInsideTolerance && seen_again <= kInsideTolerance) return;
    lvlctr.set_real(4, static_cast<float>(solid_angle));
    lvlctr.set_real(5, static_cast<float>(seen_again));
    fatal_message(kKey, kSeriesCentreNotInside, kRefusedExit, FatalUnits::listing_terminal, 6);
}

// The generation chain (PRE-VOR, then POST-VOR) of SOLVING COUPLING on a three-dimensional body solves no
// load case with its right-hand side, so no residual judges its null-field rows (least_squares.cpp): from
// origins off the centre its pressures would be those of the direct run that SOLCN 10 refuses. The chain
// takes the centre alone; other origins are refused before any work.
constexpr int32_t kChainOriginsOffCentre = 31;

void check_chain_origins() {
    if (zebct3.formulation != kCoupling || zebct3.geometry != kGeometry3D || zebct3.generation == 0 ||
        centre_alone_origin())
        return;
    fatal_message(kKey, kChainOriginsOffCentre, kRefusedExit, FatalUnits::listing_terminal, 6);
}

// The pressure of harmonic 1 of an axisymmetric body changes sign across the axis with a non-zero slope
// (like sin(theta) near the poles), which the polar series cos(p theta) of PRESSURE FOURIER, even about
// the poles, follows only as 1/P^2, too slowly for the orders a series holds (bench/README.md, "Figures behind the case
// checks"). Higher harmonics vanish like sin^m(theta) and are followed well. Refused with FOURIER; nodal pressures
// serve.
void check_first_harmonic_series() {
    if (zebct3.geometry != kGeometryOblique || zebct3.harmonic != 1 || zebct3.pressure_form != kFourier) return;
    lvlctr.set_int(4, zebct3.harmonic);
    fatal_message(kKey, kFirstHarmonicInFourier, kRefusedExit, FatalUnits::listing_terminal, 2);
}

// The null-field terms of the case: K and the degree and order of each. Returns K.
int32_t null_field_terms() {
    Cnuct3& t = cnuct3;
    const int32_t n = zebct3.max_degree;
    const int32_t geometry = zebct3.geometry;
    if (t.nterms <= 0) {
        const int32_t m = geometry == kGeometryOblique ? zebct3.harmonic : 0;
        if (geometry == kGeometryOblique && n < m) {
            lvlctr.set_int(4, m);
            lvlctr.set_int(5, n);
            fatal_message(kKey, kDegreeBelowHarmonic, kRefusedExit);
        }
        const int64_t k = geometry == kGeometry3D    ? int64_t{n + 1} * (n + 1)
                          : geometry == kGeometryAxi ? int64_t{n} + 1
                                                     : int64_t{n} - m + 1;
        // The degree and order tables hold 81 terms.
        if (k > kMaxSelected) {
            lvlctr.set_int(4, n);
            lvlctr.set_int(5, static_cast<int32_t>(std::min<int64_t>(k, INT32_MAX)));
            lvlctr.set_int(6, kMaxSelected);
            fatal_message(kKey, kTooManyTerms, kRefusedExit, FatalUnits::terminal_listing, 3);
        }
        int32_t e = 0;
        if (geometry == kGeometry3D) {
            for (int32_t deg = 0; deg <= n; ++deg)
                for (int32_t ord = -deg; ord <= deg; ++ord) {
                    ++e;
                    t.ideg(e) = deg;
                    t.iord(e) = ord;
                }
        } else {
            for (int32_t deg = m; deg <= n; ++deg) {
                ++e;
                t.ideg(e) = deg;
                t.iord(e) = m;
            }
        }
        t.nterms = static_cast<int32_t>(k);
    } else if (geometry == kGeometryAxi) {
        for (int32_t e = 1; e <= t.nterms; ++e) {
            if (t.iord(e) == 0) continue;
            t.iord(e) = 0;
            nwpage(1);
            lvlctr.set_int(4, e);
            vormsg(kKey, lunit.term_out, 3);
            vormsg(kKey, lunit.listing, 3);
        }
    }
    for (int32_t e = 1; e <= t.nterms; ++e) {
        const int32_t deg = t.ideg(e), ord = t.iord(e);
        if (deg < 0 || deg > kMaxTermDegree || ord > deg || -ord > deg) {
            lvlctr.set_int(4, e);
            lvlctr.set_int(5, deg);
            lvlctr.set_int(6, ord);
            lvlctr.set_int(7, kMaxTermDegree);
            fatal_message(kKey, kTermOutOfRange, kRefusedExit, FatalUnits::terminal_listing, 3);
        }
    }
    const int32_t k = t.nterms;
    if (zebct3.formulation == kNullField && zebct3.pressure_form == kFourier && k < zebct3.fourier_terms)
        fatal_message(kKey, kTooFewTermsForFourier, kRefusedExit, FatalUnits::listing_terminal, 2);
    check_rows_for_nodes(k);
    check_origins_spread();
    check_series_centre();
    check_origins_inside();
    check_chain_origins();
    check_rows_of_each_order(k);
    check_first_harmonic_series();
    return k;
}

// Rows, unknowns and terms of the system of the case.
void system_sizes() {
    Zebct3& c = zebct3;
    const int32_t nn = c.n;
    if (c.formulation == kHelmholtz || c.formulation == kRigidBaffle) {
        c.rows = c.unknowns = nn;
        c.terms = nn * nn;
        c.coupled_terms = c.coupled_rows = 0;
        zebtrn1.td_rows = zebtrn1.td_columns = nn;
        zebtrn1.td_terms = nn * nn;
    } else if (c.formulation == kNullField || c.formulation == kCoupling) {
        c.nf_rows = null_field_terms();
        const int32_t nf_rows = cnuct3.norigins * c.nf_rows;
        if (c.formulation == kNullField) {
            if (c.pressure_form == kFourier) c.unknowns = c.fourier_terms;
            if (c.pressure_form == kQuadratic) c.unknowns = nn;
            c.rows = nf_rows;
            c.coupled_terms = c.coupled_rows = 0;
        } else {
            c.unknowns = nn;
            c.rows = nf_rows + nn;
            c.coupled_terms = nn * nn;
            c.coupled_rows = nn;
        }
        c.terms = c.rows * c.unknowns;
    }
}

// Load cases of kind 3 with plane waves or a user incident pressure.
int32_t incident_cases() {
    int32_t s = 0;
    for (int32_t l = 1; l <= zebct3.load_cases; ++l)
        if (zebct3.load_kind(l) == kScattering && ondpl2(l) != 0) ++s;
    return s;
}

// Allocates, or ends the run with message NUM on UNITS; clears when CLEAR.
template <class T>
void allocate(std::string_view name, Anchor<T>& anchor, int64_t n, int32_t num, bool clear,
              FatalUnits units = FatalUnits::terminal_listing) {
    // messages: INIDAT 6 7 8 9 10 11 12 13 14 15 16
    if (!allocate_array(name, anchor, n)) fatal_message(kKey, num, kRefusedExit, units, 2);
    if (clear) clear_array(anchor);
}

void allocate_arrays(bool first_case, bool decomposed_first, int32_t r) {
    const Zebct3& c = zebct3;
    const bool harmonic = zebtrn1.analysis == 1, time_domain = zebtrn1.analysis == 2;
    const bool memory = c.storage == kMemory;
    const bool post = c.generation == kPostVor || c.generation == kPostVorTest;
    const int64_t o = cnuct3.norigins, k = c.nf_rows, rows = c.rows, l = c.load_cases;
    const int64_t nf_block = o * k + r;
    if (memory && harmonic &&
        (c.formulation != kRigidBaffle || c.generation == kPreVor || c.interpolation == kStoragePhase))
        allocate("A", matri1, decomposed_first ? nf_block * r : int64_t{c.terms}, 6, true);
    if (memory && time_domain) allocate("H", zebtrn2, zebtrn1.td_terms, 7, true, FatalUnits::listing_terminal);
    if (c.formulation == kCoupling && !post)
        allocate("ZWRK", matri7, std::max<int64_t>(r, c.fourier_terms) * k * o, 8, true);
    if (c.storage == kBlocks || c.storage == kSkyline || (memory && c.interpolation == kFrequencyPhase))
        allocate("ACOL8", matri8, 8 * nf_block, 9, false);
    if (harmonic && c.generation != kPreVor && c.interpolation != kStoragePhase && first_case) {
        const int64_t ld = solution_column_length();
        allocate("B", matri9.b, l * ld, 10, false);
        matri9.ld = static_cast<int32_t>(ld);
    }
    if (post && c.interpolation != kStoragePhase && first_case) allocate("BVOR", matr10, l * rows, 11, false);
    if (time_domain) allocate("R", zebtrn3, zebtrn1.td_rows, 12, true);
    if (time_domain && c.generation != 0 && first_case) allocate("G", zebtrn5, zebtrn1.td_rows, 13, true);
    const int32_t s = incident_cases();
    const bool incident = c.load_kinds == 2 || c.load_kinds == 3 || (c.load_kinds == 1 && post);
    if (harmonic && incident && s > 0 && first_case)
        allocate("PRSINC", matr11, s * (c.formulation == kNullField ? c.n + rows : rows), 14, false);
    if (time_domain) allocate("PINCTR", zebtrn4, zebtrn1.td_rows, 15, true);
    if (time_domain && c.interpolation != kStoragePhase)
        allocate("PTR", zebtrn6, int64_t{zebtrn1.steps} * c.n, 16, true);
    // The right-hand sides of every case start from zero.
    clear_array(matri9.b);
    clear_array(matr10);
    clear_array(matr11);
}

// Generating nodes of a decomposed problem: those flagged 1 by the SYMMETRY command.
int32_t generating_nodes() {
    int32_t r = 0;
    for (int32_t i = 1; i <= zebct3.n; ++i)
        if (sympb2.node_flag(i) == 1) ++r;
    return r;
}

}  // namespace

bool series_gives_nodal_pressures() {
    return zebct3.formulation == kNullField && zebct3.pressure_form == kFourier && zebct3.generation == 0;
}

int64_t solution_column_length() {
    const int64_t rows = zebct3.rows;
    return series_gives_nodal_pressures() ? std::max<int64_t>(rows, zebct3.n) : rows;
}

void inidat(CaseArrays arrays) {
    trace_stage("inidat");
    const bool first_case = sympb2.current_case == 1;
    if (first_case) {
        nwpage(1);
        lvlctr.set_int(4, zebct3.n);
        vormsg(kKey, lunit.listing, 1);
    }
    system_sizes();
    if (arrays == CaseArrays::allocate) {
        const bool decomposed_first = sympb2.decomposed == 1 && first_case;
        const int32_t r = decomposed_first ? generating_nodes() : zebct3.unknowns;
        allocate_arrays(first_case, decomposed_first, r);
    }
    if (zebct3.impedance == 1 && first_case) {
        for (int32_t l = 1; l <= zebct3.load_cases && l <= kMaxLoadCases; ++l) zebct1.q(l) = zebct1.vav(l) = 0.0;
        zebct2.area = 0.0;
    }
    if (zebct3.self_pairs > 1 && first_case)
        for (int32_t p = 1; p <= zebct3.self_pairs && p <= kMaxSelfPairs; ++p) zebct1.self(p) = 0.0;
    if (zebct3.formulation == kHelmholtz || zebct3.formulation == kCoupling) std::fill_n(matr13.begin(), zebct3.n, 1.0);
    if (dirc7.nfar > 0 || dirc7.nnear > 0) direction_tables();
}

}  // namespace zeb
