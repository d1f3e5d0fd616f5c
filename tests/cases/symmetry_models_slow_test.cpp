// Whole solver runs of spheres cut by their planes of symmetry, each compared with the run of the whole
// sphere and with the exact solution: the half, quarter and eighth of a pulsating sphere under symmetric load
// planes; the half of a rigid sphere in a plane wave; parts of a sphere whose hemispheres move in opposite
// directions under an antisymmetric load plane; and the whole sphere given with planes of its geometry only,
// solved as one system (matrix and field completed over the images) or as decomposition cases (DECOMPOS).
// A model and the whole sphere are exact mirror images of each other, so their surface pressures (matched by
// node position), far and near fields, impedances and self-scattering coefficients agree to rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/listing.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

using zebtest::cplx;
using zebtest::SphereLoad;
using zebtest::SphereMesh;
using Point = std::array<double, 3>;
constexpr double kPi = 3.141592653589793;
constexpr double kRadius = 1.0;
constexpr double kKa = 1.0;
const cplx kU = 1.0e-6;  // normal displacement of the moving surface (m)

// A model against the whole sphere: the same numbers to rounding. The impedance and the self-scattering
// coefficient are read from the listing, where they have five digits (D11.4): the same to the printed digits.
constexpr double kSame = 1.0e-6;
constexpr double kSamePrinted = 1.0e-4;
// An error that no value was there to measure.
constexpr double kMissing = 1.0e9;

double length(const Point& p) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); }

// ---- Planes, meshes and commands ----

enum class Plane { kXOY, kXOZ, kYOZ };
using Planes = std::vector<Plane>;

const char* name(Plane p) { return p == Plane::kXOY ? "XOY" : p == Plane::kXOZ ? "XOZ" : "YOZ"; }
// The coordinate (0 x, 1 y, 2 z) that the mirror in the plane negates.
int normal_axis(Plane p) { return p == Plane::kXOY ? 2 : p == Plane::kXOZ ? 1 : 0; }

enum class Elements { kQuadrilaterals, kTriangles };
const char* name(Elements e) { return e == Elements::kQuadrilaterals ? "quadrilaterals" : "triangles"; }

// The node list of an element E of NNE nodes whose nodes have been mirrored, TURNED after an odd count of
// mirrors: the element has turned over (its normal would point inward), so its corners change places across
// one side, 1 with 2 (and 3 with 4 on a quadrilateral), the mid-sides with them. That keeps the triangle's
// third corner, at which its rule collapses its square, and maps the quadrilateral's tensor rule onto
// itself, so that the mirrored element is integrated on the mirror images of the original's points, as the
// solver integrates the image of a generating element. (The generator's own octants order their triangles
// otherwise; on them the whole sphere and a model differ by the rule's error, 1.4e-5.)
std::array<int32_t, 8> mirrored(const std::array<int32_t, 8>& e, int nne, bool turned) {
    if (!turned) return e;
    return nne == 6 ? std::array<int32_t, 8>{e[1], e[0], e[2], e[3], e[5], e[4]}
                    : std::array<int32_t, 8>{e[1], e[0], e[3], e[2], e[4], e[6], e[5], e[7]};
}

// The sphere of DIVISIONS (4: 290 or 258 nodes; 2: 74 quadrilateral nodes) elements per cube or octahedron edge, built
// from its part in the octant x, y, z > 0 and the mirror images of that part, or its part on the positive side of every
// plane of CUT (kept by element centre); the nodes numbered in order of first use.
SphereMesh sphere(Elements elements, const Planes& cut, int divisions = 4) {
    const auto positive = [](const Point& c) { return c[0] > 0.0 && c[1] > 0.0 && c[2] > 0.0; };
    const SphereMesh octant = elements == Elements::kQuadrilaterals
                                  ? zebtest::sphere_of_quadrilaterals(divisions, kRadius, positive)
                                  : zebtest::sphere_of_triangles(divisions, kRadius, positive);
    SphereMesh mesh;
    mesh.nne = octant.nne;
    std::map<Point, int32_t> numbers;
    for (int signs = 0; signs < 8; ++signs) {
        const Point s = {signs & 1 ? -1.0 : 1.0, signs & 2 ? -1.0 : 1.0, signs & 4 ? -1.0 : 1.0};
        if (std::any_of(cut.begin(), cut.end(), [&](Plane p) { return s[normal_axis(p)] < 0.0; })) continue;
        const bool turned = s[0] * s[1] * s[2] < 0.0;
        for (const auto& e : octant.elements) {
            std::array<int32_t, 8> image{};
            for (int k = 0; k < octant.nne; ++k) {
                const Point& p = octant.nodes[std::size_t(e[k] - 1)];
                const Point q = {s[0] * p[0], s[1] * p[1], s[2] * p[2]};
                const auto [it, added] = numbers.try_emplace(q, int32_t(mesh.nodes.size()) + 1);
                if (added) mesh.nodes.push_back(q);
                image[k] = it->second;
            }
            mesh.elements.push_back(mirrored(image, octant.nne, turned));
        }
    }
    return mesh;
}

// The planes of a SYMMETRY command: each a plane of the geometry, with a symmetric or antisymmetric load or
// free (no load symmetry: the whole mesh given). The mesh of a model is the part on the positive side of
// its load planes.
struct Symmetry {
    Planes symmetric, antisymmetric, free;
    bool decompose = false;

