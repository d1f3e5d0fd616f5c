// Tests of the numbered messages on small message files written by the tests: loading, the lookup
// of routines and languages, the print level, every control code and sub-code, repeat blocks,
// the 121-character line and the abort of a message ending in "EA".
#include "runtime/messages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kOut = 30;      // the unit a test asks the message on
constexpr int kListing = 31;  // lunit word 3 during the tests
constexpr int kTerm = 32;     // lunit word 2 during the tests

// One record of the file: name, number, language, level, code and sub-code, text.
std::string rec(std::string name, int num, int lang, int level, std::string_view cs, std::string_view text) {
    name.resize(6, ' ');
    std::string num2 = std::to_string(num);
    if (num2.size() < 2) num2.insert(0, 2 - num2.size(), ' ');
    return name + num2 + std::to_string(lang) + std::to_string(level) + std::string(cs) + std::string(text);
}

const std::string kHeader = "header 1\nheader 2\nheader 3\nheader 4\nheader 5\nheader 6\nheader 7\nheader 8\n";

std::string join(const std::vector<std::string>& records) {
    std::string s = kHeader;
    for (const auto& r : records) s += r + "\n";
    return s;
}

// The fixture file: routines in ascending order, each exercising one part of the message language.
std::string fixture() {
    std::vector<std::string> r;
    auto add = [&](std::string name, int num, int lang, int level, std::string_view cs, std::string_view text) {
        r.push_back(rec(std::move(name), num, lang, level, cs, text));
    };
    // Messages that end the run, and one that does not because it stays inside an open block.
    add("ABORT", 1, 0, 0, "  ", "FATAL");
    add("ABORT", 1, 0, 0, "EA", "STOP");
    add("ABORT", 2, 0, 5, "EA", "HIDDEN");
    add("ABORT", 3, 0, 0, "R2", "");
    add("ABORT", 3, 0, 0, "+ ", "IN BLOCK");
    add("ABORT", 3, 0, 0, "EA", "");
    // Every code and sub-code of a text line.
    add("CODES", 1, 0, 0, "  ", "ab");
    add("CODES", 1, 0, 0, "  ", "cd");
    add("CODES", 1, 0, 0, "  ", "ef");
    add("CODES", 1, 0, 0, "E ", "");
    add("CODES", 2, 0, 0, "2I", "VALUES");
    add("CODES", 2, 0, 0, "E ", ".");
    add("CODES", 3, 0, 0, "2J", "N");
    add("CODES", 3, 0, 0, "E ", ".");
    add("CODES", 4, 0, 0, "2R", "R");
    add("CODES", 4, 0, 0, "E ", ".");
    add("CODES", 5, 0, 0, "2F", "F");
    add("CODES", 5, 0, 0, "E ", ".");
    add("CODES", 6, 0, 0, "1I", "N");
    add("CODES", 6, 0, 0, "2C", "NAMES");
    add("CODES", 6, 0, 0, "1I", "THEN");
    add("CODES", 6, 0, 0, "E ", ".");
    add("CODES", 7, 0, 0, "2/", "FIRST");
    add("CODES", 7, 0, 0, "E ", "SECOND");
    add("CODES", 8, 0, 0, "3X", "A");
    add("CODES", 8, 0, 0, "0X", "B");
    add("CODES", 8, 0, 0, "E ", "C");
    add("CODES", 9, 0, 0, "+ ", "ABC");
    add("CODES", 9, 0, 0, "+ ", "DEF   ");
    add("CODES", 9, 0, 0, "E ", "GHI");
    add("CODES", 10, 0, 0, "VI", "VALS");
    add("CODES", 10, 0, 0, "E ", ".");
    add("CODES", 11, 0, 0, "Q ", "ODD");
    add("CODES", 11, 0, 0, "E ", "REST");
    add("CODES", 12, 0, 0, " Z", "SUB");
    add("CODES", 12, 0, 0, "E ", "END");
    add("CODES", 13, 0, 0, "  ", "TAB\t");
    add("CODES", 13, 0, 0, "+ ", std::string("NUL") + '\0');
    add("CODES", 13, 0, 0, "E ", "END");
    add("CODES", 14, 0, 0, "EZ", "ODD END");
    add("CODES", 15, 0, 0, "  ", "NO END");
    add("CODES", 16, 0, 0, "ER", "PLAIN");
    add("CODES", 17, 0, 0, "  ", "TEXT");
    add("CODES", 17, 0, 0, "E ", "   ");
    add("CODES", 18, 0, 0, "E ", "");
    // A routine name that sorts between the others, for the halving search.
    for (const char* h : {"H1", "H2", "H3", "H4", "H5", "H6", "H7"}) add(h, 1, 0, 0, "E ", h);
    // Languages: both, French only, English only.
    add("LANG", 1, 0, 0, "E ", "BONJOUR");
    add("LANG", 1, 1, 0, "E ", "HELLO");
    add("LANG", 2, 0, 0, "E ", "SEULEMENT");
    add("LANG", 3, 1, 0, "E ", "ONLY");
    // Levels: the first line's digit counts for the whole message.
    add("LEVELS", 1, 0, 3, "  ", "THREE");
    add("LEVELS", 1, 0, 7, "E ", "END");
    add("LEVELS", 2, 0, 9, "E ", "ALWAYS");
    add("LEVELS", 3, 0, 0, "E ", "ZERO");
    // Repeat blocks.
    add("REPEAT", 1, 0, 0, "R3", "not printed");
    add("REPEAT", 1, 0, 0, " I", "V");
    add("REPEAT", 1, 0, 0, "RE", "");
    add("REPEAT", 1, 0, 0, "E ", ".");
    add("REPEAT", 2, 0, 0, "RV", "");
    add("REPEAT", 2, 0, 0, " I", "V");
    add("REPEAT", 2, 0, 0, "RE", "");
    add("REPEAT", 2, 0, 0, "E ", ".");
    add("REPEAT", 3, 0, 0, "R2", "");
    add("REPEAT", 3, 0, 0, "+ ", "a");
    add("REPEAT", 3, 0, 0, "R3", "");
    add("REPEAT", 3, 0, 0, "+ ", "b");
    add("REPEAT", 3, 0, 0, "RE", "");
    add("REPEAT", 3, 0, 0, "RE", "");
    add("REPEAT", 3, 0, 0, "E ", ".");
    add("REPEAT", 4, 0, 0, "RE", "");
    add("REPEAT", 4, 0, 0, "RX", "");
    add("REPEAT", 4, 0, 0, "E ", "GOES ON");
    add("REPEAT", 5, 0, 0, "R0", "");
    add("REPEAT", 5, 0, 0, "+ ", "x");
    add("REPEAT", 5, 0, 0, "RE", "");
    add("REPEAT", 5, 0, 0, "E ", ".");
    for (int k = 0; k < 11; ++k) add("REPEAT", 6, 0, 0, "R1", "");
    add("REPEAT", 6, 0, 0, "+ ", "deep");
    for (int k = 0; k < 11; ++k) add("REPEAT", 6, 0, 0, "RE", "");
    add("REPEAT", 6, 0, 0, "E ", ".");
    // The 121-character line.
    add("WRAP", 1, 0, 0, "  ", std::string(60, 'A'));
    add("WRAP", 1, 0, 0, "+ ", std::string(60, 'B'));
    add("WRAP", 1, 0, 0, "  ", "");
    add("WRAP", 1, 0, 0, "E ", "C");
    add("WRAP", 2, 0, 0, "VX", "A");
    add("WRAP", 2, 0, 0, "E ", "B");
    add("WRAP", 3, 0, 0, "VI", "VALUES");
    add("WRAP", 3, 0, 0, "E ", ".");
    add("WRAP", 4, 0, 0, "  ", std::string(50, 'A'));
    add("WRAP", 4, 0, 0, "  ", std::string(50, 'B'));
    add("WRAP", 4, 0, 0, "VC", "TO: XYZ");
    add("WRAP", 4, 0, 0, "E ", ".");
    // Counts that ask for endless work: a count read from a value that is no count, and ten repeat
    // blocks of ten passes nested one in another.
    add("ZLIMIT", 1, 0, 0, "VI", "VALUES");
    add("ZLIMIT", 1, 0, 0, "E ", ".");
    add("ZLIMIT", 2, 0, 0, "VX", "BLANKS");
    add("ZLIMIT", 2, 0, 0, "E ", ".");
    for (int k = 0; k < 10; ++k) add("ZLIMIT", 3, 0, 0, "R0", "");
    add("ZLIMIT", 3, 0, 0, "+ ", "x");
    for (int k = 0; k < 10; ++k) add("ZLIMIT", 3, 0, 0, "RE", "");
    add("ZLIMIT", 3, 0, 0, "E ", ".");
    return join(r);
}

