// Degenerate meshes are refused before any work, by the solver and the mesh checker alike, naming the element or
// the node and the line of its record: an element without area (the 74-node sphere with the 8 nodes of element 1
// at one place ran into the assembly and stopped there with SOLCN 26, and the checker ended 0 listing limits of
// "Infinity Hz" for it), and a node coordinate that no finite 32-bit real holds, which the reader took for the end
// of NODES (the next node records were read as unknown commands, and the run was refused only later for a node
// outside the mesh).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::vector<std::string> kEnglish = {"VORNE_LANGUAGE=1"};

// TEXT with the first FROM replaced by TO (FROM must be there).
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The example sphere with its node records 1 to 8 (lines 9 to 16, the nodes of element 1) replaced by NODES.
std::string sphere_with_element_1(const std::vector<std::string>& nodes) {
    std::string text = zebtest::read_file(zebtest::source("examples/sphere.zeb"));
    std::size_t at = text.find("NODES\n") + 6;
    for (const std::string& node : nodes) {
        const std::size_t end = text.find('\n', at);
        text.replace(at, end - at, node);
        at += node.size() + 1;
    }
    return text;
}

// The example sphere with node 5's record (line 13, "0.6666667 -0.3333333 -0.6666667") given as RECORD.
std::string sphere_with_node_5(const std::string& record) {
    return replaced(zebtest::read_file(zebtest::source("examples/sphere.zeb")), "0.6666667 -0.3333333 -0.6666667",
                    record);
}

// The meridian of a sphere of radius 1 on two lines, closed by a third line along the axis (element 3, line 17).
const std::string kMeridianWithAxisLine =
    "* meridian\nLANGUAGE ENGLISH\nPROBLEM\nAXI\nNODES\n0 1 0\n0.7071 0.7071 0\n1 0 0\n0.7071 -0.7071 0\n0 -1 0\n"
    "0 0 0\n\nELEMENTS\nINTEG3\n1 2 3\n3 4 5\n5 6 1\n\n\nPROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\nMATERIAL\nWATER\n"
    "2.25e9 1000\nFREQUENC\n100\nALGORITH MEMORY\nSOLVING HELMHOLT\nINTEGRAT\n4 4\nEND\n";

TEST(DegenerateMesh, IsRefusedBeforeAnyWorkNamingTheElementOrNodeAndItsRecord) {
    const std::string corner = "0.5773503 -0.5773503 -0.5773503";
    struct Row {
        const char* what;
        std::string commands;
        const char* message;
        const char* words;  // the element or node, and the line of its record
    };
    const Row rows[] = {
        {"element 1's nodes at one place", sphere_with_element_1(std::vector<std::string>(8, corner)),
         "Message: CHK3D 19", "Element 1 , line 86 , has an area of   0.00000"},
        // On one line to the rounding of their decimal and 32-bit values.
        {"element 1's nodes on one line",
         sphere_with_element_1({"0.1 0.2 0.3", "0.2 0.4 0.6", "0.3 0.6 0.9", "0.4 0.8 1.2", "0.5 1.0 1.5",
                                "0.6 1.2 1.8", "0.7 1.4 2.1", "0.8 1.6 2.4"}),
         "Message: CHK3D 19", "Element 1 , line 86 , has an area of"},
        // The thin-body check took the line for an opposite face (CHKAXI 9), asking for shorter lines.
        {"a meridian line on the axis", kMeridianWithAxisLine, "Message: CHKAXI 13",
         "Element 3 of the meridian, line 17 , lies on the axis"},
        {"nan", sphere_with_node_5("nan -0.3333333 -0.6666667"), "Message: ZEBL1 6",
         "Node 5 , line 13 : the value NAN "},
        {"inf", sphere_with_node_5("inf -0.3333333 -0.6666667"), "Message: ZEBL1 6",
         "Node 5 , line 13 : the value INF "},
        {"-inf", sphere_with_node_5("-inf -0.3333333 -0.6666667"), "Message: ZEBL1 6",
         "Node 5 , line 13 : the value -INF "},
        {"Infinity", sphere_with_node_5("Infinity -0.3333333 -0.6666667"), "Message: ZEBL1 6",
         "Node 5 , line 13 : the value INFINITY "},
        {"3.5e38", sphere_with_node_5("3.5e38 -0.3333333 -0.6666667"), "Message: ZEBL1 6",
         "Node 5 , line 13 : the value 3.5E38 "},
        {"1e300", sphere_with_node_5("1e300 -0.3333333 -0.6666667"), "Message: ZEBL1 6",
         "Node 5 , line 13 : the value 1E300 "},
        // Within the record, where the reader refused the record as garbled without naming the node (READR 1).
        {"nan second", sphere_with_node_5("0.6666667 nan -0.6666667"), "Message: ZEBL1 6",
         "Node 5 , line 13 : the value NAN "},
        {"-1e300 third", sphere_with_node_5("0.6666667 -0.3333333 -1e300"), "Message: ZEBL1 6",
         "Node 5 , line 13 : the value -1E300 "},
    };
    for (const Row& row : rows) {
        for (const char* program : {"bin/zebsolve", "bin/zeblg"}) {
            SCOPED_TRACE(std::string(row.what) + " under " + program);
            zebtest::TempDir dir;
            zebtest::write_file("case.zeb", row.commands);
            const zebtest::ChildResult r = zebtest::run_child(zebtest::built(program), {"case", "zeb"}, "", kEnglish);
            const std::string listing = zebtest::read_file("case.lst");
            EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
            for (const std::string& text : {r.out, listing}) {
                EXPECT_THAT(text, HasSubstr(row.message));
                EXPECT_THAT(text, HasSubstr(row.words));
                // Before any work: neither the case's preparation nor its assembly started, no unknown command.
                EXPECT_THAT(text, Not(HasSubstr("Preparation of the case started")));
                EXPECT_THAT(text, Not(HasSubstr("Assembly of the system started")));
                EXPECT_THAT(text, Not(HasSubstr("Unknown or ambiguous command")));
                EXPECT_THAT(text, Not(HasSubstr("Infinity")));
            }
        }
    }
}

// The largest finite 32-bit magnitudes are read as before: they reach the mesh check, which refuses the spike
// they make as the squares of its distances would overflow (CHKELE 4), not the reader.
TEST(DegenerateMesh, TheLargestFiniteValuesAreReadAsBefore) {
    for (const char* record : {"3.4e38 -0.3333333 -0.6666667", "0.6666667 -3.4e38 -0.6666667"}) {
        SCOPED_TRACE(record);
        zebtest::TempDir dir;
        zebtest::write_file("case.zeb", sphere_with_node_5(record));
        const zebtest::ChildResult r = zebtest::run_child(zebtest::built("bin/zeblg"), {"case", "zeb"}, "", kEnglish);
        EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
        EXPECT_THAT(r.out, HasSubstr("Node 5 has a coordinate"));
        EXPECT_THAT(r.out, HasSubstr("Message: CHKELE 4"));
    }
}

}  // namespace
