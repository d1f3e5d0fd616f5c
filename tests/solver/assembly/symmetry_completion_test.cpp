// The completion of the assembled system over the planes without load symmetry: on small image tables,
// the free terms and columns of nodes on the planes and of image nodes; on a sphere, the system of the
// generating elements completed equals the system of every element assembled directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "solver/assembly/assembly.h"
#include "solver/control/option_check.h"
#include "solver/sequence/case_preparation.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/stage_session.h"
#include "tests/support/sphere_cases.h"

using namespace zeb;

namespace {

using Column = std::vector<dcomplex>;

// N nodes, M operations: the node flags and the image table IMG(i, k) at img[k-1][i-1], and a matrix
// whose term (i, j) is distinct for every pair, in "A".
class SmallSystem {
public:
    SmallSystem(int32_t n, const std::vector<int32_t>& flags, const std::vector<std::vector<int32_t>>& img)
        : n_(n), a_(static_cast<std::size_t>(n) * n) {
        std::memset(&sympb2, 0, sizeof sympb2);
        zebct3.n = zebct3.rows = n;
        zebct3.storage = kMemory;
        zebct3.formulation = kHelmholtz;
        sympb2.nf = 1;
        sympb2.free_images = static_cast<int32_t>(img.size());
        for (int32_t i = 1; i <= n; ++i) sympb2.node_flag(i) = flags[static_cast<std::size_t>(i - 1)];
        for (std::size_t k = 0; k < img.size(); ++k)
            for (int32_t i = 1; i <= n; ++i)
                sympb2.inod(i, static_cast<int32_t>(k + 1)) = img[k][static_cast<std::size_t>(i - 1)];
        for (int32_t j = 1; j <= n; ++j)
            for (int32_t i = 1; i <= n; ++i) at(i, j) = dcomplex(10 * i + j, 0.5 * j - i);
        for (int32_t i = 1; i <= n; ++i) matr13(i) = 1.0 + 0.01 * i;
        matri1.ptr = a_.data();
    }
    ~SmallSystem() { matri1.ptr = nullptr; }
    dcomplex& at(int32_t i, int32_t j) { return a_[static_cast<std::size_t>(j - 1) * n_ + i - 1]; }
    Column column(int32_t j) { return {&at(1, j), &at(1, j) + n_}; }

private:
    int32_t n_;
    Column a_;
};

// Column V mirrored by IMG (row img(i) into row i).
Column mirrored(const Column& v, const std::vector<int32_t>& img) {
    Column out(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) out[i] = v[static_cast<std::size_t>(img[i] - 1)];
    return out;
}

Column sum(Column a, const Column& b) {
    for (std::size_t i = 0; i < a.size(); ++i) a[i] += b[i];
    return a;
}

TEST(SymmetryCompletion, OnePlaneNodeOnThePlaneAndAMirrorPair) {
    // Node 1 on the plane, node 2 generating, node 3 its image.
    const std::vector<int32_t> img = {1, 3, 2};
    SmallSystem s(3, {1, 1, 2}, {img});
    const Column c1 = s.column(1), c2 = s.column(2);
    const double a1 = matr13(1), a2 = matr13(2), a3 = matr13(3);
    symmat();
    EXPECT_DOUBLE_EQ(matr13(1), 2.0 * a1 - 1.0);
    EXPECT_DOUBLE_EQ(matr13(2), a2 - (1.0 - a3));
    EXPECT_DOUBLE_EQ(matr13(3), matr13(2));
    EXPECT_EQ(s.column(1), sum(c1, mirrored(c1, img)));
    EXPECT_EQ(s.column(2), c2);
    EXPECT_EQ(s.column(3), mirrored(c2, img));
}

TEST(SymmetryCompletion, TwoPlanesNodesOnOneAndOnBothPlanes) {
    // Planes XOY and XOZ, operations XOY, XOZ, both. Node 1 on both planes (on the x axis); node 2 on XOY
    // only, its image 3 through XOZ and through both; node 4 off both planes, images 5, 6, 7.
    const std::vector<std::vector<int32_t>> img = {
        {1, 2, 3, 5, 4, 7, 6},  // XOY
        {1, 3, 2, 6, 7, 4, 5},  // XOZ
        {1, 3, 2, 7, 6, 5, 4},  // both
    };
    SmallSystem s(7, {1, 1, 2, 1, 2, 2, 2}, img);
    const Column c1 = s.column(1), c2 = s.column(2), c4 = s.column(4);
    std::vector<double> alpha(8);
    for (int32_t i = 1; i <= 7; ++i) alpha[static_cast<std::size_t>(i)] = matr13(i);
    symmat();

    // Node 1: three own images, every addition from the column as assembled.
    EXPECT_EQ(s.column(1), sum(sum(sum(c1, mirrored(c1, img[0])), mirrored(c1, img[1])), mirrored(c1, img[2])));
    EXPECT_DOUBLE_EQ(matr13(1), alpha[1] - 3.0 * (1.0 - alpha[1]));
    // Node 2: its own image through XOY; operations 2 and 3 give the same image column.
    const Column done2 = sum(c2, mirrored(c2, img[0]));
    EXPECT_EQ(s.column(2), done2);
    EXPECT_EQ(s.column(3), mirrored(done2, img[1]));
    EXPECT_EQ(mirrored(done2, img[1]), mirrored(done2, img[2]));
    EXPECT_DOUBLE_EQ(matr13(2), alpha[2] - (1.0 - alpha[2]) - 2.0 * (1.0 - alpha[3]));
    EXPECT_DOUBLE_EQ(matr13(3), matr13(2));
    // Node 4: three image columns, the free term completed by the three images' terms.
    EXPECT_EQ(s.column(4), c4);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(s.column(img[static_cast<std::size_t>(k)][3]), mirrored(c4, img[k]));
    EXPECT_DOUBLE_EQ(matr13(4), alpha[4] - (3.0 - alpha[5] - alpha[6] - alpha[7]));
    for (int32_t i : {5, 6, 7}) EXPECT_DOUBLE_EQ(matr13(i), matr13(4));
}

// The sphere of 8-node quadrilaterals about the origin, with a SYMMETRY command naming PLANES as geometry
// planes without load symmetry (none: no command), read, prepared and assembled; then the completion.
struct Assembled {
    std::vector<double> alpha;
    std::vector<dcomplex> a;
};

Assembled assemble_sphere(const std::string& planes) {
    const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(2, 1.0);
    std::string commands = zebtest::mesh_commands(mesh) +
                           "EXTERNAL\n0 0 10\nMATERIAL\nWATER\n2.25e9 1000\nFREQUENC\n150\nINTEGRAT\n4 4\n"
                           "ALGORITH MEMORY\nSOLVING HELMHOLT\nPROPAGAT RADIATIO\nDISPLACE ANALYTIC\n0.1 0.2 0.3 1\n\n";
    if (!planes.empty()) commands += "SYMMETRY\nGEOMETRY SYMMETRI\n" + planes + "\n";
    zebtest::StageSession s(commands);
    s.read();
    veroc();
    precal();
    asszeb();
    if (sympb2.nf != 0) symmat();
    Assembled out;
    out.alpha.assign(matr13.ptr(1), matr13.ptr(1) + zebct3.n);
    out.a.assign(matri1.ptr, matri1.ptr + int64_t{zebct3.n} * zebct3.n);
    return out;
}

// The image elements of the sphere are exact mirrors of the generating ones: the two systems differ by
// rounding only (about 1e-14 of the largest term).
TEST(SymmetryCompletion, CompletedSphereSystemEqualsTheSystemOfEveryElement) {
    const Assembled full = assemble_sphere("");
    double scale = 0.0;
    for (const dcomplex& v : full.a) scale = std::max(scale, std::abs(v));
    for (const char* planes : {"PLANE XOY\n", "PLANE XOY\nPLANE XOZ\n", "PLANE XOY\nPLANE XOZ\nPLANE YOZ\n"}) {
        SCOPED_TRACE(planes);
        const Assembled half = assemble_sphere(planes);
        ASSERT_EQ(half.a.size(), full.a.size());
        double worst = 0.0, worst_alpha = 0.0;
        for (std::size_t i = 0; i < full.a.size(); ++i) worst = std::max(worst, std::abs(half.a[i] - full.a[i]));
        for (std::size_t i = 0; i < full.alpha.size(); ++i)
            worst_alpha = std::max(worst_alpha, std::abs(half.alpha[i] - full.alpha[i]));
        EXPECT_LT(worst / scale, 1e-12);
        EXPECT_LT(worst_alpha, 1e-12);
    }
}

}  // namespace
