// What the plain benchmark programs (those without Google Benchmark) share: the runtime started with the
// listing and the terminal output on files of the current directory, the orders read from the arguments,
// and the wall time since a start.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/named_arrays.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "runtime/units.h"

namespace zebbench {

using Clock = std::chrono::steady_clock;

// Seconds of wall time since T0.
inline double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The runtime started for job BENCH in English, with the shipped messages unless ZEB_DIR names others
// and no key wait at the exit; the listing and the terminal output on files of the current directory.
inline void start_runtime() {
    using namespace zeb;
    setenv("ZEB_DIR", ZEB_MESSAGE_DIR, 0);
    setenv("NO_EXIT_WAIT", "1", 1);
    rio::initialise();
    iniuse();
    inilv0();
    lvlctr.language = 1;
    vaxvm1.job = Name8("BENCH");
    opnfs("LST", 121, 'F', lunit.listing);
    opnfs("TRM", 121, 'F', lunit.term_out);
}

// The orders given as the arguments, else DEFAULTS.
inline std::vector<int32_t> orders(int argc, char** argv, std::vector<int32_t> defaults) {
    std::vector<int32_t> list;
    for (int k = 1; k < argc; ++k) list.push_back(std::atoi(argv[k]));
    return list.empty() ? defaults : list;
}

}  // namespace zebbench
