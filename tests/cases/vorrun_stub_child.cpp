// A stand-in for zebsolve and zebvorlink in the tests of zebvorrun, installed beside a copy of the driver
// under both names. It takes its part from its program name and its outcome from the environment the
// driver passed on (STUB_ZEBSOLVE, STUB_ZEBVORLINK: "0" by default, another exit code, "0-nofile" to
// end with 0 without its result file ("4-nofile" with 4), "0-lstdir" (or "4-lstdir") to make a folder at CASE.lst's
// name before it ends (the driver then cannot put the user's listing back), "crash" to die of SIGABRT after its
// listing, or "wait" to wait, after its listing and the file stub.ready (its process id), for SIGTERM, SIGINT or
// SIGHUP and end with 128 + the signal, as the programs do; "wait-nofile" waits before it has written its result
// file; "wait-done" ends with 0 on the signal, as a program does once it has begun to close its complete set), and appends what it received to stub.log: its part, its arguments, NO_EXIT_WAIT, NO_CONSOLE and VORNE_UPCASE
// ("-" when unset) and whether CASE.lst was there; in "wait" the signals it found ignored and the one it received.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

volatile std::sig_atomic_t received = 0;
void on_signal(int sig) { received = sig; }

}  // namespace

int main(int argc, char** argv) {
    std::string role = argv[0];
    role = role.substr(role.rfind('/') + 1);
    const std::string name = argc > 1 ? argv[1] : "";
    auto env = [](const char* n) {
        const char* v = std::getenv(n);
        return std::string(v ? v : "-");
    };
    {
        std::ofstream log("stub.log", std::ios::app);
        log << role;
        for (int i = 1; i < argc; ++i) log << ' ' << argv[i];
        struct stat st {};
        log << " NO_EXIT_WAIT=" << env("NO_EXIT_WAIT") << " NO_CONSOLE=" << env("NO_CONSOLE")
            << " VORNE_UPCASE=" << env("VORNE_UPCASE") << " lst=" << (::stat((name + ".lst").c_str(), &st) == 0)
            << '\n';
    }
    const std::string mode = env(role == "zebsolve" ? "STUB_ZEBSOLVE" : "STUB_ZEBVORLINK");
    const int code = mode == "-" ? 0 : std::atoi(mode.c_str());
    const bool result_file = mode.find("nofile") == std::string::npos;
    ::mkdir(name.c_str(), 0777);
    if (role == "zebsolve") {
        std::ofstream(name + ".lst") << "listing of zebsolve\n";
        if (result_file) std::ofstream(name + "/" + name + ".mata") << "inverse\n";
    } else {
        std::ofstream(name + ".lstef") << "listing of zebvorlink\n";
        if (result_file) std::ofstream(name + "/" + name + ".matbx") << "coupling\n";
    }
    if (mode.find("lstdir") != std::string::npos) ::mkdir((name + ".lst").c_str(), 0777);
    if (mode == "crash") std::raise(SIGABRT);
    if (mode.starts_with("wait")) {
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction old {};
            ::sigaction(sig, nullptr, &old);
            if (old.sa_handler == SIG_IGN)
                std::ofstream("stub.log", std::ios::app) << role << " ignores " << sig << '\n';
            else
                std::signal(sig, on_signal);
        }
        std::ofstream("stub.ready") << ::getpid() << '\n';
        for (int i = 0; i < 3000 && received == 0; ++i) ::usleep(10000);  // 30 s at most
        if (received != 0) {
            std::ofstream("stub.log", std::ios::app) << role << " signal " << received << '\n';
            // A program that had begun to close its complete set is no longer interrupted: it ends with 0.
            return mode == "wait-done" ? 0 : 128 + received;
        }
    }
    return code;
}
