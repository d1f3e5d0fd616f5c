// Reading numbers back from the programs' listings: the surface results by node, the field tables (far field
// at angles, near field at points), the time-domain histories, the labelled lines ("Z =", "D ="), the
// processor times; and the (angle, level) rows of a pattern file. Every test and benchmark reads them here.
// A reader throws ListingError when what it is asked for is not on the listing or when a row of it does not
// read, so that no test passes on values it never saw.
#pragma once

#include <array>
#include <complex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zebtest {

struct ListingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A number as the listing prints it, the exponent letter D read as E; false when T is not one number.
bool listed_number(std::string t, double& v);
// The blank-separated words of a line, and the lines of a text.
std::vector<std::string> listed_words(const std::string& line);
std::vector<std::string> listed_lines(const std::string& text);

// ---- Surface results ("Results of load case L", rows "node X Y Z amplitude phase") ----

struct SurfaceRow {
    int node = 0;
    std::array<double, 3> position{};
    std::complex<double> p;  // the (total) pressure, from its amplitude and phase in degrees
    // A rigid-scattering table prints under each node the incident and the diffracted pressure.
    bool scattering = false;
    std::complex<double> incident, diffracted;
    // A point-source test prints under each node the deviations from the sources' analytic field (of the
    // amplitude in %, of the phase in degrees) and that field.
    bool compared = false;
    double amplitude_deviation = 0.0, phase_deviation = 0.0;
    std::complex<double> analytic;
};
struct SurfaceTable {
    int load_case = 0;
    std::vector<SurfaceRow> rows;  // empty when the case prints another form (a point-source test)
};
// Every surface table in the order printed (a decomposed run prints one a load case and symmetry case);
// throws when the listing holds none.
std::vector<SurfaceTable> surface_tables(const std::string& lst);
// The node rows of the tables of load case L (of every table when L is 0), in the order printed; throws
// when there are none.
std::vector<SurfaceRow> surface_rows(const std::string& lst, int load_case = 0);

// ---- Field tables (under "REAL PART ...": leading angle or X Y Z, then real, imaginary, modulus, phase, dB) ----

struct FieldRow {
    std::vector<double> at;  // the angle of a diagram row, the position of a point row
    std::complex<double> p;
    double modulus = 0.0, phase = 0.0, level = 0.0;
    bool under = false;  // a row under the one before: the field of the point sources
    // The shorter lines under a row of a diagram of point sources: the modulus and level of the sources'
    // field, the deviations in %.
    std::vector<double> below;
};
struct FieldTable {
    int load_case = 0;    // of the last "Field tables of load case L" before it (0: none)
    std::string diagram;  // the last line naming the diagram ("Diagram 1 (scattering)", "Monostatic diagram 1")
    std::string pass;     // the pass of a post-generation run ("Pass 2: the field radiated by ..."), else empty
    std::string title;    // the first line of the title over the column heading ("Far field, THETA fixed at ...")
    std::string columns;  // the column heading
    std::vector<FieldRow> rows;
    bool titled(const std::string& start) const { return title.rfind(start, 0) == 0; }
};
// Every field table in the order printed; throws when the listing holds none.
std::vector<FieldTable> field_tables(const std::string& lst);
// The values of every row (those under a row included) of the tables whose column heading holds COLUMNS
// ("REAL PART IMAG. PART": the diagrams at angles; "REAL PART  IMAG. PART": the point lists), or whose title
// starts with it; throws when no such table has rows.
std::vector<std::complex<double>> field_values(const std::string& lst, const std::string& columns_or_title);

// ---- Time-domain histories ("Step Time Node Incident Scattered Total", "Step Time Point Pressure") ----

struct HistoryRow {
    int step = 0;
    double time = 0.0;
    int at = 0;                  // the NODEINFO node or the field point
    std::vector<double> values;  // incident, scattered and total at a node; the pressure at a point
};
// The rows of the node histories and of the point histories, in the order printed; throw when none.
std::vector<HistoryRow> node_histories(const std::string& lst);
std::vector<HistoryRow> point_histories(const std::string& lst);

// ---- Single lines ----

// The numbers of every line whose words start with LABEL's words ("Z =", "D ="), an arrow "-->" skipped; throws
// when there is none.
std::vector<std::vector<double>> labelled_lines(const std::string& lst, const std::string& label);
// The first two numbers of the first such line as a complex value.
std::complex<double> labelled(const std::string& lst, const std::string& label);
// The numbers on the rest of the line after the Ith (from 0) occurrence of TEXT, an arrow "-->" skipped; throws
// when TEXT is not there that often or the rest does not read as numbers.
std::vector<double> numbers_after(const std::string& lst, const std::string& text, int i = 0);
// The number that follows the first occurrence of TEXT on its line (a unit may follow it); throws when none.
double number_after(const std::string& lst, const std::string& text);

// The processor times at the end of a listing: "reading, checks ... : 0.01 s", name and seconds; throws when the
// listing holds none.
std::vector<std::pair<std::string, double>> processor_times(const std::string& lst);

// The results of a listing as text, from the first surface table to the processor times, without the page
// breaks, the blank lines, the stages' start times and their thread counts (fitted to the machine's load), so
// that the results of two runs compare as text; throws when the listing has none.
std::string results_text(const std::string& lst);

// The thread counts the stages of a listing printed: each "Threads: ... cores." message as one line (a long
// one is continued on the next line of the listing), from the margin on.
std::vector<std::string> thread_lines(const std::string& lst);

// The results_text of a listing after the line of the in-memory solution's condition estimate (none in the
// other storages): what two runs that must give the same bits compare.
std::string condition_and_results(const std::string& lst);

// ---- Pattern files ----

// The (angle, level) rows of a pattern file of a diagram at angles: after its title and two header lines;
// throws when it has none.
std::vector<std::pair<double, double>> pattern_rows(const std::string& text);

}  // namespace zebtest
