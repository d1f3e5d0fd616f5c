// The record-oriented file layer: the table of logical units, each a POSIX descriptor with one
// buffer, and the three record kinds on top of it (lines, framed unformatted records, fixed-length
// direct records). Large records bypass the buffer so that a transfer of millions of values costs
// one system call, not a copy per byte.
#include "runtime/platform/record_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

#include "runtime/platform/layer_lock.h"
#include "runtime/platform/staged_files.h"

namespace zeb::rio {

namespace {

constexpr std::size_t kBufferBytes = std::size_t{1} << 20;        // one buffer per sequential unit
constexpr std::size_t kRecordPieceBytes = std::size_t{64} << 20;  // see read_record
constexpr int kStderrUnit = 0;
constexpr int kStdinUnit = 5;
constexpr int kStdoutUnit = 6;

enum class Mode { Idle, Reading, Writing };

// Every opening of a unit gets its own number, so that a mark taken on one file is never taken for a
// mark on the next file opened on the same unit.
uint64_t next_opening() {
    static std::atomic<uint64_t> count{0};
    return ++count;
}

struct Unit {
    uint64_t opening = next_opening();
    int64_t lines = 0;  // formatted lines written since the opening
    int lu = 0;
    int fd = -1;
    std::string path;  // the name the unit was opened on, which reports give
    std::string disk;  // where its bytes are: the path, or a staged file's temporary
    bool staged = false;
    int read_only_reason = 0;  // why a unit opened for writing could only be opened for reading (errno)
    Access access = Access::Sequential;
    Form form = Form::Formatted;
    int64_t recl = 0;
    bool can_write = true;
    bool standard = false;  // preconnected to a standard stream: never closed, never positioned
    bool regular = false;   // a regular file, which can be positioned and truncated
    bool prompt = false;    // every record goes out at once (standard error, a terminal)
    bool at_end = false;    // end condition met by a read; a rewind clears it
    bool failed = false;    // its output could not be written: what follows is dropped
    int write_error = 0;    // the system error of the last direct-access write, 0 when it succeeded
    Mode mode = Mode::Idle;
    std::unique_ptr<char[]> buf;  // Reading: bytes [head, tail) not yet taken; Writing: [0, tail) pending
    std::size_t head = 0;
    std::size_t tail = 0;

