// A rigid body's case, its mesh and its commands, run by the solver or the mesh checker in a folder of its own, as the
// thin-body tests run their rows: the exit code, what the terminal and the listing say, the far field read from the
// listing; and the difference of two far fields, relative to the largest value of the second (the reference).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <sstream>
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

// The commands after the mesh: a plane wave THETA degrees from z, water at k = 1 (238.7 Hz), SOLVING (the solution's
// commands) and the far field every 10 degrees from the axis.
inline std::string case_commands(const std::string& solving, int theta = 0) {
    constexpr double kPi = 3.14159265358979323846;
    std::ostringstream s;
    s.precision(10);
    s << "PROPAGAT SCATTERI\nPLANEWAV\n1\n1 " << theta << " 0\nMATERIAL\nWATER\n2.25e9 1000\nFREQUENC\n"
      << 1500.0 / (2 * kPi) << "\nALGORITH MEMORY\n"
      << solving << "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 10\n\nEND\n";
    return s.str();
}

// A meridian of the points (r, z) joined three by three into lines; a radius below 1e-12 is the axis.
inline std::string meridian(const std::vector<std::array<double, 2>>& p) {
    std::ostringstream s;
    s.precision(12);
    s << "* meridian\nLANGUAGE ENGLISH\nPROBLEM\nAXI\nNODES\n";
    for (const auto& q : p) s << (std::fabs(q[0]) < 1e-12 ? 0.0 : q[0]) << ' ' << q[1] << " 0\n";
    s << "\nELEMENTS\nINTEG3\n";
    for (std::size_t e = 0; 2 * e + 2 < p.size(); ++e) s << 2 * e + 1 << ' ' << 2 * e + 2 << ' ' << 2 * e + 3 << '\n';
    s << "\n\n";
    return s.str();
}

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
