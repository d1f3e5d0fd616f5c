// Checks of the body a mesh encloses. The integral equation of a body needs a volume: a surface whose
// faces lie on one another gives the same equation twice, and the run ends at exit 0 with the scattering
// missing. Where opposite faces come nearer than the Gauss points of an element are spaced, the element
// integrals seen from the opposite face are not resolved, and a run is far off (98 % on the squashed
// sphere at a twentieth of an element). Both are refused here, before any work, naming the place.
#include "solver/control/body_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

using Point = std::array<double, 3>;
using Triangle = std::array<Point, 3>;

Point operator-(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point cross(const Point& a, const Point& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot3(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double length(const Point& a) { return std::sqrt(dot3(a, a)); }

Point node_point(const MeshView& m, int32_t i) { return {double(m.x(1, i)), double(m.x(2, i)), double(m.x(3, i))}; }

// The nodes round a surface element in cyclic order, corners and mid-sides in turn: 1 4 2 5 3 6 for a
// 6-node triangle, 1 5 2 7 4 8 3 6 for an 8-node quadrilateral (corners 1 2 4 3 round it).
std::vector<int32_t> boundary_nodes(const MeshView& m, int32_t e) {
    if (m.type(e) == kInteg6)
        return {m.node(e, 1), m.node(e, 4), m.node(e, 2), m.node(e, 5), m.node(e, 3), m.node(e, 6)};
    return {m.node(e, 1), m.node(e, 5), m.node(e, 2), m.node(e, 7),
            m.node(e, 4), m.node(e, 8), m.node(e, 3), m.node(e, 6)};
}

// The middle of a surface element: its shape functions at the parametric centre.
Point element_middle(const MeshView& m, int32_t e) {
    const bool triangle = m.type(e) == kInteg6;
    const int32_t corners = triangle ? 3 : 4;
    // Triangle at (1/3, 1/3): corners -1/9, mid-sides 4/9; quadrilateral at (0, 0): corners -1/4, mid-sides 1/2.
    const double wc = triangle ? -1.0 / 9.0 : -0.25, wm = triangle ? 4.0 / 9.0 : 0.5;
    Point c{};
    for (int32_t k = 1; k <= m.nodes(e); ++k) {
        const Point p = node_point(m, m.node(e, k));
        const double w = k <= corners ? wc : wm;
        for (int j = 0; j < 3; ++j) c[j] += w * p[j];
    }
    return c;
}

// The element as flat triangles on its nodes, oriented as the element: a triangle in four, a
// quadrilateral in eight round its middle.
void element_triangles(const MeshView& m, int32_t e, std::vector<Triangle>& out) {
    out.clear();
    if (m.type(e) == kInteg6) {
        static constexpr int32_t kSub[4][3] = {{1, 4, 6}, {4, 2, 5}, {6, 5, 3}, {4, 5, 6}};
        for (const auto& t : kSub)
            out.push_back(
                {node_point(m, m.node(e, t[0])), node_point(m, m.node(e, t[1])), node_point(m, m.node(e, t[2]))});
        return;
    }
    const Point c = element_middle(m, e);
    const std::vector<int32_t> ring = boundary_nodes(m, e);
    for (std::size_t k = 0; k < ring.size(); ++k)
        out.push_back({c, node_point(m, ring[k]), node_point(m, ring[(k + 1) % ring.size()])});
}

// The element's longest side, each side measured through its mid-side node.
double element_length(const MeshView& m, int32_t e) {
    const std::vector<int32_t> ring = boundary_nodes(m, e);
    double longest = 0.0;
    for (std::size_t k = 0; k < ring.size(); k += 2) {
        const Point a = node_point(m, ring[k]), b = node_point(m, ring[k + 1]);
        const Point c = node_point(m, ring[(k + 2) % ring.size()]);
        longest = std::max(longest, length(b - a) + length(c - b));
    }
    return longest;
}

// The unit normal of the element as a whole (its vector area), pointing as its nodes turn.
Point element_normal(const MeshView& m, int32_t e) {
    const std::vector<int32_t> ring = boundary_nodes(m, e);
    const Point o = node_point(m, ring[0]);
    Point a{};
    for (std::size_t k = 1; k + 1 < ring.size(); ++k) {
        const Point s = cross(node_point(m, ring[k]) - o, node_point(m, ring[k + 1]) - o);
        for (int j = 0; j < 3; ++j) a[j] += s[j];
    }
    const double len = length(a);
    if (!(len > 0.0)) return {};
    return {a[0] / len, a[1] / len, a[2] / len};
}

// The distance along the ray O + t D (D a unit vector) at which it meets triangle T, or infinity.
double ray_triangle(const Point& o, const Point& d, const Triangle& t) {
    const Point e1 = t[1] - t[0], e2 = t[2] - t[0];
    const Point p = cross(d, e2);
    const double det = dot3(e1, p);
    if (std::fabs(det) <= 1e-300) return std::numeric_limits<double>::infinity();
    const Point s = o - t[0];
    const double u = dot3(s, p) / det;
    if (u < 0.0 || u > 1.0) return std::numeric_limits<double>::infinity();
    const Point q = cross(s, e1);
    const double v = dot3(d, q) / det;
    if (v < 0.0 || u + v > 1.0) return std::numeric_limits<double>::infinity();
    return dot3(e2, q) / det;
}

struct Box {
    Point lo, hi;
    bool meets(const Box& b) const {
        for (int j = 0; j < 3; ++j)
            if (hi[j] < b.lo[j] || b.hi[j] < lo[j]) return false;
        return true;
    }
};

// The elements of a surface as flat triangles with their boxes.
struct SurfaceTriangles {
    std::vector<std::vector<Triangle>> triangles;  // element e at [e - 1]
    std::vector<Box> boxes;

    explicit SurfaceTriangles(const MeshView& m) {
        triangles.resize(std::size_t(m.ne));
        boxes.resize(std::size_t(m.ne));
        for (int32_t e = 1; e <= m.ne; ++e) {
            auto& t = triangles[std::size_t(e - 1)];
            element_triangles(m, e, t);
            Box b{{t[0][0]}, {t[0][0]}};
            for (const Triangle& tri : t)
                for (const Point& p : tri)
                    for (int j = 0; j < 3; ++j) {
                        b.lo[j] = std::min(b.lo[j], p[j]);
                        b.hi[j] = std::max(b.hi[j], p[j]);
                    }
            boxes[std::size_t(e - 1)] = b;
        }
    }

    // The first element met by the segment O + t D, 0 < t <= LENGTH, but those of SKIP (when given): its
    // distance and number, or infinity and 0.
    std::pair<double, int32_t> first_hit(const Point& o, const Point& d, double len,
                                         const std::vector<int32_t>* skip) const {
        Box seg;
        for (int j = 0; j < 3; ++j) {
            seg.lo[j] = std::min(o[j], o[j] + len * d[j]);
            seg.hi[j] = std::max(o[j], o[j] + len * d[j]);
        }
        const double least = 1e-9 * len;
        std::pair<double, int32_t> best{std::numeric_limits<double>::infinity(), 0};
        for (std::size_t f = 0; f < boxes.size(); ++f) {
            if (!boxes[f].meets(seg)) continue;
            if (skip && std::find(skip->begin(), skip->end(), int32_t(f) + 1) != skip->end()) continue;
            for (const Triangle& t : triangles[f]) {
                const double hit = ray_triangle(o, d, t);
                if (hit > least && hit <= len && hit < best.first) best = {hit, int32_t(f) + 1};
            }
        }
        return best;
    }
};

// Rays are followed to this many times the limit, so that a thin place above it is still measured.
constexpr double kSearchSpacings = 3.0 * kResolvedSpacingsCoupledMeridian;

// The coordinates normal to the load-symmetry planes (0 x, 1 y, 2 z): beyond them lies the body's image.
std::vector<int> load_plane_axes() {
    std::vector<int> axes;
    for (int32_t p = 1; p <= sympb2.nload && p <= kMaxPlanes; ++p) {
        const int32_t code = sympb2.load_planes(p);
        if (code >= 1 && code <= 3) axes.push_back(3 - code);
    }
    return axes;
}

// The quadratic meridian line of element E at parameter XI in [-1, 1]: (radius, axial coordinate).
std::array<double, 2> line_point(const MeshView& m, int32_t e, double xi) {
    const double n[3] = {xi * (xi - 1.0) / 2.0, 1.0 - xi * xi, xi * (xi + 1.0) / 2.0};
    std::array<double, 2> p{};
    for (int32_t k = 1; k <= 3; ++k) {
        p[0] += n[k - 1] * m.x(1, m.node(e, k));
        p[1] += n[k - 1] * m.x(2, m.node(e, k));
    }
    return p;
}

double meridian_length(const MeshView& m, int32_t e) {
    double len = 0.0;
    for (int32_t k = 1; k < 3; ++k)
        len += std::hypot(double(m.x(1, m.node(e, k + 1))) - m.x(1, m.node(e, k)),
                          double(m.x(2, m.node(e, k + 1))) - m.x(2, m.node(e, k)));
    return len;
}

// A figure for a message's 32-bit real: within its range (a double beyond it has no float).
float as_real(double v) {
    const double top = std::numeric_limits<float>::max();
    return float(std::clamp(v, -top, top));
}

// ENOUGH: the points a direction that would resolve the place, when the message gives them (0: it does not).
void report_thin_place(const char* key, int32_t num, const ThinPlace& p, int32_t points, double limit,
                       int32_t enough = 0) {
    lvlctr.set_int(4, p.node);
    lvlctr.set_real(5, as_real(p.distance));
    lvlctr.set_int(6, p.opposite);
    lvlctr.set_real(7, as_real(p.spacings(points)));
    lvlctr.set_real(8, as_real(p.size));
    lvlctr.set_int(9, points);
    lvlctr.set_real(10, as_real(limit));
    lvlctr.set_real(11, as_real(p.distance * points / limit));
    if (enough > 0) lvlctr.set_int(12, enough);
    fatal_message(key, num, kRefusedExit, FatalUnits::terminal_listing, 6);  // messages: CHK3D 15 17; CHKAXI 9
}

}  // namespace

double enclosed_volume(const MeshView& m, double* parts_sum, double* scale) {
    // The divergence theorem: V = (1/3) of the integral of (x - c) . n over the surface, a sum of tetrahedra
    // from a point c: the mean of the nodes, moved onto the load-symmetry planes (where (x - c) . n vanishes
    // on the missing lid of a half mesh). The scale: the sum of the largest volumes those tetrahedra could
    // have, which a flat surface keeps while its volume falls to the rounding.
    Point c{};
    for (int32_t i = 1; i <= m.nn; ++i)
        for (int j = 0; j < 3; ++j) c[j] += node_point(m, i)[j] / m.nn;
    for (const int a : load_plane_axes()) c[a] = 0.0;
    double v = 0.0, parts = 0.0, sum = 0.0;
    std::vector<Triangle> t;
    for (int32_t e = 1; e <= m.ne; ++e) {
        element_triangles(m, e, t);
        for (const Triangle& tri : t) {
            const Point a = tri[0] - c;
            const Point n = cross(tri[1] - tri[0], tri[2] - tri[0]);
            const double part = dot3(a, cross(tri[1] - c, tri[2] - c)) / 6.0;
            v += part;
            parts += std::fabs(part);
            // The most a tetrahedron on that triangle can hold: its area times its distance from c, over 3.
            sum += length(n) * length(a) / 6.0;
        }
    }
    if (parts_sum != nullptr) *parts_sum = parts;
    if (scale != nullptr) *scale = sum;
    return v;
}

double meridian_volume(const MeshView& m, double* parts_sum, double* scale) {
    // pi times the integral of r^2 dz, downward along the meridian (the fluid on its left), by three Gauss
    // points a line: exact for the quadratic line.
    static constexpr double kXi[3] = {-0.7745966692414834, 0.0, 0.7745966692414834};
    static constexpr double kW[3] = {5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0};
    const double pi = std::acos(-1.0);
    double v = 0.0, parts = 0.0, sum = 0.0;
    for (int32_t e = 1; e <= m.ne; ++e) {
        const double z1 = m.x(2, m.node(e, 1)), z2 = m.x(2, m.node(e, 2)), z3 = m.x(2, m.node(e, 3));
        for (int g = 0; g < 3; ++g) {
            const double xi = kXi[g];
            const double dz = (xi - 0.5) * z1 - 2.0 * xi * z2 + (xi + 0.5) * z3;
            const double r = line_point(m, e, xi)[0];
            const double dr = (xi - 0.5) * double(m.x(1, m.node(e, 1))) - 2.0 * xi * m.x(1, m.node(e, 2)) +
                              (xi + 0.5) * double(m.x(1, m.node(e, 3)));
            v -= pi * kW[g] * r * r * dz;
            parts += pi * kW[g] * r * r * std::fabs(dz);
            // The most the line can hold: the disk of its radius times its length.
            sum += pi * kW[g] * r * r * std::hypot(dr, dz);
        }
    }
    if (parts_sum != nullptr) *parts_sum = parts;
    if (scale != nullptr) *scale = sum;
    return v;
}

bool no_volume(double volume, double parts, double scale) {
    return !(std::fabs(volume) > kNoVolume * parts && std::fabs(volume) > kRoundedVolume * scale);
}

namespace {

// A node's ray into the body: the element it meets first (0: none within the reach), the distance, and the
// load planes it crossed on the way (bit a for the plane normal to coordinate a, crossed an odd number of
// times: the element met is then its image).
struct SurfaceRay {
    int32_t element = 0;
    double distance = 0.0;
    int mirror = 0;
};

// Every node's ray into the body along its normal (the sum of its elements' unit normals), followed as far as
// REACH; across a load plane it goes on in the image, which is the ray reflected.
std::vector<SurfaceRay> surface_rays(const MeshView& m, const SurfaceTriangles& surface, double reach) {
    const std::vector<int> planes = load_plane_axes();
    std::vector<Point> normal(std::size_t(m.nn), Point{});
    std::vector<std::vector<int32_t>> holders(std::size_t(m.nn));
    for (int32_t e = 1; e <= m.ne; ++e) {
        const Point n = element_normal(m, e);
        for (int32_t k = 1; k <= m.nodes(e); ++k) {
            const std::size_t i = std::size_t(m.node(e, k) - 1);
            for (int j = 0; j < 3; ++j) normal[i][j] += n[j];
            holders[i].push_back(e);
        }
    }
    std::vector<SurfaceRay> rays(std::size_t(m.nn));
    for (int32_t i = 1; i <= m.nn; ++i) {
        const Point& n = normal[std::size_t(i - 1)];
        const double len = length(n);
        if (!(len > 0.0) || holders[std::size_t(i - 1)].empty()) continue;
        Point o = node_point(m, i), d{-n[0] / len, -n[1] / len, -n[2] / len};
        double left = reach, travelled = 0.0;
        int mirror = 0;
        const std::vector<int32_t>* skip = &holders[std::size_t(i - 1)];
        for (int leg = 0; leg <= 3 && left > 0.0; ++leg) {
            const auto [hit, f] = surface.first_hit(o, d, left, skip);
            double to_plane = std::numeric_limits<double>::infinity();
            int axis = -1;
            for (const int a : planes) {
                if (d[a] == 0.0 || o[a] * d[a] >= 0.0) continue;
                const double t = -o[a] / d[a];
                if (t < to_plane) {
                    to_plane = t;
                    axis = a;
                }
            }
            if (f != 0 && hit <= to_plane) {
                rays[std::size_t(i - 1)] = {f, travelled + hit, mirror};
                break;
            }
            if (axis < 0 || to_plane > left) break;
            for (int j = 0; j < 3; ++j) o[j] += to_plane * d[j];
            o[axis] = 0.0;
            d[axis] = -d[axis];
            mirror ^= 1 << axis;
            travelled += to_plane;
            left -= to_plane;
            skip = nullptr;
        }
    }
    return rays;
}

// The unit normal of element E next to each of its nodes: the mean of its flat triangles (as
// element_triangles cuts it) that meet the node.
std::vector<std::pair<int32_t, Point>> normals_at_nodes(const MeshView& m, int32_t e) {
    std::vector<std::array<int32_t, 3>> corners;  // node numbers, 0 for the quadrilateral's middle
    if (m.type(e) == kInteg6) {
        static constexpr int32_t kSub[4][3] = {{1, 4, 6}, {4, 2, 5}, {6, 5, 3}, {4, 5, 6}};
        for (const auto& t : kSub) corners.push_back({m.node(e, t[0]), m.node(e, t[1]), m.node(e, t[2])});
    } else {
        const std::vector<int32_t> ring = boundary_nodes(m, e);
        for (std::size_t k = 0; k < ring.size(); ++k) corners.push_back({0, ring[k], ring[(k + 1) % ring.size()]});
    }
    const Point c = element_middle(m, e);
    auto at = [&](int32_t n) { return n == 0 ? c : node_point(m, n); };
    std::vector<std::pair<int32_t, Point>> out;
    for (int32_t k = 1; k <= m.nodes(e); ++k) {
        const int32_t node = m.node(e, k);
        Point sum{};
        for (const auto& t : corners) {
            if (t[0] != node && t[1] != node && t[2] != node) continue;
            const Point n = cross(at(t[1]) - at(t[0]), at(t[2]) - at(t[0]));
            const double len = length(n);
            if (len > 0.0)
                for (int j = 0; j < 3; ++j) sum[j] += n[j] / len;
        }
        const double len = length(sum);
        if (len > 0.0) out.push_back({node, {sum[0] / len, sum[1] / len, sum[2] / len}});
    }
    return out;
}

// The normals of the elements that hold each node, next to it (node i at [i - 1]).
std::vector<std::vector<Point>> node_normals(const MeshView& m) {
    std::vector<std::vector<Point>> normals(std::size_t(m.nn));
    for (int32_t e = 1; e <= m.ne; ++e)
        for (const auto& [node, n] : normals_at_nodes(m, e)) normals[std::size_t(node - 1)].push_back(n);
    return normals;
}

// The nodes on an edge of the surface: two of the elements that hold the node meet there at more than the
// edge angle (the cosine of their normals next to it below kEdgeCosine): a tip, a wedge, a box's rim.
std::vector<bool> edge_nodes(const MeshView& m) {
    const std::vector<std::vector<Point>> normals = node_normals(m);
    std::vector<bool> edge(std::size_t(m.nn), false);
    for (std::size_t i = 0; i < normals.size(); ++i)
        for (std::size_t a = 0; a < normals[i].size() && !edge[i]; ++a)
            for (std::size_t b = a + 1; b < normals[i].size() && !edge[i]; ++b)
                edge[i] = dot3(normals[i][a], normals[i][b]) < kEdgeCosine;
    return edge;
}

// The normals of the elements that hold each corner node, at the node itself as the elements' shapes
// describe the surface there: across the tangents of the element's two sides from the corner (each side the
// parabola through its corners and its mid-side node, whose tangent at A is 4 M - 3 A - B). A cone's apex,
// its mid-side nodes on the generators, has the normals of its facets; the rounded pole of a spheroid, its
// mid-side nodes on the curve, has a tangent plane across the axis however steep its facets are.
std::vector<std::vector<Point>> corner_normals(const MeshView& m) {
    std::vector<std::vector<Point>> normals(std::size_t(m.nn));
    for (int32_t e = 1; e <= m.ne; ++e) {
        const std::vector<int32_t> ring = boundary_nodes(m, e);
        const std::size_t n = ring.size();
        for (std::size_t k = 0; k < n; k += 2) {
            const Point a = node_point(m, ring[k]);
            auto tangent = [&](std::size_t mid, std::size_t far) {
                const Point pm = node_point(m, ring[mid]), pb = node_point(m, ring[far]);
                return Point{4 * pm[0] - 3 * a[0] - pb[0], 4 * pm[1] - 3 * a[1] - pb[1], 4 * pm[2] - 3 * a[2] - pb[2]};
            };
            const Point c = cross(tangent(k + 1, (k + 2) % n), tangent((k + n - 1) % n, (k + n - 2) % n));
            const double len = length(c);
            if (len > 0.0) normals[std::size_t(ring[k] - 1)].push_back({c[0] / len, c[1] / len, c[2] / len});
        }
    }
    return normals;
}

// Whether the normals NS (of the elements that hold a node) point all round an axis: their mean is shorter than
// kTipMean, and seen along it they spread both ways (the smaller of their two spreads across it at least
// kTipSpread of the larger). A wedge or a folded rim, whose normals point two ways, does not.
bool all_round(const std::vector<Point>& ns) {
    if (ns.size() < 3) return false;
    Point mean{};
    for (const Point& n : ns)
        for (int j = 0; j < 3; ++j) mean[j] += n[j] / double(ns.size());
    const double len = length(mean);
    if (!(len < kTipMean)) return false;
    // Two directions across the axis, and the spread of the normals along each.
    Point axis = len > 0.0 ? Point{mean[0] / len, mean[1] / len, mean[2] / len} : Point{0, 0, 1};
    Point u = cross(axis, std::fabs(axis[0]) < 0.9 ? Point{1, 0, 0} : Point{0, 1, 0});
    const double ul = length(u);
    u = {u[0] / ul, u[1] / ul, u[2] / ul};
    const Point v = cross(axis, u);
    double suu = 0.0, svv = 0.0, suv = 0.0;
    for (const Point& n : ns) {
        const double a = dot3(n, u), b = dot3(n, v);
        suu += a * a;
        svv += b * b;
        suv += a * b;
    }
    const double half = (suu + svv) / 2, root = std::sqrt(((suu - svv) / 2) * ((suu - svv) / 2) + suv * suv);
    return half - root >= kTipSpread * (half + root);
}

// The nodes at a tip of the surface, as at a cone's apex: both the normals of the facets that meet there and
// those of the elements at the node itself point all round an axis. A rounded pole, however steep its
// facets, has elements whose normals meet on its axis, and is no tip.
std::vector<bool> tip_nodes(const MeshView& m) {
    const std::vector<std::vector<Point>> facets = node_normals(m), at_node = corner_normals(m);
    std::vector<bool> tip(std::size_t(m.nn), false);
    for (std::size_t i = 0; i < tip.size(); ++i) tip[i] = all_round(facets[i]) && all_round(at_node[i]);
    return tip;
}

// The surface as a graph of its nodes, each joined to every other node of its elements by the straight
// line between them: its shortest paths follow the surface. A node on a load plane leads on into the image.
// A path's state: the node, the load planes crossed (bits 0-2) and whether it passed over a tip (bit 3).
class SurfaceGraph {
    static constexpr std::size_t kStates = 16;
    static constexpr int kOverTip = 8;

public:
    explicit SurfaceGraph(const MeshView& m)
        : m_(m), edges_(std::size_t(m.nn)), plane_bits_(std::size_t(m.nn), 0), tip_(tip_nodes(m)) {
        for (int32_t e = 1; e <= m.ne; ++e)
            for (int32_t a = 1; a <= m.nodes(e); ++a)
                for (int32_t b = a + 1; b <= m.nodes(e); ++b) {
                    const int32_t i = m.node(e, a), j = m.node(e, b);
                    const double w = length(node_point(m, i) - node_point(m, j));
                    edges_[std::size_t(i - 1)].push_back({j, w});
                    edges_[std::size_t(j - 1)].push_back({i, w});
                }
        // On a plane: within the rounding of the coordinates of the mesh's extent.
        double extent = 0.0;
        for (int32_t i = 1; i <= m.nn; ++i)
            for (int j = 0; j < 3; ++j) extent = std::max(extent, std::fabs(double(m.x(j + 1, i))));
        for (const int a : load_plane_axes())
            for (int32_t i = 1; i <= m.nn; ++i)
                if (std::fabs(double(m.x(a + 1, i))) <= 1e-6 * extent) plane_bits_[std::size_t(i - 1)] |= 1 << a;
        best_.assign(std::size_t(m.nn) * kStates, std::numeric_limits<double>::infinity());
    }

    // The shortest path along the surface from node FROM to a node of element ELEMENT (its image across the
    // load planes of MIRROR) over a tip, when at most CUTOFF; else infinity.
    double path(int32_t from, int32_t element, int mirror, double cutoff) {
        using Entry = std::pair<double, std::size_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
        auto reach = [&](std::size_t state, double len) {
            if (len > cutoff || len >= best_[state]) return;
            if (best_[state] == std::numeric_limits<double>::infinity()) touched_.push_back(state);
            best_[state] = len;
            queue.push({len, state});
        };
        auto state_of = [&](int32_t node, int bits) {
            if (tip_[std::size_t(node - 1)]) bits |= kOverTip;
            return std::size_t(node - 1) * kStates + std::size_t(bits);
        };
        reach(state_of(from, 0), 0.0);
        double found = std::numeric_limits<double>::infinity();
        while (!queue.empty()) {
            const auto [len, state] = queue.top();
            queue.pop();
            if (len > best_[state]) continue;
            const int32_t node = int32_t(state / kStates) + 1;
            const int bits = int(state % kStates);
            if (bits == (mirror | kOverTip) && holds(element, node)) {
                found = len;
                break;
            }
            for (int a = 0; a < 3; ++a)
                if (plane_bits_[std::size_t(node - 1)] & (1 << a)) reach(state_of(node, bits ^ (1 << a)), len);
            for (const auto& [next, w] : edges_[std::size_t(node - 1)]) reach(state_of(next, bits), len + w);
        }
        for (const std::size_t s : touched_) best_[s] = std::numeric_limits<double>::infinity();
        touched_.clear();
        return found;
    }

private:
    bool holds(int32_t element, int32_t node) const {
        for (int32_t k = 1; k <= m_.nodes(element); ++k)
            if (m_.node(element, k) == node) return true;
        return false;
    }

    const MeshView& m_;
    std::vector<std::vector<std::pair<int32_t, double>>> edges_;
    std::vector<int> plane_bits_;
    std::vector<bool> tip_;
    std::vector<double> best_;
    std::vector<std::size_t> touched_;
};

// The elements' lengths, and the longest.
std::vector<double> element_lengths(const MeshView& m, double& longest) {
    std::vector<double> sizes(std::size_t(m.ne));
    longest = 0.0;
    for (int32_t e = 1; e <= m.ne; ++e) {
        sizes[std::size_t(e - 1)] = element_length(m, e);
        longest = std::max(longest, sizes[std::size_t(e - 1)]);
    }
    return sizes;
}

// What both surface judges read: the elements as flat triangles, their lengths and the longest, and each node's ray
// into the body followed as far as REACH times the longest length.
struct SurfaceReading {
    SurfaceTriangles surface;
    double longest = 0.0;
    std::vector<double> sizes;
    std::vector<SurfaceRay> rays;

    SurfaceReading(const MeshView& m, double reach) : surface(m) {
        sizes = element_lengths(m, longest);
        rays = surface_rays(m, surface, reach * longest);
    }
};

// The reach each judge needs: the place thinnest in spacings is looked for up to kSearchSpacings of them; at an
// edge, as far as an element longer than kRimLength times the distance could lie.
double thin_reach(int32_t points) { return kSearchSpacings / points; }
constexpr double kRimReach = 1.0 / kRimLength;

ThinPlace thinnest_place(const MeshView& m, const SurfaceReading& s, int32_t points) {
    ThinPlace best;
    SurfaceGraph graph(m);
    // The nodes in the order of their figures: the first one not joined to its opposite face is the place.
    std::vector<std::pair<double, int32_t>> order;
    for (int32_t i = 1; i <= m.nn; ++i) {
        const SurfaceRay& r = s.rays[std::size_t(i - 1)];
        if (r.element != 0) order.push_back({r.distance * points / s.sizes[std::size_t(r.element - 1)], i});
    }
    std::sort(order.begin(), order.end());
    for (const auto& [figure, i] : order) {
        const SurfaceRay& r = s.rays[std::size_t(i - 1)];
        if (graph.path(i, r.element, r.mirror, kJoinedPath * r.distance) <= kJoinedPath * r.distance) continue;
        best = {i, r.element, r.distance, s.sizes[std::size_t(r.element - 1)]};
        break;
    }
    return best;
}

EdgePlace longest_rim(const MeshView& m, const SurfaceReading& s) {
    EdgePlace worst;
    const std::vector<bool> edge = edge_nodes(m);
    // The body's extent: the largest side of the box round its nodes.
    Point lo = node_point(m, 1), hi = lo;
    for (int32_t i = 2; i <= m.nn; ++i)
        for (int j = 0; j < 3; ++j) {
            lo[j] = std::min(lo[j], node_point(m, i)[j]);
            hi[j] = std::max(hi[j], node_point(m, i)[j]);
        }
    const double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    std::vector<std::vector<int32_t>> holders(std::size_t(m.nn));
    for (int32_t e = 1; e <= m.ne; ++e)
        for (int32_t k = 1; k <= m.nodes(e); ++k) holders[std::size_t(m.node(e, k) - 1)].push_back(e);
    double worst_ratio = 0.0;
    for (int32_t i = 1; i <= m.nn; ++i) {
        const SurfaceRay& r = s.rays[std::size_t(i - 1)];
        if (r.element == 0 || !edge[std::size_t(i - 1)] || r.distance > kThinEdge * extent) continue;
        for (const int32_t e : holders[std::size_t(i - 1)]) {
            const double ratio = s.sizes[std::size_t(e - 1)] / r.distance;
            if (ratio > worst_ratio) {
                worst_ratio = ratio;
                worst = {i, e, r.distance, s.sizes[std::size_t(e - 1)]};
            }
        }
    }
    return worst;
}

}  // namespace

ThinPlace thinnest_surface_place(const MeshView& m, int32_t points) {
    if (points < 1) return {};
    return thinnest_place(m, SurfaceReading(m, thin_reach(points)), points);
}

EdgePlace longest_rim_element(const MeshView& m) { return longest_rim(m, SurfaceReading(m, kRimReach)); }

namespace {

// The meridian's section through the axis: every line as four chords, and its image across the axis
// (radius -r).
struct Chord {
    double r0, z0, r1, z1;
    double from;  // the length along the line from its first node to the chord's start
    int32_t element;
    bool image;
};

// The shortest paths along the meridian between its nodes: the lines as a graph whose edges are the line
// halves (node 1 to 2, 2 to 3), each measured by its two chords.
struct MeridianPaths {
    std::vector<std::vector<std::pair<int32_t, double>>> next;  // node i at [i - 1]: (neighbour, length)

    explicit MeridianPaths(const MeshView& m) : next(std::size_t(m.nn)) {
        for (int32_t e = 1; e <= m.ne; ++e) {
            for (int32_t half = 0; half < 2; ++half) {
                double len = 0.0;
                for (int k = 0; k < 2; ++k) {
                    const auto a = line_point(m, e, -1.0 + half + 0.5 * k), b = line_point(m, e, -0.5 + half + 0.5 * k);
                    len += std::hypot(b[0] - a[0], b[1] - a[1]);
                }
                const int32_t i = m.node(e, 1 + half), j = m.node(e, 2 + half);
                next[std::size_t(i - 1)].push_back({j, len});
                next[std::size_t(j - 1)].push_back({i, len});
            }
        }
    }

    // The lengths of the shortest paths from node FROM to every node, those beyond LIMIT left infinite.
    std::vector<double> from(int32_t start, double limit) const {
        std::vector<double> d(next.size(), std::numeric_limits<double>::infinity());
        using Item = std::pair<double, int32_t>;
        std::vector<Item> heap{{0.0, start}};
        d[std::size_t(start - 1)] = 0.0;
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), std::greater<>());
            const auto [at, i] = heap.back();
            heap.pop_back();
            if (at > d[std::size_t(i - 1)]) continue;
            for (const auto& [j, len] : next[std::size_t(i - 1)]) {
                const double to = at + len;
                if (to > limit || to >= d[std::size_t(j - 1)]) continue;
                d[std::size_t(j - 1)] = to;
                heap.push_back({to, j});
                std::push_heap(heap.begin(), heap.end(), std::greater<>());
            }
        }
        return d;
    }
};

}  // namespace

