// The hold of a program's first moments, linked into each program (zebsolve, zebvorlink, zebap, zeblg, zebvorrun)
// as an object of its own through the target zebstart: an entry of the program's .preinit_array, which the system
// runs before the libraries start (OpenBLAS starts its threads there) and long before main. It is no part of the
// runtime's library, so that a test or a tool that links the library keeps the signal actions it started with.
#include "runtime/platform/interrupts.h"

// SIGTERM, SIGINT and SIGHUP held, SIGPIPE ignored and a closed standard output or error taken by /dev/null, from the
// program's first instruction (interrupts::hold_at_start).
[[gnu::used,
  gnu::section(".preinit_array")]] static void (*const hold_interrupts)(int, char**,
                                                                        char**) = zeb::interrupts::hold_at_start;
