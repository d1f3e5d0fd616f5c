// The extinction check of a surface pressure solved as a Fourier series (PRESSURE FOURIER, null field or
// coupled formulation). The surface values of a load case (pressure, normal velocity, incident wave) give
// inside the body a total field of 0; the null-field rows ask it only as moments about the origins, and a
// series that cannot hold the pressure (an elongated body seen from one centre) meets them with an error
// that the series one lower shares. Evaluated at points inside the body with the near-field kernels of the
// field stage, relative to the largest surface pressure, the field that remains bounds that error.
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
#include "solver/results/axisymmetric_field.h"
#include "solver/results/field_integrals.h"
#include "solver/results/field_kernels.h"
#include "solver/state/array_triples.h"
#include "solver/state/gauss_blocks.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

namespace {

using field_loop::FieldRun;
using field_loop::GridPoint;

constexpr std::string_view kKey = "SOLCN   ";
constexpr int32_t kExtinctionFigure = 19;   // the field inside the body, relative to the largest pressure
constexpr int32_t kExtinctionRefused = 20;  // that field above its bound: the run stops

// The bound of the field inside the body, relative to the largest surface pressure.
constexpr double kExtinctionLimit = 0.005;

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
// so many that at most kSurfaceNodes are. The rings through such a point take about kRingPoints azimuthal
// points on the widest ring (fewer in proportion on narrower ones): the field stage's count, a few per
// wavelength, does not integrate a kernel that close.
constexpr double kSurfaceDepths[] = {0.02, 0.05};
constexpr double kNearestDepth = 0.25;
constexpr double kEdgeAngle = 30.0;
constexpr int32_t kSurfaceNodes = 60;
constexpr double kRingPoints = 200.0;
// The line points of each generating line there, at least: fewer do not integrate a kernel kNearestDepth of
// the element's length from it.
constexpr int32_t kLinePoints = 16;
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

struct Point {
    double x, y, z;
};

// The largest circumference of a meridian's body in wavelengths, as the field stage sizes its rings.
double ring_wavelengths() {
    double rmax = 0.0;
    for (int32_t i = 1; i <= zebct3.n; ++i) rmax = std::max(rmax, std::abs(double(xyzpt1.xyz(1, i))));
    return std::max(2.0 * zebct1.pi * rmax / zebct2.wavelength, 1.0e-6);
}

bool meridian() { return zebct3.geometry == kGeometryAxi || zebct3.geometry == kGeometryOblique; }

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
    for (int32_t s = 1; s < kAxisSteps; ++s) {
        const double zp = zmin + (zmax - zmin) * s / kAxisSteps;
        if (!inside(0.0, zp)) continue;
        double nearest = std::numeric_limits<double>::infinity();
        for (int32_t i = 1; i <= zebct3.n; ++i)
            nearest = std::min(nearest, std::hypot(double(xyzpt1.xyz(1, i)), double(xyzpt1.xyz(3, i)) - zp));
        if (nearest > kAxisClearance * longest) points.push_back({0.0, 0.0, zp});
    }
    // Beside the surface: nodes off the axis drawn inward along the mean normal of their elements' chords
    // (kSurfaceDepths), kept where they fall inside.
    std::vector<double> nr(static_cast<std::size_t>(zebct3.n + 1)), nz(nr.size()), len(nr.size()), cnt(nr.size());
    for (int32_t iel = 1; iel <= zebct3.ne; ++iel) {
        const int32_t nnod = element_nodes(elemen.ityp(iel));
        int32_t node[kMaxElementNodes];
        float x[kMaxElementNodes], y[kMaxElementNodes], z[kMaxElementNodes];
        gather_element(iel, nnod, node, x, y, z);
        const double dr = double(x[nnod - 1]) - x[0], dz = double(z[nnod - 1]) - z[0], h = std::hypot(dr, dz);
        if (h <= 0.0) continue;
        for (int32_t m = 0; m < nnod; ++m) {
            const auto i = static_cast<std::size_t>(node[m]);
            nr[i] += dz / h;
            nz[i] -= dr / h;
            len[i] += h;
            cnt[i] += 1.0;
        }
    }
    double rmax = 0.0;
    int32_t off_axis = 0;
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        rmax = std::max(rmax, double(xyzpt1.xyz(1, i)));
        if (xyzpt1.xyz(1, i) > 0.0f) ++off_axis;
    }
    const double size = std::max(zmax - zmin, 2.0 * rmax);
    const double edge = 2.0 * std::cos(kEdgeAngle * zebct1.pi / 360.0);
    const int32_t stride = std::max(1, (off_axis + kSurfaceNodes - 1) / kSurfaceNodes);
    int32_t seen = 0;
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        const double r = xyzpt1.xyz(1, i), z = xyzpt1.xyz(3, i), a = std::hypot(nr[u], nz[u]);
        if (cnt[u] == 0.0 || a <= 0.0 || r <= 0.0) continue;
        const bool at_edge = cnt[u] >= 2.0 && a < edge * cnt[u] / 2.0;
        if (seen++ % stride != 0 && !at_edge) continue;
        for (const double depth : kSurfaceDepths) {
            const double step = std::max(depth * size, kNearestDepth * len[u] / cnt[u]) / a;
            for (const double s : {1.0, -1.0}) {
                const double rp = r + s * step * nr[u], zp = z + s * step * nz[u];
                if (rp > 0.0 && inside(rp, zp)) {
                    points.push_back({rp, 0.0, zp});
                    break;
                }
            }
        }
    }
    return points;
}