    char* buffer() {
        if (!buf) buf = std::make_unique_for_overwrite<char[]>(kBufferBytes);
        return buf.get();
    }
};

// Never destroyed: the shutdown runs from atexit, after static destructors may have run.
std::map<int, std::unique_ptr<Unit>>& units() {
    static auto* table = new std::map<int, std::unique_ptr<Unit>>;
    return *table;
}

std::vector<std::string>& arg_words() {
    static auto* words = new std::vector<std::string>;
    return *words;
}

bool initialised = false;  // the standard streams are connected
bool shutdown_registered = false;
bool ending = false;  // the process is ending through fatal() or stop(): errors no longer report
EndHook end_hook = nullptr;

WriteFailureHandler failure_handler = nullptr;
bool handling_failure = false;  // the handler is printing its message: later failures are dropped
ReadFailureHandler read_handler = nullptr;
bool handling_read_failure = false;  // the read handler is printing its message (which reads too)
bool lock_held_for_end = false;      // an interruption holds the lock until the process ends

bool exit_success = false;  // end_process(0) was called: the pending staged files are committed

// The end hooks: a fixed table, so that a signal handler can run them.
constexpr int kMaxEndHooks = 8;
void (*end_hooks[kMaxEndHooks])() = {};
int end_hook_count = 0;
volatile sig_atomic_t end_hooks_run = 0;

Unit* find(int lu) {
    if (!initialised) initialise();
    auto& t = units();
    auto it = t.find(lu);
    return it == t.end() ? nullptr : it->second.get();
}

std::string system_text(int err) { return std::strerror(err); }

Unit& need(int lu) {
    Unit* u = find(lu);
    if (!u) fatal(lu, "unit is not open");
    return *u;
}

Unit& need_sequential(int lu, Form form) {
    Unit& u = need(lu);
    if (u.access != Access::Sequential) fatal(lu, "sequential transfer on a direct-access unit");
    if (u.form != form)
        fatal(lu, form == Form::Formatted ? "formatted transfer on an unformatted unit"
                                          : "unformatted transfer on a formatted unit");
    return u;
}

// Drops the first n bytes of the pieces IOV[0 .. COUNT - 1], after a partial transfer.
void advance(iovec*& iov, int& count, std::size_t n) {
    while (count > 0 && n >= iov->iov_len) {
        n -= iov->iov_len;
        ++iov;
        --count;
    }
    if (count > 0) {
        iov->iov_base = static_cast<char*>(iov->iov_base) + n;
        iov->iov_len -= n;
    }
}

// At most IOV_MAX pieces go to one system call; the rest follow in the next.
int piece_limit(int count) { return std::min(count, IOV_MAX); }

// Writes every byte of the pieces, retrying partial writes; 0 or the errno of the failure.
int write_all(int fd, iovec* iov, int count) {
    while (count > 0) {
        ssize_t n = ::writev(fd, iov, piece_limit(count));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        advance(iov, count, static_cast<std::size_t>(n));
    }
    return 0;
}

// The pieces of a direct transfer as system-call pieces: a few on the stack, more on the heap.
class Pieces {
public:
    template <class Span>
    explicit Pieces(std::span<const Span> parts) {
        iovec* at = local_;
        if (parts.size() > std::size(local_)) {
            many_.resize(parts.size());
            at = many_.data();
        }
        for (const auto& p : parts) {
            at[count_++] = {const_cast<std::byte*>(p.data()), p.size()};
            bytes_ += p.size();
        }
    }
    iovec* data() { return many_.empty() ? local_ : many_.data(); }
    int count() const { return count_; }
    std::size_t bytes() const { return bytes_; }

private:
    iovec local_[4]{};
    std::vector<iovec> many_;
    int count_ = 0;
    std::size_t bytes_ = 0;
};

// Sends the pending bytes of a writing unit; 0 or the errno of the failure. A failed unit's output
// is dropped.
int flush_pending(Unit& u) {
    if (u.failed) u.tail = 0;
    if (u.mode != Mode::Writing || u.tail == 0) return 0;
    iovec iov{u.buf.get(), u.tail};
    u.tail = 0;
    return write_all(u.fd, &iov, 1);
}

// Output of U failed with ERR: the unit drops its output from now on, and the write-failure handler
// (once) or the fatal report ends the process.
void report_failure(Unit& u, int err) {
    u.failed = true;
    u.tail = 0;
    if (handling_failure) return;
    if (failure_handler) {
        handling_failure = true;
        failure_handler(u.lu, u.path, err);
    }
    fatal(u.lu, "write error: " + system_text(err));
}

void check_write(Unit& u, int err) {
    if (err != 0 && !ending) report_failure(u, err);
}

// Standard output's pending text goes out before anything written on standard error, so that a
// combined log keeps the order in which the program wrote.
void flush_standard_output() {
    for (auto& [lu, u] : units())
        if (u->standard && u->fd == STDOUT_FILENO) check_write(*u, flush_pending(*u));
}

// Position of the next transfer in the file, as the program sees it.
off_t logical_position(const Unit& u) {
    off_t at = ::lseek(u.fd, 0, SEEK_CUR);
    if (at < 0) return at;
    if (u.mode == Mode::Reading) return at - static_cast<off_t>(u.tail - u.head);
    if (u.mode == Mode::Writing) return at + static_cast<off_t>(u.tail);
    return at;
}

// A sequential file being written ends after the last record written: switching to writing drops
// whatever followed the current position (after a rewind, or after reading part way).
void start_writing(Unit& u) {
    if (u.mode == Mode::Writing) return;
    // A file the user may only read: its output fails like any other, with the reason, and is dropped from
    // then on (the handler's message may be written to it too). A unit the program opened for reading is its
    // own misuse.
    if (!u.can_write && u.read_only_reason != 0) {
        report_failure(u, u.read_only_reason);
        return;
    }
    if (!u.can_write) fatal(u.lu, "unit is not open for writing");
    if (u.regular) {
        off_t at = logical_position(u);
        if (at < 0 || ::lseek(u.fd, at, SEEK_SET) < 0 || ::ftruncate(u.fd, at) != 0)
            fatal(u.lu, "cannot position for writing: " + system_text(errno));
    }
    u.head = u.tail = 0;
    u.at_end = false;
    u.mode = Mode::Writing;
}

void start_reading(Unit& u) {
    if (u.mode == Mode::Reading) return;
    check_write(u, flush_pending(u));
    u.head = u.tail = 0;
    u.mode = Mode::Reading;
}

void before_output(Unit& u) {
    if (u.standard && u.fd == STDERR_FILENO) flush_standard_output();
}

void after_output(Unit& u) {
    if (u.prompt) check_write(u, flush_pending(u));
}

// Appends the pieces to the unit's buffer, or writes them straight out (after the pending bytes)
// when they would not fit.
void put_bytes(Unit& u, iovec* iov, int count) {
    if (u.failed) return;
    std::size_t total = 0;
    for (int i = 0; i < count; ++i) total += iov[i].iov_len;
    if (u.tail + total > kBufferBytes) check_write(u, flush_pending(u));
    if (total <= kBufferBytes) {
        char* b = u.buffer();
        for (int i = 0; i < count; ++i) {
            if (iov[i].iov_len == 0) continue;
            std::memcpy(b + u.tail, iov[i].iov_base, iov[i].iov_len);
            u.tail += iov[i].iov_len;
        }
        return;
    }
    check_write(u, write_all(u.fd, iov, count));
}

// One read system call into dst; 0 at the end of the file.
std::size_t read_some(Unit& u, char* dst, std::size_t n) {
    if (u.standard) flush_standard_output();  // a prompt is on the screen before the answer is awaited
    for (;;) {
        ssize_t got = ::read(u.fd, dst, n);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) read_failed(u.lu, ReadFault::system, errno);
    }
}

// Refills an emptied read buffer; false at the end of the file.
bool refill(Unit& u) {
    u.head = 0;
    u.tail = read_some(u, u.buffer(), kBufferBytes);
    return u.tail > 0;
}

// Takes n bytes into dst (dst null: skips them); returns the count taken, short only at the end of
// the file. Large transfers go straight between the file and dst.
std::size_t take_bytes(Unit& u, char* dst, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        std::size_t avail = u.tail - u.head;
        if (avail > 0) {
            std::size_t k = std::min(avail, n - done);
            if (dst) std::memcpy(dst + done, u.buf.get() + u.head, k);
            u.head += k;
            done += k;
            continue;
        }
        std::size_t want = n - done;
        if (want >= kBufferBytes / 2) {
            if (!dst && u.regular) {  // skip without reading; a short file shows at the next read
                if (::lseek(u.fd, static_cast<off_t>(want), SEEK_CUR) < 0) read_failed(u.lu, ReadFault::system, errno);
                return n;
            }
            if (dst) {
                std::size_t got = read_some(u, dst + done, want);
                if (got == 0) break;
                done += got;
                continue;
            }
        }
        if (!refill(u)) break;
    }
    return done;
}

