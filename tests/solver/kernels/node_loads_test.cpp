// Node normals and load values of the 6- and 8-node elements: normals of flat and curved elements and their
// turn for an interior fluid, the normal derivative of point sources against differences of the source
// field, prescribed displacements, the impedance mode, the time sign, and the cases left alone.
#include "solver/kernels/node_loads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "tests/support/element_test_support.h"

namespace {

using cplx = std::complex<double>;
using zebtest::Element;

constexpr double kRho = 1.2f;  // the density as the 32-bit MATERIAL value holds it

// The field Q e^{ikr}/r of the sources of case L at P.
cplx source_field(int l, const double* p) {
    cplx sum = 0.0;
    for (int s = 1; s <= zeb::sourc2(l); ++s) {
        const double r =
            std::hypot(p[0] - zeb::sourc1.xs(s, l), p[1] - zeb::sourc1.ys(s, l), p[2] - zeb::sourc1.zs(s, l));
        sum += double(zeb::sourc1.qs(s, l)) * std::exp(cplx(0.0, zeb::zebct2.k * r)) / r;
    }
    return sum;
}

// A curved quadrilateral off the origin, the mesh's nodes 1 to 8 in xyzpt1.
Element curved_quad() {
    Element e = zebtest::reference_quad();
    for (int k = 0; k < 8; ++k) {
        e.z[k] = 3.0f + 0.2f * e.x[k] * e.x[k] - 0.1f * e.y[k];
        e.nodes[k] = k + 1;
    }
    return e;
}

class NodeLoads : public testing::Test {
protected:
    void SetUp() override {
        zebtest::kernel_run(1.7);
        zeb::zebct2.omega = 340.0 * 1.7;
        zeb::mater.density = 1.2f;
        zeb::zebct3.load_cases = 3;
        zeb::zebct3.load_kind(1) = 1;
        zeb::zebct3.load_kind(2) = 2;
        zeb::zebct3.load_kind(3) = 3;
        zeb::sourc2(1) = 2;
        const float src[2][4] = {{2.0f, 0.5f, -0.3f, -1.0f}, {-0.7f, -2.0f, 1.0f, 0.5f}};
        for (int s = 1; s <= 2; ++s) {
            zeb::sourc1.qs(s, 1) = src[s - 1][0];
            zeb::sourc1.xs(s, 1) = src[s - 1][1];
            zeb::sourc1.ys(s, 1) = src[s - 1][2];
            zeb::sourc1.zs(s, 1) = src[s - 1][3];
        }
        for (int c = 0; c < 3; ++c) disp_[c].assign(8, 0.0);
        for (int i = 0; i < 8; ++i) {
            disp_[0][i] = {0.1 * i, -0.2};
            disp_[1][i] = {0.3, 0.05 * i};
            disp_[2][i] = {-1.0 + 0.1 * i, 0.4};
        }
        for (int l = 1; l <= 3; ++l) {
            zeb::depla1.data(l).ptr = disp_[0].data();
            zeb::depla2.data(l).ptr = disp_[1].data();
            zeb::depla3.data(l).ptr = disp_[2].data();
        }
        zeb::zebct1.vref(1) = {0.5, -2.0};
        zeb::zebct1.vref(2) = {1.5, 0.25};
        for (auto& column : dep_.v)
            for (auto& v : column) v = mark_;
    }
    void TearDown() override {
        zeb::zebct3.load_cases = 0;
        for (int l = 1; l <= 3; ++l)
            zeb::depla1.data(l).ptr = zeb::depla2.data(l).ptr = zeb::depla3.data(l).ptr = nullptr;
    }
    void run(int mode, const Element& e) {
        if (e.nne == zeb::kQuadNne) {
            zeb::dpsi8(mode, e.nodes, e.x, e.y, e.z, dep_, unrm_);
        } else {
            zeb::dpsi6(mode, e.nodes, e.x, e.y, e.z, dep_, unrm_);
        }
    }
    // The normal displacement of node I along N.
    cplx normal_displacement(int i, const double* n) const {
        return n[0] * disp_[0][i - 1] + n[1] * disp_[1][i - 1] + n[2] * disp_[2][i - 1];
    }

    std::vector<cplx> disp_[3];
    zeb::ElementLoads dep_;
    double unrm_[8][3] = {};
    const cplx mark_{99.0, -99.0};
};

TEST_F(NodeLoads, NormalsOfFlatElementsAndTheirTurnForAnInteriorFluid) {
    zeb::zebct3.load_cases = 0;
    for (int side : {1, 2}) {
        zeb::zebct4.fluid_side = side;
        const double sign = side == 2 ? -1.0 : 1.0;
        run(1, zebtest::reference_quad());
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(unrm_[k][0], 0.0);
            EXPECT_EQ(unrm_[k][1], 0.0);
            EXPECT_EQ(unrm_[k][2], -sign) << "quadrilateral node " << k + 1;
        }
        run(1, zebtest::reference_triangle());
        for (int k = 0; k < 6; ++k) EXPECT_EQ(unrm_[k][2], sign) << "triangle node " << k + 1;
    }
}

