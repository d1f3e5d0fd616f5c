// The listing reader on a small listing of each table kind, page breaks inside the tables, and its refusals: a
// table that is not there, a row that does not read.
#include "tests/support/listing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using cplx = std::complex<double>;
using zebtest::ListingError;

// Spliced into a surface table, the first far-field table and the node history, so each reader
// must carry a table on across a page break. The break is a line holding only "1", a page header
// with "Job:" and a blank line.
const std::string kPageBreak = "1\n Job:CASE     On:12/15/26  * a case  Page:  2\n\n";

// One small listing with one table of each kind. The counts asserted below follow from it: surface
// tables of 2, 1 and 1 node rows; three field tables over two load cases; two node steps and one
// point step; two processor-time lines.
const std::string kListing =
    " Results of load case 1  \n"
    " ------------------------------\n"
    " \n"
    "  Node          X          Y          Z     Ampl. P  Phase P\n"
    "     1  5.774E-01 -5.774E-01 -5.774E-01   1.581E+03   -135.2\n" +
    kPageBreak +
    "     2  7.071E-01  0.000E+00 -7.071E-01   2.000E+00     90.0\n"
    "\n"
    " Results of load case 2  \n"
    " ------------------------------\n"
    " \n"
    " Rigid scattering\n"
    "  Node          X          Y          Z    Ampl. Pt Phase Pt\n"
    "                    Ampl. Pi   Phase Pi   Ampl. Pdr   Ph.Pdr\n"
    "     1  0.000E+00  0.000E+00  1.000E+00   1.000E+00      0.0\n"
    "                   3.000E+00      180.0   4.000E+00     90.0\n"
    "\n"
    " Results of load case 3  \n"
    " ------------------------------\n"
    " Point-source test: the analytic field of the sources\n"
    "   Source 1  at x, y, z =  0.300000     -0.200000      0.250000      strength   2.00000      \n"
    " \n"
    "  Node          X          Y          Z     Ampl. P  Phase P\n"
    "                     % ampl. phase err.    Ampl. Pa Phase Pa\n"
    "     1  5.774E-01 -5.774E-01 -5.774E-01   2.096E+00     54.1\n"
    "                        -0.2    -0.3 dg   2.000E+00     90.0\n"
    "\n"
    " *---------------------------------------------------------------------*\n"
    " Radiation impedance and self-scattering started at 19:56:42  \n"
    "  Z =  9.2980D+06  -9.2985D+06\n"
    "  D =  1.5000D+00  -2.5000D+00  -->  2.9155D+00\n"
    "  Z =  1.0000D+00   2.0000D+00\n"
    " Area of the meshed surface:   12.4345      \n"
    " Field tables of load case 1  \n"
    " Diagram 1 (radiation or point sources)\n"
    " Far field, THETA fixed at      90.00 degrees; maximum level (dB):     183.94 at PHI =      30.00 degrees\n"
    "    PHI      REAL PART IMAG. PART    MODULUS  PHASE      DB\n"
    "    0.0     -1.539E+03  3.301E+02  1.574E+03  167.9  183.94\n" +
    kPageBreak +
    "   30.0      1.000E+00 -2.000E+00  2.236E+00  -63.4  126.99\n"
    " Field tables of load case 2  \n"
    " Diagram 1 (radiation or point sources)\n"
    " List of 1 near-field points, point sources\n"
    "          X          Y          Z  REAL PART  IMAG. PART    MODULUS  PHASE      DB\n"
    "  (under each row: analytic field of the sources)\n"
    "  0.000E+00  3.000E+00  4.000E+00  4.557E-02 -1.951E-01  2.004E-01  -76.9  106.04\n"
    "                                   4.547E-02 -1.973E-01  2.025E-01  -77.0  106.13\n"
    " \n"
    " Diagram 2 (radiation or point sources)\n"
    " Far field, THETA fixed at      90.00 degrees, point sources\n"
    " Maximum level (dB):     119.93 at PHI =      90.00 degrees\n"
    "    PHI      REAL PART IMAG. PART    MODULUS  PHASE      DB\n"
    "  (under each row: field of the sources, deviations in %)\n"
    "    0.0      9.479E-01 -2.837E-01  9.894E-01  -16.7  119.91\n"
    "                                   1.000E+00         120.00\n"
    "                                        -1.1\n"
    " Time histories of the pressure at the NODEINFO nodes\n"
    "   Step        Time   Node    Incident   Scattered       Total\n"
    "      1   6.545E-05      1   1.000E+00   2.000E+00   3.000E+00\n" +
    kPageBreak +
    "      2   1.309E-04      1   4.000E+00   5.000E+00   9.000E+00\n"
    "\n"
    "   Step        Time  Point    Pressure\n"
    "      1   6.545E-05      2  -7.000E-01\n"
    " \n"
    " Processor times (CPU seconds):\n"
    "   reading, checks, preparation, results :       0.01 s\n"
    "   assembly                              :       1.25 s\n"
    " On 12/15/26 at 19:56:42 end of job CASE   total CPU time:       1.26 s\n";