std::vector<MeridianReading> meridian_readings(const MeshView& m, int32_t points) {
    std::vector<MeridianReading> out;
    if (points < 1) return out;
    std::vector<Chord> chords;
    std::vector<double> sizes(std::size_t(m.ne)), arcs(std::size_t(m.ne));
    std::vector<std::array<double, 2>> normal(std::size_t(m.nn), std::array<double, 2>{});
    double longest = 0.0;
    for (int32_t e = 1; e <= m.ne; ++e) {
        double from = 0.0;
        for (int k = 0; k < 4; ++k) {
            const auto a = line_point(m, e, -1.0 + 0.5 * k), b = line_point(m, e, -0.5 + 0.5 * k);
            chords.push_back({a[0], a[1], b[0], b[1], from, e, false});
            chords.push_back({-a[0], a[1], -b[0], b[1], from, e, true});
            from += std::hypot(b[0] - a[0], b[1] - a[1]);
        }
        arcs[std::size_t(e - 1)] = from;
        sizes[std::size_t(e - 1)] = meridian_length(m, e);
        longest = std::max(longest, sizes[std::size_t(e - 1)]);
        // The normal into the body, (z', -r') of the line as a whole, added at its nodes.
        double dr = double(m.x(2, m.node(e, 3))) - m.x(2, m.node(e, 1));
        double dz = -(double(m.x(1, m.node(e, 3))) - m.x(1, m.node(e, 1)));
        const double len = std::hypot(dr, dz);
        if (!(len > 0.0)) continue;
        for (int32_t k = 1; k <= 3; ++k) {
            normal[std::size_t(m.node(e, k) - 1)][0] += dr / len;
            normal[std::size_t(m.node(e, k) - 1)][1] += dz / len;
        }
    }
    const MeridianPaths paths(m);
    // The paths from the nodes on the axis, through which a node reaches the image of the meridian.
    std::vector<std::pair<int32_t, std::vector<double>>> from_axis;
    for (int32_t i = 1; i <= m.nn; ++i)
        if (m.x(1, i) == 0.0f) from_axis.push_back({i, paths.from(i, std::numeric_limits<double>::infinity())});
    const double reach = kSearchSpacings * longest / points;
    for (int32_t i = 1; i <= m.nn; ++i) {
        const double r = m.x(1, i), z = m.x(2, i);
        const double len = std::hypot(normal[std::size_t(i - 1)][0], normal[std::size_t(i - 1)][1]);
        if (!(len > 0.0)) continue;
        const double dr = normal[std::size_t(i - 1)][0] / len, dz = normal[std::size_t(i - 1)][1] / len;
        // The box of the ray as far as it is followed: chords outside it cannot meet it.
        const double rlo = std::min(r, r + reach * dr), rhi = std::max(r, r + reach * dr);
        const double zlo = std::min(z, z + reach * dz), zhi = std::max(z, z + reach * dz);
        double first = std::numeric_limits<double>::infinity();
        const Chord* met = nullptr;
        double along = 0.0;
        for (const Chord& c : chords) {
            if (std::max(c.r0, c.r1) < rlo || std::min(c.r0, c.r1) > rhi || std::max(c.z0, c.z1) < zlo ||
                std::min(c.z0, c.z1) > zhi)
                continue;
            // The lines that hold the node are integrated with it as a singular point.
            bool holds = false;
            for (int32_t k = 1; k <= 3 && !c.image; ++k) holds = holds || m.node(c.element, k) == i;
            if (holds) continue;
            // r + t dr = r0 + s (r1 - r0), z + t dz = z0 + s (z1 - z0).
            const double ar = c.r1 - c.r0, az = c.z1 - c.z0;
            const double det = -dr * az + dz * ar;
            if (std::fabs(det) <= 1e-300) continue;
            const double br = c.r0 - r, bz = c.z0 - z;
            const double t = (-br * az + bz * ar) / det;
            const double s = (dr * bz - dz * br) / det;
            if (!(t > 1e-9 * longest) || t > reach || s < 0.0 || s > 1.0) continue;
            if (t < first) {
                first = t;
                met = &c;
                along = c.from + s * std::hypot(ar, az);
            }
        }
        if (met == nullptr) continue;
        MeridianReading p;
        p.node = i;
        p.opposite = met->element;
        p.distance = first;
        p.size = sizes[std::size_t(met->element - 1)];
        p.across_axis = met->image;
        // The path along the meridian from the node to the point met: to either end of the line met, then
        // along it; to the image, through a node on the axis.
        const int32_t n1 = m.node(met->element, 1), n3 = m.node(met->element, 3);
        const double to_end[2] = {along, std::max(0.0, arcs[std::size_t(met->element - 1)] - along)};
        if (!met->image) {
            const std::vector<double> d = paths.from(i, kJoinedMeridianPath * first + p.size);
            p.path = std::min(d[std::size_t(n1 - 1)] + to_end[0], d[std::size_t(n3 - 1)] + to_end[1]);
        } else {
            for (const auto& [a, d] : from_axis)
                p.path = std::min(p.path, d[std::size_t(i - 1)] + std::min(d[std::size_t(n1 - 1)] + to_end[0],
                                                                           d[std::size_t(n3 - 1)] + to_end[1]));
        }
        out.push_back(p);
    }
    return out;
}

