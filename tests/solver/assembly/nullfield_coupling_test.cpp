// Tests of the null-field coupling terms: the Fourier weights of a sphere arc (axisymmetric) and of a flat
// square seen from the origin (three-dimensional) against independent integrals of the polar angle and the
// solid angle, the nodal form, and a grid point on the origin's axis.
#include "solver/assembly/nullfield_coupling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "exchange/blocks.h"
#include "runtime/file_names.h"
#include "runtime/units.h"
#include "solver/assembly/nullfield_terms.h"
#include "solver/kernels/element_geometry.h"
#include "solver/kernels/meridian_geometry.h"
#include "tests/solver/control/stage_session.h"
#include "tests/support/axisymmetric_test_support.h"
#include "tests/support/element_test_support.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

namespace {

using cplx = std::complex<double>;
constexpr double kPi = 3.141592653589793;

// The system matrix of N nodes below K null-field rows of one origin (the second of two, to test the row
// offset), and ZWRK of BLOCKS blocks; ZWRK(term r, origin 2, block b) = value(r, b).
struct NullField {
    int n, k, blocks;
    std::vector<cplx> a, zwrk;
    NullField(int n_, int k_, int blocks_, cplx (*value)(int r, int b)) : n(n_), k(k_), blocks(blocks_) {
        const int ld = n + 2 * k;
        zeb::zebct3.n = n;
        zeb::zebct3.rows = ld;
        zeb::zebct3.nf_rows = k;
        zeb::cnuct3.norigins = 2;
        zeb::cnuct3.current_origin = 2;
        zeb::cnuct3.nterms = k;
        a.assign(size_t(ld) * n, 0.0);
        zwrk.assign(size_t(2 * k) * blocks, cplx(99.0));
        for (int b = 0; b < blocks; ++b)
            for (int r = 1; r <= k; ++r) zwrk[k + r - 1 + size_t(2 * k) * b] = value(r, b);
        zeb::matri1.ptr = a.data();
        zeb::matri7.ptr = zwrk.data();
    }
    ~NullField() { zeb::matri1.ptr = zeb::matri7.ptr = nullptr; }
    cplx at(int row, int col) const { return a[size_t(col - 1) * (n + 2 * k) + row - 1]; }
    // Term r of origin 2 summed over the columns.
    cplx row_sum(int r) const {
        cplx s = 0.0;
        for (int c = 1; c <= n; ++c) s += at(n + k + r, c);
        return s;
    }
};

TEST(Bn2df2, CosineWeightsOfASphereArc) {
    zebtest::AxiTablesScope tables(16);
    zebtest::axi_run(0.0, 4, 4);
    const double t0 = 0.4, t1 = 1.3, tm = 0.85;
    const float r[3] = {float(std::sin(t0)), float(std::sin(tm)), float(std::sin(t1))};
    const float z[3] = {float(std::cos(t0)), float(std::cos(tm)), float(std::cos(t1))};
    const double a0 = std::atan2(r[0], z[0]), a1 = std::atan2(r[2], z[2]);
    double fn[3 * 10], theta[10];
    zeb::q3n2d(r, z, 10, fn, theta);
    for (int p : {0, 3}) {
        zeb::zebct3.fourier_p = p;
        NullField nf(5, 2, p + 1, [](int r, int b) { return cplx(r, std::pow(10.0, b)); });
        const int nodes[3] = {2, 3, 4};
        zeb::bn2df2(nodes, 10, fn, theta);
        // Term r: sum_m value(r, m) (eps_m / pi) int cos(m theta) d theta.
        for (int r = 1; r <= 2; ++r) {
            cplx expect = (a1 - a0) / kPi * cplx(r, 1.0);
            for (int m = 1; m <= p; ++m)
                expect += 2.0 * (std::sin(m * a1) - std::sin(m * a0)) / (m * kPi) * cplx(r, std::pow(10.0, m));
            EXPECT_NEAR(std::abs(nf.row_sum(r) - expect), 0.0, 1e-7 * std::abs(expect)) << "P " << p << " term " << r;
            EXPECT_EQ(nf.at(5 + 2 + r, 1), cplx(0.0));  // columns of nodes outside the element untouched
            EXPECT_EQ(nf.at(5 + r, 2), cplx(0.0));      // rows of the first origin untouched
        }
    }
}

// The solid angle, over 2 pi^2, of the square [0.5, 1.5] x [0.5, 1.5] in the plane z = 1: int d theta d phi
// over its image, integrated along phi by Simpson's rule on the two halves split at the diagonal.
double square_angle_area() {
    auto span = [](double phi) {
        const double c = std::cos(phi), s = std::sin(phi);
        const double in = std::max(0.5 / c, 0.5 / s), out = std::min(1.5 / c, 1.5 / s);
        return std::atan(out) - std::atan(in);
    };
    double total = 0.0;
    const double ends[3] = {std::atan(1.0 / 3.0), kPi / 4, std::atan(3.0)};
    for (int h = 0; h < 2; ++h) {
        const int n = 2000;
        const double a = ends[h], d = (ends[h + 1] - a) / n;
        double s = span(a) + span(ends[h + 1]);
        for (int i = 1; i < n; ++i) s += (i % 2 ? 4.0 : 2.0) * span(a + i * d);
        total += s * d / 3.0;
    }
    return total / (2.0 * kPi * kPi);
}

zebtest::Element square(double x0, double x1, double y0, double y1) {
    zebtest::Element q = zebtest::reference_quad();
    for (int k = 0; k < 8; ++k) {
        q.x[k] = float(x0 + (q.x[k] + 1.0) / 2.0 * (x1 - x0));
        q.y[k] = float(y0 + (q.y[k] + 1.0) / 2.0 * (y1 - y0));
        q.z[k] = 1.0f;
        q.nodes[k] = k + 1;
    }
    return q;
}

TEST(Bn2df1, ZerothOrderIsTheSolidAngle) {
    zebtest::kernel_run(0.0, 10, 10);
    zeb::zebct3.fourier_p = 1;
    zeb::zebct3.fourier_q = 1;
    const zebtest::Element q = square(0.5, 1.5, 0.5, 1.5);
    NullField nf(8, 1, 6, [](int, int b) { return cplx(b == 1 ? 1.0 : 0.0); });  // block (p, q) = (0, 0)
    zeb::bn2df1(8, q.nodes, q.x, q.y, q.z, 10, 10);
    EXPECT_NEAR(nf.row_sum(1).real(), square_angle_area(), 1e-6);
    EXPECT_NEAR(nf.row_sum(1).imag(), 0.0, 1e-15);
    // The orders q = -1 and +1 of the same element weigh with conjugate factors.
    NullField plus(8, 1, 6, [](int, int b) { return cplx(b == 2 ? 1.0 : 0.0); });
    zeb::bn2df1(8, q.nodes, q.x, q.y, q.z, 10, 10);
    NullField minus(8, 1, 6, [](int, int b) { return cplx(b == 0 ? 1.0 : 0.0); });
    zeb::bn2df1(8, q.nodes, q.x, q.y, q.z, 10, 10);
    EXPECT_NEAR(std::abs(plus.row_sum(1) - std::conj(minus.row_sum(1))), 0.0, 1e-14);
    EXPECT_GT(std::abs(plus.row_sum(1).imag()), 1e-3);
}

// The analysis of a constant pressure over a closed surface about an inner origin is the constant:
// the zeroth-order weights of every element, summed over the sphere, make int d theta d phi / (2 pi^2) = 1.
// Meshes whose poles of the series fall inside elements (164 nodes), at nodes (290), and triangles (the
// collapsed square of their rule weighs with its own Jacobian). The element rules alone miss it by up to 4 %
// on the quadrilaterals, and the triangles without the collapse's Jacobian more than twice.
TEST(Bn2df1, ConstantOverAClosedSphereIsOne) {
    const struct {
        const char* name;
        zebtest::SphereMesh mesh;
        int ng;
    } meshes[] = {{"poles inside elements", zebtest::sphere_of_quadrilaterals(3), 4},
                  {"poles at nodes", zebtest::sphere_of_quadrilaterals(4), 4},
                  {"poles inside elements, 10 points", zebtest::sphere_of_quadrilaterals(3), 10},
                  {"triangles", zebtest::sphere_of_triangles(3), 4}};
    for (const auto& m : meshes) {
        zebtest::kernel_run(0.0, m.ng, m.ng);
        zeb::zebct3.fourier_p = 2;
        zeb::zebct3.fourier_q = 1;
        const int n = int(m.mesh.nodes.size());
        NullField nf(n, 1, 9, [](int, int b) { return cplx(b == 1 ? 1.0 : 0.0); });  // block (p, q) = (0, 0)
        for (const auto& e : m.mesh.elements) {
            float x[8], y[8], z[8];
            for (int k = 0; k < m.mesh.nne; ++k) {
                const auto& p = m.mesh.nodes[size_t(e[size_t(k)] - 1)];
                x[k] = float(p[0]);
                y[k] = float(p[1]);
                z[k] = float(p[2]);
            }
            zeb::bn2df1(m.mesh.nne, e.data(), x, y, z, m.ng, m.ng);
        }
        EXPECT_NEAR(nf.row_sum(1).real(), 1.0, 2e-4) << m.name;
        EXPECT_NEAR(nf.row_sum(1).imag(), 0.0, 1e-12) << m.name;
    }
}

// A point of the rule on the origin's axis (the middle of the square at z = 1, where the 3-point rule of an
// uncut cell has its first point) adds nothing and leaves every weight finite.
TEST(Bn2df1, PointOnTheAxisAddsNothingAndStaysFinite) {
    zebtest::kernel_run(0.0, 3, 3);
    zeb::zebct3.fourier_p = 2;
    zeb::zebct3.fourier_q = 2;
    const zebtest::Element q = square(-1.0, 1.0, -1.0, 1.0);
    NullField nf(8, 1, 15, [](int, int) { return cplx(1.0, 1.0); });
    zeb::bn2df1(8, q.nodes, q.x, q.y, q.z, 3, 3);
    for (int c = 1; c <= 8; ++c) EXPECT_TRUE(std::isfinite(std::abs(nf.at(8 + 1 + 1, c)))) << c;
}

// ZWRK's node column is the node's whole null-field column, summed over its elements: it enters "A" once,
// whatever the number of elements that share the node (nodes 1 and 3 here), and only in the current
// origin's rows.
TEST(Bn2dq, NodeColumnsOnceWhateverTheirValence) {
    zebtest::kernel_run(0.0, 3, 3);
    NullField nf(4, 2, 4, [](int r, int b) { return cplx(r, b + 1); });
    const int e1[3] = {1, 2, 3}, e2[3] = {3, 4, 1};
    zeb::bn2dq(3, e1);
    zeb::bn2dq(3, e2);
    for (int node = 1; node <= 4; ++node) {
        for (int r = 1; r <= 2; ++r) {
            EXPECT_EQ(nf.at(4 + 2 + r, node), cplx(r, node)) << "node " << node << " term " << r;
            EXPECT_EQ(nf.at(4 + r, node), cplx(0.0)) << "first origin's rows, node " << node;
        }
    }
}

}  // namespace