// The element grids of a three-dimensional body, NNOD nodes each, for the solid angle of the candidates.
struct ElementGrid {
    int32_t nnod;
    std::vector<GridPoint> grid;
};

// The nodes drawn toward the centre of the mesh's box, kept where the elements' rule sees the whole solid
// angle of the closed surface round them.
std::vector<Point> body_points(const std::vector<ElementGrid>& grids) {
    double lo[3], hi[3];
    for (int32_t c = 0; c < 3; ++c) {
        lo[c] = std::numeric_limits<double>::infinity();
        hi[c] = -lo[c];
        for (int32_t i = 1; i <= zebct3.n; ++i) {
            lo[c] = std::min(lo[c], double(xyzpt1.xyz(c + 1, i)));
            hi[c] = std::max(hi[c], double(xyzpt1.xyz(c + 1, i)));
        }
    }
    const double centre[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    const int32_t per_node = static_cast<int32_t>(std::size(kFractions));
    const int32_t stride = std::max(1, (zebct3.n * per_node + kMaxBodyPoints - 1) / kMaxBodyPoints);
    std::vector<Point> points;
    for (int32_t i = 1; i <= zebct3.n; i += stride) {
        for (const double f : kFractions) {
            double p[3];
            for (int32_t c = 0; c < 3; ++c) p[c] = centre[c] + f * (xyzpt1.xyz(c + 1, i) - centre[c]);
            double angle = 0.0;
            for (const ElementGrid& e : grids) {
                for (const GridPoint& g : e.grid) {
                    const double d[3] = {g.y[0] - p[0], g.y[1] - p[1], g.y[2] - p[2]};
                    const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                    angle += g.wj * (d[0] * g.n[0] + d[1] * g.n[1] + d[2] * g.n[2]) / (g.aj * r * r * r);
                }
            }
            if (std::abs(angle / (4.0 * zebct1.pi) - 1.0) <= kSolidAngleTolerance) points.push_back({p[0], p[1], p[2]});
        }
    }
    return points;
}

// Load cases whose field is judged: those solved, less the plug-in's waves, which have no value off the nodes.
bool judged_case(int32_t l) {
    const int32_t kind = zebct3.load_kind(l);
    if (kind == kScattering) return ondpl2(l) > 0;
    return true;
}

// Load case L's incident wave at P; at a point off a meridian's axis its mean round the ring, the part of
// harmonic 0 that the ring integrals of the surface values meet (the wave itself when it runs along the axis).
dcomplex incident_wave(int32_t l, const Point& p, bool axi) {
    if (!axi || p.x == 0.0) return incident_wave_at(l, p.x, p.y, p.z);
    dcomplex sum{};
    for (int32_t j = 0; j < kRingWaveSamples; ++j) {
        const double phi = 2.0 * zebct1.pi * j / kRingWaveSamples;
        sum += incident_wave_at(l, p.x * std::cos(phi), p.x * std::sin(phi), p.z);
    }
    return sum / static_cast<double>(kRingWaveSamples);
}

// Load case L's figure on the terminal and the listing, and the run stopped above the bound.
void judge(int32_t l, double figure) {
    nwpage(2);
    lvlctr.set_int(4, l);
    lvlctr.set_real(5, static_cast<float>(figure));
    vormsg(kKey, lunit.term_out, kExtinctionFigure);  // messages: SOLCN 19
    vormsg(kKey, lunit.listing, kExtinctionFigure);
    if (figure <= kExtinctionLimit) return;
    lvlctr.set_int(4, l);
    lvlctr.set_real(5, static_cast<float>(figure));
    lvlctr.set_real(6, static_cast<float>(kExtinctionLimit));
    fatal_message(kKey, kExtinctionRefused, kRefusedExit, FatalUnits::terminal_listing, 6);  // messages: SOLCN 20
}

}  // namespace