// Reads the leading marker of an unformatted subrecord: true with its byte count and whether further
// subrecords follow (a negative marker), false at the end of the file.
bool record_start(Unit& u, uint32_t& count, bool& continued) {
    start_reading(u);
    if (u.at_end) return false;
    char marker[4];
    std::size_t got = take_bytes(u, marker, 4);
    if (got == 0) {
        u.at_end = true;
        return false;
    }
    if (got < 4) read_failed(u.lu, ReadFault::incomplete);
    int32_t value;
    std::memcpy(&value, marker, 4);
    if (value == std::numeric_limits<int32_t>::min()) read_failed(u.lu, ReadFault::markers);
    continued = value < 0;
    count = static_cast<uint32_t>(continued ? -value : value);
    return true;
}

// The trailing marker of a subrecord of COUNT bytes: negative exactly when subrecords came before it.
void record_end(Unit& u, uint32_t count, bool after_first) {
    char marker[4];
    if (take_bytes(u, marker, 4) < 4) read_failed(u.lu, ReadFault::incomplete);
    int32_t trailing;
    std::memcpy(&trailing, marker, 4);
    const int64_t want = after_first ? -int64_t{count} : int64_t{count};
    if (trailing != want) read_failed(u.lu, ReadFault::markers);
}

// Reads one whole record, subrecord after subrecord, handing each subrecord's bytes to
// TAKE(count) (which must consume exactly COUNT bytes of the unit); false at the end of the file.
template <class Take>
bool read_subrecords(Unit& u, Take take) {
    uint32_t count;
    bool continued;
    if (!record_start(u, count, continued)) return false;
    for (bool first = true;; first = false) {
        take(count);
        record_end(u, count, !first);
        if (!continued) return true;
        if (!record_start(u, count, continued)) read_failed(u.lu, ReadFault::incomplete);
    }
}

Unit& need_direct(int lu) {
    Unit& u = need(lu);
    if (u.access != Access::Direct) fatal(lu, "direct-access transfer on a sequential unit");
    return u;
}

// Byte offset of direct record rec, or -1 when it is not a valid record number.
int64_t record_offset(const Unit& u, int64_t rec) {
    if (rec < 1 || rec - 1 > std::numeric_limits<int64_t>::max() / u.recl) return -1;
    return (rec - 1) * u.recl;
}

