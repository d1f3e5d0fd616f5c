// The message file as the programs load it: a copy of the shipped file cut exactly at a record boundary
// after a message's end line, or without the records of one routine that the program prints, or a
// folder in its place, is refused at load with its path (exit 1), never taken for a run that then prints
// "MESSAGES FOR SUBROUTINE ... NOT FOUND" lines and ends with exit 0.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

std::vector<std::string> shipped_lines() {
    std::istringstream in(zebtest::read_file(zebtest::source("messages/zeb.msg")));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// The shipped file cut after the end line of the last message before routine KEY.
std::string cut_before(const std::string& key) {
    std::vector<std::string> lines = shipped_lines();
    for (std::size_t i = 8; i < lines.size(); ++i)
        if (lines[i].compare(0, key.size(), key) == 0) {
            lines.resize(i);
            break;
        }
    return joined(lines);
}

// The shipped file without the records of routine KEY (6 characters, blank-padded).
std::string without(std::string key) {
    key.resize(6, ' ');
    std::vector<std::string> kept;
    for (const std::string& l : shipped_lines())
        if (l.compare(0, 6, key) != 0) kept.push_back(l);
    return joined(kept);
}

TEST(MessageFileAtLoad, ADamagedCopyIsRefusedWithItsPath) {
    struct Case {
        const char* what;
        const char* program;
        std::function<void(const fs::path&)> make;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"zebvorlink, cut before its own messages", "bin/zebvorlink",
         [](const fs::path& p) { zebtest::write_file(p, cut_before("ZEBVOR")); }, "it lacks the message "},
        {"zebvorlink, without one routine it prints", "bin/zebvorlink",
         [](const fs::path& p) { zebtest::write_file(p, without("MULAB")); }, "it lacks the message MULAB 1"},
        {"zebsolve, without one routine it prints", "bin/zebsolve",
         [](const fs::path& p) { zebtest::write_file(p, without("INPERR")); }, "it lacks the message INPERR 1"},
        {"zebsolve, a folder in its place", "bin/zebsolve", [](const fs::path& p) { fs::create_directory(p); },
         "is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zebtest::TempDir dir;
        fs::create_directory("messages");
        const fs::path file = fs::absolute("messages/zeb.msg");
        c.make(file);
        const zebtest::ChildResult r =
            zebtest::run_child(zebtest::built(c.program), {"case", "zeb"}, "",
                               {"ZEB_DIR=" + fs::absolute("messages").string(), "VORNE_LANGUAGE=1"});
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_THAT(r.out, HasSubstr(" >>>Message file " + file.string()));
        EXPECT_THAT(r.out, HasSubstr(c.said));
        EXPECT_THAT(r.out + r.err, Not(HasSubstr("NOT FOUND")));
        EXPECT_LT(r.out.size(), 400u) << "two lines, no internal ones";
    }
}

}  // namespace
