// What every fuzz target shares: a scratch folder of its own for the files the programs read by name,
// the environment of a run (the message file, no key wait at the exit), and the ends of the process
// turned into returns. A program's routines end a run through the exit routine or the file layer's
// fatal report; here such an end throws ProcessEnd back to the target, so that only a real crash, a
// sanitizer report or a hang stops the fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "runtime/named_arrays.h"

namespace zebfuzz {

// The code the process would have ended with.
struct ProcessEnd {
    int code;
};

// Once per process: a fresh scratch folder, the environment set, the hook that turns an end of the
// process into ProcessEnd installed, and the profile of the program whose routines the target drives.
void start(int32_t pool_units, int32_t buffer_chars, int32_t work_file_names = 0);

// The scratch folder's absolute path.
std::string scratch_path();

// The scratch folder is the current folder while a run goes on (the programs open their files by
// name), and only then: the fuzzer's own paths may be relative.
void enter_scratch();
void leave_scratch();

// BODY run in the scratch folder to its end or to the end of the run it drives: -1 when it returned,
// else the exit code.
template <class F>
int run(F&& body) {
    enter_scratch();
    int code = -1;
    try {
        body();
    } catch (const ProcessEnd& e) {
        code = e.code;
    }
    leave_scratch();
    return code;
}

// After a run: every unit flushed and closed, the standard streams connected again at their next use,
// the scratch folder emptied.
void finish_run();

// A file of the scratch folder (PATH relative to it).
void write_file(const std::string& path, std::span<const uint8_t> bytes);
void write_file(const std::string& path, const std::string& text);

// The array of ANCHOR released when it holds one.
template <class T>
void release(zeb::Anchor<T>& anchor) {
    if (anchor.allocated()) zeb::freevs(anchor, anchor.n, static_cast<int32_t>(sizeof(T)));
}

}  // namespace zebfuzz
