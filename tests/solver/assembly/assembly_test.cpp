// The assembly of a case read from a command file: the free terms of closed surfaces (one half on a
// smooth surface, the solid-angle fraction at the corners and edges of a cube, turned for an interior
// fluid), the matrix terms of an interior fluid, the Gauss set-up of the stages, the element header
// records of the exchange file, the end of assembly (free-term stop, rigid-baffle doubling) and the
// listing of the system.
#include "solver/assembly/assembly.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/blocks.h"
#include "runtime/file_names.h"
#include "runtime/named_arrays.h"
#include "runtime/units.h"
#include "solver/control/option_check.h"
#include "solver/kernels/axisymmetric_tables.h"
#include "solver/sequence/case_preparation.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"
#include "solver/stores/stores.h"
#include "tests/solver/control/stage_session.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

using namespace zeb;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The cube [-1, 1]^3, each face one 8-node element with its normal outwards: its corner, edge and face
// nodes see the solid-angle fractions 1/8, 1/4 and 1/2 of the body.
std::string cube_commands() {
    zebtest::SphereMesh cube;
    cube.nne = 8;
    auto node = [&](std::array<double, 3> p) {
        for (std::size_t i = 0; i < cube.nodes.size(); ++i)
            if (cube.nodes[i] == p) return static_cast<int32_t>(i + 1);
        cube.nodes.push_back(p);
        return static_cast<int32_t>(cube.nodes.size());
    };
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = -1; sign <= 1; sign += 2) {
            // Local corners 1 (-,-), 2 (+,-), 3 (-,+), 4 (+,+) and mid-sides on 1-2, 1-3, 2-4, 3-4, in the
            // face's (u, v) axes chosen so that u x v points outwards.
            const int u = sign > 0 ? (axis + 1) % 3 : (axis + 2) % 3, v = sign > 0 ? (axis + 2) % 3 : (axis + 1) % 3;
            const double at[8][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {0, -1}, {-1, 0}, {1, 0}, {0, 1}};
            std::array<int32_t, 8> e{};
            for (int k = 0; k < 8; ++k) {
                std::array<double, 3> p{};
                p[axis] = sign;
                p[u] = at[k][0];
                p[v] = at[k][1];
                e[k] = node(p);
            }
            cube.elements.push_back(e);
        }
    }
    return zebtest::mesh_commands(cube);
}

// Water at 300 Hz, Helmholtz in memory, one point-source case at the centre.
std::string helmholtz_case(const std::string& mesh, const std::string& fluid = "") {
    return mesh + fluid +
           "EXTERNAL\n0.1 0.2 30\nMATERIAL\nWATER\n2.25e9 1000\nFREQUENC\n300\nINTEGRAT\n4 4\n"
           "ALGORITH MEMORY\nSOLVING HELMHOLT\nPROPAGAT RADIATIO\nDISPLACE ANALYTIC\n0 0 0 1\n\n";
}

// Reads the case, prepares it and assembles it; the free terms are those of the elements alone.
void assemble(zebtest::StageSession& s) {
    s.read();
    veroc();
    precal();
    asszeb();
}

std::vector<double> free_terms() { return {matr13.ptr(1), matr13.ptr(1) + zebct3.n}; }

std::vector<dcomplex> matrix() { return {matri1.ptr, matri1.ptr + matri1.n}; }

double worst_free_term() {
    double worst = 0.0;
    for (int32_t i = 1; i <= zebct3.n; ++i) worst = std::max(worst, std::abs(matr13(i) - 0.5));
    return worst;
}

