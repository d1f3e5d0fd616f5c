// Files that cannot be written or opened: the one message every program prints for them, naming the
// file and the system's reason, and the exit that follows. The record layer hands its write failures
// here once a program has called watch_output_faults.
#pragma once

#include <string_view>

namespace zeb {

// Exit code of a run whose output could not be written or whose file could not be opened.
constexpr int kOutputFaultExit = 1;

// The file PATH could not be written (ERR the system's error number): message OUTERR 1 with the file and
// the reason on the terminal and the listing (when the listing is open and is not that file), EXIT(1).
[[noreturn]] void outerr(std::string_view path, int err);
// The file PATH could not be opened: message OUTERR 2, the same way.
[[noreturn]] void opnerr(std::string_view path, int err);

// Sends the record layer's write failures to outerr.
void watch_output_faults();

}  // namespace zeb
