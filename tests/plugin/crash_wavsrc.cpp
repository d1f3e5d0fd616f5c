// A user's plug-in that ends the process in the middle of the solver's incident-field step, the way the
// environment variable WAVSRC_FAULT asks: "segv" (the default) a fault in the user's own code (an
// explicit segmentation fault), "abort" a call of abort(), "exit0" a call of exit(0); or that misbehaves
// and returns: "term" raises SIGTERM in the calling thread, "close" closes the standard output.
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" __attribute__((visibility("default"))) void wavsrc_(double* p, const double*, const double*, const double*,
                                                               const double*, const int32_t*, const int32_t*) {
    p[0] = p[1] = 0.0;
    const char* fault = std::getenv("WAVSRC_FAULT");
    if (fault && std::strcmp(fault, "abort") == 0) std::abort();
    if (fault && std::strcmp(fault, "exit0") == 0) std::exit(0);
    if (fault && std::strcmp(fault, "term") == 0) {
        std::raise(SIGTERM);
        return;
    }
    if (fault && std::strcmp(fault, "close") == 0) {
        ::close(STDOUT_FILENO);
        return;
    }
    std::raise(SIGSEGV);
}