// The free term of a node is 1 less the solid-angle fraction of the body seen from it: one half on a
// smooth closed surface. What remains is the error of the mesh, whose quadratic elements meet at small
// kinks (it does not change with the Gauss counts): a few thousandths on the fine meshes, falling as the
// mesh is refined.
TEST(Assembly, FreeTermsOfClosedSurfacesAreOneHalf) {
    struct Case {
        const char* name;
        std::string coarse, fine;
        double tolerance;  // on the fine mesh
    };
    const Case cases[] = {
        {"sphere of 8-node quadrilaterals", zebtest::mesh_commands(zebtest::sphere_of_quadrilaterals(2)),
         zebtest::mesh_commands(zebtest::sphere_of_quadrilaterals(4)), 0.02},
        {"sphere of 6-node triangles", zebtest::mesh_commands(zebtest::sphere_of_triangles(2)),
         zebtest::mesh_commands(zebtest::sphere_of_triangles(4)), 0.03},
        {"sphere meridian of 3-node lines", zebtest::meridian_mesh_commands(zebtest::sphere_meridian(8)),
         zebtest::meridian_mesh_commands(zebtest::sphere_meridian(16)), 0.0025},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double coarse = 0.0;
        {
            zebtest::StageSession s(helmholtz_case(c.coarse));
            assemble(s);
            coarse = worst_free_term();
        }
        zebtest::StageSession s(helmholtz_case(c.fine));
        assemble(s);
        ASSERT_GT(zebct3.n, 0);
        for (int32_t i = 1; i <= zebct3.n; ++i) EXPECT_NEAR(matr13(i), 0.5, c.tolerance) << "node " << i;
        EXPECT_LT(worst_free_term(), coarse / 1.5);
        EXPECT_FALSE(gauss6.allocated());  // the axisymmetric tables live only during the stage
        // The end of the assembly puts them on the diagonal: its real part falls by the free term.
        const std::vector<dcomplex> before = matrix();
        const std::vector<double> alpha = free_terms();
        assend();
        for (int32_t i = 1; i <= zebct3.n; ++i) {
            const int64_t d = (i - 1) + int64_t{i - 1} * zebct3.rows;
            EXPECT_DOUBLE_EQ(matri1.ptr[d].real(), before[d].real() - alpha[i - 1]);
            EXPECT_EQ(matri1.ptr[d].imag(), before[d].imag());
        }
    }
}

TEST(Assembly, CubeCornersEdgesAndFacesGetTheirSolidAngleFractionOnEachFluidSide) {
    // Node numbers of cube_commands: the first face (x = -1) holds corners 1-4, edge mid-points 5-8.
    struct Case {
        const char* fluid;
        double corner, edge;
    };
    const Case cases[] = {{"", 7.0 / 8.0, 3.0 / 4.0}, {"FLUID\nINSIDE\n", 1.0 / 8.0, 1.0 / 4.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fluid);
        zebtest::StageSession s(helmholtz_case(cube_commands(), c.fluid));
        assemble(s);
        assend();
        ASSERT_EQ(zebct3.n, 20);
        int corners = 0, edges = 0, faces = 0;
        for (int32_t i = 1; i <= zebct3.n; ++i) {
            const float* p = xyzpt1.xyz.column(i);
            const int on_faces = (std::abs(p[0]) == 1.0f) + (std::abs(p[1]) == 1.0f) + (std::abs(p[2]) == 1.0f);
            const double want = on_faces == 3 ? c.corner : on_faces == 2 ? c.edge : 0.5;
            (on_faces == 3 ? corners : on_faces == 2 ? edges : faces) += 1;
            EXPECT_NEAR(matr13(i), want, 2e-3) << "node " << i << " on " << on_faces << " faces";
        }
        EXPECT_EQ(corners, 8);
        EXPECT_EQ(edges, 12);
        EXPECT_EQ(faces, 0);
    }
}

// The fluid inside the body: every element term changes sign, the element free terms do not, and the
// free term put on the diagonal is 1 less the assembled one.
TEST(Assembly, AnInteriorFluidTurnsTheMatrixTermsAndTheFreeTerms) {
    const std::string mesh = zebtest::mesh_commands(zebtest::sphere_of_quadrilaterals(2));
    std::vector<dcomplex> outside, inside;
    std::vector<double> alpha_outside, alpha_inside;
    {
        zebtest::StageSession s(helmholtz_case(mesh));
        assemble(s);
        outside = matrix();
        alpha_outside = free_terms();
    }
    zebtest::StageSession s(helmholtz_case(mesh, "FLUID\nINSIDE\n"));
    assemble(s);
    inside = matrix();
    alpha_inside = free_terms();
    ASSERT_EQ(inside.size(), outside.size());
    for (std::size_t k = 0; k < inside.size(); ++k) EXPECT_EQ(inside[k], -outside[k]) << "term " << k;
    EXPECT_EQ(alpha_inside, alpha_outside);
    assend();
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        const int64_t d = (i - 1) + int64_t{i - 1} * zebct3.rows;
        EXPECT_NEAR(matri1.ptr[d].real(), inside[d].real() - (1.0 - alpha_inside[i - 1]), 1e-12);
    }
}

