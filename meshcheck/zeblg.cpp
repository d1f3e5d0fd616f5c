// Process entry of the mesh checker zeblg.
#include "coupling/second_allocator.h"
#include "meshcheck/meshcheck.h"
#include "runtime/blocks.h"
#include "runtime/startup.h"

int main(int argc, char** argv) {
    zeb::program_profile = {.pool_units = zeb::meshcheck::kCheckerPoolUnits,
                            .buffer_chars = zeb::meshcheck::kCheckerBufferChars,
                            .interactive_exit = false,
                            .writes_files = false};
    zeb::program_entry(argc, argv);
    zeb::vor::install_second_allocator();
    zeb::meshcheck::zeblg_main();
}