// The tolerance scales with the modulus of the wanted value. An amplitude of 2.000E+00 at phase
// 90.0 gives a real part near 1e-16, not exactly 0, and that passes within 2e-9 of the wanted 0.
void expect_near(cplx got, cplx want) {
    EXPECT_NEAR(got.real(), want.real(), 1e-9 * std::abs(want)) << got;
    EXPECT_NEAR(got.imag(), want.imag(), 1e-9 * std::abs(want)) << got;
}

// Reads each kind of table from kListing in turn, then the labelled lines, the processor times,
// results_text and a pattern file.
TEST(Listing, ReadsEachTableKindAcrossPageBreaks) {
    const std::vector<zebtest::SurfaceTable> surface = zebtest::surface_tables(kListing);
    ASSERT_EQ(surface.size(), 3u);
    ASSERT_EQ(surface[0].rows.size(), 2u);
    EXPECT_EQ(surface[0].load_case, 1);
    EXPECT_EQ(surface[0].rows[1].node, 2);
    // The X column 7.071E-01 of node 2, read from the row just after the page break.
    EXPECT_DOUBLE_EQ(surface[0].rows[1].position[0], 0.7071);
    // Amplitude 2.000E+00 at phase 90.0 degrees gives (0, 2).
    expect_near(surface[0].rows[1].p, cplx(0.0, 2.0));
    ASSERT_EQ(surface[1].rows.size(), 1u);
    EXPECT_TRUE(surface[1].rows[0].scattering);
    // The line under the node holds the incident field (3.000E+00 at 180.0, so -3) and the
    // diffracted field (4.000E+00 at 90.0, so 4i).
    expect_near(surface[1].rows[0].incident, cplx(-3.0, 0.0));
    expect_near(surface[1].rows[0].diffracted, cplx(0.0, 4.0));
    ASSERT_EQ(surface[2].rows.size(), 1u);
    EXPECT_TRUE(surface[2].rows[0].compared);
    // Read from the line "-0.2 -0.3 dg" under the node; the unit "dg" is passed over.
    EXPECT_DOUBLE_EQ(surface[2].rows[0].amplitude_deviation, -0.2);
    EXPECT_DOUBLE_EQ(surface[2].rows[0].phase_deviation, -0.3);
    expect_near(surface[2].rows[0].analytic, cplx(0.0, 2.0));
    EXPECT_EQ(zebtest::surface_rows(kListing, 2).size(), 1u);
    // Without a load case the rows of all three tables are counted: 2 + 1 + 1 = 4.
    EXPECT_EQ(zebtest::surface_rows(kListing).size(), 4u);

    const std::vector<zebtest::FieldTable> fields = zebtest::field_tables(kListing);
    // Taken from the last "Field tables of load case 1" line before the table.
    EXPECT_EQ(fields[0].load_case, 1);
    EXPECT_TRUE(fields[0].titled("Far field, THETA fixed at"));
    ASSERT_EQ(fields[0].rows.size(), 2u);
    // The row after the page break: PHI 30.0 and p = 1 - 2i.
    EXPECT_EQ(fields[0].rows[1].at, std::vector<double>{30.0});
    expect_near(fields[0].rows[1].p, cplx(1.0, -2.0));
    EXPECT_DOUBLE_EQ(fields[0].rows[1].level, 126.99);
    EXPECT_EQ(fields[1].load_case, 2);
    ASSERT_EQ(fields[1].rows.size(), 2u);
    // A near-field row leads with X Y Z, so at holds three values.
    EXPECT_EQ(fields[1].rows[0].at, (std::vector<double>{0.0, 3.0, 4.0}));
    EXPECT_FALSE(fields[1].rows[0].under);
    // The shorter line under the point row, the sources' analytic field, is a row of its own,
    // marked under.
    EXPECT_TRUE(fields[1].rows[1].under);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[2].diagram, "Diagram 2 (radiation or point sources)");
    EXPECT_TRUE(fields[2].titled("Far field, THETA fixed at      90.00 degrees, point sources"));
    ASSERT_EQ(fields[2].rows.size(), 1u);
    // The two shorter lines under the diagram row become one list: modulus 1.000E+00, level
    // 120.00, then the deviation -1.1.
    EXPECT_EQ(fields[2].rows[0].below, (std::vector<double>{1.0, 120.0, -1.1}));
    // The single-space heading matches only the two diagrams at angles: 2 + 1 = 3 rows, since the
    // lines in below are not rows. The double-space heading matches the near-field list: its row
    // plus the row under it, 2.
    EXPECT_EQ(zebtest::field_values(kListing, "REAL PART IMAG. PART").size(), 3u);
    EXPECT_EQ(zebtest::field_values(kListing, "REAL PART  IMAG. PART").size(), 2u);

    const std::vector<zebtest::HistoryRow> nodes = zebtest::node_histories(kListing);
    // Steps 1 and 2 are separated by a page break and still read as one history.
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[1].step, 2);
    EXPECT_EQ(nodes[1].values, (std::vector<double>{4.0, 5.0, 9.0}));
    const std::vector<zebtest::HistoryRow> points = zebtest::point_histories(kListing);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].at, 2);
    EXPECT_EQ(points[0].values, std::vector<double>{-0.7});

    // The first "Z =" line; its D exponents are read as E.
    expect_near(zebtest::labelled(kListing, "Z ="), cplx(9.2980e6, -9.2985e6));
    EXPECT_EQ(zebtest::labelled_lines(kListing, "Z =").size(), 2u);
    // The arrow "-->" is skipped, so the modulus after it becomes the third number.
    EXPECT_EQ(zebtest::numbers_after(kListing, "  D = "), (std::vector<double>{1.5, -2.5, 2.9155}));
    // Index 1 selects the second "  Z = " line.
    EXPECT_EQ(zebtest::numbers_after(kListing, "  Z = ", 1), (std::vector<double>{1.0, 2.0}));
    EXPECT_DOUBLE_EQ(zebtest::number_after(kListing, "Area of the meshed surface:"), 12.4345);
    const auto times = zebtest::processor_times(kListing);
    // Only the two named lines under the heading count; the closing "total CPU time" line is not
    // one of them.
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[1].first, "assembly");
    EXPECT_DOUBLE_EQ(times[1].second, 1.25);

    const std::string results = zebtest::results_text(kListing);
    // The page header, the stage start time and doubled line breaks are gone, while the node row
    // after the page break is kept whole.
    EXPECT_EQ(results.find("Job:"), std::string::npos);
    EXPECT_EQ(results.find("started at"), std::string::npos);
    EXPECT_EQ(results.find("\n\n"), std::string::npos);
    EXPECT_NE(results.find("     2  7.071E-01  0.000E+00 -7.071E-01   2.000E+00     90.0\n"), std::string::npos);

    // The title line and the two header lines are skipped; only the (angle, level) rows remain.
    const auto pattern = zebtest::pattern_rows(
        " FAR TH=      90.00 DB=\n      1  7.9577E+01\n        3  'DECB'\n"
        "    0.0     125.39\n   45.0     126.02\n");
    EXPECT_EQ(pattern, (std::vector<std::pair<double, double>>{{0.0, 125.39}, {45.0, 126.02}}));
}

