// The extinction check of a surface pressure solved as a Fourier series (PRESSURE FOURIER, null field or
// coupled formulation). The surface values of a load case (pressure, normal velocity, incident wave) give
// inside the body a total field of 0; the null-field rows ask it only as moments about the origins, and a
// series that cannot hold the pressure (an elongated body seen from one centre) meets them with an error
// that the series one lower shares. Evaluated at points inside the body, relative to the largest surface
// pressure, the field that remains follows that error: measured at a quarter to a fifth of it on smooth
// bodies, less beside edges and necks. It shows such a fault; it does not bound the error.
#include "solver/results/extinction_check.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "solver/assembly/assembly.h"
#include "solver/assembly/incident_field.h"
#include "solver/kernels/axisymmetric_tables.h"
#include "solver/kernels/judged_max.h"
#include "solver/kernels/ring_near_field.h"
#include "solver/results/axisymmetric_field.h"
#include "solver/results/field_integrals.h"
#include "solver/results/field_kernels.h"
#include "solver/state/array_triples.h"
#include "solver/state/gauss_blocks.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"
#include "solver/state/surface_errors.h"

namespace zeb {

namespace {

using field_loop::FieldRun;
using field_loop::GridPoint;

constexpr std::string_view kKey = "SOLCN   ";
constexpr int32_t kExtinctionFigure = 19;   // the field inside the body, relative to the largest pressure
constexpr int32_t kExtinctionRefused = 20;  // that field above its bound: the run stops
constexpr int32_t kNotANumber = 26;         // a node's surface pressure that is not a number: the run stops
constexpr int32_t kFieldNotANumber = 27;    // the field at a point inside that is not a number: the run stops
constexpr int32_t kInfinite = 28;           // a node's surface pressure that is infinite: the run stops
constexpr int32_t kFieldInfinite = 29;      // the field at a point inside that is infinite: the run stops

// The limit of the field inside the body, relative to the largest surface pressure. It follows the surface
// error at a quarter to a fifth on smooth bodies of harmonic 0. A harmonic m >= 1 is seen beside the surface
// only (it vanishes on the axis) and less of its error shows: at a tenth to a third for even m (prolate and
// oblate spheroids, sphere at ka 0.5 to 6.4), at a twentieth to a tenth for odd m, whose pressure changes
// sign across the axis and which the polar series follows slowest; each limit holds the runs it accepts
// within about 1 % of the surface maximum on those bodies (docs/accuracy.md).
constexpr double kExtinctionLimit = 0.005;
constexpr double kEvenHarmonicLimit = 0.001;
constexpr double kOddHarmonicLimit = 0.0005;

double extinction_limit() {
    if (zebct3.geometry != kGeometryOblique || zebct3.harmonic == 0) return kExtinctionLimit;
    return zebct3.harmonic % 2 == 0 ? kEvenHarmonicLimit : kOddHarmonicLimit;
}

// A meridian is judged on its axis, where the ring integrals are exact whatever the azimuthal count: the
// points divide the axis between the body's ends in kAxisSteps.
constexpr int32_t kAxisSteps = 40;
// A point of the axis is kept farther from every node than this fraction of the longest element, where the
// elements' line rule still integrates the kernels closely.
constexpr double kAxisClearance = 0.5;
// Beside its surface a meridian is judged at nodes off the axis drawn inward along their elements' mean
// normal, where an error at an edge or a narrow end leaves its field, which the axis is too far to see: by
// each of kSurfaceDepths of the body's size (its length or diameter, the larger), but not nearer than
// kNearestDepth of the elements' mean length, where the elements' line rule still integrates the kernels.
// Every node at an edge (its elements' normals kEdgeAngle apart or more) is taken, and of the others every
// so many that at most kSurfaceNodes are. The rings are integrated there on graded azimuthal rules
// (ring_near_field.h): the field stage's count, a few points per wavelength, does not integrate a kernel that
// close. A three-dimensional body is judged so at its edges only (its elements' normals beside the node that
// far apart), with the elements' finest grids: beside a smooth but coarse mesh the field holds the elements'
// own error, which the centre does not see.
constexpr double kSurfaceDepths[] = {0.02, 0.05};
constexpr double kNearestDepth = 0.25;
constexpr double kEdgeAngle = 30.0;
constexpr int32_t kSurfaceNodes = 60;
// The mean of an oblique wave round such a ring, by the trapezoidal rule: exact to rounding while the ring's
// circumference is below about a third of this count in wavelengths.
constexpr int32_t kRingWaveSamples = 256;
// A three-dimensional body is judged at the nodes drawn toward the centre of the mesh's box by these
// fractions, at most kMaxBodyPoints of them; a point is kept where the elements' rule sees it inside within
// kSolidAngleTolerance of the whole solid angle (a point outside a body that is not convex sees none, one
// too near the surface for the rule sees it off).
constexpr double kFractions[] = {0.25, 0.5, 0.75};
constexpr int32_t kMaxBodyPoints = 240;
constexpr double kSolidAngleTolerance = 1.0e-3;
// The edges of a three-dimensional body are judged at a sample of their nodes: the edge nodes joined by the
// elements' sides make lines, cut where more or fewer than two of them meet (a corner, an end), and of each
// line kEdgeSites places spread along it are taken, each a node and the next along the line (a corner node of
// the elements and a middle one, whose errors differ), with every corner. Past kMaxEdgeNodes nodes in all,
// every so many of them.
constexpr int32_t kEdgeSites = 4;
constexpr int32_t kMaxEdgeNodes = 240;
// A point beside the surface is integrated with an element's finest grid within kFineSizes of the element's
// size from its centre, with the given grid farther, where that grid integrates the kernels as closely.
constexpr double kFineSizes = 4.0;
// The solid angle is summed on the run's threads from this many elements.
constexpr int64_t kParallelElements = 64;

// The sides of the three-dimensional elements as local node numbers: two corners and the middle node between
// them (the triangle's middle nodes 4 on 1-2, 5 on 2-3, 6 on 3-1; the quadrilateral's 5 on 1-2, 6 on 1-3,
// 7 on 2-4, 8 on 3-4).
constexpr int32_t kTriangleSides[3][3] = {{1, 4, 2}, {2, 5, 3}, {3, 6, 1}};
constexpr int32_t kQuadSides[4][3] = {{1, 5, 2}, {1, 6, 3}, {2, 7, 4}, {3, 8, 4}};

struct Point {
    double x, y, z;
};

bool meridian() { return zebct3.geometry == kGeometryAxi || zebct3.geometry == kGeometryOblique; }

// Each node's sum of its elements' unit normals, their count and their summed size.
struct NodeNormals {
    std::vector<double> n[3], size, count;
    explicit NodeNormals(int32_t nodes) {
        const auto m = static_cast<std::size_t>(nodes + 1);
        for (std::vector<double>& c : n) c.assign(m, 0.0);
        size.assign(m, 0.0);
        count.assign(m, 0.0);
    }
    void add(int32_t node, const double normal[3], double h) {
        const auto i = static_cast<std::size_t>(node);
        for (int32_t c = 0; c < 3; ++c) n[c][i] += normal[c];
        size[i] += h;
        count[i] += 1.0;
    }
    // The length of the node's summed normal.
    double length(std::size_t i) const { return std::hypot(std::hypot(n[0][i], n[2][i]), n[1][i]); }
    // Whether the node is at an edge: its elements' normals about kEdgeAngle apart or more, as the length of
    // their sum shows.
    bool at_edge(std::size_t i) const {
        return count[i] >= 2.0 && length(i) < std::cos(kEdgeAngle * zebct1.pi / 360.0) * count[i];
    }
};

// Beside the surface, where an error at an edge or a narrow end leaves its field that points farther in
// are too far to see: nodes drawn inward along their elements' mean normal by each of kSurfaceDepths of the
// body's size BODY, but not nearer than kNearestDepth of the elements' mean size; every node at an edge (its
// elements' normals about kEdgeAngle apart or more, as their mean's length shows) and of the others every so
// many that at most kSurfaceNodes are taken (on a meridian; a three-dimensional body takes its edges only). A
// point is kept where INSIDE holds (of the two senses of the normal, the first that does); on a meridian nodes
// and points on the axis are left to the axis points.
template <class Inside>
void beside_surface(const NodeNormals& nn, double body, bool on_meridian, const Inside& inside,
                    std::vector<Point>& points) {
    const auto off_axis = [on_meridian](int32_t i) { return !on_meridian || xyzpt1.xyz(1, i) > 0.0f; };
    int32_t candidates = 0;
    for (int32_t i = 1; i <= zebct3.n; ++i)
        if (nn.count[static_cast<std::size_t>(i)] > 0.0 && off_axis(i)) ++candidates;
    const int32_t stride = std::max(1, (candidates + kSurfaceNodes - 1) / kSurfaceNodes);
    int32_t seen = 0;
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        const double cnt = nn.count[u], a = nn.length(u);
        if (cnt == 0.0 || a <= 0.0 || !off_axis(i)) continue;
        const bool at_edge = nn.at_edge(u);
        if ((!on_meridian || seen++ % stride != 0) && !at_edge) continue;
        for (const double depth : kSurfaceDepths) {
            const double step = std::max(depth * body, kNearestDepth * nn.size[u] / cnt) / a;
            for (const double s : {1.0, -1.0}) {
                const Point p{xyzpt1.xyz(1, i) + s * step * nn.n[0][u], xyzpt1.xyz(2, i) + s * step * nn.n[1][u],
                              xyzpt1.xyz(3, i) + s * step * nn.n[2][u]};
                if (on_meridian && p.x <= 0.0) continue;
                if (inside(p)) {
                    points.push_back(on_meridian ? Point{p.x, 0.0, p.z} : p);
                    break;
                }
            }
        }
    }
}

// The points of the meridian's axis inside the body (a ray from the point across the meridian's chords
// meets it an odd number of times), and clear of the nodes (kAxisClearance); then the points beside the
// surface (kSurfaceDepths).
std::vector<Point> axis_points() {
    double zmin = std::numeric_limits<double>::infinity(), zmax = -zmin, longest = 0.0;
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        zmin = std::min(zmin, double(xyzpt1.xyz(3, i)));
        zmax = std::max(zmax, double(xyzpt1.xyz(3, i)));
    }
    struct Chord {
        double r1, z1, r2, z2;
    };
    std::vector<Chord> chords;
    for (int32_t iel = 1; iel <= zebct3.ne; ++iel) {
        const int32_t nnod = element_nodes(elemen.ityp(iel));
        int32_t node[kMaxElementNodes];
        float x[kMaxElementNodes], y[kMaxElementNodes], z[kMaxElementNodes];
        gather_element(iel, nnod, node, x, y, z);
        longest = std::max(longest, std::hypot(double(x[nnod - 1]) - x[0], double(z[nnod - 1]) - z[0]));
        for (int32_t m = 1; m < nnod; ++m) chords.push_back({x[m - 1], z[m - 1], x[m], z[m]});
    }
    // Whether (RP, ZP) is inside: a ray from it away from the axis crosses the chords an odd number of times.
    const auto inside = [&chords](double rp, double zp) {
        int32_t crossings = 0;
        for (const Chord& c : chords) {
            if ((c.z1 > zp) == (c.z2 > zp)) continue;
            const double r = c.r1 + (c.r2 - c.r1) * (zp - c.z1) / (c.z2 - c.z1);
            if (r > rp) ++crossings;
        }
        return crossings % 2 == 1;
    };
    std::vector<Point> points;
    // A harmonic m >= 1 vanishes on the axis, field and wave alike: it is judged beside the surface only.
    const int32_t axis_steps = zebct3.geometry == kGeometryOblique && zebct3.harmonic != 0 ? 0 : kAxisSteps;
    for (int32_t s = 1; s < axis_steps; ++s) {
        const double zp = zmin + (zmax - zmin) * s / kAxisSteps;
        if (!inside(0.0, zp)) continue;
        double nearest = std::numeric_limits<double>::infinity();
        for (int32_t i = 1; i <= zebct3.n; ++i)
            nearest = std::min(nearest, std::hypot(double(xyzpt1.xyz(1, i)), double(xyzpt1.xyz(3, i)) - zp));
        if (nearest > kAxisClearance * longest) points.push_back({0.0, 0.0, zp});
    }
    // Beside the surface: nodes off the axis drawn inward along the mean normal of their elements' chords.
    NodeNormals normals(zebct3.n);
    for (int32_t iel = 1; iel <= zebct3.ne; ++iel) {
        const int32_t nnod = element_nodes(elemen.ityp(iel));
        int32_t node[kMaxElementNodes];
        float x[kMaxElementNodes], y[kMaxElementNodes], z[kMaxElementNodes];
        gather_element(iel, nnod, node, x, y, z);
        const double dr = double(x[nnod - 1]) - x[0], dz = double(z[nnod - 1]) - z[0], h = std::hypot(dr, dz);
        if (h <= 0.0) continue;
        const double normal[3] = {dz / h, 0.0, -dr / h};
        for (int32_t m = 0; m < nnod; ++m) normals.add(node[m], normal, h);
    }
    double rmax = 0.0;
    for (int32_t i = 1; i <= zebct3.n; ++i) rmax = std::max(rmax, double(xyzpt1.xyz(1, i)));
    beside_surface(
        normals, std::max(zmax - zmin, 2.0 * rmax), true, [&inside](const Point& p) { return inside(p.x, p.z); },
        points);
    return points;
}

