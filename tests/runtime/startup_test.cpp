// Start values, the exit routine's report and wait rules, the fatal end and the error notice.
#include "runtime/startup.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>

#include "runtime/blocks.h"
#include "runtime/platform/record_io.h"

using namespace zeb;

namespace {

// Each test starts from a default program profile and freshly initialised record I/O, so a pool
// size or exit flag set by one test does not carry into the next.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        program_profile = {};
        rio::initialise();
    }
};

// Runs the exit routine of the solver in a child with the given environment switches.
void solver_exit(int32_t code, bool no_wait, bool no_console) {
    // An interactive exit is what makes G77_exit_0 report the code and prompt; the two switches
    // then decide whether it writes anything.
    program_profile.interactive_exit = true;
    if (no_wait)
        setenv("NO_EXIT_WAIT", "1", 1);
    else
        unsetenv("NO_EXIT_WAIT");
    if (no_console)
        setenv("NO_CONSOLE", "1", 1);
    else
        unsetenv("NO_CONSOLE");
    // G77_exit_0 ends the process, so this helper is only called inside an EXPECT_EXIT child.
    G77_exit_0(code);
}

}  // namespace

TEST_F(StartupTest, ExitReportsTheCodeInHexadecimalBeforeThePrompt) {
    struct Case {
        int32_t code;
        const char* err;  // what standard error must hold, as a regular expression
    };
    // Code 0 gets the prompt alone; any other code is first shown as eight lowercase hexadecimal
    // digits of its 32 bits.
    const Case cases[] = {
        {0, "^Press any key to exit\\.\\.\\.\n$"},
        {3, "^Exit code is 00000003\\. Press any key to exit\\.\\.\\.\n$"},
        {-1, "^Exit code is ffffffff\\. Press any key to exit\\.\\.\\.\n$"},
        {255, "^Exit code is 000000ff\\. Press"},
    };
    for (const auto& c : cases) {
        // The process status keeps only the low 8 bits: -1 is reported as ffffffff but exits with
        // 255, as does 255 itself.
        int expected = c.code & 0xFF;
        EXPECT_EXIT(solver_exit(c.code, false, false), ::testing::ExitedWithCode(expected), c.err) << c.code;
    }
}

TEST_F(StartupTest, ExitWithNoExitWaitWritesNothing) {
    // NO_EXIT_WAIT alone silences the report and prompt, whatever NO_CONSOLE says.
    EXPECT_EXIT(solver_exit(3, true, true), ::testing::ExitedWithCode(3), "^$");
    EXPECT_EXIT(solver_exit(0, true, false), ::testing::ExitedWithCode(0), "^$");
}

TEST_F(StartupTest, OtherProgramsEndAtOnce) {
    // Without an interactive exit there is neither report nor wait, even with NO_EXIT_WAIT unset.
    EXPECT_EXIT(
        {
            unsetenv("NO_EXIT_WAIT");
            program_profile.interactive_exit = false;
            G77_exit_0(7);
        },
        ::testing::ExitedWithCode(7), "^$");
}

TEST_F(StartupTest, StartValuesOfTheLibraryBlocks) {
    setenv("VORNE_LANGUAGE", "1", 1);
    // A user name longer than eight characters keeps its first eight in vaxvm1.user.
    setenv("USER", "averyverylongname", 1);
    inilv0();
    EXPECT_EQ(lunit.term_in, 5);
    EXPECT_EQ(lunit.term_out, 6);
    EXPECT_EQ(lunit.listing, 0);
    EXPECT_EQ(lunit.read_unit, 5);
    EXPECT_EQ(lunit.command, 22);
    EXPECT_EQ(lunit.scratch, 24);
    EXPECT_EQ(lunit.fixed14_19[5], 30);
    EXPECT_EQ(lunit.fixed20, 34);
    EXPECT_EQ(lunit.fixed21, 35);
    EXPECT_EQ(ludisp[0], 64);
    EXPECT_EQ(ludisp[20], 84);
    EXPECT_EQ(luused[20], 0);
    EXPECT_EQ(ctrimp.print_level, 2);
    EXPECT_EQ(ctrimp.lines_per_page, 55);
    EXPECT_EQ(ctrimp.page, 1);
    // Compared as bits, so the exact stored value is checked rather than a floating-point
    // nearness.
    EXPECT_EQ(std::bit_cast<uint64_t>(locctr.big), 0x7E967699FE967699u);
    EXPECT_EQ(locctr.mask28, 268435455);
    EXPECT_EQ(lvlctr.w1, 3);
    EXPECT_EQ(lvlctr.language, 1);
    EXPECT_EQ(vaxvm1.user, "averyver");
    EXPECT_TRUE(ctrhdr.blank());

    // A second inilv0 rebuilds the pool from the profile: with 20 units it fills 64 to 83 and
    // clears the twenty-first entry.
    program_profile.pool_units = 20;
    inilv0();
    EXPECT_EQ(ludisp[19], 83);
    EXPECT_EQ(ludisp[20], 0);
    unsetenv("VORNE_LANGUAGE");
}

