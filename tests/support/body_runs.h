// A rigid body's case run by the solver or the mesh checker in a folder of its own, as the thin-body tests run
// their rows: the exit code, what the terminal and the listing say, the far field read from the listing; and the
// difference of two far fields, relative to the largest value of the second (the reference).
#pragma once

#include <algorithm>
#include <complex>
#include <string>
#include <vector>

#include "tests/support/listing.h"
#include "tests/support/test_support.h"

namespace zebtest {

struct BodyRun {
    int code = -1;
    std::string terminal, listing;
    std::vector<std::complex<double>> far;  // the far field at the listed angles
};

// COMMANDS run as case.zeb by PROGRAM (bin/zebsolve or bin/zeblg), in English; the far field only of a solver
// run that ended 0.
inline BodyRun run_body(const std::string& commands, const std::string& program = "bin/zebsolve") {
    const TempDir dir;
    write_file("case.zeb", commands);
    const ChildResult r = run_child(built(program), {"case", "zeb"}, "", {"VORNE_LANGUAGE=1"});
    BodyRun out{r.exit_code, r.out + r.err, read_file("case.lst"), {}};
    if (r.exit_code == 0 && program == "bin/zebsolve") out.far = field_values(out.listing, "REAL PART IMAG. PART");
    return out;
}

// The largest difference of the far field F from REF relative to the largest value of REF; 1 (100 %) when the two
// do not hold the same angles.
inline double far_error(const std::vector<std::complex<double>>& f, const std::vector<std::complex<double>>& ref) {
    double diff = 0.0, top = 0.0;
    for (std::size_t i = 0; i < ref.size() && i < f.size(); ++i) {
        diff = std::max(diff, std::abs(f[i] - ref[i]));
        top = std::max(top, std::abs(ref[i]));
    }
    return f.size() == ref.size() && top > 0.0 ? diff / top : 1.0;
}

}  // namespace zebtest