    Planes load_planes() const {
        Planes p = symmetric;
        p.insert(p.end(), antisymmetric.begin(), antisymmetric.end());
        return p;
    }
    std::string command() const {
        if (symmetric.empty() && antisymmetric.empty() && free.empty()) return "";
        auto planes = [](const Planes& list) {
            std::string s;
            for (Plane p : list) s += std::string("PLANE ") + name(p) + "\n";
            return s;
        };
        std::string s = "SYMMETRY\nGEOMETRY SYMMETRI\n" + planes(symmetric) + planes(antisymmetric) + planes(free);
        if (!symmetric.empty()) s += "LOAD SYMMETRI\n" + planes(symmetric);
        if (!antisymmetric.empty()) s += "LOAD ANTISYMM\n" + planes(antisymmetric);
        if (decompose) s += "DECOMPOS\n";
        return s + "\n";
    }
    std::string describe() const {
        std::string s;
        for (Plane p : symmetric) s += std::string(" ") + name(p) + " symmetric";
        for (Plane p : antisymmetric) s += std::string(" ") + name(p) + " antisymmetric";
        for (Plane p : free) s += std::string(" ") + name(p) + " free";
        return s.empty() ? " whole sphere" : s + (decompose ? " DECOMPOS" : "");
    }
};

// The load cases of a run.
enum class Load {
    kPulsating,            // uniform normal displacement kU
    kPlaneWaveAlongZ,      // rigid sphere in a plane wave of unit amplitude travelling along +z
    kHemispheres,          // normal displacement kU on z > 0, -kU on z < 0, none on the nodes of z = 0
    kObliqueWaveAndSource  // a plane wave along (theta, phi) = (60, 30) degrees; a point source inside
};

SphereLoad plane_wave(double theta, double phi) {
    SphereLoad l;
    l.kind = SphereLoad::kPlaneWave;
    l.theta_deg = theta;
    l.phi_deg = phi;
    return l;
}

std::string load_commands(Load load, const SphereMesh& mesh) {
    std::vector<Point> radial;
    for (const Point& p : mesh.nodes) {
        const double r = length(p);
        const double side = load != Load::kHemispheres ? 1.0 : p[2] > 0.0 ? 1.0 : p[2] < 0.0 ? -1.0 : 0.0;
        radial.push_back({side * p[0] / r, side * p[1] / r, side * p[2] / r});
    }
    SphereLoad moving;
    moving.u = kU;
    SphereLoad source;
    source.kind = SphereLoad::kPointSource;
    source.source = {0.3, -0.2, 0.25};
    source.strength = 2.0;
    std::vector<SphereLoad> loads;
    switch (load) {
        case Load::kPulsating:
        case Load::kHemispheres:
            loads = {moving};
            break;
        case Load::kPlaneWaveAlongZ:
            loads = {plane_wave(0.0, 0.0)};
            break;
        case Load::kObliqueWaveAndSource:
            loads = {plane_wave(60.0, 30.0), source};
            break;
    }
    std::ostringstream s;
    s.precision(10);
    zebtest::detail::load_commands(s, loads, radial);
    return s.str();
}

zebtest::SphereRun run_options() {
    zebtest::SphereRun run;
    run.set_ka(kKa, kRadius);
    return run;
}

// ---- The fields requested ----

// Far field: theta 60 at phi 0 to 360 by 45 degrees, and phi 30 at theta 0 to 180 by 30: directions in
// the planes, on their lines of intersection (the poles) and off them, some with their mirror images among
// the points and some without.
const std::string kFarField = "FARFIELD\nTHETA 60\nSPAN PHI 0 360\nSTEP 45\nPHI 30\nSPAN THETA 0 180\nSTEP 30\n\n";
// Near field: points on no plane, on one and on two, and a half circle of radius 2.5 in the plane XOZ.
const std::vector<Point> kNearPoints = {{1.2, -2.0, 1.7},  {3.0, 4.0, 0.0}, {0.0, 2.0, 2.5},
                                        {-2.0, 0.0, -2.0}, {0.0, 0.0, 2.0}, {2.5, 0.0, 0.0}};
std::string near_field_command() {
    std::ostringstream s;
    s << "NEARFIEL\nNODES NUMBER " << kNearPoints.size() << '\n';
    for (const Point& p : kNearPoints) s << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
    s << "PATTERN BISTATIC\nPHI 0\nDISTANCE 2.5\nSPAN THETA 0 180\nSTEP 45\n\n";
    return s.str();
}
const std::string kImpedance = "IMPEDANC RADIATIO\nREFERENC\nVELOCITY AVERAGE\n";
// The self-scattering of the radiation case 2 in the scattering case 1 (with kObliqueWaveAndSource).
const std::string kSelfScattering = "SELFDIFF\nPAIR\n2 1\n\n";

// A diagram of the requests: its global number (far field j, near field 80 + j) and its points, unit
// directions for the far field.
struct Diagram {
    int g;
    bool far;
    std::vector<Point> points;
};

Point direction(double theta_deg, double phi_deg) {
    const double t = theta_deg * kPi / 180.0, f = phi_deg * kPi / 180.0;
    return {std::sin(t) * std::cos(f), std::sin(t) * std::sin(f), std::cos(t)};
}

std::vector<Diagram> diagrams() {
    Diagram ring{1, true, {}}, meridian{2, true, {}}, points{81, false, kNearPoints}, circle{82, false, {}};
    for (int d = 0; d <= 8; ++d) ring.points.push_back(direction(60.0, 45.0 * d));
    for (int d = 0; d <= 6; ++d) meridian.points.push_back(direction(30.0 * d, 30.0));
    for (int d = 0; d <= 4; ++d) {
        const Point u = direction(45.0 * d, 0.0);
        circle.points.push_back({2.5 * u[0], 2.5 * u[1], 2.5 * u[2]});
    }
    return {ring, meridian, points, circle};
}

