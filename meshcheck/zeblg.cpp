// Process entry of the mesh checker zeblg.
#include "meshcheck/meshcheck.h"
#include "meshcheck/message_keys.h"
#include "runtime/blocks.h"
#include "runtime/second_allocator.h"
#include "runtime/startup.h"
#include "solver/sequence/message_keys.h"

// Linked with zebstart: interruptions held, SIGPIPE ignored from the first instruction (runtime/entry/start_hold.cpp).
int main(int argc, char** argv) {
    zeb::program_profile = {.pool_units = zeb::meshcheck::kCheckerPoolUnits,
                            .buffer_chars = zeb::meshcheck::kCheckerBufferChars,
                            .interactive_exit = false,
                            .writes_files = false};
    zeb::program_entry(argc, argv);
    // The checker runs the solver's readers and checks beside its own routines.
    zeb::require_messages(zeb::solver_messages());
    zeb::require_messages(zeb::meshcheck::meshcheck_messages());
    // SIGTERM, SIGINT and SIGHUP end the run as they end the other programs: "run interrupted" on the
    // listing and the terminal, the job's lock removed.
    zeb::watch_interrupts();
    zeb::vor::install_second_allocator();
    zeb::meshcheck::zeblg_main();
}
