// Process entry of the solver zebsolve.
#include "runtime/blocks.h"
#include "runtime/startup.h"
#include "solver/sequence/main_sequence.h"
#include "solver/sequence/message_keys.h"

// Linked with zebstart: interruptions held, SIGPIPE ignored from the first instruction (runtime/entry/start_hold.cpp).
int main(int argc, char** argv) {
    zeb::program_profile = {.pool_units = 21, .buffer_chars = 20000, .interactive_exit = true};
    zeb::program_entry(argc, argv);
    zeb::require_messages(zeb::solver_messages());
    zeb::watch_interrupts();
    zeb::MAIN__();
}