// The problem kind of an OBLICAXI run (zebct3.geometry), whose harmonic is zebct3.harmonic.
constexpr int32_t kObliqueAxi = 3;

double meridian_limit(const MeridianReading& p) {
    if (zebct3.formulation == kCoupling && !p.across_axis) return kResolvedSpacingsCoupledMeridian;
    if (!p.across_axis) return p.joined() ? kResolvedJoinedRim : kResolvedSpacingsMeridian;
    return zebct3.geometry == kObliqueAxi && zebct3.harmonic >= 1 ? kResolvedAcrossAxisHarmonic : kResolvedAcrossAxis;
}

ThinPlace thinnest_meridian_place(const std::vector<MeridianReading>& readings, int32_t points) {
    ThinPlace best;
    double least = std::numeric_limits<double>::infinity();
    for (const MeridianReading& p : readings) {
        // A tip on the axis: the faces across it are one neighbourhood, integrated as such.
        if (p.across_axis && p.joined()) continue;
        const double ratio = p.spacings(points) / meridian_limit(p);
        if (ratio < least) {
            least = ratio;
            best = p;
        }
    }
    return best;
}

ThinPlace thinnest_meridian_place(const MeshView& m, int32_t points) {
    return thinnest_meridian_place(meridian_readings(m, points), points);
}

