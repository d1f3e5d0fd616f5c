// Process entry of the solver zebsolve.
#include "runtime/blocks.h"
#include "runtime/platform/interrupts.h"
#include "runtime/startup.h"
#include "solver/sequence/main_sequence.h"
#include "solver/sequence/message_keys.h"

// SIGTERM, SIGINT and SIGHUP held from the program's first instruction, before the libraries start, until the watch
// takes them over (zeb::interrupts::hold_at_start).
[[gnu::used,
  gnu::section(".preinit_array")]] static void (*const hold_interrupts)(int, char**,
                                                                        char**) = zeb::interrupts::hold_at_start;

int main(int argc, char** argv) {
    zeb::program_profile = {.pool_units = 21, .buffer_chars = 20000, .interactive_exit = true};
    zeb::program_entry(argc, argv);
    zeb::require_messages(zeb::solver_messages());
    zeb::watch_interrupts();
    zeb::MAIN__();
}
