// zebvorrun's reading of the command file with the solver's command loop, so that it edits the records
// the solver takes for its commands and no data record that looks like one. The reading runs in a child
// process: a command file that the readers refuse ends that child with the solver's message and code,
// and the driver, which touched nothing yet, ends with them.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/vorrun.h"
#include "runtime/blocks.h"
#include "runtime/platform/keywords.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "runtime/units.h"
#include "solver/control/command_loop.h"
#include "solver/state/run_blocks.h"

namespace zeb::vorrun {

namespace {

constexpr int32_t kFrequencyCommand = 5;    // FREQUENC in both rows of the solver's commands
constexpr int32_t kGenerationCommand = 17;  // GENERATI

// The child's part: the solver's reading from its start values, its terminal lines on OUTPUT, its listing
// lines nowhere, no file of the job opened for writing; the places and the job's language go to PLACES as five
// integers.
[[noreturn]] void read_in_child(const std::string& name, int output, int places) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) std::signal(sig, SIG_DFL);
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (::dup2(output, STDOUT_FILENO) < 0 || null < 0 || ::dup2(null, STDERR_FILENO) < 0 ||
        ::dup2(null, STDIN_FILENO) < 0)
        ::_exit(127);
    ::unsetenv("VORNE_UPCASE");  // the lower-case file name, as the children take it
    ::unsetenv("VORNE_PAUSE");   // the pauses are the solver's run's
    program_profile = {.pool_units = 21, .buffer_chars = 20000, .interactive_exit = false, .writes_files = false};
    char program[] = "zebvorrun";
    char* argv[] = {program, nullptr};
    program_entry(1, argv);
    iniuse();
    store_start_values();
    vaxvm1.job = Name8(name);
    lunit.command = 0;
    opnfsr("ZEB", 80, 'F', lunit.command);
    leczeb(ListingHeader::program);
    const CommandPlace g = last_command_place(kGenerationCommand);
    const CommandPlace f = last_command_place(kFrequencyCommand);
    const int in_file = (g.line == 0 || g.in_command_file) && (f.line == 0 || f.in_command_file) ? 1 : 0;
    char text[64];
    const int n =
        std::snprintf(text, sizeof text, "%d %d %d %d %d\n", g.line, f.line, f.data_line, in_file, lvlctr.language);
    rio::flush_all();
    ::_exit(::write(places, text, static_cast<std::size_t>(n)) == n ? 0 : 127);
}

// Everything FD gives until its end.
std::string read_all(int fd) {
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buf, static_cast<std::size_t>(got));
    }
    return text;
}

}  // namespace

int read_command_places(const std::string& name, CommandPlaces& places, std::string& output, std::string& error) {
    int out[2], found[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno) + "\n";
        return -1;
    }
    if (::pipe2(found, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno) + "\n";
        ::close(out[0]);
        ::close(out[1]);
        return -1;
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        ::close(found[0]);
        read_in_child(name, out[1], found[1]);
    }
    const int fork_error = errno;
    ::close(out[1]);
    ::close(found[1]);
    if (pid < 0) {
        ::close(out[0]);
        ::close(found[0]);
        error = std::string("fork: ") + std::strerror(fork_error) + "\n";
        return -1;
    }
    output = read_all(out[0]);
    const std::string text = read_all(found[0]);
    ::close(out[0]);
    ::close(found[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            error = std::string("waitpid: ") + std::strerror(errno) + "\n";
            return -1;
        }
    }
    if (WIFSIGNALED(status)) {
        error = "The reading of " + name + ".zeb ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                ::strsignal(WTERMSIG(status)) + ")\n";
        return 128 + WTERMSIG(status);
    }
    if (WEXITSTATUS(status) != 0) return WEXITSTATUS(status);
    int in_file = 0;
    places = {};
    if (std::sscanf(text.c_str(), "%d %d %d %d %d", &places.generation, &places.frequency, &places.frequency_value,
                    &in_file, &places.language) != 5) {
        error = "The reading of " + name + ".zeb gave no result\n";
        return -1;
    }
    places.in_command_file = in_file == 1;
    return 0;
}

}  // namespace zeb::vorrun