RimPlace thinnest_rim(const MeshView& m, const std::vector<MeridianReading>& readings) {
    std::vector<const MeridianReading*> at(std::size_t(m.nn), nullptr);
    for (const MeridianReading& p : readings) at[std::size_t(p.node - 1)] = &p;
    // The ends of the thin parts: the nodes joined to their opposite face, grouped as the meridian joins
    // them (each group one kind, across the axis or not), with the least thickness of each group.
    const MeridianPaths paths(m);
    std::vector<int32_t> group(std::size_t(m.nn), 0);
    std::vector<double> thinnest{0.0};
    for (int32_t i = 1; i <= m.nn; ++i) {
        const MeridianReading* p = at[std::size_t(i - 1)];
        if (p == nullptr || !p->joined() || group[std::size_t(i - 1)] != 0) continue;
        const int32_t g = int32_t(thinnest.size());
        thinnest.push_back(p->distance);
        std::vector<int32_t> todo{i};
        group[std::size_t(i - 1)] = g;
        while (!todo.empty()) {
            const int32_t k = todo.back();
            todo.pop_back();
            thinnest[std::size_t(g)] = std::min(thinnest[std::size_t(g)], at[std::size_t(k - 1)]->distance);
            for (const auto& [j, len] : paths.next[std::size_t(k - 1)]) {
                const MeridianReading* q = at[std::size_t(j - 1)];
                if (q == nullptr || !q->joined() || q->across_axis != p->across_axis || group[std::size_t(j - 1)] != 0)
                    continue;
                group[std::size_t(j - 1)] = g;
                todo.push_back(j);
            }
        }
    }
    const bool harmonic = zebct3.geometry == kObliqueAxi && zebct3.harmonic >= 1;
    RimPlace best;
    double most = 0.0;
    for (int32_t e = 1; e <= m.ne; ++e) {
        const double size = meridian_length(m, e);
        for (int32_t a = 1; a <= 3; ++a) {
            const MeridianReading* thin = at[std::size_t(m.node(e, a) - 1)];
            // A node of the thin part: its opposite face far from it along the meridian.
            if (thin == nullptr || thin->joined()) continue;
            const double factor = thin->across_axis ? (harmonic ? kRimLinesAcrossAxis : 0.0) : kRimLines;
            if (!(factor > 0.0) || size <= factor * thin->distance * (1.0 + kFigureRounding)) continue;
            for (int32_t b = 1; b <= 3; ++b) {
                const MeridianReading* end = at[std::size_t(m.node(e, b) - 1)];
                // The line reaches the end of the thin part, a rim as thick as the part all the way (not a
                // taper, as a spheroid's edge or a lens's).
                if (end == nullptr || !end->joined() || end->across_axis != thin->across_axis ||
                    thinnest[std::size_t(group[std::size_t(end->node - 1)])] < kBluntRim * thin->distance)
                    continue;
                const double ratio = size / (factor * thin->distance);
                if (ratio > most) {
                    most = ratio;
                    best = {end->node,
                            e,
                            thin->node,
                            thin->distance,
                            size,
                            factor * thin->distance,
                            (kJoinedMeridianPath + 1.0) / 2.0 * thin->distance + factor * thin->distance};
                }
            }
        }
    }
    return best;
}