bool extinction_judged() {
    if (zebct3.pressure_form != kFourier || zebct3.generation != 0) return false;
    if (zebct3.formulation != kNullField && zebct3.formulation != kCoupling) return false;
    return zebct3.geometry == kGeometry3D || zebct3.harmonic == 0;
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
    if (axi) {
        gauss1.ng1 = std::max(ng1_given, kLinePoints);
        gauss1.ng2 = std::max(ng2_given, static_cast<int32_t>(kRingPoints / ring_wavelengths()));
        cgauss(3);
    }
    const int32_t ng2 = gauss1.ng2;

    // Every element's nodes, loads and Gauss grid (its table on a meridian) once.
    struct Element {
        int32_t nnod;
        int32_t node[kMaxElementNodes];
        ElementLoads vn{};
        std::vector<GridPoint> grid;
        float x[kMaxElementNodes], y[kMaxElementNodes], z[kMaxElementNodes];
    };
    std::vector<Element> elements(static_cast<std::size_t>(zebct3.ne));
    std::vector<ElementGrid> grids;
    for (int32_t iel = 1; iel <= zebct3.ne; ++iel) {
        Element& e = elements[static_cast<std::size_t>(iel - 1)];
        e.nnod = element_nodes(elemen.ityp(iel));
        gather_element(iel, e.nnod, e.node, e.x, e.y, e.z);
        if (run.velocity) element_loads(e.nnod, e.node, e.x, e.y, e.z, e.vn);
        if (axi) continue;
        MeridianWork work;
        field_loop::element_geometry(run, e.nnod, e.x, e.y, e.z, work);
        e.grid.resize(static_cast<std::size_t>(gauss1.ng1 * gauss1.ng2));
        field_loop::copy_grid(gauss1.ng1, gauss1.ng2, e.grid.data());
        grids.push_back({e.nnod, e.grid});
    }
    const std::vector<Point> points = axi ? axis_points() : body_points(grids);
    grids.clear();

    // The scattered field of every load case at every point, element after element.
    const int64_t np = static_cast<int64_t>(points.size());
    std::vector<dcomplex> field(static_cast<std::size_t>(np * cases));
    const double scale = zebct2.k * 0.25 / zebct1.pi;
    for (Element& e : elements) {
        MeridianWork work;
        if (axi) field_loop::element_geometry(run, e.nnod, e.x, e.y, e.z, work);
        for (int64_t j = 0; j < np; ++j) {
            const Point& p = points[static_cast<std::size_t>(j)];
            dcomplex fh[kMaxElementNodes] = {}, fg[kMaxElementNodes] = {};
            if (axi)
                ifaxi(p.x, p.z, work, fh, fg);
            else
                field_loop::near_integrals(run, e.nnod, e.grid.data(), static_cast<int32_t>(e.grid.size()), p.x, p.y,
                                           p.z, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), fh, fg);
            for (int32_t l = 1; l <= cases; ++l) {
                dcomplex sum{}, velocity{};
                for (int32_t m = 1; m <= e.nnod; ++m) {
                    sum += fh[m - 1] * matri9.b((l - 1) * ld + e.node[m - 1]);
                    if (run.velocity && field_loop::has_velocity_term(l)) velocity += fg[m - 1] * e.vn(m, l);
                }
                field[static_cast<std::size_t>((l - 1) * np + j)] -=
                    scale * dcomplex(0.0, 1.0) * sum + velocity * 0.25 / zebct1.pi;
            }
        }
        gauss1.ng2 = ng2;  // the ring count that element_geometry set for this element
    }
    if (axi) libaxi();
    gauss1.ng1 = ng1_given;
    gauss1.ng2 = ng2_given;

    for (int32_t l = 1; l <= cases; ++l) {
        if (zebct3.load_kind(l) == kScattering && ondpl2(l) == 0) continue;
        if (!judged_case(l) || np == 0) continue;
        double largest = 0.0;
        for (int32_t i = 1; i <= n; ++i) largest = std::max(largest, std::abs(matri9.b((l - 1) * ld + i)));
        double worst = 0.0;
        for (int64_t j = 0; j < np; ++j) {
            const Point& p = points[static_cast<std::size_t>(j)];
            dcomplex total = field[static_cast<std::size_t>((l - 1) * np + j)];
            if (zebct3.load_kind(l) == kScattering) total += incident_wave(l, p, axi);
            worst = std::max(worst, std::abs(total));
        }
        const double figure = largest > 0.0 ? worst / largest : (worst > 0.0 ? 1.0 : 0.0);
        judge(l, std::isfinite(figure) ? figure : 1.0);
    }
}

}  // namespace zeb
