// The lines of the node tables of the surface results that every formulation prints alike: the column
// headings of a load case, the node line, the line of two parts of a scattered pressure, and the comparison
// of a point-source load case with the field of its sources. Each printing stage passes its own message
// key and numbers, the listing lines it counts, and its rule for the extremes of the comparison.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zeb {

// The heading of one kind of load case: the listing lines it takes and its message in each result form.
struct TableHeading {
    int32_t lines, cartesian, angular;
};

// The column headings of a load case of KIND (1 point sources, 2 displacement, 3 scattering) under KEY;
// those of point sources only at print level 2 and above.
void table_heading(std::string_view key, int32_t kind, bool cartesian, TableHeading point_sources,
                   TableHeading displacement, TableHeading scattering);

// The line of node K with its pressure P.
void node_line(int32_t k, std::complex<double> p, bool cartesian);

// One line of two parts of a scattered pressure: the incident (or radiated) part A and the diffracted part D.
void parts_line(std::complex<double> a, std::complex<double> d, bool cartesian);

// The value of largest magnitude offered so far and its node; the first node offered starts it.
struct Extreme {
    double value = 0.0;
    int32_t node = 0;
    // A later node replaces the record when its magnitude is strictly larger, or equal when ON_TIES.
    void offer(double v, int32_t k, bool on_ties = false) {
        const double a = std::abs(v), b = std::abs(value);
        if (node == 0 || a > b || (on_ties && a == b)) {
            value = v;
            node = k;
        }
    }
};

// The comparison of a point-source load case with the field of its sources.
struct SourceTest {
    Extreme largest;  // |Pa|, first pass
    Extreme re, im;   // Re Pa and Im Pa of largest magnitude, first pass (Cartesian form)
    Extreme e_re, e_im, e_mod, e_phase;
    double s1 = 0.0, s2 = 0.0;             // sums of |P - Pa|^2 and |Pa|^2
    std::vector<std::complex<double>> pa;  // Pa of the second pass (sums from 0), node k at [k-1]
};

// How a printing stage lists its comparison.
struct SourceTestForm {
    std::string_view key;
    // Messages of the summary: the largest errors of the real and imaginary parts, the extremes of the
    // field's parts they are scaled by, the largest phase error, the largest modulus error, the global error.
    int32_t parts_errors, parts_extremes, phase_error, modulus_error, global_error;
    int32_t cartesian_lines, angular_lines;  // the listing lines the summary counts in each form
    bool seeded;                             // the first pass of a run at frequency 0 sums from a small seed
    bool later_ties;  // a later node of equal magnitude takes the extremes of the part and modulus errors
};

// The source list of load case L, then the extremes of the analytic field over the nodes.
SourceTest first_pass(const SourceTestForm& form, int32_t l);

// The second pass at node K: P against Pa in percent of the first pass's extremes, a test line at print
// level 2 and above.
void compare_with_sources(const SourceTestForm& form, SourceTest& t, int32_t k, std::complex<double> p, bool cartesian);

// The summary of the comparison.
void test_summary(const SourceTestForm& form, const SourceTest& t, bool cartesian);

}  // namespace zeb
