// The layout of the shipped message file as a listing shows it: a name or text value never glued to the
// word before it, every line a message starts left free in column 1 (the carriage-control column of the
// listing), and no run of blanks where two records of a sentence meet, in both languages.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

struct Record {
    int number;  // of the file, from 1
    std::string line;
    std::string head() const { return line.substr(0, 9); }  // routine, number, language
    char code() const { return line[10]; }
    char sub() const { return line.size() > 11 ? line[11] : ' '; }
    std::string text() const {
        std::string t = line.size() > 12 ? line.substr(12) : "";
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    }
};

std::vector<Record> message_records() {
    std::ifstream in(zebtest::source("messages/zeb.msg"), std::ios::binary);
    std::vector<Record> records;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
        if (n > 8 && line.size() >= 11 && line.compare(0, 6, "      ") != 0) records.push_back({n, line});
    return records;
}

}  // namespace

// A text line followed by a name value (sub-code C) ends with the tab that stands for a blank.
TEST(MessageLayout, NameValuesStandApartFromTheWordBefore) {
    for (const Record& r : message_records()) {
        if (r.code() == 'R' || r.code() == 'E' || r.code() == '+' || r.sub() != 'C') continue;
        const std::string t = r.text();
        EXPECT_TRUE(t.empty() || t.back() == '\t') << "record " << r.number << ": " << r.line;
    }
}

// The first text of a message, and the text after each line end ("/"), begins with a blank.
TEST(MessageLayout, EveryLineOfAMessageStartsInColumnTwo) {
    std::string head;
    bool starts = true;
    for (const Record& r : message_records()) {
        if (r.head() != head) {
            head = r.head();
            starts = true;
        }
        if (r.code() == 'R') continue;
        const std::string t = r.text();
        if (starts) {
            EXPECT_TRUE(t.empty() || t[0] == ' ') << "record " << r.number << ": " << r.line;
            if (!t.empty() || std::string("IJRFC").find(r.sub()) != std::string::npos) starts = false;
        }
        if (r.code() == 'E') starts = true;
        if (r.sub() == '/' && r.code() != '+') starts = true;
    }
}

// A record that joins the next one with a blank (a text line of code blank, or a line ending with values,
// which the builder follows with a blank) is followed by a text that begins with its word, not with more
// blanks: "the" and "surface integral" print as "the surface integral". Tables and banners, whose records
// space their columns with runs of blanks, keep their layout.
TEST(MessageLayout, RecordsOfASentenceMeetWithOneBlank) {
    const std::regex layout(R"(\S  +\S)");
    const std::vector<Record> records = message_records();
    for (std::size_t first = 0; first < records.size();) {
        std::size_t end = first;
        while (end < records.size() && records[end].head() == records[first].head()) {
            if (records[end++].code() == 'E') break;
        }
        bool table = false;
        for (std::size_t i = first; i < end; ++i) table = table || std::regex_search(records[i].text(), layout);
        bool joins = false;
        for (std::size_t i = first; i < end && !table; ++i) {
            const Record& r = records[i];
            if (r.code() == 'R') continue;  // a repeat line prints no text
            const std::string t = r.text();
            if (joins && !t.empty() && t.find_first_not_of(' ') != std::string::npos) {
                EXPECT_NE(t[0], ' ') << "record " << r.number << ": " << r.line;
            }
            const bool values = std::string("0123456789V").find(r.code()) != std::string::npos &&
                                std::string("IJRFC").find(r.sub()) != std::string::npos;
            joins =
                r.code() != 'E' && ((r.code() == ' ' && (r.sub() == ' ' || r.sub() == 'X') && !t.empty()) || values);
        }
        first = end;
    }
}