// The element grids of a three-dimensional body, NNOD nodes each, for the solid angle of the candidates.
struct ElementGrid {
    int32_t nnod;
    std::vector<GridPoint> grid;
};

// Whether the elements' rule sees the whole solid angle of the closed surface round P, within
// kSolidAngleTolerance: a point outside a body that is not convex sees none, one too near the surface for the
// rule sees it off.
// The elements' parts are summed in element order whatever the thread count, so that the same points are kept.
bool seen_inside(const std::vector<ElementGrid>& grids, const Point& p) {
    const auto ne = static_cast<int64_t>(grids.size());
    std::vector<double> part(grids.size());
#pragma omp parallel for schedule(static) if (ne >= kParallelElements)
    for (int64_t e = 0; e < ne; ++e) {
        double angle = 0.0;
        for (const GridPoint& g : grids[static_cast<std::size_t>(e)].grid) {
            const double d[3] = {g.y[0] - p.x, g.y[1] - p.y, g.y[2] - p.z};
            const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            angle += g.wj * (d[0] * g.n[0] + d[1] * g.n[1] + d[2] * g.n[2]) / (g.aj * r * r * r);
        }
        part[static_cast<std::size_t>(e)] = angle;
    }
    double angle = 0.0;
    for (const double a : part) angle += a;
    return std::abs(angle / (4.0 * zebct1.pi) - 1.0) <= kSolidAngleTolerance;
}