struct Output {
    std::vector<std::string> out, listing, term;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

class Messages : public ::testing::Test {
protected:
    void SetUp() override {
        zeb::rio::initialise();
        zeb::inilv0();
        ::setenv("ZEB_DIR", dir_.path().c_str(), 1);
        ::unsetenv("VORNE_UPCASE");
        zeb::lvlctr.language = 0;
        zeb::ctrimp.print_level = 0;
        zeb::vormsg_forget();
        write_msg(fixture());
    }
    void TearDown() override {
        zeb::vormsg_forget();
        zeb::require_messages_forget();
    }

    void write_msg(const std::string& text) { zebtest::write_file(dir_.path() / "zeb.msg", text); }

    void open_units() {
        zeb::rio::OpenOptions opts;
        opts.status = zeb::rio::Status::Replace;
        ASSERT_EQ(zeb::rio::open_unit(kOut, (dir_.path() / "out.txt").string(), opts), 0);
        ASSERT_EQ(zeb::rio::open_unit(kListing, (dir_.path() / "lst.txt").string(), opts), 0);
        ASSERT_EQ(zeb::rio::open_unit(kTerm, (dir_.path() / "term.txt").string(), opts), 0);
        zeb::lunit.listing = kListing;
        zeb::lunit.term_out = kTerm;
    }
    Output close_units() {
        for (int lu : {kOut, kListing, kTerm}) zeb::rio::close_unit(lu);
        return {lines_of(zebtest::read_file(dir_.path() / "out.txt")),
                lines_of(zebtest::read_file(dir_.path() / "lst.txt")),
                lines_of(zebtest::read_file(dir_.path() / "term.txt"))};
    }
    // Runs the calls with the three units going to files and returns what each received.
    Output capture(const std::function<void()>& calls) {
        open_units();
        calls();
        return close_units();
    }
    Output ask(std::string_view key, int num) {
        return capture([&] { zeb::vormsg(key, kOut, num); });
    }