namespace {

// The pre-generation record of an element's null-field terms on MATB: one record of the NNOD node values
// of each selected term, as the null-field routine leaves them in matri0.
TEST(NullFieldCoupling, TermsOfAnElementAreOneRecordOnMatb) {
    zebtest::StageSession session;  // a job and its scratch directory
    zeb::cnuct3.nterms = 2;
    for (int32_t t = 1; t <= 2; ++t)
        for (int32_t j = 1; j <= 8; ++j) zeb::matri0(j, t) = cplx(10 * t + j, -1.0);
    zeb::luunit.matb = 0;
    zeb::opnfs("MATB", 0, 'U', zeb::luunit.matb);
    zeb::write_nullfield_terms(3);
    zeb::clsf(zeb::luunit.matb);
    zeb::modnam("MATB");
    const std::vector<unsigned char> file = zebtest::read_bytes(std::string(zeb::current_path()));
    ASSERT_EQ(file.size(), 4u + 6 * 16 + 4);
    uint32_t len = 0;
    std::memcpy(&len, file.data(), 4);
    EXPECT_EQ(len, 96u);
    cplx w[6];
    std::memcpy(w, file.data() + 4, sizeof w);
    const cplx want[6] = {{11, -1}, {12, -1}, {13, -1}, {21, -1}, {22, -1}, {23, -1}};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(w[i], want[i]) << "value " << i;
}

}  // namespace