SharpRim sharpest_rim(const MeshView& m) {
    // Each node off the axis that ends two lines: the lines' tangents there, away from the node.
    std::vector<std::vector<std::pair<int32_t, std::array<double, 2>>>> ends(std::size_t(m.nn));
    for (int32_t e = 1; e <= m.ne; ++e) {
        const auto p1 = line_point(m, e, -1.0), p2 = line_point(m, e, 0.0), p3 = line_point(m, e, 1.0);
        // d/dxi of the line at xi = -1 and, reversed, at xi = +1.
        ends[std::size_t(m.node(e, 1) - 1)].push_back(
            {e, {-1.5 * p1[0] + 2.0 * p2[0] - 0.5 * p3[0], -1.5 * p1[1] + 2.0 * p2[1] - 0.5 * p3[1]}});
        ends[std::size_t(m.node(e, 3) - 1)].push_back(
            {e, {-0.5 * p1[0] + 2.0 * p2[0] - 1.5 * p3[0], -0.5 * p1[1] + 2.0 * p2[1] - 1.5 * p3[1]}});
    }
    const double pi = std::acos(-1.0);
    SharpRim best;
    double most = 1.0;
    for (int32_t i = 1; i <= m.nn; ++i) {
        const auto& two = ends[std::size_t(i - 1)];
        const double r = m.x(1, i);
        if (two.size() != 2 || !(r > 0.0)) continue;
        // The line that arrives at the node (it is its last node) and the one that leaves it.
        const bool first_arrives = m.node(two[0].first, 3) == i;
        const auto& in = first_arrives ? two[0] : two[1];
        const auto& out = first_arrives ? two[1] : two[0];
        const auto a = in.second, b = out.second;
        const double la = std::hypot(a[0], a[1]), lb = std::hypot(b[0], b[1]);
        if (!(la > 0.0) || !(lb > 0.0)) continue;
        double angle = std::acos(std::clamp((a[0] * b[0] + a[1] * b[1]) / (la * lb), -1.0, 1.0)) * 180.0 / pi;
        // The body lies to the right of the meridian's way: the angle is the body's when the bisector of
        // the tangents points into it (along the arriving line's normal into the body, (z', -r') of its way).
        const double way_r = -a[0] / la, way_z = -a[1] / la;
        const double bis_r = a[0] / la + b[0] / lb, bis_z = a[1] / la + b[1] / lb;
        if (bis_r * way_z - bis_z * way_r < 0.0) angle = 360.0 - angle;
        // A line run back over the other (no angle) is no rim: the volume and values checks judge it.
        if (!(angle < kSharpRim) || !(angle > kFoldedBack)) continue;
        const double length = r / (angle < kVerySharpRim ? kVerySharpRimLines : kSharpRimLines);
        for (const auto& line : {in, out}) {
            const double size = meridian_length(m, line.first);
            if (size / length > most * (1.0 + kFigureRounding)) {
                most = size / length;
                best = {i, line.first, angle, r, size, length};
            }
        }
    }
    return best;
}