TEST_F(StartupTest, LanguageFromTheFirstCharacterOfVorneLanguage) {
    struct Case {
        const char* value;  // nullptr: undefined
        int32_t language;
    };
    // Only a leading digit counts: " 1" and "E" give 0, "12" gives 1.
    const Case cases[] = {{nullptr, 0}, {"", 0}, {" 1", 0}, {"1", 1}, {"12", 1}, {"E", 0}, {"0", 0}, {"7", 7}};
    for (const auto& c : cases) {
        if (c.value)
            setenv("VORNE_LANGUAGE", c.value, 1);
        else
            unsetenv("VORNE_LANGUAGE");
        inilv0();
        EXPECT_EQ(lvlctr.language, c.language) << (c.value ? c.value : "(undefined)");
    }
    unsetenv("VORNE_LANGUAGE");
}

TEST_F(StartupTest, FatalEndWritesItsTextThenTheTracebackAndEndsWithCode1) {
    inilv0();
    lvlctr.language = 1;
    // The listing is not open yet: unit 0, standard error, receives its copy.
    lunit.term_out = 0;
    // The text appears twice on standard error, once for the terminal unit and once for the
    // listing copy, before the traceback.
    EXPECT_EXIT(fin(), ::testing::ExitedWithCode(1),
                "\n >>>>> AN ERROR HAS BEEN FOUND, JOB ENDED\\.  \n\n >>>>> AN ERROR HAS BEEN FOUND, JOB ENDED\\.  \n"
                "\nERRTRA called\\. Traceback follows:\n\nCall frame traceback EIPs:\r\n  0x[0-9a-f]+");
    lvlctr.language = 5;
    // Language 5 gives the French text.
    EXPECT_EXIT(fin(), ::testing::ExitedWithCode(1), " >>>>> UNE ERREUR EST DETECTEE, JOB TERMINE\\.");
}

TEST_F(StartupTest, ErrorNoticeNamesTheRoutineInTheLanguage) {
    inilv0();
    lunit.term_out = 0;  // standard error, so the death test sees it
    lvlctr.language = 0;
    // errlv0 only writes the notice; the explicit exit gives the death test its status. Language 0
    // is French here.
    EXPECT_EXIT(
        {
            errlv0("TAKLU");
            G77_exit_0(1);
        },
        ::testing::ExitedWithCode(1), " >>>ERREUR DETECTEE DANS LE SOUS PROGRAMME: TAKLU   \n");
    lvlctr.language = 3;  // any language but French gives English
    EXPECT_EXIT(
        {
            errlv0("DEL    1");
            G77_exit_0(1);
        },
        ::testing::ExitedWithCode(1), " >>>ERROR DETECTED IN THE SUBROUTINE: DEL    1\n");
}

TEST_F(StartupTest, HexadecimalDigits) {
    // Each call writes exactly the given number of low digits with no separator: 255 at width 2 is
    // "ff", width 0 writes nothing.
    EXPECT_EXIT(
        {
            itox(255, 2);
            itox(255, 0);
            itox(0xABCDEF12u, 8);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^ffabcdef12$");
}
