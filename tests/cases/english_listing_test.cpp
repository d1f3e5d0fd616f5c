// The listings and terminals of English runs (VORNE_LANGUAGE=1) of every kind of case, read as a new user
// reads them: a 3-D body radiating and scattering with far and near fields, a meridian of many elements, a
// time-domain run, the two-frequency interpolation of a meridian (storage runs, zebap, frequency run), the
// mesh checker, and the dialogue left without an answer. None may hold a NUL byte, a French line, a file
// name glued to the word before it, a line in the carriage-control column or an empty page; every table
// has its column heading.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/listing.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kEnglish = {"VORNE_LANGUAGE=1"};

// One text a run printed: its listing or its terminal.
struct Output {
    std::string what;
    std::string text;
    bool listing = false;
};

std::set<std::string> words_of(const std::string& text) {
    std::set<std::string> words;
    static const std::regex word("[A-Za-z]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
        std::string w = it->str();
        for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        words.insert(w);
    }
    return words;
}

// The words that the French texts of the message file use and its English texts never do ("du", "fichier",
// "noeud" ...), and those of the French texts the programs hold themselves.
std::set<std::string> french_words() {
    std::ifstream in(zebtest::source("messages/zeb.msg"), std::ios::binary);
    std::set<std::string> french, english;
    std::string line;
    for (int i = 0; i < 8 && std::getline(in, line); ++i) {
    }
    while (std::getline(in, line)) {
        if (line.size() < 13 || line.compare(0, 6, "      ") == 0) continue;
        const std::set<std::string> w = words_of(line.substr(12));
        (line[8] == '0' ? french : english).insert(w.begin(), w.end());
    }
    for (const char* own : {"controle", "presente", "depassement", "coherents", "incoherents"}) french.insert(own);
    std::set<std::string> only;
    for (const std::string& w : french)
        if (w.size() >= 2 && !english.contains(w)) only.insert(w);
    return only;
}

// The faults of one output, one line each.
std::vector<std::string> faults_of(const Output& o, const std::set<std::string>& french) {
    std::vector<std::string> faults;
    if (o.text.find('\0') != std::string::npos) faults.push_back("a NUL byte");
    // A logical or file name written against the word before it ("fileMATAF1").
    static const std::regex glued("[a-z][A-Z]{2,}");
    const std::vector<std::string> lines = zebtest::listed_lines(o.text);
    for (const std::string& l : lines) {
        for (const std::string& w : words_of(l))
            if (french.contains(w)) faults.push_back("French word '" + w + "': " + l);
        if (std::regex_search(l, glued)) faults.push_back("run-together words: " + l);
        if (o.listing && !l.empty() && l != "1" && l[0] != ' ') faults.push_back("column 1: " + l);
    }
    if (o.listing) {
        // A page mark, the header line and blank lines up to the next mark or the end: an empty page.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] != "1") continue;
            std::size_t j = i + 2;
            while (j < lines.size() && lines[j].find_first_not_of(' ') == std::string::npos) ++j;
            if (j == lines.size() || lines[j] == "1") faults.push_back("empty page: " + lines[i + 1]);
        }
    }
    return faults;
}

// A far-field or near-field row of a diagram with theta or phi fixed: the angle, then the value.
const std::regex kAngleRow(R"(^ {1,4}-?\d{1,3}\.\d {5}[ -]\d\.\d{3}E[+-]\d\d)");
// The same row with the angle as "90 0" instead of "90.0".
const std::regex kBrokenAxisRow(R"(^ {2,4}\d{1,3} 0 {4})");

// Every angle row of a listing sits under the column heading of its table (other rows between); returns the
// number of tables.
int angle_tables(const std::string& listing) {
    const std::vector<std::string> lines = zebtest::listed_lines(listing);
    int tables = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_FALSE(std::regex_search(lines[i], kBrokenAxisRow)) << lines[i];
        if (!std::regex_search(lines[i], kAngleRow)) continue;
        if (i > 0 && std::regex_search(lines[i - 1], kAngleRow)) continue;
        // A table that goes on after a new page's header ("1", " Job: ...", a blank line) is the same table.
        if (i > 3 && lines[i - 1].empty() && lines[i - 2].rfind(" Job:", 0) == 0 && lines[i - 3] == "1" &&
            std::regex_search(lines[i - 4], kAngleRow))
            continue;
        ++tables;
        EXPECT_TRUE(i > 0 && lines[i - 1].find("REAL PART") != std::string::npos)
            << "no column heading over: " << lines[i] << "\nafter: " << (i > 0 ? lines[i - 1] : "");
    }
    return tables;
}