// A body without volume: the message KEY NUM with the volume found and the most its elements could hold.
namespace {
[[noreturn]] void refuse_no_volume(std::string_view key, int32_t num, double volume, double scale) {
    lvlctr.set_real(4, as_real(volume));
    lvlctr.set_real(5, as_real(scale));
    fatal_message(key, num, kRefusedExit, FatalUnits::terminal_listing, 6);  // messages: CHK3D 14; CHKAXI 8
}
}  // namespace

void check_surface_body(const MeshView& m) {
    // A plate in a plane baffle is the rigid baffle's own surface.
    if (zebct3.formulation == kRigidBaffle) return;
    constexpr int32_t kFlatSurface = 14, kThinSurface = 15, kLongAtEdge = 16, kThinBeyondPoints = 17;
    double parts = 0.0, scale = 0.0;
    const double volume = enclosed_volume(m, &parts, &scale);
    if (no_volume(volume, parts, scale)) refuse_no_volume("CHK3D", kFlatSurface, volume, scale);
    // Both judges read the surface and its rays once, followed as far as the farther of them needs.
    const int32_t points = std::min(gauss1.ng1, gauss1.ng2);
    const SurfaceReading reading(m, points < 1 ? kRimReach : std::max(thin_reach(points), kRimReach));
    // Elements too long at an edge: only shorter elements mend it.
    const EdgePlace rim = longest_rim(m, reading);
    if (rim.node != 0 && rim.size > kRimLength * rim.distance * (1.0 + kFigureTolerance)) {
        lvlctr.set_int(4, rim.node);
        lvlctr.set_real(5, as_real(rim.distance));
        lvlctr.set_int(6, rim.element);
        lvlctr.set_real(7, as_real(rim.size));
        lvlctr.set_real(8, as_real(kRimLength));
        lvlctr.set_real(9, as_real(kRimLength * rim.distance));
        // messages: CHK3D 16
        fatal_message("CHK3D", kLongAtEdge, kRefusedExit, FatalUnits::terminal_listing, 6);
    }
    if (points < 1) return;
    const ThinPlace p = thinnest_place(m, reading, points);
    if (p.node == 0 || p.spacings(points) >= kResolvedSpacings3D * (1.0 - kFigureTolerance)) return;
    // The points a direction that resolve the place, when INTEGRAT allows them.
    const int32_t enough = int32_t(std::ceil(kResolvedSpacings3D * p.size / p.distance * (1.0 - kFigureTolerance)));
    report_thin_place("CHK3D", enough <= kMaxSurfacePoints ? kThinSurface : kThinBeyondPoints, p, points,
                      kResolvedSpacings3D, enough);
}