// ---- The runs ----

struct Result {
    SphereMesh mesh;
    zebtest::SurfacePressures surface;
    zebtest::FieldValues fields;
    std::vector<cplx> impedances;       // Z of each radiation load case, from the listing
    std::vector<cplx> self_scattering;  // D of each pair, from the listing
    bool ran = false;                   // the run ended with code 0 and its surface solution was kept
    bool residual_refused = false;      // stopped by its surface equation's residual, its solution kept
};

// Stage observer for the nodal null field, whose run the residual of its surface equation may stop before the
// surface printing: keeps the solved nodal pressures as keep_solution does, when that residual is formed.
void keep_solution_at_residual(std::string_view stage, int32_t) {
    if (stage != "chkres") return;
    const int32_t n = zeb::zebct3.n, cases = zeb::zebct3.load_cases;
    std::ofstream out(zebtest::kSolutionFile, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&n), sizeof n);
    out.write(reinterpret_cast<const char*>(&cases), sizeof cases);
    for (int32_t l = 1; l <= cases; ++l)
        out.write(reinterpret_cast<const char*>(&zeb::matri9.b(int64_t{l - 1} * zeb::matri9.ld + 1)),
                  std::streamsize(sizeof(std::complex<double>)) * n);
}

// The values "re im" of the listing lines "LABEL ..." ("Z =", "D ="), none when the run was not asked for them
// (REQUEST, its command, not among REQUESTS).
std::vector<cplx> labelled(const std::string& lst, const std::string& requests, const std::string& request,
                           const std::string& label) {
    std::vector<cplx> out;
    if (requests.find(request) == std::string::npos) return out;
    for (const std::vector<double>& v : zebtest::labelled_lines(lst, label)) out.push_back({v[0], v[1]});
    return out;
}

// One whole run on MESH with the SYMMETRY command of SYM, the load cases of LOAD, the far and near fields
// and the commands REQUESTS (the impedance, the self-scattering).
// SOLVING, when given, replaces the Helmholtz formulation and its INTEGRAT command; with RESIDUAL_REFUSED the run
// must stop on its surface equation's residual (SOLCN 25) and its solved pressures are kept alone.
Result run(const SphereMesh& mesh, const Symmetry& sym, Load load, const std::string& requests = "",
           const std::string& solving = "", bool residual_refused = false) {
    std::string commands = "* symmetry models\nLANGUAGE ENGLISH\n" + zebtest::mesh_commands(mesh) + sym.command() +
                           "EXTERNAL\n0 0 10\n" + load_commands(load, mesh) +
                           zebtest::detail::run_commands(run_options());
    const std::string helmholtz = "SOLVING HELMHOLT\nINTEGRAT\n4 4\n";
    if (!solving.empty()) commands.replace(commands.find(helmholtz), helmholtz.size(), solving);
    commands.insert(commands.rfind("END\n"), requests + kFarField + near_field_command());
    zebtest::TempDir dir;
    zebtest::FieldKeeper fields;
    const zebtest::SolverRun r = zebtest::run_solver_in_child(
        commands, residual_refused ? keep_solution_at_residual : zebtest::keep_solution, "sphere", &fields);
    const std::string lst = zebtest::read_file("sphere.lst");
    Result res{mesh, zebtest::read_solution(), zebtest::read_fields(), {}, {}};
    if (residual_refused) {
        res.residual_refused = r.exit_code == 3 && r.terminal.find("Message: SOLCN 25") != std::string::npos;
        res.ran = res.residual_refused && res.surface.n == int(mesh.nodes.size());
        if (!res.ran) ADD_FAILURE() << "not stopped by the residual with its solution kept\n" << r.terminal;
        return res;
    }
    if (r.exit_code != 0) {
        ADD_FAILURE() << "the run ended with code " << r.exit_code << "\n" << r.terminal;
    } else if (res.surface.n != int(mesh.nodes.size())) {
        ADD_FAILURE() << "no surface solution of " << mesh.nodes.size() << " nodes\n" << r.terminal;
    } else {
        res.ran = true;
    }
    if (r.exit_code == 0) {
        res.impedances = labelled(lst, requests, "IMPEDANC", "Z =");
        res.self_scattering = labelled(lst, requests, "SELFDIFF", "D =");
    }
    return res;
}

// ---- The comparisons ----

using zebtest::worst_relative;

// The errors of a run, each the largest difference relative to the largest reference value of its load
// case and diagram, the largest over the load cases and diagrams.
struct Errors {
    double surface = 0.0, far = 0.0, near = 0.0, impedance = 0.0, self_scattering = 0.0;
};

// The values a run is compared with: the surface pressure at a node position, the field at a direction (far)
// or point (near), load case L from 1.
struct Reference {
    std::function<cplx(const Point&, int)> surface;
    std::function<cplx(const Point&, bool, int)> field;
    std::vector<cplx> impedances, self_scattering;
};

