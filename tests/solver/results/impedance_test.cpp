// The radiation impedance and self-scattering stage on meshes and fields filled in by hand: the
// pulsating sphere against its exact impedance in both time conventions, the reference velocities, the
// Z and D lines, the geometry-only planes, self-scattering without IMPEDANC and the stops on an unusable
// reference velocity.
#include "solver/results/impedance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/named_arrays.h"
#include "solver/kernels/element_geometry.h"
#include "solver/kernels/gauss_rules.h"
#include "solver/kernels/node_loads.h"
#include "solver/kernels/rhs_terms.h"
#include "solver/results/results.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/command_session.h"
#include "tests/support/listing.h"
#include "tests/support/sphere_mesh.h"

using namespace zeb;
using ::testing::HasSubstr;
using ::testing::Not;
using zebtest::message_text;

namespace {

using cd = std::complex<double>;
using Displacement = std::function<std::array<cd, 3>(const float* xyz)>;

constexpr double kRho = 1000.0, kSoundSpeed = 1500.0;

// A solver session with the blocks the stage reads at their start values; the arrays it allocates are
// released at its end.
class ImpedanceRun {
public:
    ImpedanceRun() : session_("END\n", 1) {
        zebct4.fluid_side = 1;
        zebct3.geometry = kGeometry3D;
        gauss1.ng1 = gauss1.ng2 = 4;
        mater.density = static_cast<float>(kRho);
        mater.bulk = static_cast<float>(kRho * kSoundSpeed * kSoundSpeed);
        zebct2.c = kSoundSpeed;
        zebct2.time_sign = -1.0f;
    }
    ~ImpedanceRun() {
        for (Anchor<dcomplex>* a : {&matri9.b, &matr11})
            if (a->allocated()) freevs(*a, a->n, 16);
    }
    ImpedanceRun(const ImpedanceRun&) = delete;
    ImpedanceRun& operator=(const ImpedanceRun&) = delete;

    // The wave number K (the frequency follows).
    void wave_number(double k) {
        zebct2.k = k;
        zebct2.omega = k * kSoundSpeed;
        zebct2.f = static_cast<float>(zebct2.omega / (2.0 * zebct1.pi));
    }
    // Load case L of KIND; a displacement case gets its displacement arrays from U.
    void load(int32_t l, int32_t kind, const Displacement& u = {}, int32_t waves = 0) {
        zebct3.load_cases = std::max(zebct3.load_cases, l);
        zebct3.load_kind(l) = kind;
        ondpl2(l) = waves;
        if (!u) return;
        for (DisplacementAnchor* d : {&depla1, &depla2, &depla3}) getsvm(d->data(l), zebct3.n, 16);
        for (int32_t i = 1; i <= zebct3.n; ++i) {
            const auto v = u(xyzpt1.xyz.column(i));
            depla1.data(l)(i) = v[0];
            depla2.data(l)(i) = v[1];
            depla3.data(l)(i) = v[2];
        }
    }
    // The surface pressure of every load case, P(node position, L).
    void pressures(const std::function<cd(const float*, int32_t)>& p) {
        const int32_t n = zebct3.n, loads = zebct3.load_cases;
        getsvm(matri9.b, int64_t{n} * loads, 16);
        matri9.ld = n;
        for (int32_t l = 1; l <= loads; ++l)
            for (int32_t i = 1; i <= n; ++i) matri9.b(int64_t{l - 1} * n + i) = p(xyzpt1.xyz.column(i), l);
    }
    // Self-scattering pair Q of radiation case R and scattering case S.
    void pair(int32_t r, int32_t s) {
        const int32_t q = ++zebct3.self_pairs;
        zebct3.pair_radiation(q) = r;
        zebct3.pair_scattering(q) = s;
    }
    // The incident-pressure array of COLUMNS columns of the system's rows, node 1 of column j = V[j-1].
    void incident(const std::vector<cd>& v) {
        zebct3.rows = zebct3.n;
        getsvm(matr11, int64_t{zebct3.rows} * static_cast<int64_t>(v.size()), 16);
        for (std::size_t j = 0; j < v.size(); ++j) matr11(static_cast<int64_t>(j) * zebct3.rows + 1) = v[j];
    }
    // The area and load sums that the assembly gathers when IMPEDANC is given (mesh without images).
    void assembly_sums() const {
        ingaus(kGeometry3D, 0, nullptr, nullptr);
        for (int32_t e = 1; e <= zebct3.ne; ++e) {
            const auto nodes = zebtest::element_in_blocks(e);
            float x[8], y[8], z[8];
            for (int m = 0; m < 8; ++m) {
                x[m] = xyzpt1.xyz(1, nodes[m]);
                y[m] = xyzpt1.xyz(2, nodes[m]);
                z[m] = xyzpt1.xyz(3, nodes[m]);
            }
            p8n2d(x, y, z, gauss1.ng1, gauss1.ng2);
            ElementLoads dep{}, depimg[kMaxImages]{};
            double unrm[8][3];
            dpsi8(1, nodes.data(), x, y, z, dep, unrm);
            const int32_t imgnod[kMaxImages][kMaxElementNodes] = {};
            dpsimn(8, nodes.data(), imgnod, dep, depimg);
        }
    }

