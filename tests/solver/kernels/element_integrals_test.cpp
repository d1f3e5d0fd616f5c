// Regular and singular element integrals against closed forms: the single layer of flat elements seen from
// their own nodes (static and at k = 1.3) as the Gauss orders grow, the vanishing double layer and solid
// angle of flat elements, a square seen from a point above its centre, the storage-phase phases, which
// terms each formulation and phase clears, fills or leaves alone, and the vector form of the regular
// integral against the point-by-point sum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

#include "solver/kernels/regular_integrals.h"
#include "solver/kernels/singular_integrals.h"
#include "tests/support/element_test_support.h"

namespace {

using cplx = std::complex<double>;
using zebtest::Element;

cplx sum(const cplx* v, int n) {
    cplx s = 0.0;
    for (int k = 0; k < n; ++k) s += v[k];
    return s;
}

void singular(const Element& e, int k, double ng, cplx* g, cplx* h, double& alpha) {
    zeb::gauss1.ng1 = zeb::gauss1.ng2 = static_cast<int>(ng);
    const double dist[8] = {};
    const zeb::Vec3 p{e.x[k - 1], e.y[k - 1], e.z[k - 1]};
    if (e.nne == zeb::kTriangleNne) {
        zeb::i6n2d(k, p, e.x, e.y, e.z, g, h, alpha, dist);
    } else {
        zeb::i8n2d(k, p, e.x, e.y, e.z, g, h, alpha, dist);
    }
}

// The static single layer int dS / (4 pi r) of a flat element seen from its node K: the errors shrink as
// the orders grow and the highest order is accurate to the tolerance. The exact values are the closed
// forms of the polar integral over the sub-triangles.
TEST(SingularIntegrals, StaticSingleLayerOfFlatElementsConverges) {
    struct Case {
        const char* name;
        Element element;
        int node;
        double exact;
        double tolerance;  // at order 10; a side close to the node seen at a wide angle converges slower
    };
    const Case cases[] = {
        {"triangle corner 1", zebtest::reference_triangle(), 1, 0.16717295054492739, 1e-10},
        {"triangle corner 2", zebtest::reference_triangle(), 2, 0.16717295054492739, 1e-10},
        {"triangle corner 3", zebtest::reference_triangle(), 3, 0.15317448126501656, 1e-10},
        {"triangle mid-side 4", zebtest::reference_triangle(), 4, 0.27400684202147601, 2e-8},
        {"triangle mid-side 5", zebtest::reference_triangle(), 5, 0.27707791295191406, 2e-8},
        {"triangle mid-side 6", zebtest::reference_triangle(), 6, 0.27707791295191406, 2e-8},
        {"square corner 1", zebtest::reference_quad(), 1, 0.28054992616959006, 1e-10},
        {"square corner 4", zebtest::reference_quad(), 4, 0.28054992616959006, 1e-10},
        {"square mid-side 5", zebtest::reference_quad(), 5, 0.38293620316254140, 1e-10},
        {"square mid-side 8", zebtest::reference_quad(), 8, 0.38293620316254140, 1e-10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zebtest::kernel_run(0.0);
        double previous = 1.0;
        for (int ng : {2, 4, 6, 8, 10}) {
            cplx g[8], h[8];
            double alpha;
            singular(c.element, c.node, ng, g, h, alpha);
            const double error = std::fabs(sum(g, c.element.nne).real() - c.exact);
            EXPECT_LT(error, previous) << "order " << ng;
            previous = error;
            EXPECT_EQ(sum(g, c.element.nne).imag(), 0.0);
        }
        EXPECT_LT(previous, c.tolerance);
    }
}

// At k = 1.3 the corner and mid-side nodes of the square against int (e^{ikR} - 1) / (ik) dtheta / (4 pi),
// with unequal orders in the two directions.
TEST(SingularIntegrals, SingleLayerOfTheSquareAtNonZeroWaveNumber) {
    struct Case {
        int node;
        cplx exact;
    };
    const Case cases[] = {
        {1, {0.020731337004266063, 0.18550292982213988}},
        {5, {0.14746237117879911, 0.25692021263110592}},
    };
    const Element e = zebtest::reference_quad();
    for (const Case& c : cases) {
        zebtest::kernel_run(1.3, 10, 9);
        cplx g[8], h[8];
        double alpha;
        const double dist[8] = {};
        zeb::i8n2d(c.node, {e.x[c.node - 1], e.y[c.node - 1], 0.0}, e.x, e.y, e.z, g, h, alpha, dist);
        EXPECT_NEAR(sum(g, 8).real(), c.exact.real(), 1e-9) << "node " << c.node;
        EXPECT_NEAR(sum(g, 8).imag(), c.exact.imag(), 1e-9) << "node " << c.node;
    }
}

// A flat element seen from any of its nodes: the double layer and the solid angle vanish exactly.
TEST(SingularIntegrals, FlatElementsHaveNoDoubleLayerNorSolidAngle) {
    zebtest::kernel_run(2.0);
    for (const Element& e : {zebtest::reference_triangle(), zebtest::reference_quad()}) {
        for (int k = 1; k <= e.nne; ++k) {
            cplx g[8], h[8];
            double alpha = 5.0;
            for (cplx& v : h) v = {9.0, 9.0};
            singular(e, k, 4, g, h, alpha);
            EXPECT_EQ(alpha, 0.0) << e.nne << " nodes, node " << k;
            for (int j = 0; j < e.nne; ++j) EXPECT_EQ(h[j], cplx(0.0, 0.0)) << e.nne << " nodes, node " << k;
            EXPECT_NE(g[0], cplx(0.0, 0.0));
        }
    }
}

TEST(SingularIntegrals, NodeOutsideTheElementLeavesTheTermsAlone) {
    zebtest::kernel_run(1.0);
    const Element tri = zebtest::reference_triangle(), quad = zebtest::reference_quad();
    const double dist[8] = {};
    for (int k : {0, 7, 9, -1}) {
        cplx g[8], h[8];
        for (int j = 0; j < 8; ++j) g[j] = h[j] = {3.0, -3.0};
        double alpha = 4.0;
        if (k != 7) zeb::i8n2d(k, zeb::Vec3{}, quad.x, quad.y, quad.z, g, h, alpha, dist);
        zeb::i6n2d(k, zeb::Vec3{}, tri.x, tri.y, tri.z, g, h, alpha, dist);
        EXPECT_EQ(alpha, 4.0);
        for (int j = 0; j < 8; ++j) EXPECT_EQ(g[j] + h[j], cplx(6.0, -6.0));
    }
}

// A reflection keeps distances and carries the element's normal with it: the mirrored element, numbered so
// that its reference map is the mirrored one, gives the same terms from the mirrored node. A curved,
// non-symmetric element checks that the member tables follow the node numbering.
TEST(SingularIntegrals, MirroredElementGivesTheSameTerms) {
    zebtest::kernel_run(0.7, 6, 6);
    Element e = zebtest::reference_quad();
    for (int k = 0; k < 8; ++k) e.z[k] = 0.3f * e.x[k] * e.x[k] - 0.2f * e.y[k] + 0.1f * e.x[k];
    // The mirror x -> -x takes reference point (u, v) to (-u, v): nodes 1 and 3, 2 and 4, 5 and 8 change places.
    const int image[8] = {3, 4, 1, 2, 8, 6, 7, 5};
    Element m = e;
    for (int k = 0; k < 8; ++k) {
        const int j = image[k] - 1;
        m.x[j] = -e.x[k];
        m.y[j] = e.y[k];
        m.z[j] = e.z[k];
    }
    for (int node = 1; node <= 8; ++node) {
        cplx g[8], h[8], gm[8], hm[8];
        double alpha, alpham;
        singular(e, node, 6, g, h, alpha);
        singular(m, image[node - 1], 6, gm, hm, alpham);
        EXPECT_NEAR(alpha, alpham, 1e-14) << "node " << node;
        for (int k = 0; k < 8; ++k) {
            EXPECT_NEAR(std::abs(g[k] - gm[image[k] - 1]), 0.0, 1e-14) << "node " << node << " term " << k + 1;
            EXPECT_NEAR(std::abs(h[k] - hm[image[k] - 1]), 0.0, 1e-14) << "node " << node << " term " << k + 1;
        }
        EXPECT_NE(alpha, 0.0);
    }
}

// The square of side 2 seen from (0, 0, 2) above its centre: single layer, double layer and solid angle
// (-Omega / 4 pi with Omega = 4 atan(1 / (h sqrt(2 + h^2)))) against their closed or tabulated values.
TEST(Inthel, SquareSeenFromAboveItsCentre) {
    struct Case {
        double k;
        cplx g, h;
    };
    const double alpha_exact = -0.064094216848974932;
    const Case cases[] = {
        {0.0, {0.14779092521093231, 0.0}, {alpha_exact, 0.0}},  // static double layer = solid angle
        {1.3, {-0.13815816627737910, 0.049151884504473154}, {-0.00068092836730878273, -0.18877640094502057}},
    };
    const Element e = zebtest::reference_quad();
    for (const Case& c : cases) {
        zebtest::kernel_run(c.k, 10, 10);
        zeb::p8n2d(e.x, e.y, e.z, 10, 10);
        cplx g[8], h[8];
        double alpha;
        const double dist[8] = {};
        zeb::inthel(8, {0.0, 0.0, 2.0}, g, h, alpha, dist);
        SCOPED_TRACE(testing::Message() << "k = " << c.k);
        EXPECT_NEAR(alpha, alpha_exact, 1e-12);
        EXPECT_NEAR(std::abs(sum(g, 8) - c.g), 0.0, 1e-12);
        EXPECT_NEAR(std::abs(sum(h, 8) - c.h), 0.0, 1e-12);
        // By the symmetry of the square about its centre, the four corners share one value.
        EXPECT_NEAR(std::abs(g[0] - g[3]), 0.0, 1e-15);
        EXPECT_NEAR(std::abs(h[1] - h[2]), 0.0, 1e-15);
    }
}

TEST(Inthel, FlatElementSeenFromItsOwnPlane) {
    zebtest::kernel_run(1.5, 5, 5);
    const Element e = zebtest::reference_triangle();
    zeb::p6n2d(e.x, e.y, e.z, 5, 5);
    cplx g[8], h[8];
    double alpha;
    const double dist[8] = {};
    zeb::inthel(6, {3.0, 0.5, 0.0}, g, h, alpha, dist);
    EXPECT_EQ(alpha, 0.0);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(h[k], cplx(0.0, 0.0));
    EXPECT_GT(std::abs(sum(g, 6)), 0.01);
}

// In the storage phase each node's terms lose the phase e^{ik DIST(k)}: they are the plain terms times
// e^{-ik DIST(k)}, and DIST(k) = 0 gives the plain terms.
TEST(Inthel, StoragePhaseTakesThePhaseOfEachNode) {
    const Element e = zebtest::reference_quad();
    const zeb::Vec3 p{0.4, -2.5, 1.1};
    const double k = 2.2;
    zebtest::kernel_run(k, 6, 5);
    zeb::p8n2d(e.x, e.y, e.z, 6, 5);
    cplx g0[8], h0[8], g1[8], h1[8];
    double a0, a1;
    double dist[8] = {};
    zeb::inthel(8, p, g0, h0, a0, dist);
    for (int j = 0; j < 8; ++j) dist[j] = std::hypot(e.x[j] - p.x, e.y[j] - p.y, e.z[j] - p.z);
    dist[6] = 0.0;
    zeb::zebct3.interpolation = 1;
    zeb::zebct3.load_kinds = 2;  // the storage phase computes G whatever the loads
    zeb::inthel(8, p, g1, h1, a1, dist);
    EXPECT_NEAR(a1, a0, 1e-15);
    for (int j = 0; j < 8; ++j) {
        const cplx phase = std::exp(cplx(0.0, -k * dist[j]));
        EXPECT_NEAR(std::abs(g1[j] - g0[j] * phase), 0.0, 1e-14) << "node " << j + 1;
        EXPECT_NEAR(std::abs(h1[j] - h0[j] * phase), 0.0, 1e-14) << "node " << j + 1;
    }
}

// Which terms are cleared and filled: G only with radiation loads, the storage phase or pre-generation;
// H and ALPHA unless the rigid baffle, except that the storage phase adds to H in every formulation; the
// frequency phase clears what it computes but adds the solid angle only.
TEST(Inthel, TermsComputedByFormulationAndPhase) {
    enum Outcome { Untouched, Cleared, Filled, AddedTo };
    struct Case {
        const char* name;
        int formulation, load_kinds, phase, generation;
        Outcome g, h, alpha;
    };
    const Case cases[] = {
        {"Helmholtz, radiation", 1, 1, 0, 0, Filled, Filled, Filled},
        {"Helmholtz, scattering only", 1, 2, 0, 0, Untouched, Filled, Filled},
        {"Helmholtz, scattering, pre-generation", 1, 2, 0, 1, Filled, Filled, Filled},
        {"rigid baffle, both kinds", 4, 3, 0, 0, Filled, Untouched, Untouched},
        {"rigid baffle, storage phase", 4, 2, 1, 0, Filled, AddedTo, Untouched},
        {"frequency phase, radiation", 1, 1, 2, 0, Cleared, Cleared, Filled},
        {"frequency phase, scattering", 1, 2, 2, 0, Untouched, Cleared, Filled},
    };
    const Element e = zebtest::reference_quad();
    const cplx mark(7.0, -7.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference: the plain Helmholtz terms from the same point.
        zebtest::kernel_run(1.0, 3, 3);
        zeb::p8n2d(e.x, e.y, e.z, 3, 3);
        const double dist[8] = {};
        cplx g0[8], h0[8];
        double alpha0;
        zeb::inthel(8, {0.2, 0.1, -1.5}, g0, h0, alpha0, dist);

        zeb::zebct3.formulation = c.formulation;
        zeb::zebct3.load_kinds = c.load_kinds;
        zeb::zebct3.interpolation = c.phase;
        zeb::zebct3.generation = c.generation;
        cplx g[8], h[8];
        for (int j = 0; j < 8; ++j) g[j] = h[j] = mark;
        double alpha = 7.0;
        zeb::inthel(8, {0.2, 0.1, -1.5}, g, h, alpha, dist);
        auto check = [&](Outcome o, cplx got, cplx plain, cplx before, const char* what) {
            const cplx expected = o == Untouched ? before : o == Cleared ? 0.0 : o == Filled ? plain : before + plain;
            EXPECT_NEAR(std::abs(got - expected), 0.0, 1e-14) << what;
        };
        for (int j = 0; j < 8; ++j) {
            check(c.g, g[j], g0[j], mark, "G");
            check(c.h, h[j], h0[j], mark, "H");
        }
        check(c.alpha, alpha, alpha0, 7.0, "ALPHA");
    }
}

// One point by hand: Q - P = (0, 3, 4), unit normal along z, weight 2, shape value 0.5, k = 1.
TEST(Icalc2, OnePointByHand) {
    zebtest::kernel_run(1.0);
    const double nv[8] = {0.5, 0.25};
    cplx g[8] = {{1.0, 0.0}, {0.0, 0.0}}, h[8] = {};
    double alpha = 0.1;
    const double dist[8] = {};
    zeb::icalc2(2, nv, {1.0, 3.0, 4.0}, {1.0, 0.0, 0.0}, 3.0, 2.0, {0.0, 0.0, 3.0}, g, h, alpha, dist);
    const double r = 5.0, dn = 4.0;
    const cplx gw = 2.0 * std::exp(cplx(0.0, r)) / (4.0 * zebtest::kPi * r);
    const cplx hw = (cplx(0.0, 1.0) - 1.0 / r) * gw * (dn / r);
    EXPECT_NEAR(std::abs(g[0] - (1.0 + 0.5 * gw)), 0.0, 1e-16);
    EXPECT_NEAR(std::abs(g[1] - 0.25 * gw), 0.0, 1e-16);
    EXPECT_NEAR(std::abs(h[0] - 0.5 * hw), 0.0, 1e-16);
    EXPECT_NEAR(alpha, 0.1 - dn / (4.0 * zebtest::kPi * r * r * r) * 2.0, 1e-16);
}

// inthel evaluates the grid in vector loops, with the vector sine and cosine and sums of its own order. Its
// terms must agree with the point-by-point sum of icalc2 (scalar formulas, libm's sine and cosine) over the
// same grid to a few units of the last place: grids whose point count is and is not a multiple of the
// vector length, curved elements of both kinds, the plain and the storage-phase kernels, near and far
// points (phases up to some hundreds of radians).
TEST(Inthel, AgreesWithThePointByPointSum) {
    auto curved = [](Element e) {
        for (int k = 0; k < e.nne; ++k) {
            const float x = e.x[k], y = e.y[k];
            e.x[k] = 2.0f + 0.7f * x;
            e.y[k] = 1.5f + 0.4f * y + 0.1f * x;
            e.z[k] = 1.2f + 0.2f * x * y + 0.1f * y * y;
        }
        return e;
    };
    struct Case {
        const char* name;
        Element element;
        int ng1, ng2;
        double k;
        zeb::Vec3 p;
        int phase;
    };
    const Case cases[] = {
        {"quadrilateral 4 x 4, near", curved(zebtest::reference_quad()), 4, 4, 1.3, {0.4, -0.8, 2.0}, 0},
        {"quadrilateral 3 x 3, near", curved(zebtest::reference_quad()), 3, 3, 2.1, {2.5, 1.0, 0.3}, 0},
        {"quadrilateral 5 x 3, far", curved(zebtest::reference_quad()), 5, 3, 7.0, {40.0, -25.0, 3.0}, 0},
        {"triangle 4 x 4, near", curved(zebtest::reference_triangle()), 4, 4, 1.3, {0.4, -0.8, 2.0}, 0},
        {"triangle 7 x 6, far", curved(zebtest::reference_triangle()), 7, 6, 5.0, {-30.0, 12.0, 50.0}, 0},
        {"quadrilateral 10 x 10, storage phase", curved(zebtest::reference_quad()), 10, 10, 3.0, {1.0, 4.0, -2.0}, 1},
        {"triangle 3 x 5, storage phase", curved(zebtest::reference_triangle()), 3, 5, 3.0, {1.0, 4.0, -2.0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Element& e = c.element;
        zebtest::kernel_run(c.k, c.ng1, c.ng2);
        zeb::zebct3.interpolation = c.phase;
        if (e.nne == 8) {
            zeb::p8n2d(e.x, e.y, e.z, c.ng1, c.ng2);
        } else {
            zeb::p6n2d(e.x, e.y, e.z, c.ng1, c.ng2);
        }
        double dist[8] = {};
        if (c.phase == 1)
            for (int j = 0; j < e.nne; ++j) dist[j] = std::hypot(e.x[j] - c.p.x, e.y[j] - c.p.y, e.z[j] - c.p.z);
        cplx g[8], h[8];
        double alpha;
        zeb::inthel(e.nne, c.p, g, h, alpha, dist);

        cplx g0[8] = {}, h0[8] = {};
        double alpha0 = 0.0, largest = 0.0;  // the largest single contribution, the scale of the rounding
        for (int j2 = 1; j2 <= c.ng2; ++j2) {
            for (int j1 = 1; j1 <= c.ng1; ++j1) {
                cplx gp[8] = {}, hp[8] = {};
                double ap = 0.0;
                zeb::icalc2(e.nne, zeb::gauss3.shapes(j1, j2), zeb::vec3(zeb::gauss4.point(j1, j2)), c.p,
                            zeb::gauss5.aj(j1, j2), zeb::gauss4.wj(j1, j2), zeb::vec3(zeb::gauss5.normal(j1, j2)), gp,
                            hp, ap, dist);
                for (int k = 0; k < e.nne; ++k) {
                    g0[k] += gp[k];
                    h0[k] += hp[k];
                    largest = std::max({largest, std::abs(gp[k]), std::abs(hp[k])});
                }
                alpha0 += ap;
                largest = std::max(largest, std::abs(ap));
            }
        }
        const double tolerance = 1e-14 * largest;
        EXPECT_NEAR(alpha, alpha0, tolerance);
        for (int k = 0; k < e.nne; ++k) {
            EXPECT_NEAR(std::abs(g[k] - g0[k]), 0.0, tolerance) << "G " << k + 1;
            EXPECT_NEAR(std::abs(h[k] - h0[k]), 0.0, tolerance) << "H " << k + 1;
        }
        EXPECT_GT(std::abs(sum(g, e.nne)), 100 * tolerance);
    }
}

}  // namespace
