// Process entry of the coupling program zebap.
#include "coupling/zebap.h"

#include "coupling/message_keys.h"
#include "runtime/blocks.h"
#include "runtime/second_allocator.h"
#include "runtime/startup.h"

// Linked with zebstart: interruptions held, SIGPIPE ignored from the first instruction (runtime/entry/start_hold.cpp).
int main(int argc, char** argv) {
    zeb::program_profile = {.pool_units = 20, .buffer_chars = 4000, .interactive_exit = false, .work_file_names = 67};
    zeb::program_entry(argc, argv);
    zeb::require_messages(zeb::vor::coupling_messages());
    zeb::watch_interrupts();
    zeb::vor::install_second_allocator();
    zeb::zebap::zebap_main();
}