    zebtest::TempDir dir_;
};

void set_ints(std::initializer_list<int32_t> values) {
    int w = 4;
    for (int32_t v : values) zeb::lvlctr.set_int(w++, v);
}

// --- Text lines, their codes and sub-codes ---------------------------------------------------------

TEST_F(Messages, BlankCodeLinesAreJoinedBySingleBlanks) {
    EXPECT_THAT(ask("CODES   ", 1).out, ElementsAre("ab cd ef  "));
}

TEST_F(Messages, IntegersAppendOneBlankAndTheirDigits) {
    set_ints({5, -17});
    EXPECT_THAT(ask("CODES   ", 2).out, ElementsAre("VALUES 5 -17 ."));
    // Every 32-bit value as it is, the most negative one too (ten columns printed it as stars).
    set_ints({INT32_MIN, INT32_MAX});
    EXPECT_THAT(ask("CODES   ", 2).out, ElementsAre("VALUES -2147483648 2147483647 ."));
}

TEST_F(Messages, FixedWidthIntegers) {
    set_ints({42, -7});
    EXPECT_THAT(ask("CODES   ", 3).out, ElementsAre("N    42    -7 ."));
}

TEST_F(Messages, RealsUnderG13AndF10) {
    zeb::lvlctr.set_real(4, 1.5f);
    zeb::lvlctr.set_real(5, 1.0e7f);
    EXPECT_THAT(ask("CODES   ", 4).out, ElementsAre("R   1.50000      1.000000E+07 ."));
    zeb::lvlctr.set_real(4, 3.14159f);
    zeb::lvlctr.set_real(5, -2.5f);
    EXPECT_THAT(ask("CODES   ", 5).out, ElementsAre("F       3.14      -2.50 ."));
}

TEST_F(Messages, TextsSitInWordPairsAfterAnInteger) {
    // One integer in word 4; the texts then take words 6-7 and 8-9, word 5 is skipped; the next
    // integer is word 10.
    zeb::lvlctr.set_int(4, 9);
    zeb::lvlctr.set_int(5, 12345);
    zeb::lvlctr.set_text(6, "ABCDEFGH");
    zeb::lvlctr.set_text(8, "XY");
    zeb::lvlctr.set_int(10, 77);
    EXPECT_THAT(ask("CODES   ", 6).out, ElementsAre("N 9 NAMESABCDEFGHXY       THEN 77 ."));
}

TEST_F(Messages, SlashEndsTheLineCountTimes) {
    EXPECT_THAT(ask("CODES   ", 7).out, ElementsAre("FIRST", " ", "SECOND"));
}

TEST_F(Messages, BlankCountsAndTheCountTen) {
    EXPECT_THAT(ask("CODES   ", 8).out, ElementsAre("A   B" + std::string(10, ' ') + "C"));
}

TEST_F(Messages, PlusJoinsWithoutBlank) {
    // Trailing blanks of a text are not part of it.
    EXPECT_THAT(ask("CODES   ", 9).out, ElementsAre("ABCDEFGHI"));
}

TEST_F(Messages, CountTakenFromTheNextValue) {
    set_ints({3, 1, 2, 3});
    EXPECT_THAT(ask("CODES   ", 10).out, ElementsAre("VALS 1 2 3 ."));
}

TEST_F(Messages, InvalidCodeIsReportedAndTheMessageGoesOn) {
    auto o = ask("CODES   ", 11);
    EXPECT_THAT(o.out, ElementsAre("REST"));
    EXPECT_THAT(o.listing, ElementsAre(" INVALID CHARACTER IN MSG 11FOR SUBROUTINECODES "));
}

TEST_F(Messages, BadSubCodeIsReportedAfterItsText) {
    auto o = ask("CODES   ", 12);
    EXPECT_THAT(o.out, ElementsAre("SUBEND"));
    EXPECT_THAT(o.listing, ElementsAre(" BAD CODE IN MSG 12FOR SUBROUTINE CODES "));
}

TEST_F(Messages, TrailingTabOrNulStandsForABlank) { EXPECT_THAT(ask("CODES   ", 13).out, ElementsAre("TAB  NUL END")); }

TEST_F(Messages, EndConditions) {
    auto o = ask("CODES   ", 14);
    EXPECT_THAT(o.out, ElementsAre("ODD END"));
    EXPECT_THAT(o.listing, ElementsAre(" INVALID END CONDITION IN MSG 14FOR SUBROUTINECODES "));
    o = ask("CODES   ", 16);
    EXPECT_THAT(o.out, ElementsAre("PLAIN"));
    EXPECT_THAT(o.listing, IsEmpty());
}

TEST_F(Messages, MessageWithoutEndLine) {
    auto o = ask("CODES   ", 15);
    EXPECT_THAT(o.out, IsEmpty());
    EXPECT_THAT(o.listing, ElementsAre(" END OF MSG 15FOR SUBROUTINE CODES  NOT FOUND."));
}

TEST_F(Messages, EmptyOutputLineIsOneBlank) {
    EXPECT_THAT(ask("CODES   ", 17).out, ElementsAre("TEXT  "));
    EXPECT_THAT(ask("CODES   ", 18).out, ElementsAre(" "));
}

// --- Lookup: routines, numbers, languages, levels ----------------------------------------------------

TEST_F(Messages, EveryRoutineIsFoundByHalving) {
    for (const char* h : {"H1", "H2", "H3", "H4", "H5", "H6", "H7", "CODES", "LANG", "WRAP", "REPEAT"}) {
        auto o = ask(h, 1);
        EXPECT_THAT(o.listing, IsEmpty()) << h;
    }
    EXPECT_THAT(ask("H4", 1).out, ElementsAre("H4"));
    EXPECT_THAT(ask("H4      ", 1).out, ElementsAre("H4"));  // asked twice in a row
    EXPECT_THAT(ask("H7", 1).out, ElementsAre("H7"));
}

TEST_F(Messages, RoutineComparedOnSixCharacters) { EXPECT_THAT(ask("LEVELSXY", 3).out, ElementsAre("ZERO")); }

TEST_F(Messages, UnknownRoutineOrNumber) {
    struct Case {
        const char* key;
        int num;
        const char* listing;
    };
    for (const Case& c : {Case{"AAAAAA", 1, " MESSAGES FOR SUBROUTINE AAAAAA NOT FOUND."},
                          Case{"H35", 1, " MESSAGES FOR SUBROUTINE H35    NOT FOUND."},
                          Case{"ZZZZZZ", 1, " MESSAGES FOR SUBROUTINE ZZZZZZ NOT FOUND."},
                          Case{"LANG", 9, " MSG NO 9FOR SUBROUTINE LANG   NOT FOUND."}}) {
        auto o = ask(c.key, c.num);
        EXPECT_THAT(o.out, IsEmpty()) << c.key;
        EXPECT_THAT(o.listing, ElementsAre(c.listing)) << c.key;
    }
}

TEST_F(Messages, LanguageAndFallBack) {
    struct Case {
        int lang, num;
        const char* text;
    };
    for (const Case& c : {Case{0, 1, "BONJOUR"}, Case{1, 1, "HELLO"}, Case{1, 2, "SEULEMENT"}, Case{0, 3, "ONLY"},
                          Case{7, 1, "BONJOUR"}}) {
        zeb::lvlctr.language = c.lang;
        EXPECT_THAT(ask("LANG", c.num).out, ElementsAre(c.text)) << c.lang << " " << c.num;
    }
}

TEST_F(Messages, PrintLevelFilter) {
    for (int level = 0; level <= 4; ++level) {
        zeb::ctrimp.print_level = level;
        auto o = ask("LEVELS", 1);
        if (level >= 3)
            EXPECT_THAT(o.out, ElementsAre("THREE END")) << level;
        else
            EXPECT_THAT(o.out, IsEmpty()) << level;
        EXPECT_THAT(o.listing, IsEmpty());
        EXPECT_THAT(ask("LEVELS", 2).out, ElementsAre("ALWAYS")) << level;
    }
}

// --- Repeat blocks -----------------------------------------------------------------------------------

TEST_F(Messages, RepeatBlocks) {
    set_ints({1, 2, 3});
    EXPECT_THAT(ask("REPEAT", 1).out, ElementsAre("V 1 V 2 V 3 ."));
    set_ints({2, 10, 20});
    EXPECT_THAT(ask("REPEAT", 2).out, ElementsAre("V 10 V 20 ."));
    EXPECT_THAT(ask("REPEAT", 3).out, ElementsAre("abbbabbb."));
    EXPECT_THAT(ask("REPEAT", 5).out, ElementsAre(std::string(10, 'x') + "."));
}

TEST_F(Messages, RepeatCountBelowOneRunsOnce) {
    set_ints({0, 10, 20});
    EXPECT_THAT(ask("REPEAT", 2).out, ElementsAre("V 10 ."));
    set_ints({-4, 10, 20});
    EXPECT_THAT(ask("REPEAT", 2).out, ElementsAre("V 10 ."));
}

TEST_F(Messages, RepeatFaultsAreReported) {
    auto o = ask("REPEAT", 4);
    EXPECT_THAT(o.out, ElementsAre("GOES ON"));
    EXPECT_THAT(o.listing, ElementsAre(" NO ACTIVE LOOP IN MSG 4FOR SUBROUTINE REPEAT. END-OF-REPEAT IGNORED.",
                                       " BAD REPEAT FACTOR IN MSG 4FOR SUBROUTINE REPEAT."));
    // The eleventh nested block is not opened, so its end finds no block.
    o = ask("REPEAT", 6);
    EXPECT_THAT(o.out, ElementsAre("deep."));
    EXPECT_THAT(o.listing,
                ElementsAre(" MAXIMUM NUMBER OF LOOPS REACHED IN MSG 6FOR SUBROUTINE REPEAT. START-OF-REPEAT IGNORED",
                            " NO ACTIVE LOOP IN MSG 6FOR SUBROUTINE REPEAT. END-OF-REPEAT IGNORED."));
}

// --- The 121-character line ---------------------------------------------------------------------------

TEST_F(Messages, LineOf121IsWrittenAndTheNextIndented) {
    EXPECT_THAT(ask("WRAP", 1).out, ElementsAre(std::string(60, 'A') + " " + std::string(60, 'B'), "       C"));
}

// A name held in several texts (a counted path) that does not fit at the end of a line goes whole to the next one: it
// was cut between two of its texts ("chain.ls" at the end of the line, "t" on the next).
TEST_F(Messages, ANameInSeveralTextsIsNeverCutBetweenThem) {
    zeb::put_counted_text(4, "chain.lst", 2);
    EXPECT_THAT(ask("WRAP", 4).out,
                ElementsAre(std::string(50, 'A') + " " + std::string(50, 'B') + " TO: XYZ", "     chain.lst        ."));
}

TEST_F(Messages, AddmsgWrapsPastTheLineLength) {
    struct Case {
        int olen, tlen;
        int written;  // length of the line written first, -1 for none
        int olen_after;
    };
    for (const Case& c : {Case{118, 3, -1, 121}, Case{118, 4, 118, 9}, Case{0, 68, -1, 68}, Case{121, 1, 121, 6}}) {
        zeb::MsgLine line(std::string(c.olen, 'o'));
        int32_t olen = c.olen;
        auto o = capture([&] { zeb::addmsg(kOut, line, olen, std::string(c.tlen, 't') + "zz", c.tlen); });
        EXPECT_EQ(olen, c.olen_after) << c.olen << "+" << c.tlen;
        if (c.written < 0) {
            EXPECT_THAT(o.out, IsEmpty());
            EXPECT_EQ(line.view().substr(0, olen), std::string(c.olen, 'o') + std::string(c.tlen, 't'));
        } else {
            EXPECT_THAT(o.out, ElementsAre(std::string(c.written, 'o')));
            EXPECT_EQ(line.view().substr(0, olen), "     " + std::string(c.tlen, 't'));
        }
    }
}

// A count taken from a value may ask for more blanks than a line holds: they fill whole lines
// instead of running past the line.
TEST_F(Messages, HugeBlankCountFillsWholeLines) {
    set_ints({200});
    EXPECT_THAT(ask("WRAP", 2).out, ElementsAre("A", std::string(121, ' '), std::string(89, ' ') + "B"));
}

// A count taken from a value may ask for more values than lvlctr holds: those beyond it read as 0
// and the fault is reported once.
TEST_F(Messages, ValuesBeyondTheBlockReadAsZero) {
    zeb::lvlctr.set_int(4, 102);
    for (int w = 5; w <= 104; ++w) zeb::lvlctr.set_int(w, 1);
    auto o = ask("WRAP", 3);
    ASSERT_FALSE(o.out.empty());
    EXPECT_THAT(o.out.back(), ::testing::EndsWith(" 1 0 0 ."));
    EXPECT_THAT(o.listing, ElementsAre(" VALUE 102 OUT OF RANGE IN MSG 3FOR SUBROUTINE WRAP  "));
}

// A garbled message file must not make a message write without end: past a bound of work far above
// what any message of the shipped file needs, the message stops with one line on the listing.
TEST_F(Messages, EndlessCountsStopTheMessage) {
    struct Case {
        int num;
        int32_t count;
    };
    for (const Case c : {Case{1, 2000000000}, Case{2, 2000000000}, Case{3, 0}}) {
        SCOPED_TRACE(c.num);
        zeb::lvlctr.set_int(4, c.count);
        const auto o = ask("ZLIMIT", c.num);
        EXPECT_LT(o.out.size(), 10000u);
        EXPECT_THAT(o.listing,
                    ElementsAre(" MSG " + std::to_string(c.num) + "FOR SUBROUTINE ZLIMIT TOO LONG: STOPPED."));
    }
}

// --- The abort --------------------------------------------------------------------------------------

TEST_F(Messages, EaAbortsWithCodeOne) {
    zeb::timer1.date = "02/03/27";
    zeb::timer1.time = "09:05:07";
    open_units();
    EXPECT_EXIT(zeb::vormsg("ABORT", kOut, 1), ::testing::ExitedWithCode(1), "");
    auto o = close_units();
    EXPECT_THAT(o.out, ElementsAre("FATAL STOP"));
    const std::string date_line =
        R"(^ DATE:02/03/27 AT:09:05:07 END OF JOB:[0-9][0-9]:[0-9][0-9]:[0-9][0-9] CPU TIME: +[0-9]+\.[0-9]{3} SEC\.$)";
    EXPECT_THAT(o.listing, ElementsAre(" PROGRAM ABORTED BY ABORT .", ::testing::MatchesRegex(date_line)));
    EXPECT_THAT(o.term, ElementsAre(" PROGRAM ABORTED BY ABORT .", ::testing::MatchesRegex(date_line)));
}

TEST_F(Messages, UnprintedOrUnfinishedEaDoesNotAbort) {
    auto o = ask("ABORT", 2);  // level 5 above the print level
    EXPECT_THAT(o.out, IsEmpty());
    o = ask("ABORT", 3);  // the block stays open at the end line
    EXPECT_THAT(o.out, ElementsAre("IN BLOCK "));
    EXPECT_THAT(o.listing, IsEmpty());
}

// --- Loading ------------------------------------------------------------------------------------------

// Without its message file a run cannot tell its user anything: it stops at the first message, on the
// terminal and the listing, naming the path it tried (or the unset variable) and what to set, exit 1.
// A file the loader cannot trust (empty, cut short, damaged) stops it the same way.
TEST_F(Messages, RunWithoutAUsableMessageFileStopsNamingThePath) {
    const std::string dir = dir_.path().string();
    const std::string path = dir + "/zeb.msg";
    const std::string absent = " >>>Message file " + path + " not found (ZEB_DIR=" + dir + ").";
    const std::string unset = " >>>Message file zeb.msg not found: the variable ZEB_DIR is not set.";
    const std::string no_message = " >>>Message file " + path + " holds no message (empty or cut short).";
    const std::string cut = " >>>Message file " + path + " cut short: its last message has no end line.";
    const std::string damaged = " >>>Message file " + path + " damaged at line 10: ";
    const std::string good = rec("AAA", 1, 0, 0, "E ", "ONE");
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string what;
    };
    const Case cases[] = {
        {"missing", [&] { std::filesystem::remove(dir_.path() / "zeb.msg"); }, absent},
        {"ZEB_DIR unset", [] { ::unsetenv("ZEB_DIR"); }, unset},
        {"ZEB_DIR blank", [] { ::setenv("ZEB_DIR", "   ", 1); }, unset},
        {"empty", [&] { write_msg(""); }, no_message},
        {"shorter than its header", [&] { write_msg("only\nthree\nrecords\n"); }, no_message},
        {"the header alone", [&] { write_msg(kHeader); }, no_message},
        {"cut within a message",
         [&] {
             write_msg(join({good, rec("BBB", 1, 0, 0, "  ", "TWO")}));
         },
         cut},
        {"cut within a record", [&] { write_msg(join({good}) + "BBB    1"); }, cut},
        {"a letter in a number",
         [&] {
             write_msg(join({good, "AAA   1a00E LETTER"}));
         },
         damaged + "number, language or level not a digit."},
        {"a sign in a number",
         [&] {
             write_msg(join({good, "AAA   -100E SIGN"}));
         },
         damaged + "number, language or level not a digit."},
        {"routines out of order",
         [&] {
             write_msg(join({good, rec("AA", 1, 0, 0, "E ", "TWO")}));
         },
         damaged + "routines out of ascending order."},
        // Cut exactly after a message's end line, or without a routine the program prints: the file
        // was taken, and each message it lacked printed an internal line.
        {"cut at the end of a message, a routine the program prints missing",
         [&] {
             static constexpr zeb::MessageKeys kKeys[] = {{"AAA", "1"}, {"BBB", "1"}};
             zeb::require_messages(kKeys);
         },
         " >>>Message file " + path + " incomplete or of another version: it lacks the message BBB 1."},
        {"one message of a routine the program prints missing",
         [&] {
             static constexpr zeb::MessageKeys kKeys[] = {{"AAA", "1 2"}};
             zeb::require_messages(kKeys);
         },
         " >>>Message file " + path + " incomplete or of another version: it lacks the message AAA 2."},
        // A folder of that name printed 64 internal lines; a FIFO would keep the run waiting.
        {"a folder of that name",
         [&] {
             std::filesystem::remove(path);
             std::filesystem::create_directory(path);
         },
         " >>>Message file " + path + " is not a regular file (a folder?)."},
        {"a FIFO of that name",
         [&] {
             std::filesystem::remove_all(path);
             ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
         },
         " >>>Message file " + path + " is not a regular file (a folder?)."},
    };
    const std::string remedy =
        " >>>Set ZEB_DIR to the folder that holds the installation's message file zeb.msg (its messages folder). "
        "Job ended.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        zeb::require_messages_forget();
        zeb::lvlctr.language = 1;
        if (std::filesystem::is_regular_file(path)) write_msg(join({good}));
        c.make();
        open_units();
        EXPECT_EXIT(zeb::vormsg("AAA", kOut, 1), ::testing::ExitedWithCode(1), "");
        const auto o = close_units();
        EXPECT_THAT(o.term, ElementsAre(c.what, remedy));
        EXPECT_THAT(o.listing, ElementsAre(c.what, remedy));
        EXPECT_THAT(o.out, IsEmpty());
    }
}

