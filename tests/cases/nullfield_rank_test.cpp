// Null-field systems whose equations cannot fix the Fourier unknowns, run by the built zebsolve: a system
// with fewer null-field rows of some azimuthal order than Fourier unknowns of that order is refused at
// set-up with its numbered message and exit 3, and one that has enough rows on paper but whose triangular
// factor loses rank (the same rows twice) is solved with a warning on the listing (the series is then
// judged by the solution, SOLCN 9 and 12, as any other).
#include <gtest/gtest.h>

#include <string>

#include "tests/solver/control/message_text.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kEnglish = 1;

// The pressure of a pulsating sphere (a plane wave at 60 degrees from the axis for a harmonic) of radius
// 1 m at ka = 1, meshed with one 8-node element a cube face
// (three-dimensional) or four generating lines (axisymmetric), solved by SOLVING NULLFIEL with the
// pressure as the Fourier series of FOURIER P Q and the terms of MAXDEGRE, plus EXTRA commands; the
// meridian as PROBLEM OBLICAXI of HARMONIC when it is not negative, SOLVING as given.
struct RunResult {
    int exit_code = -1;
    std::string listing, terminal;
};

RunResult null_field_run(bool meridian, int p, int q, int max_degree, const std::string& extra = "", int harmonic = -1,
                         const std::string& solving = "NULLFIEL") {
    zebtest::SphereRun run;
    run.set_ka(1.0, 1.0);
    zebtest::SphereLoad load;
    load.u = 1e-6;
    if (harmonic >= 0) {  // a harmonic of a plane wave
        load.kind = zebtest::SphereLoad::kPlaneWave;
        load.theta_deg = 60.0;
    }
    std::string s =
        meridian ? zebtest::meridian_command_file("sphere", zebtest::sphere_meridian(4), 1.0, {load}, run)
                 : zebtest::sphere_command_file("sphere", zebtest::sphere_of_quadrilaterals(1), 1.0, {load}, run);
    const std::string helmholtz = "SOLVING HELMHOLT\nINTEGRAT\n4 4\n";
    s.replace(s.find(helmholtz), helmholtz.size(),
              "SOLVING " + solving + "\nINTEGRAT\n4 4 8 8\nMAXDEGRE\n" + std::to_string(max_degree) +
                  "\nPRESSURE\nFOURIER\nFOURIER\n" + std::to_string(p) + ' ' + std::to_string(q) + '\n' + extra);
    if (harmonic >= 0)
        s.replace(s.find("PROBLEM\nAXI\n"), 12, "PROBLEM\nOBLICAXI\nNHARMONI " + std::to_string(harmonic) + "\n");
    zebtest::TempDir dir;
    zebtest::write_file("case.zeb", s);
    const zebtest::ChildResult c = zebtest::run_child(zebtest::built("bin/zebsolve"), {"case", "zeb"});
    return {c.exit_code, zebtest::read_file("case.lst"), c.out + c.err};
}