// The box of the mesh's nodes: its lowest corner LO and its highest HI.
void mesh_box(double lo[3], double hi[3]) {
    for (int32_t c = 0; c < 3; ++c) {
        lo[c] = std::numeric_limits<double>::infinity();
        hi[c] = -lo[c];
        for (int32_t i = 1; i <= zebct3.n; ++i) {
            lo[c] = std::min(lo[c], double(xyzpt1.xyz(c + 1, i)));
            hi[c] = std::max(hi[c], double(xyzpt1.xyz(c + 1, i)));
        }
    }
}

// The nodes drawn toward the centre of the mesh's box, kept where the elements' rule sees them inside.
std::vector<Point> body_points(const std::vector<ElementGrid>& grids) {
    double lo[3], hi[3];
    mesh_box(lo, hi);
    const double centre[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    const int32_t per_node = static_cast<int32_t>(std::size(kFractions));
    const int32_t stride = std::max(1, (zebct3.n * per_node + kMaxBodyPoints - 1) / kMaxBodyPoints);
    std::vector<Point> points;
    for (int32_t i = 1; i <= zebct3.n; i += stride) {
        for (const double f : kFractions) {
            double p[3];
            for (int32_t c = 0; c < 3; ++c) p[c] = centre[c] + f * (xyzpt1.xyz(c + 1, i) - centre[c]);
            if (seen_inside(grids, {p[0], p[1], p[2]})) points.push_back({p[0], p[1], p[2]});
        }
    }
    return points;
}

// The lines of a three-dimensional body's edge nodes (NN.at_edge), joined by the sides of the elements of
// NODES; of each line the sample of kEdgeSites places, and every corner; past kMaxEdgeNodes, every so many.
// The nodes left out lose their elements in NN, so that beside_surface passes them by.
void keep_edge_sample(NodeNormals& nn, const std::vector<std::vector<int32_t>>& nodes) {
    const auto m = static_cast<std::size_t>(zebct3.n + 1);
    std::vector<std::vector<int32_t>> next(m);
    const auto join = [&](int32_t a, int32_t b) {
        if (a == b || !nn.at_edge(static_cast<std::size_t>(a)) || !nn.at_edge(static_cast<std::size_t>(b))) return;
        std::vector<int32_t>& na = next[static_cast<std::size_t>(a)];
        if (std::find(na.begin(), na.end(), b) != na.end()) return;
        na.push_back(b);
        next[static_cast<std::size_t>(b)].push_back(a);
    };
    for (const std::vector<int32_t>& e : nodes) {
        const auto side = [&](const int32_t(&t)[3]) {
            join(e[static_cast<std::size_t>(t[0] - 1)], e[static_cast<std::size_t>(t[1] - 1)]);
            join(e[static_cast<std::size_t>(t[1] - 1)], e[static_cast<std::size_t>(t[2] - 1)]);
        };
        if (e.size() == 6)
            for (const auto& t : kTriangleSides) side(t);
        else if (e.size() == 8)
            for (const auto& t : kQuadSides) side(t);
    }
    std::vector<char> seen(m, 0);
    std::vector<int32_t> kept;
    const auto corner = [&](int32_t i) { return next[static_cast<std::size_t>(i)].size() != 2; };
    // The places spread along LINE, each the node there and the next.
    const auto sample = [&](const std::vector<int32_t>& line) {
        const auto length = static_cast<int32_t>(line.size());
        if (length <= 2 * kEdgeSites) {
            kept.insert(kept.end(), line.begin(), line.end());
            return;
        }
        for (int32_t s = 0; s < kEdgeSites; ++s) {
            const int32_t at = std::min(length - 2, (2 * s + 1) * length / (2 * kEdgeSites));
            kept.push_back(line[static_cast<std::size_t>(at)]);
            kept.push_back(line[static_cast<std::size_t>(at + 1)]);
        }
    };
    // The line from FROM through its neighbour TO, to the next corner or round to its start.
    const auto walk = [&](int32_t from, int32_t to) {
        std::vector<int32_t> line;
        int32_t before = from;
        while (!seen[static_cast<std::size_t>(to)] && !corner(to)) {
            seen[static_cast<std::size_t>(to)] = 1;
            line.push_back(to);
            const std::vector<int32_t>& nb = next[static_cast<std::size_t>(to)];
            const int32_t after = nb[0] == before ? nb[1] : nb[0];
            before = to;
            to = after;
        }
        sample(line);
    };
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        if (!nn.at_edge(static_cast<std::size_t>(i)) || !corner(i)) continue;
        seen[static_cast<std::size_t>(i)] = 1;
        kept.push_back(i);
        for (const int32_t j : next[static_cast<std::size_t>(i)]) walk(i, j);
    }
    // Lines closed on themselves, without a corner (the rim of a cylinder).
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        if (!nn.at_edge(static_cast<std::size_t>(i)) || seen[static_cast<std::size_t>(i)]) continue;
        seen[static_cast<std::size_t>(i)] = 1;
        std::vector<int32_t> line{i};
        const int32_t before = i;
        int32_t to = next[static_cast<std::size_t>(i)][0], prev = before;
        while (!seen[static_cast<std::size_t>(to)]) {
            seen[static_cast<std::size_t>(to)] = 1;
            line.push_back(to);
            const std::vector<int32_t>& nb = next[static_cast<std::size_t>(to)];
            const int32_t after = nb[0] == prev ? nb[1] : nb[0];
            prev = to;
            to = after;
        }
        sample(line);
    }
    std::sort(kept.begin(), kept.end());
    const auto total = static_cast<int32_t>(kept.size());
    const int32_t stride = std::max(1, (total + kMaxEdgeNodes - 1) / kMaxEdgeNodes);
    std::vector<char> keep(m, 0);
    for (int32_t k = 0; k < total; k += stride) keep[static_cast<std::size_t>(kept[static_cast<std::size_t>(k)])] = 1;
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        if (nn.at_edge(u) && !keep[u]) nn.count[u] = 0.0;
    }
}