// Each reader throws, naming what it missed, when its table or line is absent or a row of it does not read (a
// value too wide for its field prints as stars).
TEST(Listing, RefusesWhatIsAbsentOrDoesNotRead) {
    // An amplitude too wide for its field prints as stars, so the row does not read.
    const std::string stars_surface =
        " Results of load case 1\n  Node          X          Y          Z     Ampl. P  Phase P\n"
        "     1  5.774E-01 -5.774E-01 -5.774E-01   *********   -135.2\n";
    const std::string stars_field =
        "    PHI      REAL PART IMAG. PART    MODULUS  PHASE      DB\n"
        "    0.0     -1.539E+03  3.301E+02  1.574E+03  167.9  ******\n";
    // A node history row with one value where three are expected.
    const std::string short_history =
        "   Step        Time   Node    Incident   Scattered       Total\n"
        "      1   6.545E-05      1   1.000E+00\n";
    // A line holding none of the tables or lines that the readers look for.
    const std::string other = " Reading of the data started at 19:56:42\n";
    // Each case gives a name for SCOPED_TRACE, the read to try, and a piece of text the error
    // message must hold.
    const struct {
        const char* what;
        std::function<void()> read;
        const char* says;
    } cases[] = {
        {"no surface results", [&] { zebtest::surface_tables(other); }, "no surface results"},
        {"no rows of that case", [&] { zebtest::surface_rows(kListing, 4); }, "load case 4"},
        {"stars in a node row", [&] { zebtest::surface_tables(stars_surface); }, "does not read"},
        {"no field tables", [&] { zebtest::field_tables(other); }, "no field tables"},
        {"no table of that heading", [&] { zebtest::field_values(kListing, "Monostatic far field"); }, "no rows"},
        {"stars in a field row", [&] { zebtest::field_tables(stars_field); }, "does not read"},
        {"no histories", [&] { zebtest::node_histories(other); }, "no history rows"},
        {"a short history row", [&] { zebtest::node_histories(short_history); }, "does not read"},
        {"no labelled line", [&] { zebtest::labelled(kListing, "W ="); }, "no line"},
        {"a label too rare", [&] { zebtest::numbers_after(kListing, "  D = ", 1); }, "2 times"},
        {"no number after", [&] { zebtest::number_after(other, "Reading of the data"); }, "not a number"},
        {"none on its line", [&] { zebtest::number_after(kListing, "Processor times (CPU seconds):"); },
         "not a number"},
        {"no processor times", [&] { zebtest::processor_times(other); }, "no processor times"},
        {"no results", [&] { zebtest::results_text(other); }, "no results"},
        {"a pattern without rows", [&] { zebtest::pattern_rows(" FAR\n 1\n 3\n"); }, "no rows"},
    };
    // Every read must throw a ListingError. If it returns, the case fails. An exception of any
    // other type is not caught by this loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.read();
            ADD_FAILURE() << "read without an error";
        } catch (const ListingError& e) {
            // The message must name what was missed. For example, "  D = " occurs once, so asking
            // for occurrence 1 must report "2 times".
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.says));
        }
    }
}

}  // namespace
