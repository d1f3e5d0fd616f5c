// A solver session for the solution tests: the library started with the listing and terminal output
// on files, the system "A" and the right-hand sides "B" allocated as the case preparation leaves them.
#pragma once

#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/named_arrays.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/command_session.h"

namespace zebtest {

using cd = std::complex<double>;

class SolutionTest : public ::testing::Test {
protected:
    SolutionTest() : session_("END\n", 1) {
        using namespace zeb;
        ctrimp.print_level = 2;  // the allocation lines of the named arrays too
        zebct1.pi = 3.141592653589793;
        zebct4.fluid_side = 1;
        zebct3.formulation = kHelmholtz;
        zebct3.storage = kMemory;
        sympb2.cases = sympb2.current_case = 1;
        std::memset(&ondpl2, 0, sizeof ondpl2);
        std::memset(&dirc7, 0, sizeof dirc7);
    }
    ~SolutionTest() override {
        using namespace zeb;
        for (Anchor<dcomplex>* a : {&matri1, &matri8, &matri9.b, &matr11})
            if (a->allocated()) freevs(*a, a->n, 16);
    }
    // The N x N system A (column-major) with LOADS load cases whose right-hand sides are given.
    void system(int32_t n, const std::vector<cd>& a, int32_t loads, const std::vector<cd>& b) {
        using namespace zeb;
        zebct3.n = zebct3.rows = zebct3.unknowns = n;
        zebct3.load_cases = loads;
        for (int32_t l = 1; l <= loads; ++l) zebct3.load_kind(l) = 2;
        getsvm(matri1, int64_t{n} * n, 16);
        std::copy(a.begin(), a.end(), matri1.ptr);
        getsvm(matri9.b, int64_t{n} * std::max(loads, 1), 16);
        matri9.ld = n;
        std::copy(b.begin(), b.end(), matri9.b.ptr);
    }
    cd b(int32_t i, int32_t l) const { return zeb::matri9.b(int64_t{l - 1} * zeb::matri9.ld + i); }
    std::string listing() const { return session_.listing(); }
    std::string terminal() const { return session_.terminal(); }

    CommandSession session_;
};

// The line of TEXT that holds NEEDLE, trailing blanks removed ("" when none).
inline std::string line_with(const std::string& text, const std::string& needle) {
    const std::size_t at = text.find(needle);
    if (at == std::string::npos) return "";
    const std::size_t from = text.rfind('\n', at) + 1;
    std::string line = text.substr(from, text.find('\n', at) - from);
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

}  // namespace zebtest