// Each azimuthal order q of the unknowns a(p, q) (P + 1 of them) needs as many rows of order q: on a
// three-dimensional body the terms of order q of every origin (degrees |q| to MAXDEGRE, unless SELECT
// chooses), on an axisymmetric one every term for q = 0 and none for the others. The rows counted over
// all orders (MAXDEGRE 6: 49) are enough in every case of the table.
TEST(NullFieldRank, SystemsWithTooFewRowsOfSomeOrderAreRefusedAtSetUp) {
    const std::string two_origins = "ORIGINS\nNUMBER 2\n0 0 0.2\n0 0 -0.2\nCLOSENOD DESACTIV\n";
    // Order 1 has the terms (1, 1) and (2, 1), order -1 only (1, -1).
    const std::string select = "SELECT\n0 0\n1 -1\n1 0\n1 1\n2 0\n2 1\n\n";
    const struct {
        const char* name;
        bool meridian;
        int p, q, max_degree;
        std::string extra;
        bool refused;
    } rows[] = {
        {"order 3: 4 rows for 7 unknowns", false, 6, 3, 6, "", true},
        {"order 3: 4 rows for 5 unknowns", false, 4, 3, 6, "", true},
        {"order 3: 4 rows for 4 unknowns", false, 3, 3, 6, "", false},
        {"order 0: 3 rows for 5 unknowns", false, 4, 0, 2, "", true},
        {"order 0: 3 rows for 3 unknowns", false, 2, 0, 2, "", false},
        {"order 0: two origins, 6 rows for 5 unknowns", false, 4, 0, 2, two_origins, false},
        {"SELECT, order -1: 1 row for 2 unknowns", false, 1, 1, 2, select, true},
        {"SELECT, order -1: 1 row for 1 unknown", false, 0, 1, 2, select, false},
        {"meridian, order 1: no row for 3 unknowns", true, 2, 1, 10, "", true},
        {"meridian, order 0: 7 rows for 7 unknowns", true, 6, 0, 6, "", false},
    };
    const std::string refusal = zebtest::message_text("INIDAT", 24, kEnglish);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const RunResult run = null_field_run(r.meridian, r.p, r.q, r.max_degree, r.extra);
        if (r.refused) {
            EXPECT_EQ(run.exit_code, 3) << run.terminal;
            EXPECT_NE(run.listing.find(refusal), std::string::npos) << run.listing;
            EXPECT_NE(run.terminal.find(refusal), std::string::npos) << run.terminal;
            // Before the assembly: no solution begins.
            EXPECT_EQ(run.listing.find(zebtest::message_text("SOLCN", 1, kEnglish)), std::string::npos);
        } else {
            // Past the set-up the solution runs; whether these one-element-a-face spheres then hold the
            // series is the solution's own judgement (SOLCN 9, 12).
            EXPECT_NE(run.listing.find(zebtest::message_text("SOLCN", 4, kEnglish)), std::string::npos) << run.terminal;
            EXPECT_EQ(run.listing.find(refusal), std::string::npos);
        }
    }
}

// Two origins at the same point give every row twice: 6 rows of order 0 for the 5 unknowns of order 0,
// but only 3 distinct ones, so the factor loses rank and the listing says so; at two distinct points the
// same counts give a factor of full rank and no warning.
TEST(NullFieldRank, ALossOfRankIsWarnedOnTheListing) {
    const std::string warning = zebtest::message_text("SOLCN", 7, kEnglish);
    const struct {
        const char* origins;
        bool warned;
    } rows[] = {
        {"0 0 0\n0 0 0\n", true},
        {"0 0 0.2\n0 0 -0.2\n", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.origins);
        const RunResult run =
            null_field_run(false, 4, 0, 2, std::string("ORIGINS\nNUMBER 2\n") + r.origins + "CLOSENOD DESACTIV\n");
        EXPECT_NE(run.listing.find(zebtest::message_text("SOLCN", 4, kEnglish)), std::string::npos) << run.terminal;
        EXPECT_EQ(run.listing.find(warning) != std::string::npos, r.warned) << run.listing;
    }
}

// The pressure of harmonic 1 changes sign across the axis with a slope, which the polar cosine series
// follows only slowly (8 % off on the axis with the null field, 2 % with the coupled formulation): FOURIER
// is refused for that harmonic alone, with either formulation. (Harmonic 2 takes FOURIER 6 0: with 4 0 its
// series differs from the one lower by 1.2 %, which the convergence check refuses. On these 4 lines its
// FOURIER 6 0 is 0.07 % off at the nodes, but the field that the coarse lines leave beside the surface, 0.2 %,
// is above the 0.1 % of the even harmonics: it runs to the check and stops there, SOLCN 20.)
TEST(NullFieldRank, FirstHarmonicIsRefusedWithTheFourierSeries) {
    const std::string refusal = zebtest::message_text("INIDAT", 25, kEnglish);
    const struct {
        const char* solving;
        int harmonic;
        int p;
        bool refused;
        int exit_code;
    } rows[] = {
        {"NULLFIEL", 1, 4, true, 3},
        {"COUPLING", 1, 4, true, 3},
        {"NULLFIEL", 2, 6, false, 3},
        {"COUPLING", 0, 4, false, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.solving << " harmonic " << r.harmonic);
        const RunResult run = null_field_run(true, r.p, 0, 8, "", r.harmonic, r.solving);
        EXPECT_EQ(run.exit_code, r.exit_code) << run.terminal;
        EXPECT_EQ(run.listing.find(refusal) != std::string::npos, r.refused) << run.listing;
        // A run not refused at set-up reaches the solution and its checks.
        if (!r.refused) {
            EXPECT_NE(run.listing.find("field inside the body"), std::string::npos) << run.listing;
        }
    }
}

}  // namespace