// On a sphere mesh the node normals are unit vectors pointing outwards, close to the radius.
TEST_F(NodeLoads, NormalsOfCurvedElementsPointOutwards) {
    zeb::zebct3.load_cases = 0;
    for (const auto& mesh : {zebtest::quad_sphere(3), zebtest::triangle_sphere(3)}) {
        for (const Element& e : mesh.elements) {
            run(1, e);
            for (int k = 0; k < e.nne; ++k) {
                const double* n = unrm_[k];
                const double r = std::hypot(e.x[k], e.y[k], e.z[k]);
                EXPECT_NEAR(std::hypot(n[0], n[1], n[2]), 1.0, 1e-14);
                EXPECT_GT((n[0] * e.x[k] + n[1] * e.y[k] + n[2] * e.z[k]) / r, 0.99);
            }
        }
    }
}

// Point sources: the normal derivative of the sources' field, against central differences along the
// node normal; kind 2: rho omega^2 u.n; kind 3 untouched.
TEST_F(NodeLoads, LoadValuesOfTheIntegralEquations) {
    const Element e = curved_quad();
    run(1, e);
    const double rho_omega2 = kRho * std::pow(340.0 * 1.7, 2);
    for (int k = 1; k <= 8; ++k) {
        const double* n = unrm_[k - 1];
        const double h = 1e-5;
        const double p[3] = {e.x[k - 1], e.y[k - 1], e.z[k - 1]};
        const double pp[3] = {p[0] + h * n[0], p[1] + h * n[1], p[2] + h * n[2]};
        const double pm[3] = {p[0] - h * n[0], p[1] - h * n[1], p[2] - h * n[2]};
        const cplx derivative = (source_field(1, pp) - source_field(1, pm)) / (2 * h);
        EXPECT_NEAR(std::abs(dep_(k, 1) - derivative), 0.0, 1e-8 * std::abs(derivative)) << "node " << k;
        EXPECT_NEAR(std::abs(dep_(k, 2) - rho_omega2 * normal_displacement(k, n)), 0.0, 1e-9 * rho_omega2);
        EXPECT_EQ(dep_(k, 3), mark_);
    }
}

// "+IWT" conjugates the point-source values only; "-IWT" and no convention change nothing.
TEST_F(NodeLoads, TimeSignConjugatesThePointSources) {
    const Element e = curved_quad();
    run(1, e);
    const zeb::ElementLoads plain = dep_;
    for (float sign : {1.0f, -1.0f, 0.0f}) {
        zeb::zebct2.time_sign = sign;
        run(1, e);
        for (int k = 1; k <= 8; ++k) {
            EXPECT_EQ(dep_(k, 1), sign == 1.0f ? std::conj(plain(k, 1)) : plain(k, 1)) << "sign " << sign;
            EXPECT_EQ(dep_(k, 2), plain(k, 2)) << "sign " << sign;
        }
    }
}

// MODE 2, the impedance computation: the normal velocity over the reference velocity, conjugated. The
// velocity -i w u of a displacement u (+i w u under "+IWT") keeps its sign when no convention is given; that
// of point sources, dp/dn / (i w rho) of their field, is conjugated under "+IWT" as the field is.
TEST_F(NodeLoads, ImpedanceModeDividesByTheReferenceVelocity) {
    const Element e = zebtest::reference_triangle();
    run(1, e);
    const zeb::ElementLoads plain = dep_;
    const double omega = 340.0 * 1.7;
    const cplx i_omega_rho(0.0, omega * kRho);
    for (float sign : {1.0f, -1.0f, 0.0f}) {
        zeb::zebct2.time_sign = sign;
        run(2, e);
        for (int k = 1; k <= 6; ++k) {
            SCOPED_TRACE(testing::Message() << "sign " << sign << " node " << k);
            const cplx source_velocity = plain(k, 1) / i_omega_rho;
            const cplx source =
                std::conj((sign == 1.0f ? std::conj(source_velocity) : source_velocity) / zeb::zebct1.vref(1));
            EXPECT_NEAR(std::abs(dep_(k, 1) - source), 0.0, 1e-15 * std::abs(source));
            const cplx un = normal_displacement(k, unrm_[k - 1]);
            const double tau = sign == 1.0f ? 1.0 : -1.0;
            const cplx velocity = std::conj(tau * cplx(0.0, omega) * un / zeb::zebct1.vref(2));
            EXPECT_NEAR(std::abs(dep_(k, 2) - velocity), 0.0, 1e-13);
            EXPECT_GT(std::abs(dep_(k, 2)), 0.0);
        }
    }
}

// Pre-generation produces the normals only; post-generation takes every case not of kind 1 from the
// displacements.
TEST_F(NodeLoads, GenerationModes) {
    const Element e = curved_quad();
    zeb::zebct3.generation = 1;
    run(1, e);
    for (int k = 1; k <= 8; ++k)
        for (int l = 1; l <= 3; ++l) EXPECT_EQ(dep_(k, l), mark_);
    EXPECT_NE(unrm_[0][2], 0.0);
    zeb::zebct3.generation = 2;
    run(1, e);
    const double rho_omega2 = kRho * std::pow(340.0 * 1.7, 2);
    for (int k = 1; k <= 8; ++k) {
        const cplx expected = rho_omega2 * normal_displacement(k, unrm_[k - 1]);
        EXPECT_NEAR(std::abs(dep_(k, 3) - expected), 0.0, 1e-9 * rho_omega2);
        EXPECT_NE(dep_(k, 1), mark_);
    }
}

}  // namespace