void check_meridian_lengths(const MeshView& m) {
    constexpr int32_t kZeroLength = 7;
    for (int32_t e = 1; e <= m.ne; ++e) {
        for (int32_t a = 1; a <= 3; ++a) {
            for (int32_t b = a + 1; b <= 3; ++b) {
                const int32_t i = m.node(e, a), j = m.node(e, b);
                if (i == j) continue;
                // One place: apart by no more than the rounding of their 32-bit coordinates.
                const double d = std::hypot(double(m.x(1, i)) - m.x(1, j), double(m.x(2, i)) - m.x(2, j));
                const double at =
                    std::max(std::fabs(m.x(1, i)) + std::fabs(m.x(2, i)), std::fabs(m.x(1, j)) + std::fabs(m.x(2, j)));
                if (d > kOnePlace * at) continue;
                lvlctr.set_int(4, e);
                lvlctr.set_int(5, i);
                lvlctr.set_int(6, j);
                fatal_message("CHKAXI", kZeroLength, kRefusedExit, FatalUnits::terminal_listing, 3);
            }
        }
    }
}

void check_meridian_body(const MeshView& m) {
    constexpr int32_t kFlatMeridian = 8, kThinMeridian = 9, kRimMeridian = 10, kJoinedMeridian = 11,
                      kSharpMeridian = 12;
    double parts = 0.0, scale = 0.0;
    const double volume = meridian_volume(m, &parts, &scale);
    if (no_volume(volume, parts, scale)) refuse_no_volume("CHKAXI", kFlatMeridian, volume, scale);
    const int32_t points = gauss1.ng1;
    const std::vector<MeridianReading> readings = meridian_readings(m, points);
    // Where a thin part ends at a rim, the lines there must be short beside its thickness: more points do not
    // help, so this is judged first.
    const RimPlace rim = thinnest_rim(m, readings);
    if (rim.element != 0) {
        lvlctr.set_int(4, rim.end);
        lvlctr.set_int(5, rim.element);
        lvlctr.set_real(6, as_real(rim.size));
        lvlctr.set_int(7, rim.thin);
        lvlctr.set_real(8, as_real(rim.thickness));
        lvlctr.set_real(9, as_real(rim.reach));
        lvlctr.set_real(10, as_real(rim.length));
        fatal_message("CHKAXI", kRimMeridian, kRefusedExit, FatalUnits::terminal_listing, 7);  // messages: CHKAXI 10
    }
    // Lines that meet at a sharp rim off the axis: the error grows with their length, whatever the points.
    const SharpRim sharp = sharpest_rim(m);
    if (sharp.node != 0) {
        lvlctr.set_int(4, sharp.node);
        lvlctr.set_real(5, as_real(sharp.angle));
        lvlctr.set_real(6, as_real(sharp.radius));
        lvlctr.set_int(7, sharp.element);
        lvlctr.set_real(8, as_real(sharp.size));
        lvlctr.set_real(9, as_real(sharp.length));
        fatal_message("CHKAXI", kSharpMeridian, kRefusedExit, FatalUnits::terminal_listing, 6);  // messages: CHKAXI 12
    }
    const ThinPlace p = thinnest_meridian_place(readings, points);
    if (p.node == 0) return;
    const MeridianReading* r = nullptr;
    for (const MeridianReading& q : readings)
        if (q.node == p.node) r = &q;
    const double limit = meridian_limit(*r);
    if (!(p.spacings(points) < limit * (1.0 - kFigureRounding))) return;
    if (!r->joined()) report_thin_place("CHKAXI", kThinMeridian, p, points, limit);
    // Faces joined at a rim off the axis (a wedge, a lens's edge, the corner of a rim): the figure is fixed
    // by the rim's angle, not by the line lengths, and only more points raise it.
    const double figure = p.spacings(points);
    lvlctr.set_int(4, p.node);
    lvlctr.set_real(5, as_real(p.distance));
    lvlctr.set_int(6, p.opposite);
    lvlctr.set_real(7, as_real(figure));
    lvlctr.set_int(8, points);
    lvlctr.set_real(9, as_real(limit));
    lvlctr.set_int(10, int32_t(std::ceil(points * limit / figure * (1.0 - kFigureRounding))));
    fatal_message("CHKAXI", kJoinedMeridian, kRefusedExit, FatalUnits::terminal_listing, 6);  // messages: CHKAXI 11
}

}  // namespace zeb