void add_standard(int lu, int fd, std::string path) {
    auto u = std::make_unique<Unit>();
    u->lu = lu;
    u->fd = fd;
    u->path = std::move(path);
    u->standard = true;
    u->can_write = fd != STDIN_FILENO;
    // The terminal's lines go out one by one, also into a pipe or a log file, so that a run that is
    // killed leaves what it had said.
    u->prompt = fd != STDIN_FILENO;
    units()[lu] = std::move(u);
}

// Closes a unit without reporting; 0 or the errno of the first failure.
int release(int lu, bool keep) {
    auto& t = units();
    auto it = t.find(lu);
    if (it == t.end()) return 0;
    std::unique_ptr<Unit> u = std::move(it->second);
    t.erase(it);
    int status = flush_pending(*u);
    if (u->standard) return status;
    if (::close(u->fd) != 0 && status == 0) status = errno;
    if (!keep && ::unlink(u->disk.c_str()) != 0 && status == 0) status = errno;
    return status;
}

std::string program_name() {
    const auto& words = arg_words();
    std::string name = words.empty() ? std::string(program_invocation_short_name) : words[0];
    auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

void write_stderr(std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Flushes and closes every unit without reporting; the process is about to end.
void close_quietly() {
    ending = true;
    for (auto& [lu, u] : units())
        if (u->standard) flush_pending(*u);
    while (!units().empty()) release(units().begin()->first, true);
    discard_all_staged();
}

// Every byte of TEXT on descriptor FD with plain system calls; false on failure.
bool write_raw(int fd, const char* text, std::size_t n) {
    while (n > 0) {
        const ssize_t k = ::write(fd, text, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        text += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

}  // namespace

void initialise() {
    Guard g;
    if (initialised) return;
    initialised = true;
    add_standard(kStderrUnit, STDERR_FILENO, "/dev/stderr");
    add_standard(kStdinUnit, STDIN_FILENO, "/dev/stdin");
    add_standard(kStdoutUnit, STDOUT_FILENO, "/dev/stdout");
    if (!shutdown_registered) std::atexit(close_all);
    shutdown_registered = true;
}

void set_args(int argc, char** argv) {
    auto& words = arg_words();
    words.assign(argv, argv + argc);
}

int arg_count() { return static_cast<int>(arg_words().size()); }

std::string arg(int i) {
    const auto& words = arg_words();
    return i >= 0 && i < static_cast<int>(words.size()) ? words[i] : std::string();
}

int open_unit(int lu, const std::string& path, const OpenOptions& opts) {
    Guard g;
    initialise();
    close_unit(lu);
    int status = 0;
    if (lu < 0 || path.empty() || (opts.access == Access::Direct && opts.recl <= 0)) status = EINVAL;
    int fd = -1;
    if (status == 0) {
        int create = 0;
        switch (opts.status) {
            case Status::Unknown:
                create = O_CREAT;
                break;
            case Status::Old:
                create = 0;
                break;
            case Status::New:
                create = O_CREAT | O_EXCL;
                break;
            case Status::Replace:
                create = O_CREAT | O_TRUNC;
                break;
        }
        int access = opts.read_only ? O_RDONLY : O_RDWR;
        // An input opened without waiting: a FIFO with no writer would block the open for reading.
        if (opts.regular_only) create |= O_NONBLOCK;
        std::string disk = path;
        int kept = -1;  // the temporary's descriptor from its exclusive creation
        // A file the user keeps from writing is not replaced by a staged copy either: it opens as below.
        const bool staged =
            opts.staged && !opts.read_only && !(::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0);
        if (staged) {
            // The file itself is only read (when it is copied); the bytes written go to its temporary.
            struct stat old {};
            if (opts.regular_only && ::stat(path.c_str(), &old) == 0 && !S_ISREG(old.st_mode)) {
                status = kNotRegularFile;
            } else if (opts.status == Status::Old && ::access(path.c_str(), F_OK) != 0) {
                status = errno;
            } else if (opts.status == Status::New && ::lstat(path.c_str(), &old) == 0) {
                status = EEXIST;  // as the exclusive creation of an unstaged opening
            } else {
                disk = stage_file(path, opts.status != Status::Replace);
                if (disk.empty()) status = errno;
                if (status == 0) kept = take_staged_descriptor(path);
            }
            // The temporary is written through the descriptor of its exclusive creation. One whose descriptor a
            // unit took already is opened again without following a link at its name; one that is not the running
            // user's is then refused below.
            create = (create & ~(O_EXCL | O_NONBLOCK)) | O_NOFOLLOW;
        }
        int reason = 0;
        if (status == 0) {
            fd = kept >= 0 ? kept : ::open(disk.c_str(), access | create | O_CLOEXEC, 0666);
            // A file the user may only read still opens, for reading, as an input file would; a write on it
            // is then reported with this reason.
            if (fd < 0 && !opts.read_only && !staged && (errno == EACCES || errno == EROFS || errno == EPERM) &&
                (opts.status == Status::Unknown || opts.status == Status::Old)) {
                reason = errno;
                fd = ::open(path.c_str(), O_RDONLY | create | O_CLOEXEC, 0666);
                if (fd >= 0) access = O_RDONLY;
            }
        }
        struct stat st {};
        if (status != 0) {
        } else if (fd < 0) {
            // A folder opened for writing fails at once: it is not the regular file an input must be.
            status = opts.regular_only && errno == EISDIR ? kNotRegularFile : errno;
        } else if (::fstat(fd, &st) != 0) {
            status = errno;
            ::close(fd);
        } else if (opts.regular_only && !S_ISREG(st.st_mode)) {
            status = kNotRegularFile;
            ::close(fd);
        } else if (S_ISDIR(st.st_mode)) {
            status = EISDIR;
            ::close(fd);
        } else if (opts.create_mode >= 0 && (create & O_EXCL) != 0 &&
                   ::fchmod(fd, static_cast<mode_t>(opts.create_mode)) != 0) {
            status = errno;
            ::close(fd);
        } else if (staged && st.st_uid != ::geteuid()) {
            status = EEXIST;  // another user's file at the temporary's name: not written into
            ::close(fd);
        } else if (opts.regular_only && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
            status = errno;
            ::close(fd);
        } else {
            auto u = std::make_unique<Unit>();
            u->lu = lu;
            u->fd = fd;
            u->path = path;
            u->disk = disk;
            u->staged = staged;
            u->read_only_reason = reason;
            u->access = opts.access;
            u->form = opts.form;
            u->recl = opts.recl;
            u->can_write = access == O_RDWR;
            u->regular = S_ISREG(st.st_mode);
            u->prompt = ::isatty(fd) == 1;
            units()[lu] = std::move(u);
        }
        if (status != 0 && staged && !disk.empty() && disk != path) discard_staged(path);
    }
    errno = status == kNotRegularFile ? EINVAL : status;
    return status;
}

bool is_open(int lu) {
    Guard g;
    return find(lu) != nullptr;
}

std::string unit_path(int lu) {
    Guard g;
    Unit* u = find(lu);
    return u ? u->path : std::string();
}

int close_unit(int lu, bool keep) {
    Guard g;
    // With a write-failure handler, output that cannot be written is reported while the unit is open.
    Unit* u = find(lu);
    if (u && failure_handler && !u->standard) check_write(*u, flush_pending(*u));
    const bool staged = u && u->staged;
    const std::string path = u ? u->path : std::string();
    int status = release(lu, keep);
    if (staged) {
        if (status == 0 && keep)
            status = commit_staged(path);
        else
            discard_staged(path);
    }
    if (status != 0) errno = status;
    return status;
}

void close_all() {
    Guard g;
    if (ending) return;
    // Standard output first, so that the order on a shared log stays as written.
    flush_standard_output();
    int failed_lu = 0, failure = 0;
    std::string failed_path;
    while (!units().empty()) {
        auto& [lu, u] = *units().begin();
        int unit = lu;
        std::string path = u->path;
        int status = release(unit, true);
        if (status != 0 && failure == 0) {
            failure = status;
            failed_lu = unit;
            failed_path = path;
        }
    }
    initialised = false;  // a later transfer on 0, 5 or 6 finds the standard streams connected again
    // The staged files become their files at a successful end, every one of them under this one hold.
    if (exit_success && failure == 0)
        if (const CommitFailure f = commit_all_staged(true); f.status != 0) {
            failure = f.status;
            failed_path = f.path;
            failed_lu = -1;
        }
    discard_pending_staged();
    if (failure != 0) {  // output that never reached its file is a failed run, not a quiet success
        ending = true;
        write_stderr(program_name() + ": unit " + std::to_string(failed_lu) + " (file " + failed_path +
                     "): write error: " + system_text(failure) + "\n");
        run_end_hooks();
        end_process_at_once(2);
    }
    run_end_hooks();
}

CommitFailure commit_at_successful_end() {
    Guard g;
    // The staged units still open are complete: their output is sent (a failure goes to the write-failure
    // handler) and their descriptors closed, their temporaries left for the commit of the whole group.
    std::vector<int> open;
    for (const auto& [lu, u] : units())
        if (u->staged) open.push_back(lu);
    for (const int lu : open) {
        Unit& u = *units()[lu];
        check_write(u, flush_pending(u));
        const std::string path = u.path;
        if (const int status = release(lu, true); status != 0) {
            discard_pending_staged();
            return {status, path, CommitFailure::Left::as_before, {}};
        }
    }
    return commit_all_staged(true);
}

void flush_all() {
    Guard g;
    flush_standard_output();
    for (auto& [lu, u] : units()) check_write(*u, flush_pending(*u));
}

void on_write_failure(WriteFailureHandler handler) {
    Guard g;
    failure_handler = handler;
}

std::string_view read_fault_text(ReadFault fault) {
    switch (fault) {
        case ReadFault::incomplete:
            return "incomplete record at the end of the file";
        case ReadFault::markers:
            return "record length markers do not match";
        case ReadFault::short_record:
            return "read list longer than the record";
        case ReadFault::long_record:
            return "record longer than its layout";
        case ReadFault::past_end:
            return "read beyond end of file";
        case ReadFault::system:
            return "read error";
        case ReadFault::not_finite:
            return "value not finite";
        case ReadFault::not_regular:
            return "not a regular file";
        case ReadFault::trailing_data:
            return "data after the last record";
    }
    return "read error";
}

void on_read_failure(ReadFailureHandler handler) {
    Guard g;
    read_handler = handler;
}

void read_failed(int lu, ReadFault fault, int err) {
    Guard g;
    Unit* u = find(lu);
    // The terminal's input, and a failure met while the handler prints (the message file is read
    // too), end with the layer's own report.
    if (read_handler && u && !u->standard && !handling_read_failure && !ending) {
        handling_read_failure = true;
        read_handler(lu, u->path, fault, err);
    }
    std::string what(read_fault_text(fault));
    if (fault == ReadFault::system) what += ": " + system_text(err);
    fatal(lu, what);
}

void on_process_end(void (*hook)()) {
    Guard g;
    for (int i = 0; i < end_hook_count; ++i)
        if (end_hooks[i] == hook) return;
    if (end_hook_count < kMaxEndHooks) end_hooks[end_hook_count++] = hook;
}

void run_end_hooks() {
    if (end_hooks_run) return;
    end_hooks_run = 1;
    for (int i = 0; i < end_hook_count; ++i) end_hooks[i]();
}

bool hold_for_end(std::chrono::milliseconds wait) {
    if (!take_lock_for_end(wait)) return false;
    lock_held_for_end = true;
    ending = true;  // the last lines are written as well as can be, without reports
    return true;
}

void finish_interrupted(int code) {
    if (lock_held_for_end)
        close_quietly();
    else
        remove_temps_at_end();  // another thread holds the lock and may be changing the table
    run_end_hooks();
    ::_exit(code);
}

void crash_flush() {
    for (auto& [lu, u] : units())
        if (u->mode == Mode::Writing && u->tail > 0 && !u->failed && u->buf) {
            write_raw(u->fd, u->buf.get(), u->tail);
            u->tail = 0;
        }
    remove_temps_at_end();
    run_end_hooks();
}

void flush(int lu) {
    Guard g;
    Unit* u = find(lu);
    if (!u) return;
    before_output(*u);
    check_write(*u, flush_pending(*u));
}

void rewind(int lu) {
    Guard g;
    Unit* u = find(lu);
    if (!u || u->access != Access::Sequential) return;
    check_write(*u, flush_pending(*u));
    u->at_end = false;
    if (u->standard) return;  // a stream cannot go back; only its end condition is cleared
    if (::lseek(u->fd, 0, SEEK_SET) < 0) fatal(lu, "cannot rewind: " + system_text(errno));
    u->head = u->tail = 0;
    u->mode = Mode::Idle;
}

void write_line(int lu, std::string_view line) {
    Guard g;
    Unit& u = need_sequential(lu, Form::Formatted);
    start_writing(u);
    before_output(u);
    char newline = '\n';
    iovec iov[2] = {{const_cast<char*>(line.data()), line.size()}, {&newline, 1}};
    put_bytes(u, iov, 2);
    ++u.lines;
    after_output(u);
}

OutputMark output_mark(int lu) {
    Guard g;
    const Unit* u = find(lu);
    return u ? OutputMark{u->opening, u->lines} : OutputMark{};
}

int read_line(int lu, std::string& line) {
    Guard g;
    line.clear();
    Unit& u = need_sequential(lu, Form::Formatted);
    start_reading(u);
    if (u.at_end) return -1;
    bool any = false;
    for (;;) {
        if (u.head == u.tail && !refill(u)) break;
        const char* from = u.buf.get() + u.head;
        std::size_t avail = u.tail - u.head;
        auto* nl = static_cast<const char*>(std::memchr(from, '\n', avail));
        std::size_t k = nl ? static_cast<std::size_t>(nl - from) : avail;
        line.append(from, k);
        any = true;
        u.head += nl ? k + 1 : k;
        if (nl) break;
    }
    if (!any) {
        u.at_end = true;
        return -1;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return 0;  // a last line without its line feed still counts
}

void write_record(int lu, std::span<const std::byte> data) { write_record(lu, data, kMaxSubrecordBytes); }

void write_record(int lu, std::span<const std::byte> data, uint32_t max_subrecord) {
    Guard g;
    Unit& u = need_sequential(lu, Form::Unformatted);
    if (max_subrecord == 0 || max_subrecord > kMaxSubrecordBytes) max_subrecord = kMaxSubrecordBytes;
    start_writing(u);
    // One subrecord, or several: the leading marker negated while more follow, the trailing marker
    // negated after the first. An empty record is one subrecord of 0 bytes.
    std::size_t done = 0;
    do {
        const auto len = static_cast<uint32_t>(std::min<std::size_t>(data.size() - done, max_subrecord));
        const bool more = done + len < data.size();
        const int32_t lead = more ? -static_cast<int32_t>(len) : static_cast<int32_t>(len);
        const int32_t trail = done > 0 ? -static_cast<int32_t>(len) : static_cast<int32_t>(len);
        iovec iov[3] = {{const_cast<int32_t*>(&lead), 4},
                        {const_cast<std::byte*>(data.data() + done), len},
                        {const_cast<int32_t*>(&trail), 4}};
        put_bytes(u, iov, 3);
        done += len;
    } while (done < data.size());
    after_output(u);
}

int read_record(int lu, std::vector<std::byte>& data) {
    Guard g;
    Unit& u = need_sequential(lu, Form::Unformatted);
    data.clear();
    const bool found = read_subrecords(u, [&](uint32_t count) {
        // The record grows with the bytes read, a piece at a time, never by its marker alone: a
        // damaged marker that announces gigabytes in a short file ends with the report below, not
        // with the memory exhausted first.
        for (std::size_t left = count; left > 0;) {
            const std::size_t piece = std::min(left, kRecordPieceBytes);
            const std::size_t at = data.size();
            data.resize(at + piece);
            if (take_bytes(u, reinterpret_cast<char*>(data.data() + at), piece) < piece)
                read_failed(lu, ReadFault::incomplete);
            left -= piece;
        }
    });
    return found ? 0 : -1;
}

int read_record(int lu, std::span<std::byte> data) { return read_record(lu, data, false); }

int read_record(int lu, std::span<std::byte> data, bool exact) {
    Guard g;
    Unit& u = need_sequential(lu, Form::Unformatted);
    std::size_t filled = 0, total = 0;
    const bool found = read_subrecords(u, [&](uint32_t count) {
        total += count;
        const std::size_t into = std::min<std::size_t>(count, data.size() - filled);
        if (take_bytes(u, reinterpret_cast<char*>(data.data() + filled), into) < into ||
            take_bytes(u, nullptr, count - into) < count - into)
            read_failed(lu, ReadFault::incomplete);
        filled += into;
    });
    if (!found) return -1;
    if (filled < data.size()) read_failed(lu, ReadFault::short_record);
    if (exact && total > data.size()) read_failed(lu, ReadFault::long_record);
    return 0;
}

int64_t bytes_after(int lu) {
    Guard g;
    Unit* u = find(lu);
    if (!u || u->standard || !u->regular) return 0;
    struct stat st;
    const off_t at = logical_position(*u);
    if (at < 0 || ::fstat(u->fd, &st) != 0) return 0;
    return std::max<int64_t>(0, static_cast<int64_t>(st.st_size) - static_cast<int64_t>(at));
}

int write_direct(int lu, int64_t rec, std::span<const std::byte> data) {
    const std::span<const std::byte> parts[1] = {data};
    return write_direct_parts(lu, rec, parts);
}

int write_direct_parts(int lu, int64_t rec, std::span<const std::span<const std::byte>> parts) {
    Guard g;
    Unit& u = need_direct(lu);
    int64_t offset = record_offset(u, rec);
    Pieces pieces(parts);
    int status = 0;
    if (!u.can_write)
        status = u.read_only_reason != 0 ? (u.write_error = u.read_only_reason) : EBADF;
    else if (offset < 0 || static_cast<int64_t>(pieces.bytes()) > u.recl)
        status = EINVAL;
    if (status == 0) {
        // A formatted record is blank-filled to its length; an unformatted one keeps what was there.
        std::string padded;
        std::size_t total = pieces.bytes();
        if (u.form == Form::Formatted && static_cast<int64_t>(total) < u.recl) {
            padded.reserve(static_cast<std::size_t>(u.recl));
            for (const auto& p : parts) padded.append(reinterpret_cast<const char*>(p.data()), p.size());
            padded.resize(static_cast<std::size_t>(u.recl), ' ');
            const std::span<const std::byte> whole[1] = {std::as_bytes(std::span(padded))};
            pieces = Pieces(std::span<const std::span<const std::byte>>(whole));
            total = pieces.bytes();
        }
        iovec* iov = pieces.data();
        int count = pieces.count();
        int64_t at = offset;
        while (count > 0 && status == 0) {
            ssize_t n = ::pwritev(u.fd, iov, piece_limit(count), at);
            if (n < 0) {
                if (errno != EINTR) status = errno;
                continue;
            }
            at += n;
            advance(iov, count, static_cast<std::size_t>(n));
        }
        // The file holds the whole record even when its tail was never written.
        struct stat st {};
        if (status == 0 && total < static_cast<std::size_t>(u.recl)) {
            if (::fstat(u.fd, &st) != 0)
                status = errno;
            else if (st.st_size < offset + u.recl && ::ftruncate(u.fd, offset + u.recl) != 0)
                status = errno;
        }
        u.write_error = status;  // a system error that a caller's fatal report should name
    }
    errno = status;
    return status;
}

void read_direct(int lu, int64_t rec, std::span<std::byte> data) {
    const std::span<std::byte> parts[1] = {data};
    read_direct_parts(lu, rec, parts);
}

void read_direct_parts(int lu, int64_t rec, std::span<const std::span<std::byte>> parts) {
    Guard g;
    Unit& u = need_direct(lu);
    int64_t offset = record_offset(u, rec);
    if (offset < 0) fatal(lu, "record number " + std::to_string(rec) + " is not valid");
    Pieces pieces(parts);
    if (static_cast<int64_t>(pieces.bytes()) > u.recl) fatal(lu, "read list longer than the record");
    iovec* iov = pieces.data();
    int count = pieces.count();
    std::size_t left = pieces.bytes();
    int64_t at = offset;
    while (left > 0) {
        ssize_t n = ::preadv(u.fd, iov, piece_limit(count), at);
        if (n < 0) {
            if (errno == EINTR) continue;
            read_failed(lu, ReadFault::system, errno);
        }
        if (n == 0) read_failed(lu, ReadFault::past_end);
        at += n;
        left -= static_cast<std::size_t>(n);
        advance(iov, count, static_cast<std::size_t>(n));
    }
}

int64_t record_length(int lu) {
    Guard g;
    Unit* u = find(lu);
    return u ? u->recl : 0;
}

void RecordIn::take(void* dst, std::size_t n) {
    if (n > remaining()) read_failed(lu_, ReadFault::short_record);
    if (n > 0) std::memcpy(dst, bytes_.data() + pos_, n);
    pos_ += n;
}

RecordIn next_record(int lu) {
    std::vector<std::byte> bytes;
    if (read_record(lu, bytes) < 0) read_failed(lu, ReadFault::past_end);
    return RecordIn(lu, std::move(bytes));
}

void stop(std::string_view text, int code) {
    lock_for_good();
    close_quietly();
    write_stderr("STOP " + std::string(text) + " statement executed\n");
    run_end_hooks();
    end_process_at_once(code);
}

void fatal(int lu, std::string_view what) {
    lock_for_good();
    // A caller's report of a direct-access write that failed is an output failure of the file.
    if (Unit* u = find(lu); u && u->write_error != 0 && failure_handler && !ending && !handling_failure)
        report_failure(*u, u->write_error);
    bool first = !ending;
    ending = true;
    // What the program wrote before the failure comes first on a shared log.
    if (first)
        for (auto& [n, u] : units())
            if (u->standard) flush_pending(*u);
    std::string line = program_name() + ": unit " + std::to_string(lu);
    if (Unit* u = find(lu); u && !u->standard) line += " (file " + u->path + ")";
    write_stderr(line + ": " + std::string(what) + "\n");
    if (first) close_quietly();
    run_end_hooks();
    end_process_at_once(2);
}

void set_end_hook(EndHook hook) { end_hook = hook; }

void end_process(int code) {
    exit_success = code == 0;
    if (end_hook) {
        ending = false;
        handling_read_failure = false;
        end_hook(code);
    }
    std::exit(code);
}

void end_process_at_once(int code) {
    if (end_hook) {
        ending = false;
        handling_read_failure = false;
        end_hook(code);
    }
    ::_exit(code);
}

}  // namespace zeb::rio
