// The pieces of the time-domain marching on hand-made data: the incident signal of each kind in its
// travelling window, the retarded step, the right-hand sides of the first steps from a MATG of one
// element, the factorisation and the solve of a step, and the printed histories in their exact formats.
#include "solver/solution/time_domain.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/fortran_format.h"
#include "runtime/named_arrays.h"
#include "runtime/platform/record_io.h"
#include "runtime/units.h"
#include "solver/assembly/assembly.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/message_text.h"
#include "tests/solver/solution/solution_fixture.h"

using namespace zeb;
using ::testing::HasSubstr;

namespace {

constexpr double kPi = 3.141592653589793;

class TimeDomainTest : public zebtest::SolutionTest {
protected:
    TimeDomainTest() {
        zebtrn1 = Zebtrn1{};
        zebtrn1.analysis = 2;
        zebtrn8 = Zebtrn8{};
        zebtrn9 = Zebtrn9{};
        dirc7.nnear = dirc7.npoints = 0;
    }
    ~TimeDomainTest() override {
        for (Anchor<double>* a : {&zebtrn2, &zebtrn3, &zebtrn4, &zebtrn6, &zebtr10})
            if (a->allocated()) freevs(*a, a->n, 8);
    }
    // N nodes on the axis at the axial coordinates Z (radius 0), NT steps, the arrays of the marching.
    void nodes(const std::vector<float>& z, int32_t nt) {
        const int32_t n = static_cast<int32_t>(z.size());
        zebct3.n = n;
        zebtrn1.td_rows = n;
        zebtrn1.steps = nt;
        for (int32_t i = 1; i <= n; ++i) {
            xyzpt1.xyz(1, i) = 0.0f;
            xyzpt1.xyz(2, i) = 0.0f;
            xyzpt1.xyz(3, i) = z[static_cast<std::size_t>(i - 1)];
        }
        getsvm(zebtrn2, int64_t{n} * n, 8);
        getsvm(zebtrn3, n, 8);
        getsvm(zebtrn4, n, 8);
        getsvm(zebtrn6, int64_t{n} * nt, 8);
        for (Anchor<double>* a : {&zebtrn2, &zebtrn3, &zebtrn4, &zebtrn6}) std::fill_n(a->ptr, a->n, 0.0);
    }
    double& ptr(int32_t node, int32_t step) { return zebtrn6(int64_t{step - 1} * zebct3.n + node); }
};

// ---- The incident signal ----

struct SignalCase {
    const char* name;
    int32_t kind, duration, step;
    double omega, k, z0;
    std::vector<double> want;  // PINCTR at the nodes z = 0, 1, 2, 3, amplitude 2
};

TEST_F(TimeDomainTest, IncidentSignalOfEachKindInItsWindow) {
    // c = 1 and dt = 1: the front is at z0 + m, the rear at z0 + m - N, both included.
    const SignalCase cases[] = {
        // Kind 2 with k = 0: theta = omega m at every node inside the window.
        {"raised cosine at pi/2", 2, 10, 1, kPi / 2.0, 0.0, 0.0, {0.2928932, 0.2928932, 0.0, 0.0}},
        {"raised cosine at 3 pi/2", 2, 10, 3, kPi / 2.0, 0.0, 0.0, {-1.7071068, -1.7071068, -1.7071068, -1.7071068}},
        // N = 1 at step 2: the window [1, 2], both bounds included.
        {"square, inclusive bounds", 3, 1, 2, 5.0, 7.0, 0.0, {0.0, 2.0, 2.0, 0.0}},
        // A sine on the front with omega = k c is 0; inside the window theta = k (front - z).
        {"sine on the front", 1, 10, 2, 0.5, 0.5, 0.0, {2.0 * std::sin(1.0), 2.0 * std::sin(0.5), 0.0, 0.0}},
        // The front at z0 + 5 = -5 has reached no node.
        {"before arrival", 3, 10, 5, 1.0, 1.0, -10.0, {0.0, 0.0, 0.0, 0.0}},
        {"sine before arrival", 1, 10, 5, 1.0, 1.0, -10.0, {0.0, 0.0, 0.0, 0.0}},
    };
    nodes({0.0f, 1.0f, 2.0f, 3.0f}, 1);
    zebct2.c = 1.0;
    zebtrn8.dt = 1.0f;
    ondpl1.amp(1, 1) = 2.0f;
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        zebtrn1.signal_kind = c.kind;
        zebtrn1.signal_duration = c.duration;
        zebtrn1.step = c.step;
        zebct2.omega = c.omega;
        zebct2.k = c.k;
        zebtrn8.source_z = static_cast<float>(c.z0);
        std::fill_n(zebtrn4.ptr, 4, 99.0);
        pitr();
        for (int32_t i = 1; i <= 4; ++i) EXPECT_NEAR(zebtrn4(i), c.want[std::size_t(i - 1)], 1e-7) << "node " << i;
    }
    // Any other kind leaves the values as they were.
    zebtrn1.signal_kind = 4;
    std::fill_n(zebtrn4.ptr, 4, 99.0);
    pitr();
    EXPECT_EQ(zebtrn4(3), 99.0);
}

