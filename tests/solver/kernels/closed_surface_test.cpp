// Closed spheres of 8-node quadrilaterals and 6-node triangles with outward normals: the solid-angle terms of
// all elements sum to 0 from an exterior point and to -1 from an interior one, and at every node the free
// term 1 + (sum of the element terms, singular on the node's own elements) is about one half.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "solver/kernels/regular_integrals.h"
#include "solver/kernels/singular_integrals.h"
#include "tests/support/element_test_support.h"

namespace {

using cplx = std::complex<double>;

void grid(const zebtest::Element& e) {
    if (e.nne == zeb::kQuadNne) {
        zeb::p8n2d(e.x, e.y, e.z, zeb::gauss1.ng1, zeb::gauss1.ng2);
    } else {
        zeb::p6n2d(e.x, e.y, e.z, zeb::gauss1.ng1, zeb::gauss1.ng2);
    }
}

double solid_angle_sum(const zebtest::Mesh& mesh, const zeb::Vec3& p) {
    double total = 0.0;
    for (const auto& e : mesh.elements) {
        grid(e);
        cplx g[8], h[8];
        double alpha;
        const double dist[8] = {};
        zeb::inthel(e.nne, p, g, h, alpha, dist);
        total += alpha;
    }
    return total;
}

// The largest distance from one half of the free terms 1 + sum ALPHA over the nodes, seen from the nodes as
// the mesh block holds them (32-bit coordinates, as the element nodes).
double worst_free_term(const zebtest::Mesh& mesh) {
    mesh.install();
    std::vector<double> free_term(mesh.nodes.size(), 1.0);
    for (const auto& e : mesh.elements) {
        grid(e);
        for (size_t i = 1; i <= mesh.nodes.size(); ++i) {
            cplx g[8], h[8];
            double alpha = 0.0;
            const double dist[8] = {};
            int own = 0;
            for (int k = e.nne; k >= 1; --k)
                if (e.nodes[k - 1] == static_cast<int>(i)) own = k;
            const auto node = static_cast<int32_t>(i);
            const zeb::Vec3 q{zeb::xyzpt1.xyz(1, node), zeb::xyzpt1.xyz(2, node), zeb::xyzpt1.xyz(3, node)};
            if (own == 0) {
                zeb::inthel(e.nne, q, g, h, alpha, dist);
            } else if (e.nne == zeb::kQuadNne) {
                zeb::i8n2d(own, q, e.x, e.y, e.z, g, h, alpha, dist);
            } else {
                zeb::i6n2d(own, q, e.x, e.y, e.z, g, h, alpha, dist);
            }
            free_term[i - 1] += alpha;
        }
    }
    double worst = 0.0;
    for (double f : free_term) worst = std::max(worst, std::fabs(f - 0.5));
    return worst;
}

struct SphereCase {
    const char* name;
    zebtest::Mesh mesh;
};

TEST(ClosedSurface, SolidAngleFromExteriorAndInteriorPoints) {
    const SphereCase cases[] = {{"quadrilaterals", zebtest::quad_sphere(2)},
                                {"triangles", zebtest::triangle_sphere(2)}};
    for (const SphereCase& c : cases) {
        SCOPED_TRACE(c.name);
        zebtest::kernel_run(0.0, 6, 6);
        const zeb::Vec3 outside{2.5, 0.3, -0.4}, inside{0.1, 0.2, -0.3};
        EXPECT_NEAR(solid_angle_sum(c.mesh, outside), 0.0, 1e-6);
        EXPECT_NEAR(solid_angle_sum(c.mesh, inside), -1.0, 1e-6);
    }
}

// The free term departs from one half only by the kinks of the mesh at its nodes: converged in the Gauss
// orders, the departure falls with the square of the element size (measured: quadrilaterals 0.0753 with 2 x 2
// elements per cube face, 0.0177 with 4 x 4; triangles 0.0980 and 0.0283).
TEST(ClosedSurface, FreeTermOfEveryNodeIsAboutOneHalf) {
    struct Case {
        const char* name;
        zebtest::Mesh coarse, fine;
        double coarse_bound, fine_bound;
    };
    const Case cases[] = {{"quadrilaterals", zebtest::quad_sphere(2), zebtest::quad_sphere(4), 0.08, 0.02},
                          {"triangles", zebtest::triangle_sphere(2), zebtest::triangle_sphere(4), 0.1, 0.03}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zebtest::kernel_run(0.0, 4, 4);
        const double coarse = worst_free_term(c.coarse), fine = worst_free_term(c.fine);
        EXPECT_LT(coarse, c.coarse_bound);
        EXPECT_LT(fine, c.fine_bound);
        EXPECT_GT(coarse / fine, 3.3);  // second order in the element size
    }
}

}  // namespace
