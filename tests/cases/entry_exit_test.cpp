// The solver started as a user starts it: command-line words, a command file, and its exit; and the job
// names that the programs' dialogue refuses.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/cases/command_files.h"
#include "tests/solver/control/message_text.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const std::string kSolver = "bin/zebsolve";

// Every file and folder under the current folder, with the content of the files.
std::map<std::string, std::string> files() {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::recursive_directory_iterator("."))
        all[e.path().string()] = e.is_regular_file() ? zebtest::read_file(e.path()) : "<folder>";
    return all;
}

}  // namespace

TEST(SolverRun, EndsThroughItsExitRoutineWithoutWaitingWhenInputIsNotATerminal) {
    zebtest::TempDir dir;
    zebtest::write_file("sphere.zeb", zebtest::sphere_run("Pulsating sphere"));
    // No NO_EXIT_WAIT: the prompt is written, but standard input is a pipe, so no key is awaited.
    auto r = zebtest::run_child(zebtest::built(kSolver), {"sphere", "zeb"}, "", {"NO_EXIT_WAIT", "NO_CONSOLE"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("Press any key to exit...\n"), std::string::npos) << r.err;
}

TEST(SolverRun, NoExitWaitAndNoConsoleEndSilently) {
    zebtest::TempDir dir;
    zebtest::write_file("sphere.zeb", zebtest::sphere_run("Pulsating sphere"));
    auto r = zebtest::run_child(zebtest::built(kSolver), {"sphere", "zeb"}, "", {"NO_EXIT_WAIT=1", "NO_CONSOLE=1"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("Press any key"), std::string::npos) << r.err;
}

// A job name that is not 1 to 8 characters from A-Z, a-z, 0-9, "_" and "-" is refused by every program of
// the dialogue, with JOBNAM 1 and exit 1, before any file is touched: a name starting with "/" would be read
// as an empty answer, "." and ".." would make the job's folder the case folder or its parent, a name with a
// "/" or a blank would be split into two answers, and a longer name would be cut to its first 8 characters.
TEST(ProgramStart, JobNamesOutsideTheRuleAreRefusedBeforeAnyFileIsTouched) {
    const std::vector<std::string> names = {
        "/x", "/cube",    ".",        "..",  "sub/cube",    "../cube",     "my cube",
        "",   "sphere,x", "sphere=x", "a.b", "sphere_long", "caf\xc3\xa9",
    };
    const std::string text = zebtest::message_text("JOBNAM", 1, 1);
    for (const char* program : {"bin/zebsolve", "bin/zeblg", "bin/zebvorlink", "bin/zebap"}) {
        for (const std::string& name : names) {
            SCOPED_TRACE(std::string(program) + " [" + name + "]");
            zebtest::TempDir dir;
            // The case in a folder of its own: what a run wrote in the parent folder is seen too.
            fs::create_directory("case");
            for (const char* file : {"case/sphere.zeb", "case/sub.zeb", "case/cube.zeb", "case/my.zeb", "case/..zeb",
                                     "case/...zeb", "case/sphere_l.zeb", "case/a.zeb"})
                zebtest::write_file(file, zebtest::sphere_run("Pulsating sphere"));
            const auto before = files();
            fs::current_path("case");
            const zebtest::ChildResult r =
                zebtest::run_child(zebtest::built(program), {name, "zeb"}, "", {"VORNE_LANGUAGE=1"});
            fs::current_path("..");
            EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
            EXPECT_THAT(r.out, HasSubstr(text));
            EXPECT_EQ(files(), before);
        }
    }
}

namespace {

// Whether a program opened PATH (a FIFO) for reading while WATCHING holds: a writer's open that does not
// wait succeeds only when a reader is there. The writer closes at once, so that a reader that waited
// sees an empty file instead of waiting for ever.
struct FifoWatch {
    explicit FifoWatch(const std::string& path)
        : thread([this, path] {
              while (watching.load()) {
                  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) {
                      opened = true;
                      ::close(fd);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    ~FifoWatch() { stop(); }
    bool stop() {
        watching = false;
        if (thread.joinable()) thread.join();
        return opened.load();
    }
    std::atomic<bool> watching{true}, opened{false};
    std::thread thread;
};

}  // namespace

// A FIFO (or a folder) in place of the command file is refused before it is read: none waits for a
// writer (zebvorlink, which reads it after its exchange files, has its case with those files).
TEST(ProgramStart, ACommandFileThatIsNoRegularFileIsRefusedWithoutWaiting) {
    struct Program {
        const char* path;
        const char* second;  // the second command-line word
        int code;            // the refusal's exit code
        const char* said;
    };
    const std::string refusal = zebtest::message_text("INPERR", 8, 1);
    const Program programs[] = {{"bin/zebsolve", "zeb", 3, refusal.c_str()},
                                {"bin/zeblg", "zeb", 3, refusal.c_str()},
                                {"bin/zebvorrun", "1000", 1, "case.zeb: not a regular file"}};
    for (const Program& p : programs) {
        for (const bool fifo : {true, false}) {
            SCOPED_TRACE(std::string(p.path) + (fifo ? " FIFO" : " folder"));
            zebtest::TempDir dir;
            if (fifo) {
                ASSERT_EQ(::mkfifo("case.zeb", 0644), 0);
            } else {
                fs::create_directory("case.zeb");
            }
            FifoWatch watch("case.zeb");
            const zebtest::ChildResult r =
                zebtest::run_child(zebtest::built(p.path), {"case", p.second}, "", {"VORNE_LANGUAGE=1"});
            EXPECT_FALSE(watch.stop()) << "the command file was opened for reading";
            EXPECT_EQ(r.exit_code, p.code) << r.out << r.err;
            EXPECT_THAT(r.out + r.err, HasSubstr(p.said));
        }
    }
}
