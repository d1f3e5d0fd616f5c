// A solver session for the tests of the field summation and the field tables: the listing and the
// terminal on files of a scratch job, the field diagrams described in the blocks as the readers leave
// them, and every field array released at the end.
#pragma once

#include <gtest/gtest.h>

#include <complex>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/named_arrays.h"
#include "runtime/platform/record_io.h"
#include "solver/state/field_blocks.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/command_session.h"

namespace zebtest {

using cd = std::complex<double>;

class FieldSession : public ::testing::Test {
protected:
    FieldSession() : session_("END\n", 1) {
        using namespace zeb;
        zebct1.pi = 3.141592653589793;
        sympb2.cases = sympb2.current_case = 1;
    }
    ~FieldSession() override {
        using namespace zeb;
        for (auto& a : dirc1.a) release(a);
        for (auto& a : dirc2.a) release(a);
        for (auto& a : dirc3.a) release(a);
        release(matri9.b);
        release(matr10);
    }

    // The current computation: KIND 1 far field, 2 near field, with COUNT diagrams.
    static void computation(int32_t kind, int32_t count) {
        zeb::dirc7.field_kind = kind;
        zeb::dirc7.field_count = count;
        zeb::dirc7.field_offset = kind == 1 ? 0 : 80;
        (kind == 1 ? zeb::dirc7.nfar : zeb::dirc7.nnear) = count;
    }

    // Diagram G of FORM (1 theta fixed, 2 phi fixed, 3 points) and MODE (1 monostatic, 2 bistatic),
    // its points at the angles ANGLES in degrees, the other angle fixed at FIXED degrees.
    static void diagram(int32_t g, int32_t form, int32_t mode, const std::vector<double>& angles, float fixed = 0) {
        using namespace zeb;
        dirc7.form(g) = form;
        dirc7.mode(g) = mode;
        dirc7.ndir(g) = static_cast<int32_t>(angles.size());
        dirc6.fixed(g) = fixed;
        for (int32_t d = 1; d <= dirc7.ndir(g); ++d) dirc5(g, d) = angles[d - 1] * zebct1.pi / 180.0;
    }

    // VALUES in a fresh array of the anchor.
    static void fill(zeb::Anchor<cd>& a, const std::vector<cd>& values) {
        release(a);
        zeb::getsvm(a, static_cast<int64_t>(values.size()), 16);
        std::copy(values.begin(), values.end(), a.ptr);
    }

    static void release(zeb::Anchor<cd>& a) {
        if (a.allocated()) zeb::freevs(a, a.n, 16);
    }

    // The lines of the formatted file open on unit LU.
    static std::vector<std::string> lines_of(int32_t lu) {
        zeb::rio::flush(lu);
        std::istringstream in(read_file(zeb::rio::unit_path(lu)));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }

    std::string listing() const { return session_.listing(); }
    std::string terminal() const { return session_.terminal(); }

    CommandSession session_;
};

// The number of times NEEDLE stands in TEXT.
inline int occurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

}  // namespace zebtest
