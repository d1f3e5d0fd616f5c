// The watch of interruptions and crashes. The interruption is handled on an ordinary thread, not in a
// signal handler, so that the last lines go through the file layer like any other output.
#include "runtime/platform/interrupts.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <thread>

#include "runtime/platform/record_io.h"

namespace zeb::interrupts {

namespace {

constexpr std::chrono::seconds kTransferWait{3};  // the longest wait for the current transfer to end
constexpr int kInterruptSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

bool watching = false;
// Which end the run took first: an interruption or its successful end (begin_successful_end).
enum class End { none, interrupted, successful };
std::atomic<End> run_end{End::none};
pthread_t watcher;  // the thread that waits for the interruptions
sigset_t watched;   // the interruptions taken over: those not ignored when the program started

// A signal ignored when the program started (SIGHUP under nohup, SIGINT for a job started in the
// background by a shell) stays ignored: whoever started the run asked for it to go on through them.
bool ignored_at_start(int sig) {
    struct sigaction old {};
    return sigaction(sig, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN;
}

// The start's hold works on the system's own records, by system calls only: before the libraries' start-up no
// library call is safe (the sanitizers' runtime, which intercepts the signal calls, has not started either).
// The system's record of a signal action (handler, flags, restorer, mask) and its 64-signal mask.
struct SystemAction {
    void* handler;
    unsigned long flags;
    void* restorer;
    uint64_t mask;
};
constexpr uint64_t bit_of(int sig) { return uint64_t{1} << (sig - 1); }
uint64_t start_mask = 0;  // the mask the program started with
bool start_held = false;  // hold_at_start has run

[[noreturn]] void end_interrupted(Notice notice, int sig) {
    const bool locked = rio::hold_for_end(kTransferWait);
    if (notice) notice(sig, locked);
    rio::finish_interrupted(128 + sig);
}

[[noreturn]] void wait_for_interrupt(Notice notice) {
    const sigset_t set = watched;
    int sig = 0;
    for (;;) {
        if (sigwait(&set, &sig) != 0) continue;
        End expected = End::none;
        if (run_end.compare_exchange_strong(expected, End::interrupted)) break;
        // The run is committing its outputs and deleting its inputs: it ends with 0, the signal is let go.
    }
    end_interrupted(notice, sig);
}

// Threads that existed before the watch began (a library's worker threads, started when it was loaded)
// do not block the interruptions, and the system may hand a signal to one of them: there it is passed on
// to the watching thread, which waits for it. Without this, the signal's default action would end the
// process at once, without the last lines and with the lock file left behind.
void pass_on(int sig) {
    const int saved = errno;
    pthread_kill(watcher, sig);
    errno = saved;
}

// The output buffered so far reaches its files and the end hooks run (the job's lock is removed); the
// process then dies of the signal, its default action restored by SA_RESETHAND.
void on_crash(int sig) {
    rio::crash_flush();
    std::raise(sig);
}

// The sanitizers report crashes themselves, with more than this handler would tell.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kCrashHandlers = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kCrashHandlers = false;
#else
constexpr bool kCrashHandlers = true;
#endif
#else
constexpr bool kCrashHandlers = true;
#endif

}  // namespace

void hold_at_start(int, char**, char**) {
    // A write on a pipe whose reader has gone fails with EPIPE, which the file layer reports as any failed write,
    // instead of ending the process by SIGPIPE with the lock and the staged files left and nothing said. An ignored
    // signal stays ignored in the programs the driver starts, which ignore it themselves.
    const SystemAction ignore{reinterpret_cast<void*>(SIG_IGN), 0, nullptr, 0};
    ::syscall(SYS_rt_sigaction, SIGPIPE, &ignore, nullptr, sizeof(uint64_t));
    // A standard input, output or error closed when the program started (`zebvorrun chain 300 >&-`) would be the next
    // file the program opens (zebvorrun's lock file took descriptor 1): the terminal's lines would be written into it,
    // or the dialogue would read its answers from it. Each is taken by /dev/null opened for reading only, in the order
    // 0, 1, 2 so that each opening takes the number it stands for: a read there finds the end of the input (a dialogue
    // without an answer, as under `</dev/null`), a write fails (EBADF) as on a closed descriptor and is told as one;
    // the programs that zebvorrun starts inherit them the same way.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::syscall(SYS_fcntl, fd, F_GETFD) >= 0) continue;
        const long taken = ::syscall(SYS_openat, AT_FDCWD, "/dev/null", O_RDONLY);
        if (taken < 0 || taken == fd) continue;
        ::syscall(SYS_dup3, taken, fd, 0);
        ::syscall(SYS_close, taken);
    }
    uint64_t hold = 0;
    for (int sig : kInterruptSignals) {
        SystemAction old{};
        // A signal ignored at the start stays ignored, and is not held (a blocked signal is kept pending even so).
        if (::syscall(SYS_rt_sigaction, sig, nullptr, &old, sizeof(uint64_t)) == 0 &&
            old.handler == reinterpret_cast<void*>(SIG_IGN))
            continue;
        hold |= bit_of(sig);
    }
    if (::syscall(SYS_rt_sigprocmask, SIG_BLOCK, &hold, &start_mask, sizeof(uint64_t)) == 0) start_held = true;
}

void release_start_hold() {
    if (!start_held) return;
    start_held = false;
    ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &start_mask, nullptr, sizeof(uint64_t));
}

void watch(Notice notice) {
    if (watching) return;
    watching = true;
    sigemptyset(&watched);
    for (int sig : kInterruptSignals)
        if (!ignored_at_start(sig)) sigaddset(&watched, sig);
    pthread_sigmask(SIG_BLOCK, &watched, nullptr);
    // A signal that came in the first moments waited, held since the start: the run ends with it here, before it
    // touches any file.
    const timespec now{0, 0};
    if (const int early = sigtimedwait(&watched, nullptr, &now); early > 0) {
        run_end = End::interrupted;
        end_interrupted(notice, early);
    }
    std::thread thread(wait_for_interrupt, notice);
    watcher = thread.native_handle();
    thread.detach();
    struct sigaction pass {};
    pass.sa_handler = pass_on;
    sigfillset(&pass.sa_mask);
    pass.sa_flags = SA_RESTART;
    for (int sig : kInterruptSignals)
        if (sigismember(&watched, sig)) sigaction(sig, &pass, nullptr);
    struct sigaction sa {};
    sa.sa_handler = on_crash;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    // abort() (a library's, or an uncaught exception's) is no fault the sanitizers report: its handler
    // stays under them too, so that the lock file goes with the process.
    sigaction(SIGABRT, &sa, nullptr);
    if (!kCrashHandlers) return;
    for (int sig : kCrashSignals) sigaction(sig, &sa, nullptr);
}

void pass_on_pending() {
    if (!watching) return;
    sigset_t pending;
    if (sigpending(&pending) != 0) return;
    for (int sig : kInterruptSignals) {
        if (!sigismember(&watched, sig) || !sigismember(&pending, sig)) continue;
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, sig);
        const timespec now{0, 0};
        if (sigtimedwait(&one, nullptr, &now) != sig) continue;
        // The run ends on the watching thread; the caller goes no further, so that the run is not seen to
        // end by itself meanwhile (a short one would reach its exit 0 first).
        pthread_kill(watcher, sig);
        for (;;) pause();
    }
}

void begin_successful_end() {
    if (!watching) return;
    End expected = End::none;
    if (run_end.compare_exchange_strong(expected, End::successful) || expected == End::successful) return;
    for (;;) pause();  // the watching thread is ending the run as interrupted
}

}  // namespace zeb::interrupts