// Coefficients of 1.001 (the single-precision value) or more, and NaN, stop the run; 1.0009 and
// negative ones pass, and each passing node's diagonal falls by its coefficient. A coefficient that is not a
// number is told so in words (SOLCN 26), not printed as NaN in ANGMEM 1's sentence.
TEST(Assembly, FreeTermBoundStopsTheRunAtTheFirstBadNode) {
    struct Case {
        double alpha;
        bool stops;
        const char* said = "Node 2 : solid-angle coefficient";
    };
    const Case cases[] = {{1.0009, false},
                          {-0.3, false},
                          {static_cast<double>(1.001f), true},
                          {1.0011, true},
                          {std::numeric_limits<double>::quiet_NaN(), true, "Node 2 : a value there is not a number"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        zebtest::StageSession s;
        zebct3.n = zebct3.rows = 2;
        zebtrn1.analysis = 1;
        ASSERT_TRUE(allocate_array("A", matri1, 4));
        clear_array(matri1);
        matr13(1) = 0.5;
        matr13(2) = c.alpha;
        if (c.stops) {
            EXPECT_EXIT(angmem(), ::testing::ExitedWithCode(3), "");
            EXPECT_THAT(s.listing(), HasSubstr(c.said));
            EXPECT_THAT(s.listing(), ::testing::Not(HasSubstr("NaN")));
        } else {
            angmem();
            EXPECT_EQ(matri1.ptr[0], dcomplex(-0.5, 0));
            EXPECT_EQ(matri1.ptr[3], dcomplex(-c.alpha, 0));
        }
    }
}

TEST(Assembly, FreeTermLinesAtPrintLevelTwoAndTimeDomainAddsToH) {
    zebtest::StageSession s;
    zebct3.n = 1;
    zebtrn1.analysis = 2;
    zebtrn1.td_rows = 1;
    ctrimp.print_level = 2;
    ASSERT_TRUE(allocate_array("H", zebtrn2, 1));
    zebtrn2.ptr[0] = 1.0;
    matr13(1) = 0.25;
    angmem();
    EXPECT_EQ(zebtrn2.ptr[0], 1.25);
    EXPECT_THAT(s.listing(), HasSubstr("\n  Alpha (    1) =  2.500E-01\n"));
}

// The node count the element loops pass on: the count of the element's type, or the count of the element
// before it for the 4-node element (never integrated) and a code that is no element type.
TEST(Assembly, ElementNodeCountOfEachTypeCode) {
    struct Case {
        int32_t type, previous, count;
    };
    const Case cases[] = {{kInteg3, 8, 3}, {kInteg6, 3, 6}, {kInteg8, 6, 8}, {kInteg4, 6, 6},
                          {0, 3, 3},       {5, 8, 8},       {-1, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(element_node_count(c.type, c.previous), c.count) << "type " << c.type << " after " << c.previous;
}

// A 4-node element stops the assembly before any element is integrated: its number on the terminal and the
// listing, exit 3.
TEST(Assembly, FourNodeElementStopsTheAssembly) {
    zebtest::StageSession s(helmholtz_case(zebtest::mesh_commands(zebtest::sphere_of_quadrilaterals(1))));
    s.read();
    veroc();
    precal();
    ASSERT_GE(zebct3.ne, 3);
    elemen.ityp(2) = kInteg4;
    elemen.ityp(3) = kInteg4;
    ctrimp.print_level = 3;  // an element integrated would be announced on the listing
    EXPECT_EXIT(asszeb(), ::testing::ExitedWithCode(3), "");
    EXPECT_THAT(s.terminal(), HasSubstr("Element 2 : 4-node element (INTEG4)"));
    EXPECT_THAT(s.listing(), HasSubstr("Element 2 : 4-node element (INTEG4)"));
    EXPECT_THAT(s.listing(), Not(HasSubstr("Element 3 :")));
    EXPECT_THAT(s.listing(), Not(HasSubstr("8-node quadrilateral")));
}

// The azimuthal order bound of each stage: twice the line count, the ring count scaled by the largest
// circumference in wavelengths (halves rounded away from zero), the null-field count, and 300 at most.
TEST(Assembly, GaussSetUpOfAxisymmetricStages) {
    struct Case {
        const char* name;
        int32_t mode, formulation, ng1, ng2, ng3;
        double ratio;  // largest circumference in wavelengths; 0 for a frequency of 0
        int32_t naz;
    };
    const Case cases[] = {
        {"frequency 0: ratio 1", 1, kHelmholtz, 1, 3, 0, 0.0, 4},
        {"Helmholtz, line count", 1, kHelmholtz, 6, 3, 0, 0.0, 12},
        {"Helmholtz, 12.5 rounds to 13", 1, kHelmholtz, 1, 1, 0, 12.5, 13},
        {"coupled, null-field count", 1, kCoupling, 2, 1, 9, 0.0, 9},
        {"null field, at least 2", 1, kNullField, 8, 8, 1, 12.5, 2},
        {"far field, line count", 2, kHelmholtz, 5, 9, 0, 12.5, 5},
        {"far field, at least 2", 2, kHelmholtz, 1, 9, 0, 12.5, 2},
        {"near field, ring count", 3, kHelmholtz, 1, 1, 0, 12.5, 13},
        {"near field, at least 2", 3, kHelmholtz, 1, 1, 0, 0.2, 2},
        {"350.4 clamps to 300", 1, kHelmholtz, 1, 1, 0, 350.4, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zebtest::StageSession s;
        zebct3.geometry = kGeometryAxi;
        zebct3.formulation = c.formulation;
        gauss1 = Gauss1{c.ng1, c.ng2, c.ng3, 0, 0};
        // pi taken as 1 and a wavelength of 1 make the ratio exactly twice the radius: one element whose
        // second node lies at radius ratio / 2 (the first node, further out, does not count).
        zebct1.pi = 1.0;
        zebct2.wavelength = 1.0;
        zebct3.ne = 1;
        elemen.ideb(1) = 1;
        elemen.list(1) = 1;
        elemen.list(2) = 2;
        xyzpt1.xyz(1, 1) = 500.0f;
        xyzpt1.xyz(1, 2) = -static_cast<float>(c.ratio / 2.0);
        zebct2.f = c.ratio == 0.0 ? 0.0f : 100.0f;
        cgauss(c.mode);
        EXPECT_EQ(gauss1.nmax, c.naz);
        ASSERT_TRUE(gauss6.allocated());
        EXPECT_EQ(gauss6.n, int64_t{c.naz} * c.naz);
        EXPECT_EQ(gauss8.a(3).n, c.naz);
        // The rules are built: the one-point rule weighs 2 at the centre.
        EXPECT_DOUBLE_EQ(gauss7.ptr[0], 2.0);
        libaxi();
        if (c.naz == 300) {
            EXPECT_THAT(s.terminal(), HasSubstr("Azimuthal integration order 350 reduced to 300"));
        }
    }
}

TEST(Assembly, GaussSetUpOfThreeDimensionalMeshesAllocatesNothing) {
    zebtest::StageSession s;
    zebct3.geometry = kGeometry3D;
    gauss1.nmax = 17;
    cgauss(1);
    EXPECT_EQ(gauss1.nmax, 17);
    EXPECT_FALSE(gauss6.allocated());
}

TEST(Assembly, GaussSetUpStopsWhenTheTablesFindNoMemory) {
    zebtest::StageSession s;
    zebct3.geometry = kGeometryAxi;
    zebct3.formulation = kHelmholtz;
    gauss1 = Gauss1{2, 2, 0, 0, 0};
    EXPECT_EXIT(
        {
            static zebtest::NoMemory none;
            set_array_allocator(&none);
            cgauss(1);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_THAT(s.listing(), HasSubstr("Not enough memory for the arrays CPIAXI."));
}

// In the pre-generation run the element header record goes to MATB: the node count, the nodes and the
// unit normals (three components in three dimensions, x and z for a meridian element). PRE-VOR itself is
// refused by the option check (its exchange files are not built), so the element step is put in that mode
// after the case is prepared.
TEST(Assembly, ElementHeaderRecordsOfTheExchangeFile) {
    struct Case {
        const char* name;
        std::string mesh;
        int32_t nnod;
        uint32_t bytes;
    };
    const Case cases[] = {
        {"8-node quadrilateral", zebtest::mesh_commands(zebtest::sphere_of_quadrilaterals(1)), 8, 228},
        {"3-node line", zebtest::meridian_mesh_commands(zebtest::sphere_meridian(2)), 3, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zebtest::StageSession s(helmholtz_case(c.mesh) + "TIMEDEP\n+IWT\n");
        s.read();
        veroc();
        precal();
        zebct3.generation = 1;
        opnfs("MATB", 0, 'U', luunit.matb);
        cgauss(1);
        eicnel(1, c.nnod);
        if (zebct3.geometry != kGeometry3D) libaxi();
        clsf(luunit.matb);
        modnam("MATB");
        const std::string file = zebtest::read_file(std::string(current_path()));
        ASSERT_GE(file.size(), c.bytes + 8);
        uint32_t head = 0, tail = 0;
        std::memcpy(&head, file.data(), 4);
        std::memcpy(&tail, file.data() + 4 + c.bytes, 4);
        EXPECT_EQ(head, c.bytes);
        EXPECT_EQ(tail, c.bytes);
        int32_t nnod = 0, first = 0;
        std::memcpy(&nnod, file.data() + 4, 4);
        std::memcpy(&first, file.data() + 8, 4);
        EXPECT_EQ(nnod, c.nnod);
        EXPECT_EQ(first, elemen.node(1, 1));
    }
}

// Right-hand sides of the rigid baffle: the radiation cases (point sources, displacements) become the
// surface pressure -2 B, the scattering case keeps B; the Helmholtz formulation changes nothing.
TEST(Assembly, RigidBaffleDoublesTheRadiationRightHandSides) {
    for (int32_t formulation : {kRigidBaffle, kHelmholtz}) {
        SCOPED_TRACE(formulation);
        zebtest::StageSession s;
        zebct3.n = zebct3.rows = 2;
        zebct3.formulation = formulation;
        zebct3.storage = kMemory;
        zebct3.load_cases = 3;
        zebct3.load_kind(1) = 1;
        zebct3.load_kind(2) = 3;
        zebct3.load_kind(3) = 2;
        zebct3.load_kinds = 1;  // no monostatic step
        ASSERT_TRUE(allocate_array("A", matri1, 4));
        clear_array(matri1);
        ASSERT_TRUE(allocate_array("B", matri9.b, 6));
        matri9.ld = 2;
        for (int64_t k = 1; k <= 6; ++k) matri9.b(k) = dcomplex(static_cast<double>(k), -1.0);
        matr13(1) = matr13(2) = 0.5;
        assend();
        const double f = formulation == kRigidBaffle ? -2.0 : 1.0;
        const dcomplex want[6] = {f * dcomplex(1, -1), f * dcomplex(2, -1), {3, -1}, {4, -1},
                                  f * dcomplex(5, -1), f * dcomplex(6, -1)};
        for (int64_t k = 1; k <= 6; ++k) EXPECT_EQ(matri9.b(k), want[k - 1]) << "term " << k;
        // The rigid baffle takes no free term here.
        EXPECT_EQ(matri1.ptr[0], formulation == kRigidBaffle ? dcomplex(0, 0) : dcomplex(-0.5, 0));
    }
}

TEST(Assembly, SystemListingAtPrintLevelFour) {
    struct Case {
        int32_t formulation;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {kHelmholtz,
         {" System matrix A:", "   I=   1 J=   1 A = 1.0000D+00 -2.5000D-01",
          "   I=   1 J=   2 A = 0.0000D+00  3.0000D+00", "   I=   2 J=   1 A =-1.2346D-05  0.0000D+00",
          "   I=   2 J=   2 A = 1.0000D+00  0.0000D+00", " Right-hand sides B:", "  Load case 1",
          "   I=   1 B = 5.0000D-01  0.0000D+00", "   I=   2 B = 0.0000D+00  1.0000D+00"}},
        {kNullField,
         {" System matrix A:", "   m=    0 l=    0  I=   1 J=   1 A = 1.0000D+00 -2.5000D-01",
          "   m=    0 l=    0  I=   1 J=   2 A = 0.0000D+00  3.0000D+00",
          "   m=    1 l=   -1  I=   2 J=   1 A =-1.2346D-05  0.0000D+00",
          "   m=    1 l=   -1  I=   2 J=   2 A = 1.0000D+00  0.0000D+00", " Right-hand sides B:", "  Load case 1",
          "   m=    0 l=    0  I=   1 B = 5.0000D-01  0.0000D+00",
          "   m=    1 l=   -1  I=   2 B = 0.0000D+00  1.0000D+00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formulation);
        zebtest::StageSession s;
        ctrimp.print_level = 4;
        zebct3.formulation = c.formulation;
        zebct3.rows = zebct3.unknowns = 2;
        zebct3.load_cases = 1;
        cnuct3.nterms = 2;
        cnuct3.ideg(1) = 0, cnuct3.iord(1) = 0, cnuct3.ideg(2) = 1, cnuct3.iord(2) = -1;
        ASSERT_TRUE(allocate_array("A", matri1, 4));
        const dcomplex a[4] = {{1, -0.25}, {-1.23456e-5, 0}, {0, 3}, {1, 0}};
        std::copy(a, a + 4, matri1.ptr);
        ASSERT_TRUE(allocate_array("B", matri9.b, 2));
        matri9.ld = 2;
        matri9.b(1) = 0.5;
        matri9.b(2) = dcomplex(0, 1);
        edtmat();
        std::vector<std::string> lines;
        std::istringstream in(s.listing());
        for (std::string line; std::getline(in, line);) {
            line.erase(line.find_last_not_of(' ') + 1);  // the listing keeps no trailing blanks
            if (!line.empty() && line.find("Job:") == std::string::npos && line != "1") lines.push_back(line);
        }
        ASSERT_GE(lines.size(), c.lines.size());
        EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(c.lines.size()), lines.end()), c.lines);
    }
}

}  // namespace

namespace {

// SKYLINE storage over three pages (a sphere of 290 nodes): the elements with a node before a page's end
// pass on that page and on every later one, but their columns reach the pages once, so that the pages
// hold the in-memory matrix, and the free terms grow on the last pass only. With IMPEDANC the surface
// and the load sum of the case count every element once, as in memory.
TEST(Assembly, SkylinePagesHoldTheInMemoryMatrix) {
    const std::string mesh = zebtest::mesh_commands(zebtest::sphere_of_quadrilaterals(4));
    std::vector<dcomplex> memory;
    std::vector<double> alpha;
    double area = 0.0;
    dcomplex load_sum;
    {
        zebtest::StageSession s(helmholtz_case(mesh));
        s.read();
        veroc();
        precal();
        zebct3.impedance = 1;
        asszeb();
        memory = matrix();
        alpha = free_terms();
        area = zebct2.area;
        load_sum = zebct1.vav(1);
    }
    ASSERT_GT(area, 0.0);
    zebtest::StageSession s(helmholtz_case(mesh));
    s.read();
    zebct3.storage = kSkyline;
    veroc();
    precal();
    ASSERT_EQ(zebct3.pages, 3);
    zebct3.impedance = 1;
    asszeb();
    EXPECT_EQ(free_terms(), alpha);
    EXPECT_EQ(zebct2.area, area);
    EXPECT_EQ(zebct1.vav(1), load_sum);
    const int32_t n = zebct3.n;
    double worst = 0.0, scale = 0.0;
    for (int32_t j0 = 1; j0 <= n; j0 += 8) {
        std::vector<int32_t> cols;
        for (int32_t j = j0; j < std::min(j0 + 8, n + 1); ++j) cols.push_back(j);
        cldskr(static_cast<int32_t>(cols.size()), cols);
        for (std::size_t c = 0; c < cols.size(); ++c)
            for (int32_t i = 1; i <= n; ++i) {
                const dcomplex m = memory[std::size_t(cols[c] - 1) * n + (i - 1)];
                worst = std::max(worst, std::abs(matri8(int64_t(c) * n + i) - m));
                scale = std::max(scale, std::abs(m));
            }
    }
    EXPECT_LT(worst / scale, 1e-13);
}

}  // namespace
