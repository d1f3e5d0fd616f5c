// The fuzz targets' scratch folder, environment and end hook.
#include "fuzz/harness.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "runtime/blocks.h"
#include "runtime/output_faults.h"
#include "runtime/platform/record_io.h"

namespace zebfuzz {

namespace fs = std::filesystem;

namespace {

fs::path scratch;
fs::path origin;

[[noreturn]] void throw_end(int code) { throw ProcessEnd{code}; }

}  // namespace

void start(int32_t pool_units, int32_t buffer_chars, int32_t work_file_names) {
    // One folder per process: the fuzzer's jobs and the tests may run side by side.
    scratch = fs::temp_directory_path() / ("zebfuzz." + std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    origin = fs::current_path();
    ::setenv("ZEB_DIR", ZEB_FUZZ_MESSAGE_DIR, 1);
    ::setenv("NO_EXIT_WAIT", "1", 1);
    ::setenv("NO_CONSOLE", "1", 1);
    ::unsetenv("VORNE_LANGUAGE");
    zeb::program_profile.pool_units = pool_units;
    zeb::program_profile.buffer_chars = buffer_chars;
    zeb::program_profile.interactive_exit = false;
    if (work_file_names > 0) zeb::program_profile.work_file_names = work_file_names;
    zeb::rio::initialise();
    zeb::rio::set_end_hook(throw_end);
    // A file that cannot be read as its layout says ends as in the programs: its numbered message.
    zeb::watch_input_faults();
    // The folder goes with the process.
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(scratch, ec);
    });
}

std::string scratch_path() { return scratch.string(); }

void enter_scratch() { fs::current_path(scratch); }
void leave_scratch() { fs::current_path(origin); }

void finish_run() {
    try {
        zeb::rio::close_all();  // a unit whose output cannot be written ends "the process" here too
    } catch (const ProcessEnd&) {
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(scratch, ec)) fs::remove_all(entry.path(), ec);
}

void write_file(const std::string& path, std::span<const uint8_t> bytes) {
    const fs::path p = scratch / path;
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_file(const std::string& path, const std::string& text) {
    write_file(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace zebfuzz

// Every run opens units of 1 MB buffers and named arrays of megabytes: with the sanitizer's default
// quarantine of freed memory the fuzzer's memory limit would be reached by memory already freed.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
