// Process entry of the coupling driver zebvorrun: `zebvorrun CASE FREQ`.
#include <string>
#include <vector>

#include "driver/vorrun.h"

extern char** environ;

// Linked with zebstart: interruptions held, SIGPIPE ignored from the first instruction (runtime/entry/start_hold.cpp).
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    zeb::vorrun::catch_interruptions();
    return zeb::vorrun::zebvorrun(args, environ);
}
