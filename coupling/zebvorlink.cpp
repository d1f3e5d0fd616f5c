// Process entry of the coupling program zebvorlink.
#include "coupling/message_keys.h"
#include "coupling/vorlink.h"
#include "runtime/blocks.h"
#include "runtime/second_allocator.h"
#include "runtime/startup.h"

// Linked with zebstart: interruptions held, SIGPIPE ignored from the first instruction (runtime/entry/start_hold.cpp).
int main(int argc, char** argv) {
    zeb::program_profile = {.pool_units = 21, .buffer_chars = 20000, .interactive_exit = false};
    zeb::program_entry(argc, argv);
    zeb::require_messages(zeb::vor::coupling_messages());
    zeb::watch_interrupts();
    zeb::vor::install_second_allocator();
    zeb::vorlink::zebvorlink_main();
}
