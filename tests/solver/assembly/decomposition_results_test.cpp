// Recombination of the decomposition cases: the spread of each case's solution over the image nodes
// with the case signs, nodes lying on a plane receiving their value once, the running sums in RESP
// and the complete solution handed back in "B" at the last case.
#include "solver/assembly/decomposition_results.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <filesystem>
#include <span>
#include <vector>

#include "runtime/file_names.h"
#include "runtime/named_arrays.h"
#include "runtime/platform/record_io.h"
#include "runtime/units.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/command_session.h"

namespace {

using namespace zeb;
using cd = std::complex<double>;

struct Scenario {
    const char* name;
    int32_t planes;                            // free planes of the problem
    std::vector<int32_t> flags;                // node flags of the complete mesh
    std::vector<std::vector<int32_t>> images;  // images[k-1][i-1]: the node operation k maps node i onto
    std::vector<std::vector<cd>> solutions;    // solutions[c-1]: load case 1 on the generating nodes
    std::vector<cd> expected;                  // the complete solution of load case 1
};

// Each case's solution in load case 1, and its opposite in load case 2.
void run(const Scenario& s) {
    SCOPED_TRACE(s.name);
    zebtest::CommandSession session("END\n", 1);
    const auto n = static_cast<int32_t>(s.flags.size());
    const auto cases = static_cast<int32_t>(s.solutions.size());
    sympb2.full_nodes = n;
    sympb2.full_nf = s.planes;
    sympb2.cases = cases;
    for (int32_t i = 1; i <= n; ++i) sympb2.node_flag(i) = s.flags[i - 1];
    for (int32_t k = 1; k <= static_cast<int32_t>(s.images.size()); ++k)
        for (int32_t i = 1; i <= n; ++i) sympb2.inod(i, k) = s.images[k - 1][i - 1];
    zebct3.load_cases = 2;
    getsvm(matri9.b, 2 * int64_t{n}, 16);
    matri9.ld = n;
    for (int32_t c = 1; c <= cases; ++c) {
        sympb2.current_case = c;
        std::fill(matri9.b.ptr, matri9.b.ptr + matri9.b.n, cd{9, 9});  // beyond the generating part
        const auto& u = s.solutions[c - 1];
        for (std::size_t j = 0; j < u.size(); ++j) {
            matri9.b(static_cast<int64_t>(j) + 1) = u[j];
            matri9.b(n + static_cast<int64_t>(j) + 1) = -u[j];
        }
        pelm();
        if (c == 1) {
            // Two load cases of one record each, the file sized to its last record at once.
            EXPECT_EQ(sympb2.resp_records, 1);
            EXPECT_EQ(sympb2.resp_terms, n);
            modnam("RESP    ");
            EXPECT_EQ(std::filesystem::file_size(std::string(current_path())), 2u * 16 * n);
        }
    }
    for (int32_t i = 1; i <= n; ++i) {
        EXPECT_EQ(matri9.b(i), s.expected[i - 1]) << "node " << i;
        EXPECT_EQ(matri9.b(n + i), -s.expected[i - 1]) << "node " << i;
    }
    // RESP keeps the last case's own solution.
    std::vector<cd> own(static_cast<std::size_t>(n));
    rio::read_direct(sympb2.resp_unit, 2, std::as_writable_bytes(std::span<cd>(own)));
    const auto& last = s.solutions.back();
    for (std::size_t j = 0; j < last.size(); ++j) EXPECT_EQ(own[j], -last[j]);
    EXPECT_EQ(own.back(), cd(9, 9));
    clsf(sympb2.resp_unit);
    freevs(matri9.b, matri9.b.n, 16);
}

TEST(DecompositionResults, CaseSolutionsSpreadOverTheImages) {
    const cd a1{1, 0}, a{2, 0}, b1{0, 1}, b{0, 3};
    const Scenario scenarios[] = {
        // Node 1 on XOY, node 3 the image of node 2: the antisymmetric case changes sign there.
        {"one plane XOY", 1, {1, 1, 2}, {{1, 3, 2}}, {{a1, a}, {b1, b}}, {a1 + b1, a + b, a - b}},
        // Planes XOY and XOZ; node 1 on XOY only (y > 0), node 2 its image through XOZ. Only the
        // operation of XOZ alone moves node 1; case signs under it: +, -, +, -.
        {"two planes, a node on one of them",
         2,
         {1, 2, 1},
         {{1, 2, 3}, {2, 1, 3}, {2, 1, 3}},
         {{cd{1}, cd{5}}, {cd{10}, cd{6}}, {cd{100}, cd{7}}, {cd{1000}, cd{8}}},
         {cd{1111}, cd{1 - 10 + 100 - 1000}, cd{26}}},
    };
    for (const Scenario& s : scenarios) run(s);
}

}  // namespace