    std::string listing() const { return session_.listing(); }
    std::string terminal() const { return session_.terminal(); }

private:
    zebtest::CommandSession session_;
};

// The sphere of radius A of 6 M^2 8-node elements.
void sphere(int m, double a) {
    zebtest::load_mesh(zebtest::cube_sphere(m));
    for (int32_t i = 1; i <= zebct3.n; ++i)
        for (int32_t c = 1; c <= 3; ++c) xyzpt1.xyz(c, i) = static_cast<float>(xyzpt1.xyz(c, i) * a);
}

// Radial displacement U0 along the position's direction.
Displacement radial(double u0) {
    return [u0](const float* p) {
        const double r = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
        return std::array<cd, 3>{u0 * p[0] / r, u0 * p[1] / r, u0 * p[2] / r};
    };
}

// The real printed after the text of message NUM of EDTIMP.
double edtimp_value(const std::string& listing, int num) {
    return zebtest::number_after(listing, message_text("EDTIMP", num, 1));
}

}  // namespace

// A sphere of radius a pulsating with the uniform radial displacement u0, its surface pressure the
// exact one, p = rho c (-i ka / (1 - i ka)) v with v = -i omega u0 under exp(-iwt), and the complex
// conjugate under exp(+iwt). Whatever the reference velocity, Z is the force over the velocity:
// rho c 4 pi a^2 ((ka)^2 + s i ka) / (1 + (ka)^2), s = +1 under +iwt and -1 under -iwt.
TEST(Impedance, PulsatingSphereMatchesTheExactImpedance) {
    constexpr double a = 0.5, ka = 1.0, u0 = 1.0e-3;
    for (const float convention : {1.0f, -1.0f}) {
        for (const int32_t reference : {1, 2, 3}) {
            SCOPED_TRACE("convention " + std::to_string(convention) + ", reference " + std::to_string(reference));
            ImpedanceRun run;
            sphere(3, a);
            run.wave_number(ka / a);
            zebct2.time_sign = convention;
            zebct3.impedance = 1;
            zebct3.ref_velocity = reference;
            zebct3.ref_node = 7;
            run.load(1, 2, radial(u0));
            const cd v = cd(0.0, -zebct2.omega) * u0;  // exp(-iwt)
            const cd p_minus = kRho * kSoundSpeed * (cd(0.0, -ka) / cd(1.0, -ka)) * v;
            const cd p = convention == 1.0f ? std::conj(p_minus) : p_minus;
            run.pressures([&](const float*, int32_t) { return p; });
            run.assembly_sums();

            imped();

            const std::string lst = run.listing();
            const double area = 4.0 * zebct1.pi * a * a;
            EXPECT_NEAR(edtimp_value(lst, 1), area, 0.005 * area);
            const auto z = zebtest::labelled_lines(lst, "Z =");
            ASSERT_EQ(z.size(), 1u);
            const double scale = kRho * kSoundSpeed * area / (1.0 + ka * ka);
            EXPECT_NEAR(z[0][0], scale * ka * ka, 0.01 * scale * ka * ka);
            EXPECT_NEAR(z[0][1], convention * scale * ka, 0.01 * scale * ka);
            EXPECT_THAT(run.terminal(), HasSubstr(message_text("IMPED", 1, 1)));
        }
    }
}