// The points beside a three-dimensional body's surface, judged with the elements' finest grids FINE (each
// element's normal beside the node and its size from them), where a kernel that near is still integrated.
std::vector<Point> surface_points(const std::vector<ElementGrid>& fine,
                                  const std::vector<std::vector<int32_t>>& nodes) {
    NodeNormals normals(zebct3.n);
    double lo[3], hi[3];
    mesh_box(lo, hi);
    for (std::size_t e = 0; e < fine.size(); ++e) {
        double area = 0.0;
        for (const GridPoint& g : fine[e].grid) area += g.wj;
        // The element's normal at a node: at its grid point nearest the node, where the curved elements of a
        // smooth surface agree and those that meet at an edge do not.
        for (const int32_t node : nodes[e]) {
            const GridPoint* nearest = nullptr;
            double best = std::numeric_limits<double>::infinity();
            for (const GridPoint& g : fine[e].grid) {
                double d = 0.0;
                for (int32_t c = 0; c < 3; ++c)
                    d += (g.y[c] - xyzpt1.xyz(c + 1, node)) * (g.y[c] - xyzpt1.xyz(c + 1, node));
                if (d < best) {
                    best = d;
                    nearest = &g;
                }
            }
            if (nearest == nullptr || nearest->aj <= 0.0) continue;
            const double n[3] = {nearest->n[0] / nearest->aj, nearest->n[1] / nearest->aj, nearest->n[2] / nearest->aj};
            normals.add(node, n, std::sqrt(2.0 * area));
        }
    }
    keep_edge_sample(normals, nodes);
    const double body = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    std::vector<Point> points;
    beside_surface(
        normals, body, false, [&fine](const Point& p) { return seen_inside(fine, p); }, points);
    return points;
}