struct Ran {
    zebtest::ChildResult child;
    std::string listing;
};

// Runs PROGRAM with ARGS in the current directory in English; its listing LISTING is read back.
Ran run(const std::string& program, const std::vector<std::string>& args, const std::string& listing) {
    Ran r;
    r.child = zebtest::run_child(zebtest::built(program), args, "", kEnglish);
    if (!listing.empty() && fs::exists(listing)) r.listing = zebtest::read_file(listing);
    return r;
}

std::string before_end(std::string commands, const std::string& extra) {
    return commands.insert(commands.rfind("END\n"), extra);
}

zebtest::SphereLoad pulsating() {
    zebtest::SphereLoad p;
    p.u = 1.0e-6;
    return p;
}

zebtest::SphereLoad plane_wave() {
    zebtest::SphereLoad w;
    w.kind = zebtest::SphereLoad::kPlaneWave;
    return w;
}

// The meridian run of NE elements at FREQUENCY, with EXTRA before END.
std::string meridian_case(int ne, const std::vector<zebtest::SphereLoad>& loads, double frequency,
                          const std::string& extra, int time_sign = 0) {
    zebtest::SphereRun run;
    run.frequency = frequency;
    run.ng1 = 8;
    run.time_sign = time_sign;
    return before_end(zebtest::meridian_command_file("meridian", zebtest::sphere_meridian(ne), 1.0, loads, run), extra);
}

const char kFarField[] = "FARFIELD\nPATTERN BISTATIC\nTHETA 90\nSPAN PHI 0 90\nSTEP 45\n\n";
const char kMeridianFarField[] = "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 45\n\n";

}  // namespace