// Each reference velocity of a displacement case from its own displacements: the largest of the complex
// roots of ux^2 + uy^2 + uz^2 (not of the moduli; the first node on ties), or the root at the chosen
// node, times i omega tau; a point-source case keeps the average velocity under every reference, i times
// the mean VAV of tau dp/dn / (omega rho), which lacks the factor i of a velocity.
TEST(Impedance, ReferenceVelocityOfEachKind) {
    struct Case {
        const char* name;
        int32_t reference;
        int32_t load;
        float convention;
        std::function<cd(double omega)> expected;
    };
    const double vav3 = 0.8;  // the load sum of the point-source case
    const Case cases[] = {
        // Node 3 has the larger moduli, (3, 4i, 0), but the root of 9 - 16 is i sqrt(7), below node 5's 2.7.
        {"maximum, case 1", 2, 1, -1.0f, [](double w) { return cd(0.0, -w) * 2.7; }},
        // Nodes 2 and 7 tie at modulus 5: the first, 3 + 4i, not the later 5.
        {"maximum, case 2", 2, 2, -1.0f, [](double w) { return cd(0.0, -w) * cd(3.0, 4.0); }},
        {"maximum, case 2, +iwt", 2, 2, 1.0f, [](double w) { return cd(0.0, w) * cd(3.0, 4.0); }},
        {"node 3, case 1", 3, 1, -1.0f, [](double w) { return cd(0.0, -w) * cd(0.0, std::sqrt(7.0)); }},
        {"node 3, case 2", 3, 2, -1.0f, [](double w) { return cd(0.0, -w) * 1.5; }},
        // The load sum times tau Nc / (omega rho S), S = 2 here.
        {"maximum, point sources", 2, 3, -1.0f, [&](double w) { return cd(0.0, -vav3 / (w * kRho * 2.0)); }},
        {"node, point sources, +iwt", 3, 3, 1.0f, [&](double w) { return cd(0.0, vav3 / (w * kRho * 2.0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImpedanceRun run;
        zebtest::QuadMesh square;
        square.nodes = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        square.elements = {{1, 2, 3, 4, 5, 6, 7, 8}};
        zebtest::load_mesh(square);
        run.wave_number(2.0);
        zebct2.time_sign = c.convention;
        zebct3.impedance = 1;
        zebct3.ref_velocity = c.reference;
        zebct3.ref_node = 3;
        const std::map<int, std::array<cd, 3>> case1 = {{3, {3.0, cd(0.0, 4.0), 0.0}}, {5, {2.7, 0.0, 0.0}}};
        const std::map<int, std::array<cd, 3>> case2 = {
            {2, {0.0, 0.0, cd(3.0, 4.0)}}, {3, {0.0, 1.5, 0.0}}, {7, {5.0, 0.0, 0.0}}};
        auto from = [](const std::map<int, std::array<cd, 3>>& values) {
            return [values](const float* p) {
                const int32_t i = static_cast<int32_t>((p - xyzpt1.xyz.data()) / 3) + 1;
                const auto it = values.find(i);
                return it == values.end() ? std::array<cd, 3>{} : it->second;
            };
        };
        run.load(1, 2, from(case1));
        run.load(2, 2, from(case2));
        run.load(3, 1);
        run.pressures([](const float*, int32_t) { return cd(1.0, 0.0); });
        zebct2.area = 2.0;
        zebct1.vav(3) = vav3;

        clcimp();

        const cd want = c.expected(zebct2.omega);
        const cd got = zebct1.vref(c.load);
        EXPECT_NEAR(got.real(), want.real(), 1e-9 * std::abs(want));
        EXPECT_NEAR(got.imag(), want.imag(), 1e-9 * std::abs(want));
    }
}

// The listing of edtimp from sums placed in the blocks: the area, each radiation case's velocities and Z
// line, each pair's reference incident pressure and D line, doubled by a load-symmetry plane.
TEST(Impedance, ZAndDLines) {
    struct Case {
        const char* name;
        std::function<void(ImpedanceRun&)> set;
        std::vector<std::string> lines;  // the Z and D lines, in order
        std::function<void()> check = {};
    };
    const Case cases[] = {
        {"displacement case", [](ImpedanceRun&) {}, {"  Z =  3.0000D+00   4.0000D+00"}},
        {"one load-symmetry plane doubles Z",
         [](ImpedanceRun&) { sympb2.nload = 1; },
         {"  Z =  6.0000D+00   8.0000D+00"}},
        {"two load-symmetry planes: four times",
         [](ImpedanceRun&) { sympb2.nload = 2; },
         {"  Z =  1.2000D+01   1.6000D+01"}},
        // Their velocity factors are conjugated already (dpsi6 and dpsi8 in mode 2), as for displacements.
        {"point sources under +iwt divide by the reference itself",
         [](ImpedanceRun&) {
             zebct3.load_kind(1) = 1;
             zebct2.time_sign = 1.0f;
             zebct1.vref(1) = cd(0.0, 1.0);
         },
         {"  Z =  4.0000D+00  -3.0000D+00"},
         [] { EXPECT_EQ(zebct1.vref(1), cd(0.0, 1.0)); }},
        {"point sources under -iwt",
         [](ImpedanceRun&) {
             zebct3.load_kind(1) = 1;
             zebct1.vref(1) = cd(0.0, 1.0);
         },
         {"  Z =  4.0000D+00  -3.0000D+00"}},
        {"scattering cases print no Z; a pair reads the incident pressure of its own column",
         [](ImpedanceRun& run) {
             sympb2.nload = 1;
             run.load(2, 3);  // no incident wave: no column
             run.load(3, 3, {}, 1);
             run.load(4, 3, {}, 2);
             run.incident({cd(9.0, 0.0), cd(3.0, 4.0)});
             run.pair(1, 4);
             zebct1.self(1) = cd(10.0, -20.0);
         },
         {"  Z =  6.0000D+00   8.0000D+00", "  D =  4.0000D+00  -8.0000D+00 -->  8.9443D+00"},
         [] { EXPECT_FALSE(matr11.allocated()); }},
        {"an incident pressure of 1E30 or more counts as 1E30; the field stages keep the array",
         [](ImpedanceRun& run) {
             run.load(2, 3, {}, 1);
             run.incident({cd(0.0, 3.0e30)});
             run.pair(1, 2);
             zebct1.self(1) = cd(2.0e30, 0.0);
             dirc7.nnear = 1;
         },
         {"  Z =  3.0000D+00   4.0000D+00", "  D =  2.0000D+00   0.0000D+00 -->  2.0000D+00"},
         [] { EXPECT_TRUE(matr11.allocated()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImpedanceRun run;
        zebct3.n = 2;
        run.load(1, 2);
        zebct2.area = 12.5;
        zebct1.q(1) = cd(3.0, 4.0);
        zebct1.vav(1) = cd(0.25, 0.5);
        zebct1.vref(1) = cd(1.0, 0.0);
        c.set(run);

        edtimp();

        const std::string lst = run.listing();
        std::vector<std::string> got;
        std::istringstream in(lst);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("  Z = ", 0) == 0 || line.rfind("  D = ", 0) == 0) got.push_back(line);
        EXPECT_EQ(got, c.lines);
        EXPECT_THAT(lst, HasSubstr(message_text("EDTIMP", 1, 1) + "   12.5000"));
        EXPECT_THAT(
            lst, HasSubstr(message_text("EDTIMP", 2, 1) + " 1 - average normal velocity over the surface:  0.250000"));
        if (c.check) c.check();
    }
}

// Geometry-only planes: the generating elements carry their images, so that the sums over half a sphere
// and its mirror equal those over the whole sphere, for a pressure and a displacement without symmetry.
TEST(Impedance, GeometryOnlyPlaneGivesTheWholeMeshSums) {
    const auto setup = [](ImpedanceRun& run) {
        sphere(2, 1.0);
        run.wave_number(1.5);
        zebct3.impedance = 1;
        zebct3.ref_velocity = 1;
        run.load(1, 2, [](const float* p) {
            return std::array<cd, 3>{cd(0.1 + p[2], 0.3), cd(p[0], -0.2), cd(1.0 + 0.5 * p[2], p[1])};
        });
        run.load(2, 3, {}, 1);
        run.pressures([](const float* p, int32_t l) { return cd(1.0 + p[2] + l, 0.5 * p[0] - p[1]); });
        run.incident({cd(1.0, 0.0)});
        run.pair(1, 2);
        dirc7.nfar = 1;  // keeps PRSINC for the release at the end of the test
    };
    cd whole_q, whole_c;
    double whole_area = 0.0;
    {
        ImpedanceRun run;
        setup(run);
        imped();
        whole_q = zebct1.q(1);
        whole_c = zebct1.self(1);
        whole_area = zebct2.area;
    }
    ImpedanceRun run;
    setup(run);
    ctrimp.print_level = 4;
    // The XOY plane: nodes and elements below it are the images of those above.
    std::map<std::tuple<long, long, long>, int32_t> at;
    auto key = [](const float* p, float zsign) {
        return std::make_tuple(std::lround(p[0] * 1e4), std::lround(p[1] * 1e4), std::lround(zsign * p[2] * 1e4));
    };
    for (int32_t i = 1; i <= zebct3.n; ++i) at[key(xyzpt1.xyz.column(i), 1.0f)] = i;
    for (int32_t i = 1; i <= zebct3.n; ++i) sympb2.inod(i, 1) = at.at(key(xyzpt1.xyz.column(i), -1.0f));
    std::map<std::vector<int32_t>, int32_t> by_nodes;
    for (int32_t e = 1; e <= zebct3.ne; ++e) {
        auto n = zebtest::element_in_blocks(e);
        std::vector<int32_t> s(n.begin(), n.end());
        std::sort(s.begin(), s.end());
        by_nodes[s] = e;
    }
    int32_t generating = 0;
    for (int32_t e = 1; e <= zebct3.ne; ++e) {
        const auto n = zebtest::element_in_blocks(e);
        std::vector<int32_t> img;
        double zc = 0.0;
        for (int32_t i : n) {
            img.push_back(sympb2.inod(i, 1));
            zc += xyzpt1.xyz(3, i);
        }
        std::sort(img.begin(), img.end());
        sympb2.imel(e, 1) = by_nodes.at(img);
        sympb2.elem_flag(e) = zc > 0.0 ? 1 : 2;
        generating += zc > 0.0;
    }
    sympb2.ng = sympb2.nf = 1;
    sympb2.free_images = 1;
    sympb2.free_planes(1) = 1;

    imped();

    EXPECT_NEAR(zebct2.area, whole_area, 1e-9 * whole_area);
    EXPECT_NEAR(std::abs(zebct1.q(1) - whole_q), 0.0, 1e-9 * std::abs(whole_q));
    EXPECT_NEAR(std::abs(zebct1.self(1) - whole_c), 0.0, 1e-9 * std::abs(whole_c));
    const std::string lst = run.listing();
    // One heading per generating element, each followed by its image element.
    std::size_t headings = 0, images = 0;
    for (std::size_t p = lst.find("(8 nodes, with its images"); p != std::string::npos;
         p = lst.find("(8 nodes, with", p + 1))
        ++headings;
    for (std::size_t p = lst.find(message_text("IMPEL", 8, 1)); p != std::string::npos;
         p = lst.find(message_text("IMPEL", 8, 1), p + 1))
        ++images;
    EXPECT_EQ(headings, static_cast<std::size_t>(generating));
    EXPECT_EQ(images, static_cast<std::size_t>(generating));
    EXPECT_THAT(
        lst,
        HasSubstr(" Element 2 (8 nodes, with its images through the symmetry planes)\n   Nodes: 3 4 9 10 8 11 12 13"));
}

// Self-scattering pairs without IMPEDANC have no reference velocity chosen and no sums gathered by the
// assembly: the stage forms the average velocity over the mesh and prints what a run with IMPEDANC AVERAGE
// prints.
TEST(Impedance, SelfScatteringWithoutImpedanceTakesTheAverageVelocity) {
    std::vector<std::vector<double>> z[2], d[2];
    for (int with_impedance = 0; with_impedance < 2; ++with_impedance) {
        SCOPED_TRACE(with_impedance ? "IMPEDANC AVERAGE" : "SELFDIFF alone");
        ImpedanceRun run;
        sphere(2, 0.5);
        run.wave_number(2.0);
        run.load(1, 2, radial(1.0e-3));
        run.load(2, 3, {}, 1);
        run.pressures([](const float* p, int32_t l) { return cd(l == 1 ? 2.0 : 1.0 + p[0], 0.25 * p[2]); });
        run.incident({cd(2.0, 0.0)});
        run.pair(1, 2);
        if (with_impedance) {
            zebct3.impedance = 1;
            zebct3.ref_velocity = 1;
            run.assembly_sums();
        }
        imped();
        EXPECT_TRUE(std::isfinite(std::abs(zebct1.vref(1))));
        EXPECT_GT(std::abs(zebct1.vref(1)), 0.0);
        z[with_impedance] = zebtest::labelled_lines(run.listing(), "Z =");
        d[with_impedance] = zebtest::labelled_lines(run.listing(), "D =");
    }
    ASSERT_EQ(z[0].size(), 1u);
    ASSERT_EQ(d[0].size(), 1u);
    EXPECT_EQ(z[0], z[1]);
    EXPECT_EQ(d[0], d[1]);
}

// A reference velocity that cannot normalise the impedance stops the run with exit code 3 before the
// element loop divides by it.
TEST(Impedance, UnusableReferenceVelocityStops) {
    struct Case {
        const char* name;
        int32_t reference;
        int32_t node;
        int num;
        const char* value;
    };
    const Case cases[] = {
        {"average of a case at rest", 1, 1, 1, " load case 2 is zero"},
        {"maximum of a case at rest", 2, 1, 1, " load case 2 is zero"},
        {"node at rest", 3, 2, 1, " load case 2 is zero"},
        {"node outside the mesh", 3, 99, 2, " node 99 is not"},
        {"node 0", 3, 0, 2, " node 0 is not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImpedanceRun run;
        sphere(1, 1.0);
        run.wave_number(1.0);
        zebct3.impedance = 1;
        zebct3.ref_velocity = c.reference;
        zebct3.ref_node = c.node;
        run.load(1, 2, radial(1.0e-3));
        run.load(2, 2, [](const float*) { return std::array<cd, 3>{}; });
        run.pressures([](const float*, int32_t) { return cd(1.0, 0.0); });
        EXPECT_EXIT(imped(), ::testing::ExitedWithCode(3), "");
        const std::string text = message_text("CLCIMP", c.num, 1);
        EXPECT_THAT(run.listing(), HasSubstr(text));
        EXPECT_THAT(run.terminal(), HasSubstr(text));
        EXPECT_THAT(run.listing(), HasSubstr(c.value));
    }
}
