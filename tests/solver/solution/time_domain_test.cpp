// The pieces of the time-domain marching on hand-made data: the incident signal of each kind in its
// travelling window, the right-hand sides of the first steps from a MATG of one element, the factorisation
// and the solve of a step, and the printed histories in their exact formats.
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

// ---- The right-hand side from MATG ----

TEST_F(TimeDomainTest, RightHandSidesOfTheFirstStepsFromOneElement) {
    // One element through nodes 1, 2 and 3; history P(N, s) = N + 10 s, 0 before step 1; incident pressure
    // i / 2 (kind 0 keeps it). Record of node i: element node 1 with lags 1 and 2 (i, then 0.5), node 2 with
    // lag 2 alone (-i), node 3 with none. Step 3 of node i, for instance:
    // i / 2 + i P(1, 2) + 0.5 P(1, 1) - i P(2, 1) = 0.5 i + 21 i + 5.5 - 12 i.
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
        rio::RecordOut rec;
        for (int32_t v : {1, 2, 1, 2, 1, 0}) rec.put(v);  // first lags, then counts
        rec.put(double(i)).put(0.5).put(double(-i));
        rio::write_record(zebtrn9.matg, rec.bytes());
    }
    for (int32_t s = 1; s <= 3; ++s)
        for (int32_t node = 1; node <= 3; ++node) ptr(node, s) = node + 10.0 * s;
    const double want[3][3] = {{0.5, 1.0, 1.5}, {11.5, 23.0, 34.5}, {15.0, 24.5, 34.0}};
    for (int32_t m = 1; m <= 3; ++m) {
        SCOPED_TRACE(m);
        zebtrn1.step = m;
        for (int32_t i = 1; i <= 3; ++i) zebtrn4(i) = 0.5 * i;
        m2tr1();
        for (int32_t i = 1; i <= 3; ++i) EXPECT_NEAR(zebtrn3(i), want[m - 1][i - 1], 1e-12) << "node " << i;
    }
    EXPECT_THAT(terminal(), HasSubstr("Time step 3 ( 100 %) at "));
}

// A field point's record sums the history of each element node over its lags, the current step (lag 0)
// included since the field points follow the step's solution; lags reaching before step 1 add nothing.
TEST_F(TimeDomainTest, FieldPointRecordsSumTheHistoryOverTheirLags) {
    struct Case {
        const char* name;
        int32_t first[3], count[3];
        std::vector<double> values;
        double want;  // PF at step 3, history P(N, s) = 10 N + s
    };
    const Case cases[] = {
        {"current step of node 1", {0, 0, 0}, {1, 0, 0}, {2.0}, 2.0 * 13.0},
        {"lags 1 and 2 of node 2", {0, 1, 0}, {0, 2, 0}, {0.5, 0.25}, 0.5 * 22.0 + 0.25 * 21.0},
        {"lag 3 is before step 1", {3, 0, 0}, {1, 0, 0}, {9.0}, 0.0},
        {"every node", {2, 0, 1}, {3, 1, 1}, {1.0, 5.0, 7.0, -1.0, 0.5}, 11.0 - 23.0 + 0.5 * 32.0},
    };
    nodes({0.0f, 1.0f, 2.0f}, 3);
    zebct3.ne = 1;
    zebtrn1.step = 3;
    dirc7.npoints = 1;
    getsvm(zebtr10, 3, 8);
    for (int32_t s = 1; s <= 3; ++s)
        for (int32_t node = 1; node <= 3; ++node) ptr(node, s) = 10.0 * node + s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opnfs("MATID   ", 0, 'U', zebtrn9.matid);
        rio::RecordOut head;
        head.put(int32_t{1}).put(int32_t{2}).put(int32_t{3});
        for (int k = 0; k < 6; ++k) head.put(0.0);
        rio::write_record(zebtrn9.matid, head.bytes());
        rio::RecordOut rec;
        rec.put(std::span<const int32_t>(c.first, 3)).put(std::span<const int32_t>(c.count, 3));
        rec.put(std::span<const double>(c.values));
        rio::write_record(zebtrn9.matid, rec.bytes());
        std::fill_n(zebtr10.ptr, 3, 0.0);
        pcptr1();
        EXPECT_NEAR(zebtr10(3), c.want, 1e-12);
        EXPECT_EQ(zebtr10(1), 0.0);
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
    // The listing heads each table and gives each row its node or field point.
    EXPECT_THAT(listing(), HasSubstr(zebtest::message_text("EDTTRR", 1, 1) +
                                     "\n   Step        Time   Node    Incident   Scattered       Total\n"
                                     "      1   2.500E-01      2   0.000E+00  -1.500E+00  -1.500E+00\n"));
    EXPECT_THAT(listing(),
                HasSubstr(zebtest::message_text("EDTTRR", 2, 1) + "\n   Step        Time  Point    Pressure\n"
                                                                  "      1   2.500E-01      1   1.250E-01\n"));
}

}  // namespace