// Load cases whose field is judged: those solved, less the plug-in's waves, which have no value off the nodes.
bool judged_case(int32_t l) {
    const int32_t kind = zebct3.load_kind(l);
    if (kind == kScattering) return ondpl2(l) > 0;
    return true;
}

// Load case L's incident wave at P; at a point off a meridian's axis its mean round the ring, the part of
// harmonic 0 that the ring integrals of the surface values meet (the wave itself when it runs along the axis);
// for an oblique harmonic m >= 1 its coefficient of cos(m phi), as the nodes were given it.
dcomplex incident_wave(int32_t l, const Point& p, bool axi) {
    if (axi && zebct3.geometry == kGeometryOblique && zebct3.harmonic != 0) return harmonic_wave_at(l, p.x, p.z);
    if (!axi || p.x == 0.0) return incident_wave_at(l, p.x, p.y, p.z);
    dcomplex sum{};
    for (int32_t j = 0; j < kRingWaveSamples; ++j) {
        const double phi = 2.0 * zebct1.pi * j / kRingWaveSamples;
        sum += incident_wave_at(l, p.x * std::cos(phi), p.x * std::sin(phi), p.z);
    }
    return sum / static_cast<double>(kRingWaveSamples);
}

// Node I's surface pressure is not a finite number: no figure can judge the pressures (SOLCN 26 when it is
// not a number, SOLCN 28 when it is infinite).
[[noreturn]] void refuse_not_finite(int32_t i, bool infinite) {
    lvlctr.set_int(4, i);
    // messages: SOLCN 26 28
    fatal_message(kKey, infinite ? kInfinite : kNotANumber, kRefusedExit, FatalUnits::terminal_listing, 6);
}

