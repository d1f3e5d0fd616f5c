// The record-oriented file layer behind logical units: formatted sequential files of lines,
// unformatted sequential files whose records are framed by a 4-byte little-endian byte count before
// and after the data, and unformatted direct-access files of fixed-length records without framing.
// Every stage reads and writes its files through these calls, by unit number.
//
// Units 0, 5 and 6 are preconnected to standard error, standard input and standard output; a line
// written on unit 0 or 6 goes out at once.
// Errors that a caller cannot handle end the process through the layer's fatal report
// (a line on standard error naming the unit, the file and the cause, then abort with code 2).
// Output that cannot reach its file (a full disk, a file-size limit) goes instead to the program's
// write-failure handler when one is set, at the failing system write.
//
// One lock serialises the layer's calls, so that a thread ending the process (an interruption) finds
// every unit between two transfers.
#pragma once

#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/staged_files.h"

namespace zeb::rio {

static_assert(std::endian::native == std::endian::little, "every file of the system is little-endian");

enum class Access { Sequential, Direct };
enum class Form { Formatted, Unformatted };
enum class Status { Unknown, Old, New, Replace };

struct OpenOptions {
    Access access = Access::Sequential;
    Form form = Form::Formatted;
    Status status = Status::Unknown;  // Unknown: open, creating the file when missing
    int64_t recl = 0;                 // direct access: record length in bytes (characters when formatted)
    bool read_only = false;           // open for reading only (input files that may be read-only)
    bool regular_only = false;        // an input: a path that is not a regular file is refused, not waited on
    bool staged = false;              // a file another program takes as a result: written under a temporary
                                      // name (see "Staged files"); the file at the path, if any, is copied there
                                      // first unless the status is Replace
    int create_mode = -1;             // a file the opening creates gets these permissions, not the umask's (the
                                      // permissions of the earlier file it replaces); -1: the umask's
};
// A file that refuses writing, opened without read_only (staged or not), opens for reading: the input of an
// earlier stage stays readable, and a write on it goes to the write-failure handler with the reason.

// The status of open_unit for a path that is not a regular file (a FIFO, a device, a folder) when the
// options ask for one: the open neither blocks on a FIFO nor leaves the unit open.
constexpr int kNotRegularFile = -1;

// Start-up: preconnect units 0, 5, 6 and register the shutdown that flushes and closes every unit
// when the process ends. Idempotent.
void initialise();
// The process's argument words, readable by index (word 0 is the program name). arg_count counts
// the program name too; a word beyond the last is empty.
void set_args(int argc, char** argv);
int arg_count();
std::string arg(int i);

// Opening and closing. open_unit returns 0 on success or a non-zero status (an errno value) on
// failure, leaving errno set for a system error report; the unit is then not open.
int open_unit(int lu, const std::string& path, const OpenOptions& opts);
bool is_open(int lu);
std::string unit_path(int lu);  // the path the unit was opened on ("" when not open)
// 0, or a status when the close fails. A staged unit closed successfully with KEEP becomes its file (a
// failed rename is the status); otherwise its temporary is removed.
int close_unit(int lu, bool keep = true);
// Flush and close every unit (the shutdown); a unit whose output cannot be written ends the process
// with the fatal report. Units 0, 5 and 6 are connected again at their next use. The staged files still
// pending become their files when the process ends with code 0 (end_process), and are removed otherwise.
void close_all();

// Staged files: see staged_files.h.

// The commit of a run that ends with 0, made by the program while it can still report (before end_process):
// every staged unit still open is closed, and every staged file becomes its file with the inputs it consumes
// deleted, all or none (commit_all_staged). A failure is returned, every file then as it was before the run.
CommitFailure commit_at_successful_end();

// Sends the unit's pending output. Standard error goes out at once anyway; flush(0) also sends what
// standard output holds, so that text written straight on standard error afterwards keeps its place.
void flush(int lu);

// Flushes the pending output of every unit, keeping them open: a failure goes to the write-failure
// handler (or the fatal report) while the other units are still there to report on.
void flush_all();

// Output that cannot be written. HANDLER(lu, path, err) receives the unit, its file and the system's
// error number, once: from then on the unit's output is dropped, and further failures while the
// handler runs are dropped too, so that the handler can print its message on the other units and end
// the process. The handler must not return; when none is set, the layer's fatal report ends the process.
using WriteFailureHandler = void (*)(int lu, const std::string& path, int err);
void on_write_failure(WriteFailureHandler handler);

// Input that cannot be read as its layout says: a file cut inside a record, damaged length markers, a
// record shorter or longer than what it must hold, a read beyond the end, a system read error; also the
// findings of the layers above (a value that is not finite, a path that is not a regular file).
// HANDLER(lu, path, fault, err) receives the unit, its file, the fault and, for a system error, its
// number; it must not return. Without a handler, on the standard streams, and for a failure met while
// the handler runs, the layer's fatal report ends the process.
enum class ReadFault {
    incomplete,
    markers,
    short_record,
    long_record,
    past_end,
    system,
    not_finite,
    not_regular,
    trailing_data,  // bytes after the last record that the file's header announces
};
using ReadFailureHandler = void (*)(int lu, const std::string& path, ReadFault fault, int err);
void on_read_failure(ReadFailureHandler handler);
[[noreturn]] void read_failed(int lu, ReadFault fault, int err = 0);
std::string_view read_fault_text(ReadFault fault);

// Work that must be done whenever the process ends, also when the layer ends it at once (fatal report,
// stop) or an interruption does: HOOK is called once, in the order registered, before the process ends.
// A hook must be safe to run from a signal handler (unlink, close).
void on_process_end(void (*hook)());
void run_end_hooks();

// The end of a process interrupted from another thread: takes the layer's lock within WAIT (false when
// the lock stays held, by a transfer blocked on the terminal say) and keeps it, so that no other thread
// writes again. finish_interrupted then flushes and closes every unit without reporting, runs the end
// hooks and ends the process with CODE; without the lock, it removes the pending temporaries from the table
// as it stands (see "Staged files") and keeps any other from being made, and touches no unit.
bool hold_for_end(std::chrono::milliseconds wait);
[[noreturn]] void finish_interrupted(int code);
// A crash: sends the pending output of every unit with plain system writes (no lock, no allocation),
// so that the listing keeps what was written before the fault; then runs the end hooks.
void crash_flush();

// Positioning of sequential units. A rewind of the terminal input clears its end condition (a
// standard stream is not moved). After the end of a file, reads keep returning -1 until a rewind.
void rewind(int lu);

// Formatted sequential: one line per record, without its line feed.
void write_line(int lu, std::string_view line);
// Where the output of unit LU stands: the opening of the unit and the lines written since. Two equal
// marks taken on a unit mean that nothing was written on it in between; {0, 0} when it is not open.
struct OutputMark {
    uint64_t opening = 0;
    int64_t lines = 0;
    bool operator==(const OutputMark&) const = default;
};
OutputMark output_mark(int lu);
// Returns 0 and the line, -1 at the end of the file (line left empty).
int read_line(int lu, std::string& line);

// Unformatted sequential: a record is its bytes framed by their count. Writing after a rewind
// makes the file end after the last record written, as sequential files do.
//
// A record longer than a 4-byte count can say follows the subrecord rule of the Fortran compilers
// (gfortran, Intel): it is cut into subrecords of at most 2147483639 bytes, each framed by its own
// count; the leading count is negated when more subrecords follow, the trailing count when
// subrecords came before. A record that fits in one subrecord has the plain layout. The readers join
// the subrecords of any record whatever their sizes.
constexpr uint32_t kMaxSubrecordBytes = 2147483639;
void write_record(int lu, std::span<const std::byte> data);
// The same with subrecords of at most MAX_SUBRECORD bytes (0 or more than kMaxSubrecordBytes: the
// default), so that the rule can be seen at work on small records.
void write_record(int lu, std::span<const std::byte> data, uint32_t max_subrecord);
// Returns 0 and the record's bytes, -1 at the end of the file.
int read_record(int lu, std::vector<std::byte>& data);
// Reads the next record straight into the caller's storage: 0, or -1 at the end of the file. A record
// longer than `data` has its rest skipped (EXACT: a read fault, long_record); a record shorter than `data`
// is a read fault (short_record).
int read_record(int lu, std::span<std::byte> data);
int read_record(int lu, std::span<std::byte> data, bool exact);
// Bytes of the file on LU after the position of the next read (0 for a unit that is not a regular file
// or is not open).
int64_t bytes_after(int lu);

// Direct access, records numbered from 1 at byte (rec - 1) * recl, 64-bit offsets. A write beyond
// the last record makes the file grow to it; a write shorter than the record length leaves the rest
// of the record unwritten (the file still reaches the record's end; a formatted record is blank-filled
// instead). write_direct returns 0 or a non-zero status (errno set); read_direct of a record beyond
// the end of the file, or longer than the record length, is fatal.
int write_direct(int lu, int64_t rec, std::span<const std::byte> data);
void read_direct(int lu, int64_t rec, std::span<std::byte> data);
// The same transfers with the record's bytes in several pieces of the caller's storage, one after the
// other (a record's leading counts beside its values, say): one system call, no copy through a buffer.
int write_direct_parts(int lu, int64_t rec, std::span<const std::span<const std::byte>> parts);
void read_direct_parts(int lu, int64_t rec, std::span<const std::span<std::byte>> parts);
int64_t record_length(int lu);

// Typed records: build the bytes of an unformatted record item by item, or take them apart. Taking
// more bytes than the record holds is fatal, like reading a list longer than the record.
class RecordOut {
public:
    template <class T>
    RecordOut& put(const T& v) {
        auto p = reinterpret_cast<const std::byte*>(&v);
        bytes_.insert(bytes_.end(), p, p + sizeof(T));
        return *this;
    }
    template <class T>
    RecordOut& put(std::span<const T> v) {
        auto p = reinterpret_cast<const std::byte*>(v.data());
        bytes_.insert(bytes_.end(), p, p + v.size_bytes());
        return *this;
    }
    const std::vector<std::byte>& bytes() const { return bytes_; }

private:
    std::vector<std::byte> bytes_;
};

class RecordIn {
public:
    RecordIn(int lu, std::vector<std::byte> bytes) : lu_(lu), bytes_(std::move(bytes)) {}
    template <class T>
    T get() {
        T v;
        take(&v, sizeof(T));
        return v;
    }
    template <class T>
    void get(std::span<T> out) {
        take(out.data(), out.size_bytes());
    }
    std::size_t remaining() const { return bytes_.size() - pos_; }

private:
    void take(void* dst, std::size_t n);
    int lu_;
    std::vector<std::byte> bytes_;
    std::size_t pos_ = 0;
};

// Reads the next unformatted record of unit lu for taking apart; end of file is fatal.
RecordIn next_record(int lu);

// The layer's own ends. stop() writes "STOP ", the text and " statement executed" on standard error
// and ends the process at once with code `code` (0 unless a caller asks otherwise), without the exit
// routine. fatal() writes the layer's error report ("<program>: unit <lu> (file <path>): <what>"), flushes
// and closes every unit and ends the process with code 2.
[[noreturn]] void stop(std::string_view text, int code = 0);
[[noreturn]] void fatal(int lu, std::string_view what);

// Every end of the process goes through one of these two: end_process runs the shutdown (std::exit),
// end_process_at_once does not (_exit). A harness that drives the programs' routines in one process
// many times (the fuzz targets) sets a hook, called with the code before the process would end; a
// hook that does not return (it throws to the harness) leaves the layer usable again, its units as the
// end left them, for the harness to close.
using EndHook = void (*)(int code);
void set_end_hook(EndHook hook);
// end_process(0) is the successful end that commits the staged files.
[[noreturn]] void end_process(int code);
[[noreturn]] void end_process_at_once(int code);

}  // namespace zeb::rio
