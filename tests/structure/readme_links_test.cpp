// The README and the reference pages under docs/ as one set: the README links every page, and every link
// between them leads to a file that is there and, with an anchor, to a heading of that file. A heading
// renamed on one page would otherwise leave the others pointing at nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The anchor that a Markdown renderer gives a heading: lower case, the punctuation left out, blanks as '-'.
std::string anchor_of(const std::string& heading) {
    std::string out;
    for (const unsigned char c : heading) {
        if (std::isalnum(c) || c == '-' || c == '_' || c >= 0x80)
            out += static_cast<char>(std::tolower(c));
        else if (c == ' ')
            out += '-';
    }
    return out;
}

std::set<std::string> anchors(const std::string& text) {
    std::set<std::string> out;
    static const std::regex heading(R"re((^|\n)#+ ([^\n]*))re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), heading); it != std::sregex_iterator(); ++it)
        out.insert(anchor_of((*it)[2].str()));
    return out;
}

struct Link {
    std::string target;  // the file, relative to the linking page ("" for the page itself)
    std::string anchor;  // after '#', or ""
};

// The relative links [text](target) of a page; links to other sites are not followed.
std::vector<Link> links(const std::string& text) {
    std::vector<Link> out;
    static const std::regex link(R"re(\]\(([^)\s]*)\))re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
        const std::string t = (*it)[1].str();
        if (t.find("://") != std::string::npos) continue;
        const std::size_t hash = t.find('#');
        out.push_back({t.substr(0, hash), hash == std::string::npos ? "" : t.substr(hash + 1)});
    }
    return out;
}

// Finds the links of PAGE (a file under ROOT) that lead to no file, or to no heading of their file.
std::string broken_links(const fs::path& root, const fs::path& page) {
    std::string broken;
    const std::string text = zebtest::read_file(root / page);
    for (const Link& l : links(text)) {
        const fs::path file = l.target.empty() ? root / page : root / page.parent_path() / l.target;
        const std::string shown =
            page.generic_string() + ": (" + l.target + (l.anchor.empty() ? "" : "#") + l.anchor + ")";
        if (!fs::exists(file))
            broken += "\n  " + shown + " leads to no file";
        else if (!l.anchor.empty() && file.extension() == ".md" && !anchors(zebtest::read_file(file)).count(l.anchor))
            broken += "\n  " + shown + " leads to no heading of " + fs::relative(file, root).generic_string();
    }
    return broken;
}

std::vector<fs::path> pages(const fs::path& root) {
    std::vector<fs::path> out = {"README.md"};
    for (const auto& e : fs::directory_iterator(root / "docs"))
        if (e.path().extension() == ".md") out.push_back(fs::path("docs") / e.path().filename());
    return out;
}

TEST(ReadmeLinks, AnchorsAreThoseOfTheHeadings) {
    EXPECT_EQ(anchor_of("Writing a command file (for a new user)"), "writing-a-command-file-for-a-new-user");
    EXPECT_EQ(anchor_of("zebvorrun, the driver of a pre-generation"), "zebvorrun-the-driver-of-a-pre-generation");
    EXPECT_EQ(anchor_of("The structural chain (`examples/chain/`, its `run.sh`)"),
              "the-structural-chain-exampleschain-its-runsh");
}

TEST(ReadmeLinks, ABrokenLinkIsFound) {
    zebtest::TempDir dir;
    fs::create_directories(dir.path() / "docs");
    zebtest::write_file(dir.path() / "docs/a.md", "# Page A\n\n## Ends of a run\n\nSee [b](b.md).\n");
    zebtest::write_file(dir.path() / "README.md",
                        "# Top\n\n[a](docs/a.md#ends-of-a-run), [gone](docs/a.md#threads), [top](#top), "
                        "[none](#none), [site](https://example.org/x.md)\n");
    EXPECT_EQ(broken_links(dir.path(), "README.md"),
              "\n  README.md: (docs/a.md#threads) leads to no heading of docs/a.md"
              "\n  README.md: (#none) leads to no heading of README.md");
    EXPECT_EQ(broken_links(dir.path(), "docs/a.md"), "\n  docs/a.md: (b.md) leads to no file");
}

TEST(ReadmeLinks, TheReadmeLinksEveryPageUnderDocs) {
    const fs::path root = zebtest::source("");
    std::set<std::string> linked;
    for (const Link& l : links(zebtest::read_file(root / "README.md"))) linked.insert(l.target);
    std::string unlinked;
    for (const fs::path& p : pages(root))
        if (p != "README.md" && !linked.count(p.generic_string())) unlinked += "\n  " + p.generic_string();
    EXPECT_EQ(unlinked, "") << "pages under docs/ that the README does not link:" << unlinked;
}

TEST(ReadmeLinks, EveryLinkOfTheReadmeAndItsPagesLeadsSomewhere) {
    const fs::path root = zebtest::source("");
    std::string broken;
    for (const fs::path& p : pages(root)) broken += broken_links(root, p);
    EXPECT_EQ(broken, "") << "links that lead nowhere:" << broken;
}

}  // namespace