Errors compare(const Result& r, const Reference& ref, int cases) {
    Errors e;
    for (int l = 1; l <= cases; ++l) {
        std::vector<cplx> got, want;
        if (r.surface.n > 0) {
            for (int i = 1; i <= r.surface.n; ++i) {
                got.push_back(r.surface.at(i, l));
                want.push_back(ref.surface(r.mesh.nodes[std::size_t(i - 1)], l));
            }
        }
        e.surface = std::max(e.surface, worst_relative(got, want));
        for (const Diagram& d : diagrams()) {
            got.clear();
            want.clear();
            if (r.fields.has(d.g) && r.fields.diagram(d.g).points == int(d.points.size())) {
                for (std::size_t k = 0; k < d.points.size(); ++k) {
                    got.push_back(r.fields.at(d.g, int(k) + 1, l));
                    want.push_back(ref.field(d.points[k], d.far, l));
                }
            }
            double& slot = d.far ? e.far : e.near;
            slot = std::max(slot, worst_relative(got, want));
        }
    }
    if (!ref.impedances.empty()) e.impedance = worst_relative(r.impedances, ref.impedances);
    if (!ref.self_scattering.empty()) e.self_scattering = worst_relative(r.self_scattering, ref.self_scattering);
    return e;
}

// The whole sphere's run as the reference of a model: its surface pressure at the node of the same position.
Reference whole(const Result& w) {
    auto index = std::make_shared<std::map<Point, int>>();
    for (std::size_t i = 0; i < w.mesh.nodes.size(); ++i) (*index)[w.mesh.nodes[i]] = int(i) + 1;
    Reference ref;
    ref.surface = [&w, index](const Point& p, int l) {
        const auto it = index->find(p);
        return it == index->end() || w.surface.n == 0 ? cplx(kMissing) : w.surface.at(it->second, l);
    };
    ref.field = [&w](const Point& p, bool far, int l) {
        for (const Diagram& d : diagrams()) {
            if (d.far != far || !w.fields.has(d.g)) continue;
            for (std::size_t k = 0; k < d.points.size(); ++k)
                if (d.points[k] == p) return w.fields.at(d.g, int(k) + 1, l);
        }
        return cplx(kMissing);
    };
    ref.impedances = w.impedances;
    ref.self_scattering = w.self_scattering;
    return ref;
}

void print(const std::string& what, const Errors& e) {
    std::cout << what << ": surface " << e.surface << ", far field " << e.far << ", near field " << e.near
              << ", impedance " << e.impedance << ", self-scattering " << e.self_scattering << '\n';
}

// ---- The exact solutions ----

const double kK = run_options().k();
const double kRho = run_options().density;
const double kOmega = run_options().omega();

cplx pulsating(double r) { return zebtest::pulsating_sphere_pressure(kRho, kOmega, kK, kRadius, kU, r); }

// The pulsating sphere: p(r) near, r p(r) exp(-ikr) far, and the radiation impedance force over normal
// velocity (v = -i omega u).
Reference exact_pulsating() {
    Reference ref;
    ref.surface = [](const Point&, int) { return pulsating(kRadius); };
    ref.field = [](const Point& p, bool far, int) {
        return far ? pulsating(kRadius) * kRadius * std::exp(cplx(0.0, -kK * kRadius)) : pulsating(length(p));
    };
    ref.impedances = {pulsating(kRadius) * 4.0 * kPi * kRadius * kRadius / cplx(0.0, -kOmega * std::abs(kU))};
    return ref;
}

// The rigid sphere in the plane wave along +z: the total surface pressure; the scattered field
//   p_s = -sum_n i^n (2n + 1) j_n'(ka) / h_n'(ka) h_n(kr) P_n(cos theta)
// near, and (a / 2) F(theta) far.
cplx scattered(double kr, double cos_theta) {
    namespace d = zebtest::detail;
    const double ka = kK * kRadius;
    cplx sum = 0.0, in = 1.0;  // i^n
    for (unsigned n = 0; n < d::series_terms(kr); ++n) {
        const cplx h(std::sph_bessel(n, kr), std::sph_neumann(n, kr));
        sum -= in * double(2 * n + 1) * d::sph_derivative(d::jn, n, ka) / d::hn_prime(n, ka) * h *
               std::legendre(n, cos_theta);
        in *= cplx(0.0, 1.0);
    }
    return sum;
}

Reference exact_rigid_sphere() {
    Reference ref;
    const double ka = kK * kRadius;
    ref.surface = [ka](const Point& p, int) { return zebtest::rigid_sphere_surface_pressure(ka, p[2] / length(p)); };
    ref.field = [ka](const Point& p, bool far, int) {
        const double c = p[2] / length(p);
        return far ? kRadius / 2.0 * zebtest::rigid_sphere_form_function(ka, c) : scattered(kK * length(p), c);
    };
    return ref;
}