// ---- The retarded step ----

TEST(RetardedStep, FirstStepAtOrAfterTheRetardedTime) {
    struct Case {
        double tau, dt;
        int32_t lag;
    };
    const Case cases[] = {
        {-1.0, 0.25, 0},                       // not arrived
        {0.0, 0.25, 0},                        // exactly at the front: not yet
        {1.0e-300, 0.25, 1},                   // just after it
        {0.75, 0.25, 3},                       // a whole number of steps
        {std::nextafter(0.75, 1.0), 0.25, 4},  // just above it
        {std::nextafter(0.75, 0.0), 0.25, 3},  // just below it
        {2.5, 1.0, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(retarded_step(c.tau, c.dt), c.lag) << c.tau;
}

// ---- The right-hand side from MATG ----

TEST_F(TimeDomainTest, RightHandSidesOfTheFirstStepsFromOneElement) {
    // Nodes at z = 0, 1 and 2.5 (c = 1, dt = 1), one element through all three. Record of node i:
    // G3(k) = 2, G4(k) = i + k / 10; history P(N, s) = N + 10 s; incident pressure i / 2 (kind 0 keeps
    // it). Node 2 is 1 from node 1 (retarded time m - 1, a whole step), node 3 1.5 from node 2 (halfway
    // between steps m - 2 and m - 1) and 2.5 from node 1 (halfway between steps 0 and 1 at step 3). Each
    // node's own derivative term takes -2 P(i, m - 1) from step 2 on. Step 2 of node 2, for instance:
    // 1 + 2.1 P(1, 1) - 2 P(2, 1) + 2.3 P(3, 1) / 2 = 1 + 23.1 - 24 + 14.95.
    nodes({0.0f, 1.0f, 2.5f}, 3);
    zebct3.ne = 1;
    zebct2.c = 1.0;
    zebtrn8.dt = 1.0f;
    opnfs("MATG    ", 0, 'U', zebtrn9.matg);
    rio::RecordOut head;
    head.put(int32_t{3}).put(int32_t{1}).put(int32_t{2}).put(int32_t{3});
    for (int k = 0; k < 6; ++k) head.put(0.5);
    rio::write_record(zebtrn9.matg, head.bytes());
    for (int32_t i = 1; i <= 3; ++i) {
        std::vector<double> g = {9, 9, 9, 8, 8, 8, 2, 2, 2};
        for (int32_t k = 1; k <= 3; ++k) g.push_back(i + 0.1 * k);
        rio::write_record(zebtrn9.matg, std::as_bytes(std::span<const double>(g)));
    }
    for (int32_t s = 1; s <= 3; ++s)
        for (int32_t node = 1; node <= 3; ++node) ptr(node, s) = node + 10.0 * s;
    const double want[3][3] = {{0.5, 1.0, 1.5}, {-7.1, 15.05, -5.3}, {-6.65, 42.5, 26.95}};
    for (int32_t m = 1; m <= 3; ++m) {
        SCOPED_TRACE(m);
        zebtrn1.step = m;
        for (int32_t i = 1; i <= 3; ++i) zebtrn4(i) = 0.5 * i;
        m2tr1();
        for (int32_t i = 1; i <= 3; ++i) EXPECT_NEAR(zebtrn3(i), want[m - 1][i - 1], 1e-12) << "node " << i;
    }
    EXPECT_THAT(terminal(), HasSubstr("Time step 3  ( 100  %) at "));
}

// A pressure history that grows linearly in time, P(N, s) = s (and 0 before the first step), reaches a
// surface node and a field point at distance D as its value at the retarded time, (t - D / c) / dt,
// whatever the lag: the two steps around the retarded time are interpolated, not extrapolated to the
// current step. A surface node closer than c dt has its current step in H and nothing here; a field
// point that close takes the current step too.
TEST_F(TimeDomainTest, LinearHistoryArrivesAsItsValueAtTheRetardedTime) {
    struct Case {
        float d;
        double node, point;  // the right-hand side of node 1 and the pressure at the field point, step 5
    };
    // c = 1, dt = 0.25, step 5: t = 1.25.
    const Case cases[] = {
        {0.5f, 3.0, 3.0},   // exactly two steps back
        {0.25f, 4.0, 4.0},  // exactly one step back: not in H
        {0.6f, 2.6, 2.6},   // between steps 2 and 3
        {0.9f, 1.4, 1.4},   // between steps 1 and 2
        {1.1f, 0.6, 0.6},   // between the start and step 1
        {1.25f, 0.0, 0.0},  // the front is just there: nothing yet
        {2.0f, 0.0, 0.0},   // not arrived
        {0.2f, 0.0, 4.2},   // within the current step
    };
    nodes({0.0f, 0.0f, 0.0f}, 5);
    zebct3.ne = 1;
    zebct2.c = 1.0;
    zebtrn8.dt = 0.25f;
    zebtrn1.step = 5;
    dirc7.npoints = 1;
    dirc6.px(1) = 0.0f;
    dirc6.pz(1) = 0.0f;
    getsvm(zebtr10, 5, 8);
    for (int32_t s = 1; s <= 5; ++s) ptr(2, s) = s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        xyzpt1.xyz(3, 2) = c.d;
        // MATG: an element of nodes 1 and 2, node 1 seeing node 2 through G4 = 1 alone.
        opnfs("MATG    ", 0, 'U', zebtrn9.matg);
        rio::RecordOut head;
        head.put(int32_t{2}).put(int32_t{1}).put(int32_t{2});
        for (int k = 0; k < 4; ++k) head.put(0.0);
        rio::write_record(zebtrn9.matg, head.bytes());
        for (int32_t i = 1; i <= 3; ++i) {
            const std::vector<double> g = {0, 0, 0, 0, 0, 0, 0, i == 1 ? 1.0 : 0.0};
            rio::write_record(zebtrn9.matg, std::as_bytes(std::span<const double>(g)));
        }
        std::fill_n(zebtrn4.ptr, 3, 0.0);
        m2tr1();
        EXPECT_NEAR(zebtrn3(1), c.node, 1e-6);
        rio::close_unit(zebtrn9.matg);
        zebtrn9.matg = 0;
        // MATID: the field point at node 1's place, seeing node 2 through C3 = 1 alone.
        opnfs("MATID   ", 0, 'U', zebtrn9.matid);
        rio::RecordOut ids;
        ids.put(int32_t{2}).put(int32_t{1}).put(int32_t{3});
        for (int k = 0; k < 6; ++k) ids.put(0.0);
        rio::write_record(zebtrn9.matid, ids.bytes());
        const std::vector<double> coef = {0, 0, 0, 0, 0, 0, 1, 0, 0};
        rio::write_record(zebtrn9.matid, std::as_bytes(std::span<const double>(coef)));
        std::fill_n(zebtr10.ptr, 5, 0.0);
        pcptr1();
        EXPECT_NEAR(zebtr10(5), c.point, 1e-6);
        rio::close_unit(zebtrn9.matid);
        zebtrn9.matid = 0;
    }
}

// ---- Factorisation and solution ----

TEST_F(TimeDomainTest, FactorsOnceAndSolvesEachStepIntoTheHistory) {
    nodes({0.0f, 1.0f}, 2);
    const double h[4] = {2.0, 1.0, 1.0, 3.0};  // column-major
    std::copy(h, h + 4, zebtrn2.ptr);
    facth();
    // det = 5: 5.0 x 10 ** 0.
    EXPECT_THAT(listing(), HasSubstr("Determinant of H:   5.00000     x 10 **   0.00000"));
    EXPECT_THAT(
        listing(),
        HasSubstr("Diagonal of H: sum of the moduli   5.00000     , smallest   2.00000     , largest   3.00000"));
    zebtrn1.step = 1;
    zebtrn3(1) = 3.0;
    zebtrn3(2) = 4.0;
    solmtr();
    EXPECT_NEAR(ptr(1, 1), 1.0, 1e-15);
    EXPECT_NEAR(ptr(2, 1), 1.0, 1e-15);
    EXPECT_EQ(zebtrn3(1), 0.0);  // cleared for the next step
    zebtrn1.step = 2;
    zebtrn3(1) = 5.0;
    zebtrn3(2) = 5.0;
    solmtr();
    EXPECT_NEAR(ptr(1, 2), 2.0, 1e-15);
    EXPECT_NEAR(ptr(2, 2), 1.0, 1e-15);
    EXPECT_NEAR(zebtrn3(1), 2.0, 1e-15);  // the last step keeps its solution
}

TEST_F(TimeDomainTest, ZeroPivotStopsBeforeAnyStep) {
    nodes({0.0f, 1.0f}, 2);
    const double h[4] = {1.0, 2.0, 2.0, 4.0};  // rank 1
    std::copy(h, h + 4, zebtrn2.ptr);
    EXPECT_EXIT(facth(), ::testing::ExitedWithCode(3), "");
    EXPECT_THAT(listing(), HasSubstr(zebtest::message_text("FACTH", 3, 1)));
}

// ---- The printed histories ----

TEST_F(TimeDomainTest, HistoryLinesOfOneStepOnTheListingAndOnInfo) {
    nodes({0.0f, 1.0f}, 1);
    zebct2.c = 1.0;
    zebtrn8.dt = 0.25f;
    zebtrn1.signal_kind = 3;
    zebtrn1.signal_duration = 1;
    ondpl1.amp(1, 1) = 2.0f;
    zebtrn8.source_z = -1.0f;  // front at -0.75 after one step: no incident pressure yet
    zebtrn1.history_count = 1;
    zebtrn1.history_node(1) = 2;
    ptr(2, 1) = -1.5;
    dirc7.nnear = 1;
    dirc7.npoints = 1;
    getsvm(zebtr10, 1, 8);
    zebtr10(1) = 0.125;
    opnfs("INFO    ", 132, 'F', zebtrn9.info);
    const std::string path = rio::unit_path(zebtrn9.info);
    edttrr();
    EXPECT_EQ(zebtrn1.step, 2);
    rio::close_unit(zebtrn9.info);
    zebtrn9.info = 0;
    EXPECT_EQ(zebtest::read_file(path),
              "      1      1      1\n"
              "      1   2.500E-01      2   0.000E+00  -1.500E+00  -1.500E+00\n"
              "      1   2.500E-01   1.250E-01\n");
    EXPECT_THAT(listing(), HasSubstr("      1   2.500E-01   0.000E+00  -1.500E+00  -1.500E+00\n"
                                     "      1   2.500E-01   1.250E-01\n"));
}

}  // namespace