TEST_F(Messages, MissingMessageFileIsToldInFrenchToo) {
    std::filesystem::remove(dir_.path() / "zeb.msg");
    open_units();
    EXPECT_EXIT(zeb::vormsg("LECZEB  ", kOut, 3), ::testing::ExitedWithCode(1), "");
    const auto o = close_units();
    const std::string dir = dir_.path().string();
    EXPECT_THAT(o.term, ElementsAre(" >>>Fichier de messages " + dir + "/zeb.msg introuvable (ZEB_DIR=" + dir + ").",
                                    ::testing::StartsWith(" >>>Donner a ZEB_DIR le dossier")));
}

TEST_F(Messages, RecordsOfTheFile) {
    write_msg(join({
        rec("AAA", 1, 0, 0, "  ", "ONE"),
        "      comment inside a message",
        rec("AAA", 1, 0, 0, "E ", "TWO"),
        "AAA   7 00E SEVEN",  // number "7 " reads as 7
        rec("BBB", 2, 1, 0, "E ", "B TWO"),
    }));
    auto o = capture([&] {
        zeb::vormsg("AAA", kOut, 1);
        zeb::vormsg("AAA", kOut, 7);
        zeb::vormsg("BBB", kOut, 2);
    });
    EXPECT_THAT(o.out, ElementsAre("ONE TWO", "SEVEN", "B TWO"));
    EXPECT_THAT(o.listing, IsEmpty());
}

