// Process entry of the coupling driver zebvorrun: `zebvorrun CASE FREQ`.
#include <string>
#include <vector>

#include "driver/vorrun.h"
#include "runtime/platform/interrupts.h"

extern char** environ;

// SIGTERM, SIGINT and SIGHUP held from the program's first instruction, before the libraries start, until the
// driver's handlers take them over (zeb::interrupts::hold_at_start).
[[gnu::used,
  gnu::section(".preinit_array")]] static void (*const hold_interrupts)(int, char**,
                                                                        char**) = zeb::interrupts::hold_at_start;

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    zeb::vorrun::catch_interruptions();
    return zeb::vorrun::zebvorrun(args, environ);
}
