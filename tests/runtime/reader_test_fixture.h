// A fixture for the reader's tests: a scratch directory, the terminal output and the listing caught in
// files, and the command file given as text and read on its own unit, as the command loop reads it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/platform/record_io.h"
#include "runtime/reader.h"
#include "tests/support/test_support.h"

namespace zebtest {

struct CellOut {
    int32_t type;
    int32_t len;
    std::string text;  // the cell without trailing blanks
    bool operator==(const CellOut&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const CellOut& c) {
    return os << "{" << c.type << "," << c.len << ",\"" << c.text << "\"}";
}

inline const CellOut kEofCell{zeb::kCellEof, -1, ""};

class ReaderTest : public ::testing::Test {
protected:
    static constexpr int kTermOut = 40;  // the terminal output, caught in term.txt
    static constexpr int kListing = 41;  // the listing, caught in listing.txt
    static constexpr int kCommand = 22;  // the command file

    void SetUp() override {
        zeb::rio::initialise();
        unsetenv("VORNE_PAUSE");
        zeb::lunit = {};
        zeb::lunit.term_in = 5;
        zeb::lunit.term_out = kTermOut;
        zeb::lunit.listing = kListing;
        zeb::lunit.read_unit = 5;
        zeb::lvlctr.language = 0;
        zeb::gksctr.dialog = 0;
        zeb::vaxvm1.job = zeb::Name8("TEST");
        ASSERT_EQ(zeb::rio::open_unit(kTermOut, "term.txt", {}), 0);
        ASSERT_EQ(zeb::rio::open_unit(kListing, "listing.txt", {}), 0);
        zeb::reader_reset();
        zeb::inichr();
    }
    void TearDown() override {
        zeb::reader_reset();
        for (int lu : {kTermOut, kListing, kCommand})
            if (zeb::rio::is_open(lu)) zeb::rio::close_unit(lu);
    }

    // The command file holds these lines; the reader reads it from now on.
    void input(const std::vector<std::string>& lines, const std::string& name = "cmd.zeb") {
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        write_file(name, text);
        if (zeb::rio::is_open(kCommand)) zeb::rio::close_unit(kCommand);
        zeb::rio::OpenOptions for_reading;
        for_reading.read_only = true;
        ASSERT_EQ(zeb::rio::open_unit(kCommand, name, for_reading), 0);
        zeb::lunit.read_unit = kCommand;
    }

    // Start-up with these command-line words (word 0 the program's name).
    static void load_words(std::vector<std::string> words) {
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        zeb::reader_load_words(static_cast<int>(argv.size()), argv.data());
    }

    CellOut cell() {
        int32_t type = 0, len = -7;
        zeb::Cell c;
        zeb::getcel(type, len, c);
        return {type, type == zeb::kCellEof ? -1 : len, std::string(c.trimmed())};
    }
    // Cells up to and including the first end of input (at most 50).
    std::vector<CellOut> all_cells() {
        std::vector<CellOut> out;
        for (int i = 0; i < 50; ++i) {
            out.push_back(cell());
            if (out.back().type == zeb::kCellEof) break;
        }
        return out;
    }

    static std::string caught(int lu, const char* file) {
        zeb::rio::flush(lu);
        return read_file(file);
    }
    std::string terminal() { return caught(kTermOut, "term.txt"); }
    std::string listing() { return caught(kListing, "listing.txt"); }

    TempDir dir_;
};

}  // namespace zebtest