TEST_F(Messages, RecordsAfterThe99999thAreNotRead) {
    std::string s = kHeader;
    for (int k = 0; k < 99998; ++k) s += "\n";
    s += rec("LAST", 1, 0, 0, "E ", "READ") + "\n" + rec("LATE", 1, 0, 0, "E ", "NOT READ") + "\n";
    write_msg(s);
    auto o = capture([&] {
        zeb::vormsg("LAST", kOut, 1);
        zeb::vormsg("LATE", kOut, 1);
    });
    EXPECT_THAT(o.out, ElementsAre("READ"));
    EXPECT_THAT(o.listing, ElementsAre(" MESSAGES FOR SUBROUTINE LATE   NOT FOUND."));
}

TEST_F(Messages, TooManyLinesOrRoutinesEndTheRun) {
    std::vector<std::string> lines(zeb::kMaxMessageLines + 1, rec("ONE", 1, 0, 0, "  ", "x"));
    write_msg(join(lines));
    open_units();
    EXPECT_EXIT(zeb::vormsg("ONE", kOut, 1), ::testing::ExitedWithCode(1), "");
    auto o = close_units();
    EXPECT_THAT(o.listing, ElementsAre(" MAXIMUM NUMBER OF MESSAGE LINES REACHED IN VORMSG."));

    std::vector<std::string> routines;
    for (int k = 0; k <= zeb::kMaxMessageRoutines; ++k)
        routines.push_back(rec("R" + std::to_string(1000 + k), 1, 0, 0, "E ", "x"));
    write_msg(join(routines));
    open_units();
    EXPECT_EXIT(zeb::vormsg("R1000", kOut, 1), ::testing::ExitedWithCode(1), "");
    o = close_units();
    EXPECT_THAT(o.listing, ElementsAre(" MAXIMUM NUMBER OF MESSAGE SUBROUTINES REACHED IN VORMSG."));
}

TEST_F(Messages, ExactlyTheLimitsLoad) {
    std::vector<std::string> routines;
    for (int k = 0; k < zeb::kMaxMessageRoutines; ++k)
        routines.push_back(rec("R" + std::to_string(1000 + k), 1, 0, 0, "  ", "x"));
    const std::string last = "R" + std::to_string(1000 + zeb::kMaxMessageRoutines - 1);
    routines.resize(zeb::kMaxMessageLines, rec(last, 1, 0, 0, "  ", "y"));
    routines.back() = rec(last, 1, 0, 0, "E ", "z");
    write_msg(join(routines));
    auto o = ask(last, 1);
    EXPECT_THAT(o.listing, IsEmpty());
    ASSERT_GT(o.out.size(), 1u);
    EXPECT_THAT(o.out.front(), ::testing::StartsWith("x y y "));
    EXPECT_THAT(o.out.back(), ::testing::EndsWith(" y z"));
}

}  // namespace
