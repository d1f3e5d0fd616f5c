// Helpers for the tests: a scratch directory that a test works in, running a built program as a
// child process, and reading files back.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/named_arrays.h"

namespace zebtest {

// Whether this build runs under AddressSanitizer, whose own handlers report a crash and end the run.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Creates a fresh directory under the system temp folder and makes it the current directory for
// the lifetime of the object, so tests that create files never meet each other.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

// Root passes every permission check, so a test of a refused permission runs its child as the user nobody
// when the suite runs as root. What that child reads must then lie where nobody may enter: the test's own
// folder, not the clone, which may sit below a folder only root may enter (root's home).
// In a child process: drops root to the user nobody, its groups gone too (nothing for another user); false
// when the system refuses.
bool drop_root();
// Runs ACT in a child process that has dropped root to the user nobody (drop_root), as another user of a shared
// folder acts: true when the system let it and ACT returned true.
bool as_nobody(const std::function<bool()>& act);
// Empty when a child that drops root can enter the current folder; otherwise why it cannot, for GTEST_SKIP.
std::string why_nobody_cannot_run_here();
// The message file copied into FOLDER (made readable and enterable by anyone); FOLDER's absolute path, for
// ZEB_DIR.
std::string messages_for_anyone(const std::filesystem::path& folder);

struct ChildResult {
    int exit_code = -1;  // the child's exit status, or 128 + signal
    std::string out;     // standard output
    std::string err;     // standard error
};

// Runs a program with an argument vector (no shell), in the current directory, feeding `input` on
// standard input; `env` entries NAME=VALUE are added to (or replace those of) the test's environment,
// and an entry "NAME" without "=" removes NAME.
ChildResult run_child(const std::string& program, const std::vector<std::string>& args, const std::string& input = {},
                      const std::vector<std::string>& env = {});

// Path of a built program (ZEB_BINARY_DIR/relative) and of a source file (ZEB_SOURCE_DIR/relative).
std::string built(const std::string& relative);
std::string source(const std::string& relative);

std::string read_file(const std::filesystem::path& p);
std::vector<unsigned char> read_bytes(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, const std::string& text);
// The current folder holding FILES (path to content) only: every other regular file below it, hidden ones
// included, removed (symbolic links stay), then each of FILES written, its folders made.
void restore_files(const std::map<std::string, std::string>& files);

// Gives FILE's present size and checksum to the line of NAME (MATBX, PRESM...) in the record of the case
// RECORD, as a run that wrote FILE so would have: the tests that change a file of a set on purpose reach
// the checks that come after the record's. False when the record lists no NAME.
bool reseal_set_file(const std::filesystem::path& record, const std::string& name, const std::filesystem::path& file);
// The same for each exchange file of job JOB that is there (MATBX, MATBY, MATBZ and PRESB in the job's
// folder, PRESM beside it), in the job's record of the case.
void reseal_set(const std::string& job);

// The lines of TEXT with their trailing blanks left out.
std::vector<std::string> text_lines(const std::string& text);
// The line that follows every message ending a run: its key and number, as the README lists it
// (" Message: LECZEB 5"; " Message : LECZEB 5" in French, LANGUAGE 0).
std::string key_line(const std::string& key, int number, int language = 1);

// An allocator of the named arrays with no memory left: every allocation fails as exhausted memory.
class NoMemory : public zeb::ArrayAllocator {
public:
    void check_arguments(Entry, int64_t, int32_t) override {}
    zeb::Allocation allocate(const void*, int64_t, int32_t) override { return {nullptr, nullptr, -1}; }
    void release(const void*, int64_t, int32_t, int64_t, const zeb::Allocation&) override {}
};

}  // namespace zebtest