// The oblique plane wave (60, 30) on the rigid sphere (load case 1) and the point source of strength 2 inside
// it (case 2), whose field outside the surface moving as the source's field is its free field
// q exp(ik|x - s|) / |x - s|, far away q exp(-ik x.s) in the direction x.
Reference exact_oblique_wave_and_source() {
    Reference ref;
    const double ka = kK * kRadius;
    const Point d = direction(60.0, 30.0), s = {0.3, -0.2, 0.25};
    constexpr double q = 2.0;
    auto cosine = [d](const Point& p) { return (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / length(p); };
    auto from_source = [s](const Point& p) { return length({p[0] - s[0], p[1] - s[1], p[2] - s[2]}); };
    ref.surface = [=](const Point& p, int l) {
        return l == 1 ? zebtest::rigid_sphere_surface_pressure(ka, cosine(p))
                      : zebtest::point_source_pressure(q, kK, from_source(p));
    };
    ref.field = [=](const Point& p, bool far, int l) {
        if (l == 1)
            return far ? kRadius / 2.0 * zebtest::rigid_sphere_form_function(ka, cosine(p))
                       : zebtest::rigid_sphere_scattered_pressure(ka, kK * length(p), cosine(p));
        if (!far) return zebtest::point_source_pressure(q, kK, from_source(p));
        return q * std::exp(cplx(0.0, -kK * (p[0] * s[0] + p[1] * s[1] + p[2] * s[2])));
    };
    return ref;
}

// The hemispheres moving in opposite radial directions: the normal displacement U sign(cos theta) has the
// Legendre coefficients u_n = U (P_{n-1}(0) - P_{n+1}(0)) of odd n, each radiating
//   p_n(r, theta) = rho omega^2 u_n h_n(kr) / (k h_n'(ka)) P_n(cos theta),
// far away r p exp(-ikr) = sum rho omega^2 u_n (-i)^(n+1) / (k^2 h_n'(ka)) P_n(cos theta). The step of the
// displacement makes the series on the surface converge as n^(-3/2): 4000 terms. The ratios of the Hankel
// functions come from the upward recurrence of rho_n = h_{n-1} / h_n, which the growth of h_n keeps stable.
class Hemispheres {
public:
    static constexpr int kTerms = 4000;

    // The pressure at P (radius at least a), or the far field in the direction P.
    cplx operator()(const Point& p, bool far) const {
        const double x = kK * kRadius, c = p[2] / length(p);
        const std::vector<cplx> rho_a = ratios(x);
        std::vector<cplx> rho_r;
        if (!far) rho_r = ratios(kK * length(p));
        const cplx h0a = h0(x);
        // h_n(kr) / h_n(ka) and 1 / h_n(ka), carried from n = 0.
        cplx radial = far ? 0.0 : h0(kK * length(p)) / h0a, inverse = 1.0 / h0a, minus_i = cplx(0.0, -1.0);
        double pn_1 = 1.0, pn = c, zero_1 = 1.0, zero = 0.0;  // P_{n-1}, P_n at cos theta and at 0
        cplx sum = 0.0;
        for (int n = 1; n < kTerms; ++n) {
            if (!far) radial *= rho_a[std::size_t(n)] / rho_r[std::size_t(n)];
            inverse *= rho_a[std::size_t(n)];
            minus_i *= cplx(0.0, -1.0);
            const double zero_next = -double(n) * zero_1 / double(n + 1);          // P_{n+1}(0), P_n(0) = 0 for odd n
            const cplx to_derivative = rho_a[std::size_t(n)] - double(n + 1) / x;  // h_n'(ka) / h_n(ka)
            if (n % 2 == 1) {
                const double u = std::abs(kU) * (zero_1 - zero_next);
                sum += far ? u * minus_i * inverse / to_derivative / (kK * kK) * pn
                           : u * radial / (kK * to_derivative) * pn;
            }
            const double pn_next = ((2.0 * n + 1.0) * c * pn - double(n) * pn_1) / double(n + 1);
            pn_1 = pn;
            pn = pn_next;
            zero_1 = zero;
            zero = zero_next;
        }
        return kRho * kOmega * kOmega * sum;
    }

private:
    static cplx h0(double x) { return {std::sph_bessel(0, x), std::sph_neumann(0, x)}; }
    // rho_n = h_{n-1}(x) / h_n(x) for n = 1 .. kTerms - 1 (at [n]).
    static std::vector<cplx> ratios(double x) {
        std::vector<cplx> rho(kTerms);
        rho[1] = h0(x) / cplx(std::sph_bessel(1, x), std::sph_neumann(1, x));
        for (int n = 1; n + 1 < kTerms; ++n)
            rho[std::size_t(n + 1)] = 1.0 / ((2.0 * n + 1.0) / x - rho[std::size_t(n)]);
        return rho;
    }
};

Reference exact_hemispheres() {
    Reference ref;
    ref.surface = [](const Point& p, int) { return Hemispheres()(p, false); };
    ref.field = [](const Point& p, bool far, int) { return Hemispheres()(p, far); };
    return ref;
}

Reference exact(Load load) {
    switch (load) {
        case Load::kPulsating: {
            Reference ref = exact_pulsating();
            ref.impedances.clear();  // compared where IMPEDANC is asked for
            return ref;
        }
        case Load::kPlaneWaveAlongZ:
            return exact_rigid_sphere();
        case Load::kHemispheres:
            return exact_hemispheres();
        case Load::kObliqueWaveAndSource:
            return exact_oblique_wave_and_source();
    }
    return {};
}

// ---- The checks ----

struct Model {
    Elements elements;
    Symmetry symmetry;
};

// Half (XOY), quarter (XOY, XOZ) and eighth (all three) of the pulsating sphere, every plane a symmetric
// load plane: the surface pressure, the far and near fields and the impedance of the whole sphere, and the
// exact ones within twice the error of the mesh (the whole spheres measured 9.4e-4 on the surface, 8.5e-4
// far, 8.4e-4 near and 1.1e-3 on the impedance).
TEST(SymmetryModels, PulsatingSphereHalfQuarterAndEighthMatchTheWholeSphereAndTheExactSolution) {
    using P = Plane;
    const Model models[] = {
        {Elements::kQuadrilaterals, {{P::kXOY}, {}, {}}},
        {Elements::kQuadrilaterals, {{P::kXOY, P::kXOZ}, {}, {}}},
        {Elements::kQuadrilaterals, {{P::kXOY, P::kXOZ, P::kYOZ}, {}, {}}},
        {Elements::kTriangles, {{P::kXOZ, P::kYOZ}, {}, {}}},
        {Elements::kTriangles, {{P::kYOZ, P::kXOY, P::kXOZ}, {}, {}}},
    };
    std::map<Elements, Result> wholes;
    for (Elements e : {Elements::kQuadrilaterals, Elements::kTriangles}) {
        SCOPED_TRACE("whole sphere");
        wholes.emplace(e, run(sphere(e, {}), {}, Load::kPulsating, kImpedance));
        const Errors x = compare(wholes.at(e), exact_pulsating(), 1);
        print(std::string(name(e)) + " whole vs exact", x);
    }
    for (const Model& m : models) {
        const std::string what = name(m.elements) + m.symmetry.describe();
        SCOPED_TRACE(what);
        const Result r = run(sphere(m.elements, m.symmetry.load_planes()), m.symmetry, Load::kPulsating, kImpedance);
        if (!r.ran) continue;
        const Errors w = compare(r, whole(wholes.at(m.elements)), 1);
        const Errors x = compare(r, exact_pulsating(), 1);
        print(what + " vs whole", w);
        print(what + " vs exact", x);
        EXPECT_LT(w.surface, kSame);
        EXPECT_LT(w.far, kSame);
        EXPECT_LT(w.near, kSame);
        EXPECT_LT(w.impedance, kSamePrinted);
        EXPECT_LT(x.surface, 0.002);
        EXPECT_LT(x.far, 0.002);
        EXPECT_LT(x.near, 0.002);
        EXPECT_LT(x.impedance, 0.0025);
    }
}

// The half of the rigid sphere on y > 0 in the plane wave along z (XOZ a symmetric load plane): the whole
// sphere's surface pressure and scattered fields, and the partial-wave series within twice the error of the
// mesh (the whole spheres measured at most 2.5e-3 on the surface, 1.9e-3 far and 2.2e-3 near).
TEST(SymmetryModels, RigidSphereHalfInAPlaneWaveMatchesTheWholeSphereAndTheSeries) {
    for (Elements e : {Elements::kQuadrilaterals, Elements::kTriangles}) {
        const std::string what = name(e);
        SCOPED_TRACE(what);
        const Result w = run(sphere(e, {}), {}, Load::kPlaneWaveAlongZ);
        const Symmetry half{{Plane::kXOZ}, {}, {}};
        const Result r = run(sphere(e, {Plane::kXOZ}), half, Load::kPlaneWaveAlongZ);
        if (!r.ran) continue;
        const Errors ew = compare(r, whole(w), 1);
        const Errors ex = compare(r, exact_rigid_sphere(), 1);
        print(what + " whole vs series", compare(w, exact_rigid_sphere(), 1));
        print(what + half.describe() + " vs whole", ew);
        print(what + half.describe() + " vs series", ex);
        EXPECT_LT(ew.surface, kSame);
        EXPECT_LT(ew.far, kSame);
        EXPECT_LT(ew.near, kSame);
        EXPECT_LT(ex.surface, 0.005);
        EXPECT_LT(ex.far, 0.005);
        EXPECT_LT(ex.near, 0.005);
    }
}

// The hemispheres z > 0 and z < 0 moving in opposite radial directions: XOY an antisymmetric load plane,
// alone or with symmetric planes XOZ and YOZ, gives the whole sphere's run with the same displacements.
TEST(SymmetryModels, AntisymmetricLoadPlaneMatchesTheWholeSphereMovedTheSameWay) {
    using P = Plane;
    const Model models[] = {
        {Elements::kQuadrilaterals, {{}, {P::kXOY}, {}}},
        {Elements::kQuadrilaterals, {{P::kXOZ}, {P::kXOY}, {}}},
        {Elements::kQuadrilaterals, {{P::kXOZ, P::kYOZ}, {P::kXOY}, {}}},
        {Elements::kTriangles, {{P::kYOZ}, {P::kXOY}, {}}},
    };
    std::map<Elements, Result> wholes;
    for (Elements e : {Elements::kQuadrilaterals, Elements::kTriangles})
        wholes.emplace(e, run(sphere(e, {}), {}, Load::kHemispheres));
    for (const Model& m : models) {
        const std::string what = name(m.elements) + m.symmetry.describe();
        SCOPED_TRACE(what);
        const Result r = run(sphere(m.elements, m.symmetry.load_planes()), m.symmetry, Load::kHemispheres);
        if (!r.ran) continue;
        const Errors w = compare(r, whole(wholes.at(m.elements)), 1);
        print(what + " vs whole", w);
        EXPECT_LT(w.surface, kSame);
        EXPECT_LT(w.far, kSame);
        EXPECT_LT(w.near, kSame);
    }
}

// The whole sphere given with planes of its geometry only, under loads that no plane leaves symmetric (an
// oblique plane wave and a point source off the centre): solved as 2, 4 or 8 decomposition cases on the
// generating part and recombined (DECOMPOS), or as one system whose matrix and field are completed over the
// images, it gives the run without planes. The impedance and the self-scattering are asked for together, or
// the self-scattering alone (whose sums the impedance stage then gathers itself over the complete mesh).
TEST(SymmetryModels, GeometryOnlyPlanesAndDecompositionMatchTheWholeSphere) {
    using P = Plane;
    struct Row {
        Model model;
        std::string_view requests;  // both or kSelfScattering
    };
    const std::string both = kImpedance + kSelfScattering;
    const Row rows[] = {
        {{Elements::kQuadrilaterals, {{}, {}, {P::kXOY}, true}}, both},
        {{Elements::kQuadrilaterals, {{}, {}, {P::kXOY, P::kXOZ}, true}}, both},
        {{Elements::kQuadrilaterals, {{}, {}, {P::kXOY, P::kXOZ, P::kYOZ}, true}}, both},
        {{Elements::kTriangles, {{}, {}, {P::kYOZ, P::kXOY}, true}}, both},
        {{Elements::kQuadrilaterals, {{}, {}, {P::kXOZ}, true}}, kSelfScattering},
        {{Elements::kQuadrilaterals, {{}, {}, {P::kXOZ}, false}}, both},
        {{Elements::kQuadrilaterals, {{}, {}, {P::kXOY, P::kYOZ}, false}}, both},
        {{Elements::kTriangles, {{}, {}, {P::kXOY, P::kXOZ, P::kYOZ}, false}}, both},
        {{Elements::kTriangles, {{}, {}, {P::kXOY}, false}}, kSelfScattering},
    };
    std::map<std::pair<Elements, std::string>, Result> wholes;
    for (Elements e : {Elements::kQuadrilaterals, Elements::kTriangles})
        for (const std::string& requests : {both, kSelfScattering})
            wholes.emplace(std::pair{e, requests}, run(sphere(e, {}), {}, Load::kObliqueWaveAndSource, requests));
    for (const Row& row : rows) {
        const Model& m = row.model;
        const std::string what = name(m.elements) + m.symmetry.describe() +
                                 (row.requests == both ? "" : " (self-scattering without IMPEDANC)");
        SCOPED_TRACE(what);
        const Result r =
            run(sphere(m.elements, {}), m.symmetry, Load::kObliqueWaveAndSource, std::string(row.requests));
        if (!r.ran) continue;
        const Errors w = compare(r, whole(wholes.at({m.elements, std::string(row.requests)})), 2);
        print(what + " vs whole", w);
        EXPECT_LT(w.surface, kSame);
        EXPECT_LT(w.far, kSame);
        EXPECT_LT(w.near, kSame);
        EXPECT_LT(w.impedance, kSamePrinted);
        EXPECT_LT(w.self_scattering, kSamePrinted);
    }
}

// The coupled formulation (null-field rows below the Helmholtz rows, with the null-field terms of the
// element images): half and quarter models with symmetric and antisymmetric load planes, and models with
// planes without load symmetry, give the whole sphere's coupled run, and the exact solution of their load
// within about twice the error measured (the same on the model and on the whole sphere). The least-squares
// solution of a model is the whole sphere's only if each node row weighs as much as the rows of the node and
// its images do. Measured (surface, far, near): the pulsating sphere of quadrilaterals 1.6e-3, 9.1e-4,
// 9.1e-4; the rigid sphere of triangles in the wave along z 2.6e-3, 1.8e-3, 1.4e-3; the hemispheres, against
// the series of the step displacement that the mesh interpolates across the equator, 1.6e-2, 4.6e-3, 3.9e-3
// (quadrilaterals) and 8.3e-3, 1.3e-3, 1.2e-3 (triangles); the oblique wave and the inner source 2.8e-3,
// 1.3e-3, 1.2e-3.
TEST(SymmetryModels, CoupledFormulationModelsMatchTheWholeSphere) {
    using P = Plane;
    const std::string coupled = "SOLVING COUPLING\nINTEGRAT\n4 4 6 6\nMAXDEGRE\n5\nPRESSURE\nQUADRATI\n";
    struct Tolerance {
        double surface, far, near;
    };
    const std::map<std::pair<Elements, Load>, Tolerance> tolerances = {
        {{Elements::kQuadrilaterals, Load::kPulsating}, {3.5e-3, 2.0e-3, 2.0e-3}},
        {{Elements::kTriangles, Load::kPlaneWaveAlongZ}, {5.5e-3, 3.5e-3, 3.0e-3}},
        {{Elements::kQuadrilaterals, Load::kHemispheres}, {3.2e-2, 9.0e-3, 8.0e-3}},
        {{Elements::kTriangles, Load::kHemispheres}, {1.7e-2, 2.6e-3, 2.4e-3}},
        {{Elements::kQuadrilaterals, Load::kObliqueWaveAndSource}, {5.5e-3, 2.6e-3, 2.4e-3}},
    };
    const struct {
        Model model;
        Load load;
    } rows[] = {
        {{Elements::kQuadrilaterals, {{P::kXOY}, {}, {}}}, Load::kPulsating},
        {{Elements::kQuadrilaterals, {{P::kXOZ, P::kXOY}, {}, {}}}, Load::kPulsating},
        {{Elements::kTriangles, {{P::kXOZ, P::kYOZ}, {}, {}}}, Load::kPlaneWaveAlongZ},
        {{Elements::kQuadrilaterals, {{}, {P::kXOY}, {}}}, Load::kHemispheres},
        {{Elements::kQuadrilaterals, {{P::kYOZ, P::kXOZ}, {P::kXOY}, {}}}, Load::kHemispheres},
        {{Elements::kTriangles, {{P::kYOZ}, {P::kXOY}, {}}}, Load::kHemispheres},
        {{Elements::kQuadrilaterals, {{}, {}, {P::kXOY, P::kXOZ}}}, Load::kObliqueWaveAndSource},
        {{Elements::kQuadrilaterals, {{P::kXOZ}, {}, {P::kXOY}}}, Load::kPulsating},
    };
    std::map<std::pair<Elements, Load>, Result> wholes;
    for (const auto& row : rows) {
        const std::pair key{row.model.elements, row.load};
        if (wholes.count(key) != 0) continue;
        wholes.emplace(key, run(sphere(key.first, {}), {}, row.load, "", coupled));
        const int cases = row.load == Load::kObliqueWaveAndSource ? 2 : 1;
        print(std::string("COUPLING ") + name(key.first) + " whole vs exact",
              compare(wholes.at(key), exact(row.load), cases));
    }
    for (const auto& row : rows) {
        const Model& m = row.model;
        const std::string what = std::string("COUPLING ") + name(m.elements) + m.symmetry.describe();
        SCOPED_TRACE(what);
        const SphereMesh mesh = sphere(m.elements, m.symmetry.load_planes());
        const Result r = run(mesh, m.symmetry, row.load, "", coupled);
        if (!r.ran) continue;
        const int cases = row.load == Load::kObliqueWaveAndSource ? 2 : 1;
        const Errors w = compare(r, whole(wholes.at({m.elements, row.load})), cases);
        const Errors x = compare(r, exact(row.load), cases);
        print(what + " vs whole", w);
        print(what + " vs exact", x);
        EXPECT_LT(w.surface, kSame);
        EXPECT_LT(w.far, kSame);
        EXPECT_LT(w.near, kSame);
        const Tolerance& t = tolerances.at({m.elements, row.load});
        EXPECT_LT(x.surface, t.surface);
        EXPECT_LT(x.far, t.far);
        EXPECT_LT(x.near, t.near);
    }
}

// The null-field formulation alone (nodal pressures from several origins, every origin on every plane of the
// model), on the sphere of 74 nodes (the nodal rows of the larger spheres from origins on one line do not fix
// their pressures, whole or cut): the half with a symmetric or an antisymmetric load plane and the quarter
// give the whole sphere's run from the same origins (the whole sphere from origins in XOY, no load plane of
// its own, is refused, INIDAT 28: the half models are compared with the exact solution only), and the exact
// solution of their load within about twice the error measured on the whole sphere (measured, surface, far and near:
// the pulsating sphere 3.6 %, 1.2 %, 1.2 % from seven origins in XOY and 2.9 %, 1.2 %, 1.2 % from seven on the z axis;
// the hemispheres, against the series of the step displacement, 7.5 %, 4.6 %, 4.1 %; the models equal the whole sphere
// to 1e-14). The null-field rows need their own Gauss points: at 6 x 6 the same runs were 26 % off. Those errors
// are the nodal null field's on this coarse mesh, and the residual of its surface equation (0.010 to 0.014) now
// stops every one of these runs before its fields (SOLCN 25): the solved surface pressures are compared.
TEST(SymmetryModels, NullFieldModelsWithOriginsOnThePlanesMatchTheWholeSphere) {
    using P = Plane;
    // Seven origins of 81 terms: 567 rows, 7.7 times the nodes of the whole sphere, above the seven times that
    // the whole run needs.
    const std::string null_field = "SOLVING NULLFIEL\nINTEGRAT\n4 4 10 10\nMAXDEGRE\n8\nPRESSURE\nQUADRATI\n";
    const std::string in_xoy =
        "ORIGINS\nNUMBER 7\n0 0 0\n0.5 0 0\n-0.5 0 0\n0.25 0.433 0\n-0.25 0.433 0\n0.25 -0.433 0\n"
        "-0.25 -0.433 0\nCLOSENOD DESACTIV\n";
    const std::string on_z =
        "ORIGINS\nNUMBER 7\n0 0 0\n0 0 0.2\n0 0 -0.2\n0 0 0.4\n0 0 -0.4\n0 0 0.6\n0 0 -0.6\nCLOSENOD DESACTIV\n";
    const struct {
        Model model;
        Load load;
        std::string_view origins;  // in_xoy or on_z
        double exact;              // the surface pressures' tolerance against the exact solution
    } rows[] = {
        {{Elements::kQuadrilaterals, {{P::kXOY}, {}, {}}}, Load::kPulsating, in_xoy, 0.054},
        {{Elements::kQuadrilaterals, {{P::kXOZ, P::kYOZ}, {}, {}}}, Load::kPulsating, on_z, 0.058},
        {{Elements::kQuadrilaterals, {{}, {P::kXOY}, {}}}, Load::kHemispheres, in_xoy, 0.16},
    };
    std::map<std::pair<Load, std::string>, Result> wholes;
    for (const auto& row : rows) {
        const std::pair key{row.load, std::string(row.origins)};
        if (wholes.count(key) != 0 || row.origins == in_xoy) continue;
        wholes.emplace(key,
                       run(sphere(Elements::kQuadrilaterals, {}, 2), {}, row.load, "", null_field + key.second, true));
        print("NULLFIEL whole vs exact", compare(wholes.at(key), exact(row.load), 1));
    }
    for (const auto& row : rows) {
        const Model& m = row.model;
        const std::string what = std::string("NULLFIEL ") + name(m.elements) + m.symmetry.describe();
        SCOPED_TRACE(what);
        const Result r = run(sphere(m.elements, m.symmetry.load_planes(), 2), m.symmetry, row.load, "",
                             null_field + std::string(row.origins), true);
        if (!r.ran) continue;
        if (row.origins != in_xoy) {
            const Errors w = compare(r, whole(wholes.at({row.load, std::string(row.origins)})), 1);
            print(what + " vs whole", w);
            EXPECT_LT(w.surface, kSame);
        }
        const Errors x = compare(r, exact(row.load), 1);
        print(what + " vs exact", x);
        EXPECT_LT(x.surface, row.exact);
    }
}

}  // namespace