// Load case L's field at point P inside the body is not a finite number, every surface pressure being one
// (SOLCN 27 when it is not a number, SOLCN 29 when it is infinite).
[[noreturn]] void refuse_field_not_finite(int32_t l, const Point& p, bool infinite) {
    lvlctr.set_int(4, l);
    lvlctr.set_real(5, static_cast<float>(p.x));
    lvlctr.set_real(6, static_cast<float>(p.y));
    lvlctr.set_real(7, static_cast<float>(p.z));
    // messages: SOLCN 27 29
    fatal_message(kKey, infinite ? kFieldInfinite : kFieldNotANumber, kRefusedExit, FatalUnits::terminal_listing, 6);
}

// Load case L's figure on the terminal and the listing, and the run stopped above the bound.
void judge(int32_t l, double figure) {
    note_surface_error(l, figure);
    nwpage(2);
    lvlctr.set_int(4, l);
    lvlctr.set_real(5, static_cast<float>(figure));
    vormsg(kKey, lunit.term_out, kExtinctionFigure);  // messages: SOLCN 19
    vormsg(kKey, lunit.listing, kExtinctionFigure);
    const double limit = extinction_limit();
    if (figure <= limit) return;
    lvlctr.set_int(4, l);
    lvlctr.set_real(5, static_cast<float>(figure));
    lvlctr.set_real(6, static_cast<float>(limit));
    fatal_message(kKey, kExtinctionRefused, kRefusedExit, FatalUnits::terminal_listing, 6);  // messages: SOLCN 20
}

}  // namespace

