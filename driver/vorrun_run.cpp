// zebvorrun's run: the checks, the edit of the command file, the two children started directly from
// their program files beside the driver, the moves of the listings and the checks of the result files.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <iostream>

#include "driver/message_keys.h"
#include "driver/vorrun.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/job_lock.h"
#include "runtime/messages.h"
#include "runtime/output_faults.h"
#include "runtime/platform/interrupts.h"
#include "runtime/platform/job_lock.h"
#include "runtime/platform/record_io.h"
#include "runtime/platform/staged_files.h"
#include "runtime/startup.h"

namespace zeb::vorrun {

namespace {

bool starts_with_name(const char* entry, std::string_view name) {
    return std::strncmp(entry, name.data(), name.size()) == 0 && entry[name.size()] == '=';
}

// The value of NAME in ENV; empty when NAME is undefined.
std::string_view environment_value(char* const* env, std::string_view name) {
    for (char* const* e = env; e && *e; ++e)
        if (starts_with_name(*e, name)) return *e + name.size() + 1;
    return {};
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The interruptions the driver passes on to its running child. The first one received is kept; the run
// then stops after the child has ended, with the listings put back.
constexpr int kInterruptSignals[] = {SIGTERM, SIGINT, SIGHUP};
volatile std::sig_atomic_t interruption = 0;
volatile std::sig_atomic_t running_child = 0;  // the child's process id while it runs, else 0

void pass_on(int sig) {
    const int saved = errno;
    if (interruption == 0) interruption = sig;
    const pid_t child = static_cast<pid_t>(running_child);
    if (child > 0) ::kill(child, sig);
    errno = saved;
}

sigset_t interrupt_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kInterruptSignals) sigaddset(&set, sig);
    return set;
}

// The signal a child gets when the driver dies: SIGTERM, which the programs end on as on any
// interruption, or SIGKILL when SIGTERM was ignored from the start (the child would ignore it too).
int death_signal() {
    struct sigaction old {};
    if (::sigaction(SIGTERM, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN)
        return SIGKILL;
    return SIGTERM;
}

// Starts PROGRAM as a child with ARGV and ENVP, its signal mask MASK: the child is told to end when the
// driver dies (a driver killed by SIGKILL cannot pass anything on), before it runs the program. RC is 0,
// or the reason the program could not be started. Between the fork and the exec the child calls only
// what is safe there.
pid_t start_child(const std::string& program, char* const* argv, char* const* envp, const sigset_t& mask, int& rc) {
    const int on_death = death_signal();
    const pid_t driver = ::getpid();
    int report[2];  // the reason an exec failed, from the child; closed by a successful exec
    if (::pipe2(report, O_CLOEXEC) != 0) {
        rc = errno;
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        // The interruptions the driver catches get their default action back before they are let
        // through: one that came meanwhile ends the child as it would end the program.
        struct sigaction default_action {};
        default_action.sa_handler = SIG_DFL;
        for (int sig : kInterruptSignals) {
            struct sigaction old {};
            if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
                ::sigaction(sig, &default_action, nullptr);
        }
        int err = 0;
        if (::prctl(PR_SET_PDEATHSIG, on_death) != 0) {
            err = errno;
        } else if (::getppid() != driver) {
            ::raise(on_death);  // the driver died before the request took effect
        } else {
            ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
            ::execve(program.c_str(), argv, envp);
            err = errno;
        }
        [[maybe_unused]] const ssize_t n = ::write(report[1], &err, sizeof err);
        ::_exit(127);
    }
    rc = pid < 0 ? errno : 0;
    ::close(report[1]);
    if (pid > 0) {
        int err = 0;
        ssize_t got = 0;
        while ((got = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
        }
        if (got == static_cast<ssize_t>(sizeof err)) {
            rc = err;
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    ::close(report[0]);
    return pid;
}

[[noreturn]] void terminal_failed_while_telling(int lu, const std::string& path, int err);

// The programs' file layer and message file, started for one of the numbered messages the driver prints (on the
// standard output, as its children print theirs), in the language of VORNE_LANGUAGE. A failed write there ends the
// process through the exit routine: the driver's lock goes with it.
void start_messages() {
    static bool started = false;  // a run may end with two of the driver's messages
    if (started) return;
    started = true;
    program_profile = {.pool_units = 21, .buffer_chars = 20000, .interactive_exit = false, .writes_files = false};
    static char program[] = "zebvorrun";
    static char* argv[] = {program, nullptr};
    program_entry(1, argv);
    rio::on_write_failure(terminal_failed_while_telling);
    require_messages(driver_messages());
    iniuse();
    rio::on_process_end(joblock::release);
}

// The lock file PATH cannot be made (ERR): the message the programs print for their own lock file, numbered, naming
// it with the reason and the remedy of the cause (OUTERR 1 a full disk, 2 a folder that cannot be written, 4 a folder
// at its name), on the standard output as theirs; then their exit code, 1. The driver has touched nothing yet.
[[noreturn]] void lock_file_refused(const std::string& path, int err) {
    start_messages();
    opnerr(path, err);
}

// The names of the case NAME that the driver edits, moves or locks, and those of its job: another user's link on the
// way to any of them, or another user's job folder, ends the run with the programs' own message (OUTERR 18, 19),
// nothing touched.
void refuse_foreign_case(const std::string& name) {
    const std::string own[] = {name + ".zeb",      name + ".lst",     name + "_vor.lst",
                               name + "_zeb1.lst", name + "_vor.zeb", name + ".lock"};
    vaxvm1.job = Name8(name);
    const bool foreign = std::ranges::any_of(
        own, [](const std::string& n) { return rio::foreign_name(n).kind != rio::ForeignName::Kind::none; });
    if (!foreign && foreign_job_name().empty()) return;
    start_messages();
    vaxvm1.job = Name8(name);
    for (const std::string& n : own) refuse_foreign(n);
    refuse_foreign_names();
}

constexpr std::string_view kKey = "ZEBVOR";
constexpr int32_t kChainCompleteListingCut = 30;  // both children complete, a listing not
constexpr int32_t kLinkFailedAfterCut = 31;       // the pre-generation complete, its listing not; zebvorlink failed
constexpr int32_t kLinkFailed = 32;               // the pre-generation complete, zebvorlink failed
constexpr int32_t kListingNotBack = 33;           // both children complete, the user's listing not put back
constexpr int32_t kSolverFailed = 34;             // the pre-generation failed: zebvorlink not run
constexpr int32_t kSolverLeftNoMatrix = 35;       // the pre-generation ended with 0 or 4 but left no MATA
constexpr int32_t kLinkLeftNoMatrices = 36;       // the pre-generation complete, zebvorlink ended 0 or 4 without MATBX
constexpr int kNameTexts = 12;                    // a file name or two, up to 96 characters
constexpr int kTerminalUnit = 6;                  // standard output, as the file layer preconnects it
constexpr int kStandardErrorUnit = 0;             // standard error, likewise

// One of the driver's messages: its number and the counted texts of its values.
struct Told {
    int32_t num;
    std::vector<std::string> texts;
};

// The driver's last messages, in the order told, with what the run's end is: a standard output that fails while they
// are told (a pipe whose reader has gone, a full disk) must not lose them nor change that end.
struct Telling {
    std::vector<Told> messages;
    std::size_t told = 0;  // those told in full on the terminal
    int32_t language = 0;
    int code = 0;               // the driver's code for this end
    bool set_in_place = false;  // both children completed: their files are in place
} telling;

// Message T on the terminal (lunit.term_out) in the job's language, followed by its key line ("Message: ZEBVOR 34"),
// as the programs print theirs.
void tell_one(const Told& t) {
    lvlctr.language = telling.language;
    publish_run_ends();
    int w = 4;
    for (const std::string& text : t.texts) w = put_counted_text(w, text, kNameTexts);
    vormsg(kKey, lunit.term_out, t.num);  // messages: ZEBVOR 30 31 32 33 34 35 36
    key_line(kKey, t.num, lunit.term_out);
    rio::flush_all();
}

// A write of the driver that fails. Its standard output (the terminal): the message being told and those after it
// go to the standard error, whole, as the terminal's later lines do in the programs, and the run ends as it was
// ending, with no second report of a failure that a child met and told before (its OUTERR 16 on the same standard
// error); once both children completed, the driver's own failure is told as a run's after its files are in place
// (OUTERR 17, exit 4): the set is complete and the command file stays edited for it. Any other file: as the programs
// tell it.
[[noreturn]] void terminal_failed_while_telling(int lu, const std::string& path, int err) {
    if (lu != kTerminalUnit) outerr(path, err);
    if (telling.messages.empty()) terminal_failed(err);  // the lock file's message: nothing is touched yet
    lunit.term_out = kStandardErrorUnit;
    publish_run_ends();
    for (std::size_t k = telling.told; k < telling.messages.size(); ++k) tell_one(telling.messages[k]);
    if (telling.set_in_place) terminal_failed(err, true);
    G77_exit_0(telling.code);
}

// The driver's last messages MESSAGES in LANGUAGE (the job's, as the children printed theirs), on the standard
// output after the children's, for an end of the run with CODE; SET_IN_PLACE when both children completed.
void tell(int32_t language, int code, bool set_in_place, std::vector<Told> messages) {
    if (messages.empty()) return;
    telling = {std::move(messages), 0, language, code, set_in_place};
    start_messages();
    for (; telling.told < telling.messages.size(); ++telling.told) tell_one(telling.messages[telling.told]);
}

// The interruption received, on the standard error stream; the driver's code for it, 128 + the signal.
int interrupted() {
    const int sig = interruption_received();
    std::cerr << "Signal " << sig << " (" << ::strsignal(sig) << ") received: run interrupted !\n";
    return 128 + sig;
}

// How the two children ended: the driver's code, and what the end of the run tells beside it.
struct ChainEnd {
    int code = kExitOk;
    bool solver_listing_cut = false;  // the pre-generation ended with 4: its files in place, its listing incomplete
    bool link_listing_cut = false;    // zebvorlink ended with 4, likewise
    bool solver_failed = false;       // the pre-generation ended otherwise than with 0 or 4, or left no MATA
    bool link_failed = false;         // zebvorlink ran and ended otherwise than with 0 or 4, or left no MATBX
    bool listing_not_back = false;    // both children complete, the user's listing left as CASE_vor.lst
};

// The run of the two children on the edited command file, with the moves of the listings: the user's
// listing saved as CASE_vor.lst and put back however the run ends, the solver's kept as CASE_zeb1.lst.
// An interruption (SIGTERM, SIGINT, SIGHUP) is passed on to the running child; the driver waits for
// the child's end, puts the listings back as after any other end of that child, starts nothing more
// and ends with 128 + the signal. A child that ends with 4 completed its run and put its files in place, complete
// and valid; only its listing lacks its last lines (OUTERR 11): the chain goes on as after 0, and ends with 4. So
// does a chain whose children both completed when the user's listing cannot be put back: the set is valid, only that
// listing is not under its name.
ChainEnd run_children(const std::string& name, const std::string& solver_program, const std::string& link_program,
                      char* const* env) {
    std::string error;
    const std::string listing = name + ".lst", saved = name + "_vor.lst", kept = name + "_zeb1.lst";
    auto move = [&](const std::string& from, const std::string& to) {
        if (move_listing(from, to, error)) return true;
        std::cerr << error;
        return false;
    };
    if (!move(listing, saved)) return {kExitDriverError};
    // The user's listing goes back under its name however the run ends, so that the next run, which
    // saves CASE.lst again, never replaces it by nothing.
    const auto put_back = [&](int code) { return ChainEnd{move(saved, listing) ? code : kExitDriverError}; };
    if (interruption_received() != 0) return put_back(interrupted());

    // Both children take the case name as their job name and "zeb" as the data file's logical name.
    const std::vector<std::string> child_args{name, "zeb"};
    const std::vector<std::string> child_env = child_environment(env);
    error.clear();
    const int solver = run_program(solver_program, child_args, child_env, error);
    if (solver < 0 || !error.empty()) std::cerr << error;
    if (!move(listing, kept) || solver < 0) return put_back(kExitDriverError);
    if (interruption_received() != 0) return put_back(interrupted());
    const bool solver_done = solver == kExitOk || solver == kExitListingCut;
    if (!solver_done || !exists(name + "/" + name + ".mata")) {
        ChainEnd failed = put_back(solver_done ? kExitResultMissing : solver);
        failed.solver_failed = true;
        return failed;
    }

    ChainEnd end;
    end.solver_listing_cut = solver == kExitListingCut;
    error.clear();
    const int link = run_program(link_program, child_args, child_env, error);
    if (link < 0 || !error.empty()) std::cerr << error;
    // zebvorlink completed: the set is in place and valid, whatever happens to the listings now. A user's listing that
    // cannot be put back then is told with the set kept (ZEBVOR 33), not as a failed run: running again is no remedy.
    const bool stopped = interruption_received() != 0;
    const bool made = exists(name + "/" + name + ".matbx");
    // An interruption passed on to a zebvorlink that had begun to close its complete set does not stop it: it ends with
    // 0 (or 4), and so does the chain, its command file left edited for that set.
    const bool complete = link >= 0 && (link == kExitOk || link == kExitListingCut) && made;
    error.clear();
    const bool back = move_listing(saved, listing, error, !complete);
    if (!back) std::cerr << error;
    if (link < 0 || (!back && !complete)) {
        end.code = kExitDriverError;
    } else if (stopped && !complete) {
        end.code = interrupted();
    } else if (link != kExitOk && link != kExitListingCut) {
        end.code = link;
        end.link_failed = true;
    } else if (!made) {
        end.code = kExitResultMissing;
        end.link_failed = true;
    } else {
        end.link_listing_cut = link == kExitListingCut;
        end.listing_not_back = !back;
        end.code = end.solver_listing_cut || end.link_listing_cut || end.listing_not_back ? kExitListingCut : kExitOk;
    }
    return end;
}

}  // namespace

void catch_interruptions() {
    struct sigaction sa {};
    sa.sa_handler = pass_on;
    sa.sa_mask = interrupt_set();
    sa.sa_flags = SA_RESTART;
    for (int sig : kInterruptSignals) {
        struct sigaction old {};
        // A signal ignored when the driver started (nohup) stays ignored, here and in the children.
        if (::sigaction(sig, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &sa, nullptr);
    }
    // Held since the driver's first instruction (its entry's hold): one that came meanwhile is delivered now.
    interrupts::release_start_hold();
}

int interruption_received() { return static_cast<int>(interruption); }

std::vector<std::string> child_environment(char* const* parent) {
    static constexpr std::string_view kDropped[] = {"VORNE_UPCASE", "NO_EXIT_WAIT", "NO_CONSOLE"};
    std::vector<std::string> env;
    for (char* const* e = parent; e && *e; ++e) {
        bool keep = true;
        for (std::string_view name : kDropped) keep = keep && !starts_with_name(*e, name);
        if (keep) env.emplace_back(*e);
    }
    env.emplace_back("NO_EXIT_WAIT=1");
    env.emplace_back("NO_CONSOLE=1");
    return env;
}

int run_program(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
                std::string& error) {
    std::vector<std::string> argv_text{program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = env;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The interruptions are held while the child starts, so that one arriving meanwhile reaches it once
    // its id is known; the child starts with the mask the driver had.
    const sigset_t interrupts = interrupt_set();
    sigset_t mask;
    ::pthread_sigmask(SIG_BLOCK, &interrupts, &mask);
    int rc = 0;
    const pid_t pid = start_child(program, argv.data(), envp.data(), mask, rc);
    if (rc == 0) running_child = pid;
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    if (rc != 0) {
        error = program + ": " + std::strerror(rc) + "\n";
        return -1;
    }
    // The child's end is seen before it is collected, so that no signal is passed on to a process id
    // the system may have handed to another process meanwhile.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    ::pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
    running_child = 0;
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            error = program + ": " + std::strerror(errno) + "\n";
            return -1;
        }
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    error = program + ": ended by signal " + std::to_string(WTERMSIG(status)) + " (" + ::strsignal(WTERMSIG(status)) +
            ")\n";
    return 128 + WTERMSIG(status);
}

std::string program_folder(std::string& error) {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) {
            error = std::string("/proc/self/exe: ") + std::strerror(errno) + "\n";
            return {};
        }
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        error = path + ": not an absolute program path\n";
        return {};
    }
    return path.substr(0, slash == 0 ? 1 : slash);
}

int zebvorrun(const std::vector<std::string>& args, char* const* env) {
    // An interruption in the driver's first moments: nothing is touched yet.
    if (interruption_received() != 0) return interrupted();
    if (args.size() != 2) {
        std::cerr << "Usage: zebvorrun CASE FREQ (the case name and the frequency in Hz) !\n";
        return kExitDriverError;
    }
    if (environment_value(env, "ZEB_DIR").empty()) {
        std::cerr << "The environment variable ZEB_DIR is not defined !\n";
        return kExitDriverError;
    }
    std::string name = args[0];
    if (!lower_case_name(name)) {
        std::cerr << "The case name must have 1 to 8 characters from a-z, 0-9, _ and - !\n";
        return kExitDriverError;
    }
    const std::string frequency = normalised_frequency(args[1]);
    if (frequency.empty()) {
        std::cerr << "The frequency must be a finite positive decimal number !\n";
        return kExitDriverError;
    }
    if (!solver_can_hold(frequency)) {
        std::cerr << "The frequency must lie between 1.17549E-38 and 3.40282E+38 Hz (the solver keeps it in 32 "
                     "bits) !\n";
        return kExitDriverError;
    }
    std::string error;
    const std::string folder = program_folder(error);
    if (folder.empty()) {
        std::cerr << error;
        return kExitDriverError;
    }

    // Both children must be there before anything is touched: a run cut after the solver would leave
    // the listings moved for nothing.
    const std::string solver_program = folder + "/zebsolve", link_program = folder + "/zebvorlink";
    for (const std::string& program : {solver_program, link_program}) {
        if (::access(program.c_str(), X_OK) != 0) {
            std::cerr << program << ": " << std::strerror(errno) << "\n";
            return kExitDriverError;
        }
    }

    // Another user's symbolic link on the way to a name the driver or its children use, or another user's job folder,
    // is refused before anything is touched, as the children would refuse it (OUTERR 18, 19).
    refuse_foreign_case(name);

    // One run of the case at a time in this folder: the children run under the driver's lock.
    const std::string lock_file = name + ".lock";
    long holder = 0;
    switch (joblock::take(lock_file, holder)) {
        case joblock::Outcome::taken:
        case joblock::Outcome::inherited:
            break;
        case joblock::Outcome::held:
            std::cerr << "The case " << name << " is running in this folder already (process " << holder
                      << "): wait for the end of that run !\n";
            return kExitDriverError;
        case joblock::Outcome::failed:
            lock_file_refused(lock_file, errno);
    }
    struct LockRelease {
        ~LockRelease() { joblock::release(); }
    } lock_release;

    // A listing saved by a driver that was killed (SIGKILL leaves no time to put it back) is the user's:
    // this run would save CASE.lst over it.
    const std::string listing = name + ".lst", saved = name + "_vor.lst", kept_listing = name + "_zeb1.lst";
    if (exists(saved)) {
        std::cerr << saved << " holds the listing that a killed run of zebvorrun saved: rename it to " << listing
                  << " (or delete it), then run again !\n";
        return kExitDriverError;
    }

    // The command file as it was before a killed run: this run would edit it again and save the edited
    // file over it.
    const std::string command_file = name + ".zeb", kept_command_file = name + "_vor.zeb";
    if (exists(kept_command_file)) {
        std::cerr << kept_command_file << " holds the command file as it was before a killed run of zebvorrun: "
                  << "rename it to " << command_file << " (or delete it), then run again !\n";
        return kExitDriverError;
    }

    // The command file, read with the solver's command loop to find its commands, then edited in memory;
    // it is replaced only when both edits succeeded.
    std::string text;
    if (!read_whole_file(command_file, text, error)) {
        std::cerr << error;
        return kExitDriverError;
    }
    // A command file its owner made read-only is one the user wants left as it is: the rewrite (a new file
    // renamed over it) would pass over the mode, and root over the missing write bit.
    struct stat command_status {};
    if (::stat(command_file.c_str(), &command_status) == 0 &&
        ((command_status.st_mode & S_IWUSR) == 0 || ::access(command_file.c_str(), W_OK) != 0)) {
        std::cerr << command_file << " is read-only: zebvorrun edits its GENERATION and FREQUENCY commands; make it "
                  << "writable (chmod u+w " << command_file << "), then run again !\n";
        return kExitDriverError;
    }
    CommandPlaces places;
    std::string reading_output;
    error.clear();
    const int reading = read_command_places(name, places, reading_output, error);
    if (interruption_received() != 0) return interrupted();
    if (reading != 0) {
        std::cout << reading_output << std::flush;
        std::cerr << error;
        return reading < 0 ? kExitDriverError : reading;
    }
    if (!edit_for_pre_generation(text, places, frequency, error)) {
        std::cerr << error;
        return kExitDriverError;
    }
    if (interruption_received() != 0) return interrupted();
    // A command file reached through symbolic links is edited where it lies, the links kept, as the programs
    // do with their own files: the file the links lead to is the one rewritten, kept and put back.
    const std::string edited_file = rio::linked_file(command_file);
    if (edited_file.empty()) {
        std::cerr << command_file << ": " << std::strerror(errno) << "\n";
        return kExitDriverError;
    }
    // The user's file is kept as CASE_vor.zeb for the time of the run: it goes back under its name when
    // the run does not end with 0, and a run killed meanwhile leaves it there.
    if (!rewrite_file(edited_file, text, error, kept_command_file)) {
        std::cerr << error;
        return kExitDriverError;
    }
    const ChainEnd end = run_children(name, solver_program, link_program, env);
    if (end.code == kExitOk || end.code == kExitListingCut) {
        ::unlink(kept_command_file.c_str());
        // The last line says what is done and what is left: the children's OUTERR 11 each told of its own files only
        // (the pre-generation's before zebvorlink ran), under a listing name the driver has changed since.
        std::vector<Told> messages;
        if (end.solver_listing_cut || end.link_listing_cut) {
            std::string listings = end.solver_listing_cut ? kept_listing : std::string();
            if (end.link_listing_cut) listings += (listings.empty() ? "" : " ") + name + ".lstef";
            messages.push_back({kChainCompleteListingCut, {command_file, listings}});
        }
        // The user's listing could not be put back: where it is, and the name to give it.
        if (end.listing_not_back) messages.push_back({kListingNotBack, {saved, command_file, listing}});
        tell(places.language, end.code, true, std::move(messages));
        return end.code;
    }
    if (::rename(kept_command_file.c_str(), edited_file.c_str()) != 0) {
        std::cerr << "Can't put " << kept_command_file << " back as " << edited_file << ": " << std::strerror(errno)
                  << "\n"
                  << kept_command_file << " holds the command file as it was before the run: rename it to "
                  << edited_file << " !\n";
        return end.code;
    }
    // The child's own message gave its remedy (run the job again; the pre-generation's OUTERR 11 said not to run it
    // again); with the user's command file back, the remedy is the whole driver's run again. A pre-generation that
    // ended with 0 or 4 without its matrix printed no message of a failure: the driver names what is missing.
    std::vector<Told> messages;
    if (end.solver_failed && end.code == kExitResultMissing)
        messages.push_back({kSolverLeftNoMatrix, {name + "/" + name + ".mata", command_file, kept_listing}});
    else if (end.solver_failed)
        messages.push_back({kSolverFailed, {command_file}});
    // Likewise a zebvorlink that ended with 0 or 4 without its matrices: the driver names what is missing.
    if (end.link_failed && end.code == kExitResultMissing)
        messages.push_back({kLinkLeftNoMatrices, {name + "/" + name + ".matbx", command_file, name + ".lstef"}});
    else if (end.link_failed) {
        if (end.solver_listing_cut)
            messages.push_back({kLinkFailedAfterCut, {kept_listing, command_file}});
        else
            messages.push_back({kLinkFailed, {command_file}});
    }
    tell(places.language, end.code, false, std::move(messages));
    return end.code;
}

}  // namespace zeb::vorrun