TEST(EnglishListing, EveryKindOfRunReadsInEnglishWithoutFaults) {
    const std::set<std::string> french = french_words();
    ASSERT_TRUE(french.contains("fichier") && french.contains("du") && !french.contains("file"));
    std::vector<Output> outputs;
    auto keep = [&](const std::string& what, const Ran& r, int code) {
        EXPECT_EQ(r.child.exit_code, code) << what << "\n" << r.child.out << r.child.err;
        outputs.push_back({what + " (terminal)", r.child.out + r.child.err, false});
        if (!r.listing.empty()) outputs.push_back({what + " (listing)", r.listing, true});
    };

    // A 3-D sphere: radiation, scattering and a point source, far and near fields, the impedance; then the
    // mesh checker on the same command file.
    {
        zebtest::TempDir dir;
        zebtest::SphereLoad source;
        source.kind = zebtest::SphereLoad::kPointSource;
        source.source = {0.0, 0.0, 0.2};
        zebtest::SphereRun options;
        const std::string commands = before_end(
            zebtest::sphere_command_file("sphere", zebtest::sphere_of_quadrilaterals(2), 1.0,
                                         {pulsating(), plane_wave(), source}, options),
            std::string(kFarField) +
                "NEARFIEL\nNODES NUMBER 2\n3 4 0\n0 0 -6\n\nIMPEDANC RADIATIO\nREFERENC\nVELOCITY AVERAGE\n");
        zebtest::write_file("sphere.zeb", commands);
        const Ran solver = run("bin/zebsolve", {"sphere", "zeb"}, "sphere.lst");
        keep("3-D zebsolve", solver, 0);
        EXPECT_EQ(angle_tables(solver.listing), 2);  // radiation and scattering (point sources: the summary)
        EXPECT_THAT(solver.listing, ::testing::HasSubstr("scattering; maximum level"));
        const Ran checker = run("bin/zeblg", {"sphere", "zeb"}, "sphere.lst");
        keep("3-D zeblg", checker, 0);
        int banners = 0;
        for (const std::string& l : zebtest::listed_lines(checker.listing))
            banners += l.find(" version ") != std::string::npos;
        EXPECT_EQ(banners, 1) << checker.listing;
    }

    // A meridian of 120 elements (the element pass announces more lines than a page holds, and prints
    // none of them at this print level), with a macro that is not there.
    {
        zebtest::TempDir dir;
        zebtest::write_file("case.zeb", meridian_case(120, {pulsating(), plane_wave()}, 200.0,
                                                      std::string(kMeridianFarField) + "MACRO NOMAC\n"));
        const Ran r = run("bin/zebsolve", {"case", "zeb"}, "case.lst");
        keep("meridian", r, 0);
        EXPECT_EQ(angle_tables(r.listing), 2);
        EXPECT_THAT(r.child.out, ::testing::HasSubstr("MACRO NAME ?"));
    }

    // The time domain: the histories at two NODEINFO nodes and at two field points (a pulse of two periods).
    {
        zebtest::TempDir dir;
        const std::string td =
            "NEARFIEL\nNODES NUMBER 2\n2 0 0\n0 2 0\n\nANALYSIS TIMEDOMA\nSIGNAL COSINUSO\nTIME 84\n"
            "LOCATION -1.5\nTIME\nSTEPNUMB 20\nSTEPVALU 0.0001\nNODEINFO\n2\n1\n5\n";
        zebtest::write_file("case.zeb", meridian_case(4, {plane_wave()}, 238.7, td));
        const Ran r = run("bin/zebsolve", {"case", "zeb"}, "case.lst");
        keep("time domain", r, 0);
        // Each table has its title and column heading, and each row its step, time and node or point.
        const std::vector<zebtest::HistoryRow> nodes = zebtest::node_histories(r.listing);
        const std::vector<zebtest::HistoryRow> points = zebtest::point_histories(r.listing);
        for (const zebtest::HistoryRow& row : nodes) EXPECT_TRUE(row.at == 1 || row.at == 5) << row.step;
        for (const zebtest::HistoryRow& row : points) EXPECT_TRUE(row.at == 1 || row.at == 2) << row.step;
        EXPECT_EQ(nodes.size(), 40u);
        EXPECT_EQ(points.size(), 40u);
        EXPECT_THAT(r.listing, ::testing::HasSubstr("   Step        Time   Node    Incident   Scattered       Total\n"
                                                    "      1   1.000E-04      1 "));
        EXPECT_THAT(r.listing, ::testing::HasSubstr("   Step        Time  Point    Pressure\n"
                                                    "      1   1.000E-04      1 "));
    }

    // The interpolation of a meridian between two bound frequencies: the storage runs, zebap on each, the
    // bound names, and the frequency run, which prints the time of each ring index.
    {
        zebtest::TempDir dir;
        for (int k : {1, 2}) {
            const double f = k == 1 ? 250.0 : 280.0;
            zebtest::write_file(
                "case.zeb", meridian_case(4, {pulsating()}, f, "INTERPOL STORAGE\nBOUNDS 250 280\nMAXFREQ 340\n", 1));
            keep("storage run " + std::to_string(k), run("bin/zebsolve", {"case", "zeb"}, "case.lst"), 0);
            keep("zebap " + std::to_string(k), run("bin/zebap", {"case"}, "case.lstap"), 0);
            const std::string s = std::to_string(k);
            fs::rename("case/case.mata", "case/case.mataf" + s);
            fs::rename("case/case.matbx", "case/case.matbxf" + s);
            fs::rename("case/case.matbz", "case/case.matbzf" + s);
        }
        zebtest::write_file("case.zeb", meridian_case(4, {pulsating()}, 262.0,
                                                      "INTERPOL FREQUENC\nBOUNDS 250 280\nMATRICES\nREMOVAL\n", 1));
        const Ran r = run("bin/zebsolve", {"case", "zeb"}, "case.lst");
        keep("frequency run", r, 0);
        EXPECT_THAT(r.listing,
                    ::testing::ContainsRegex("Ring index 3 +started at [0-9][0-9]:[0-9][0-9]:[0-9][0-9] *\n"));
    }

    // The dialogue with nothing to read: the reader hands the input back to the terminal.
    {
        zebtest::TempDir dir;
        keep("dialogue", run("bin/zebsolve", {}, ""), 1);
        EXPECT_THAT(outputs.back().text, ::testing::HasSubstr(">>>TERMINAL CONTROL"));
    }

    for (const Output& o : outputs) {
        SCOPED_TRACE(o.what);
        for (const std::string& f : faults_of(o, french)) ADD_FAILURE() << o.what << ": " << f;
    }
}