bool extinction_judged() {
    if (zebct3.pressure_form != kFourier || !has_load_pressures()) return false;
    if (zebct3.formulation != kNullField && zebct3.formulation != kCoupling) return false;
    return true;
}

void chkext() {
    trace_stage("chkext");
    const int32_t n = zebct3.n, cases = zebct3.load_cases;
    const int64_t ld = matri9.ld;
    const bool axi = meridian();
    FieldRun run = field_loop::field_run();
    run.far = false;
    run.inside = false;
    run.pressure = true;
    const int32_t ng1_given = gauss1.ng1, ng2_given = gauss1.ng2;
    // Every element's nodes, loads and Gauss grid (its table on a meridian) once.
    struct Element {
        int32_t nnod;
        int32_t node[kMaxElementNodes];
        ElementLoads vn{};
        std::vector<GridPoint> grid, fine;  // the grid of the given order, and of the finest (three dimensions)
        double centre[3] = {}, size = 0.0;  // the finest grid's mean point and the element's size, sqrt(2 area)
        float x[kMaxElementNodes], y[kMaxElementNodes], z[kMaxElementNodes];
    };
    std::vector<Element> elements(static_cast<std::size_t>(zebct3.ne));
    std::vector<ElementGrid> grids, fine;
    std::vector<std::vector<int32_t>> nodes;
    for (int32_t iel = 1; iel <= zebct3.ne; ++iel) {
        Element& e = elements[static_cast<std::size_t>(iel - 1)];
        e.nnod = element_nodes(elemen.ityp(iel));
        gather_element(iel, e.nnod, e.node, e.x, e.y, e.z);
        if (run.velocity) element_loads(e.nnod, e.node, e.x, e.y, e.z, e.vn);
        if (axi) continue;
        MeridianWork work;
        gauss1.ng1 = gauss1.ng2 = kGaussMaxOrder3d;
        field_loop::element_geometry(run, e.nnod, e.x, e.y, e.z, work);
        e.fine.resize(static_cast<std::size_t>(kGaussMaxOrder3d * kGaussMaxOrder3d));
        field_loop::copy_grid(kGaussMaxOrder3d, kGaussMaxOrder3d, e.fine.data());
        double area = 0.0;
        for (const GridPoint& g : e.fine) {
            area += g.wj;
            for (int32_t c = 0; c < 3; ++c) e.centre[c] += g.y[c] / static_cast<double>(e.fine.size());
        }
        e.size = std::sqrt(2.0 * area);
        fine.push_back({e.nnod, e.fine});
        gauss1.ng1 = ng1_given;
        gauss1.ng2 = ng2_given;
        field_loop::element_geometry(run, e.nnod, e.x, e.y, e.z, work);
        e.grid.resize(static_cast<std::size_t>(gauss1.ng1 * gauss1.ng2));
        field_loop::copy_grid(gauss1.ng1, gauss1.ng2, e.grid.data());
        grids.push_back({e.nnod, e.grid});
        nodes.emplace_back(e.node, e.node + e.nnod);
    }
    std::vector<Point> points = axi ? axis_points() : body_points(grids);
    // Points from here on are integrated with the finest grids.
    const auto coarse = static_cast<int64_t>(points.size());
    if (!axi) {
        const std::vector<Point> beside = surface_points(fine, nodes);
        points.insert(points.end(), beside.begin(), beside.end());
    }
    grids.clear();
    fine.clear();

    // The scattered field of every load case at every point.
    const int64_t np = static_cast<int64_t>(points.size());
    std::vector<dcomplex> field(static_cast<std::size_t>(np * cases));
    const double scale = zebct2.k * 0.25 / zebct1.pi;
    // Element E's part of the field of every load case at point J, from its integrals FH and FG over it.
    const auto add_element = [&](const Element& e, const dcomplex* fh, const dcomplex* fg, int64_t j) {
        for (int32_t l = 1; l <= cases; ++l) {
            dcomplex sum{}, velocity{};
            for (int32_t m = 1; m <= e.nnod; ++m) {
                sum += fh[m - 1] * matri9.b((l - 1) * ld + e.node[m - 1]);
                if (run.velocity && field_loop::has_velocity_term(l)) velocity += fg[m - 1] * e.vn(m, l);
            }
            field[static_cast<std::size_t>((l - 1) * np + j)] -=
                scale * dcomplex(0.0, 1.0) * sum + velocity * 0.25 / zebct1.pi;
        }
    };
    if (axi) {
        // Each point owns its sums, element after element in order: the same numbers on any thread count.
        std::vector<RingLine> lines;
        lines.reserve(elements.size());
        for (const Element& e : elements) lines.emplace_back(e.x, e.z);
        const RingFieldRun ring{zebct2.k, zebct3.geometry == kGeometryOblique ? zebct3.harmonic : 0,
                                zebct2.time_sign == 1.0f ? 1.0 : -1.0, run.velocity, run.pressure};
#pragma omp parallel for schedule(dynamic)
        for (int64_t j = 0; j < np; ++j) {
            const Point& p = points[static_cast<std::size_t>(j)];
            for (std::size_t e = 0; e < elements.size(); ++e) {
                dcomplex fh[kMaxElementNodes] = {}, fg[kMaxElementNodes] = {};
                lines[e].integrals(ring, p.x, p.z, fh, fg);
                add_element(elements[e], fh, fg, j);
            }
        }
    } else {
        // On every thread of the run, each owning its points and integrating every element over them in
        // element order: the same numbers whatever the thread count.
#pragma omp parallel for schedule(dynamic)
        for (int64_t j = 0; j < np; ++j) {
            const Point& p = points[static_cast<std::size_t>(j)];
            const double rp = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            for (const Element& e : elements) {
                const double d[3] = {p.x - e.centre[0], p.y - e.centre[1], p.z - e.centre[2]};
                const bool near = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) < kFineSizes * e.size;
                const std::vector<GridPoint>& grid = j >= coarse && near ? e.fine : e.grid;
                dcomplex fh[kMaxElementNodes] = {}, fg[kMaxElementNodes] = {};
                field_loop::near_integrals(run, e.nnod, grid.data(), static_cast<int32_t>(grid.size()), p.x, p.y, p.z,
                                           rp, fh, fg);
                add_element(e, fh, fg, j);
            }
        }
    }
    gauss1.ng1 = ng1_given;
    gauss1.ng2 = ng2_given;

    for (int32_t l = 1; l <= cases; ++l) {
        if (zebct3.load_kind(l) == kScattering && ondpl2(l) == 0) continue;
        if (!judged_case(l) || np == 0) continue;
        // A pressure, or else a field, that is not a finite number stops the run naming the first node or
        // point: over an infinite largest pressure a field would give NaN, or 0 when finite.
        JudgedLargest largest;
        for (int32_t i = 1; i <= n; ++i) largest.add(std::abs(matri9.b((l - 1) * ld + i)), i);
        if (largest.at != 0) refuse_not_finite(largest.at, largest.infinite);
        double worst = 0.0;
        for (int64_t j = 0; j < np; ++j) {
            const Point& p = points[static_cast<std::size_t>(j)];
            dcomplex total = field[static_cast<std::size_t>((l - 1) * np + j)];
            if (zebct3.load_kind(l) == kScattering) total += incident_wave(l, p, axi);
            if (!std::isfinite(std::abs(total))) refuse_field_not_finite(l, p, std::isinf(std::abs(total)));
            worst = judged_max(worst, std::abs(total));
        }
        // A field beside pressures of 0 is refused.
        judge(l, largest.largest > 0.0 ? worst / largest.largest : (worst > 0.0 ? 1.0 : 0.0));
    }
}

}  // namespace zeb
