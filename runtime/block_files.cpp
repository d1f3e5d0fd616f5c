// Block files: records of a fixed length moved with one positioned system transfer each (pread,
// pwrite, 64-bit offsets, no record layer), or kept in memory as named arrays when INCORE_<name> is set.
#include "runtime/block_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "runtime/file_names.h"
#include "runtime/fixed_text.h"
#include "runtime/fortran_format.h"
#include "runtime/named_arrays.h"
#include "runtime/output_faults.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "runtime/units.h"

namespace zeb {

namespace {

constexpr int32_t kNoFile = -1;  // fdlist: nothing open under the key
constexpr int kFileFlags = O_CREAT | O_RDWR | O_CLOEXEC;
constexpr mode_t kFileMode = 0640;  // owner read and write, group read
constexpr std::string_view kMarkerPrefix = "INCORE_";

// One file held in memory: the record size of its first access, in 4-byte words, and one named array
// per written record.
struct InMemoryFile {
    bool in_use = false;
    int32_t record_words = 0;
    std::array<Anchor<int32_t>, kInMemoryRecords> records;
};

// The in-memory files.
struct Blkadr {
    std::array<InMemoryFile, kInMemoryFiles> slot;
};
Blkadr blkadr;

// Per key LU: kNoFile, a disk descriptor (0 or more), or -(k + 2) for in-memory slot k (0-based).
std::array<int32_t, kBlockKeys> fdlist;
std::array<std::string, kBlockKeys> disk_paths;  // the file of each key open on disk, for the reports
// The exchange file of a key written as a staged file: its name; empty for any other key.
std::array<std::string, kBlockKeys> staged_paths;
bool ifirst = true;
int32_t nclbk = 0;  // in-memory files open

int32_t slot_code(int32_t k) { return -(k + 2); }
int32_t slot_of(int32_t code) { return -code - 2; }

void first_call() {
    if (!ifirst) return;
    ifirst = false;
    fdlist.fill(kNoFile);
}

template <class... A>
void terminal_line(const A&... items) {
    rio::write_line(6, fmt::free_form(items...));
}

[[noreturn]] void abort_run() {
    errtra();
    G77_exit_0(1);
}

void check_key(int32_t lu) {
    if (lu >= 1 && lu <= kBlockKeys) return;
    terminal_line("Invalid value:", lu, " for LU in FRDWRBLK...");
    abort_run();
}

int open_disk(const std::string& path) { return ::open(path.c_str(), kFileFlags, kFileMode); }

// The disk file of LNAME opened under LU; a failure ends the run after the report of CALLER. A staged
// temporary (STAGED) exists already and is never created again here: an interrupted run whose end has just
// removed the temporaries must not leave one behind.
// A staged file is written through the descriptor of its temporary's exclusive creation (KEPT), never opened again
// by its name, which another user's file may have taken meanwhile.
void open_on_disk(const std::string& path, int32_t lu, const char* caller, bool staged = false, int kept = -1) {
    int fd = kept >= 0 ? kept : staged ? ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW) : open_disk(path);
    if (fd < 0) {
        report_system_error(caller);
        terminal_line("Error opening the file ", path);
        abort_run();
    }
    fdlist[lu - 1] = fd;
    disk_paths[lu - 1] = path;
}

// Opens the block file of LNAME under LU: in memory when INCORE_<name> asks for it and a slot is
// free, on disk otherwise. An exchange file opened by a write is written as a staged file, the file of its
// name, when there is one, copied first (a run that adds records to it).
void open_block(std::string_view lname, int32_t nbytes, int32_t lu, bool write) {
    modnam(lname);
    const std::string path(current_path());
    const Name8 name(lname);
    const std::string_view cut = name.view().substr(0, name.view().find(' '));
    const std::string variable = std::string(kMarkerPrefix) + std::string(cut);
    const char* value = std::getenv(variable.c_str());
    if (value != nullptr && !Name8(value).blank() && nclbk < kInMemoryFiles) {
        int32_t k = 0;
        while (blkadr.slot[k].in_use) ++k;
        ++nclbk;
        fdlist[lu - 1] = slot_code(k);
        blkadr.slot[k].in_use = true;
        blkadr.slot[k].record_words = nbytes / 4;
        // The marker on disk; its results are not looked at.
        const std::string marker = std::string(kMarkerPrefix) + name.str();
        int fd = open_disk(path);
        if (fd >= 0) {
            [[maybe_unused]] ssize_t n = ::write(fd, marker.data(), marker.size());
            ::close(fd);
        }
        return;
    }
    if (write && staged_name(lname)) {
        const std::string temp = rio::stage_file(path, true);
        if (temp.empty()) {
            const int err = errno;
            report_system_error("FRDWRBLK");
            terminal_line("Error opening the file ", path);
            opnerr(staged_fault_path(path), err);
        }
        open_on_disk(temp, lu, "FRDWRBLK", true, rio::take_staged_descriptor(path));
        staged_paths[lu - 1] = path;
        disk_paths[lu - 1] = path;  // the reports name the file
        return;
    }
    open_on_disk(path, lu, "FRDWRBLK");
}

void close_block(int32_t lu) {
    const int32_t code = fdlist[lu - 1];
    if (code == kNoFile) return;
    if (code >= 0) {
        int err = ::close(code) == 0 ? 0 : errno;
        fdlist[lu - 1] = kNoFile;
        if (const std::string path = std::exchange(staged_paths[lu - 1], {}); !path.empty()) {
            // Complete: the staged file becomes the file; one that could not be closed is dropped.
            if (err == 0) err = rio::commit_staged(path);
            if (err != 0) {
                rio::discard_staged(path);
                outerr(path, err);
            }
        }
        return;
    }
    InMemoryFile& f = blkadr.slot[slot_of(code)];
    for (int32_t irec = kInMemoryRecords; irec >= 1; --irec) {
        Anchor<int32_t>& rec = f.records[irec - 1];
        if (rec.allocated()) freevs(rec, f.record_words, 4);
    }
    --nclbk;
    f.in_use = false;
    f.record_words = 0;
    fdlist[lu - 1] = kNoFile;
}

// A positioning the system refuses: not a file that can be positioned, or an offset it cannot take.
bool positioning_error(int e) { return e == ESPIPE || e == EINVAL || e == EOVERFLOW || e == ENXIO; }

// The caller's buffer: read into for a read, written from for a write.
struct Transfer {
    bool write;
    std::byte* into;        // a read
    const std::byte* from;  // a write
    int32_t iwr() const { return write ? 1 : 0; }
};

// NBYTES between the buffer and the file at OFFSET: the count moved, -1 on failure (errno set). A
// transfer the system splits goes on until it is complete, at the end of the file, or at an error.
int64_t positioned_transfer(int fd, const Transfer& t, int32_t nbytes, int64_t offset) {
    int64_t done = 0;
    while (done < nbytes) {
        const auto left = static_cast<std::size_t>(nbytes - done);
        ssize_t k = t.write ? ::pwrite(fd, t.from + done, left, offset + done)
                            : ::pread(fd, t.into + done, left, offset + done);
        if (k < 0) {
            if (errno == EINTR) continue;
            return done == 0 ? -1 : done;
        }
        if (k == 0) break;
        done += k;
    }
    return done;
}

void disk_transfer(int fd, const std::string& path, const Transfer& t, int32_t irec, int32_t nbytes) {
    const int64_t offset = static_cast<int64_t>(irec - 1) * nbytes;
    int64_t count = -1;
    if (nbytes < 0)
        errno = EINVAL;  // no offset can be formed from a negative record length
    else
        count = positioned_transfer(fd, t, nbytes, offset);
    if (count < 0 && (nbytes < 0 || positioning_error(errno))) {
        // A record that cannot be positioned is never transferred: the run cannot go on.
        report_system_error("FRDWRBLK (seek)");
        terminal_line("FD,ISIZE,IWR,IREC = ", fd, nbytes, t.iwr(), irec, " in FRDWRBLK...");
        abort_run();
    }
    if (count == nbytes) return;
    const int err = count == -1 ? errno : ENOSPC;  // a write cut short: the disk filled up
    if (count == -1) report_system_error("FRDWRBLK");
    terminal_line("FD,I,IWR,IREC = ", fd, count, t.iwr(), irec, " in FRDWRBLK...");
    if (t.write) {
        terminal_line("FRDWRBLK failed : disk is full, job aborted.");
        errtra();
        outerr(path, err);
    }
}

// The file layer's stop for a file held in memory.
[[noreturn]] void memory_stop(std::string_view text) { rio::stop(text, 1); }

void memory_transfer(int32_t k, const Transfer& t, int32_t irec, int32_t nbytes) {
    InMemoryFile& f = blkadr.slot[k];
    if (irec > kInMemoryRecords) memory_stop("Record number above 800 in FRDWRBLK...");
    Anchor<int32_t>& rec = f.records[irec - 1];
    const int32_t words = nbytes / 4;
    if (!t.write && !rec.allocated()) memory_stop("Unwritten record in FRDBLK.");
    if (nbytes < 0 || words > f.record_words) memory_stop("Record size incorrect in FRDWRBLK...");
    const auto bytes = static_cast<std::size_t>(words) * 4;
    if (!t.write) {
        std::memcpy(t.into, rec.ptr, bytes);
        return;
    }
    if (!rec.allocated()) {
        getsvm(rec, f.record_words, 4);
        if (!rec.allocated()) memory_stop("No more memory available for FWRBLK.");
    }
    std::memcpy(rec.ptr, t.from, bytes);
}

int32_t frdwrblk(std::string_view lname, int32_t irec, const Transfer& t, int32_t nbytes, int32_t lu) {
    check_key(lu);
    first_call();
    if (irec < 1) {
        close_block(lu);
        return 0;
    }
    if (fdlist[lu - 1] == kNoFile) open_block(lname, nbytes, lu, t.write);
    const int32_t code = fdlist[lu - 1];
    if (code >= 0)
        disk_transfer(code, disk_paths[lu - 1], t, irec, nbytes);
    else
        memory_transfer(slot_of(code), t, irec, nbytes);
    return 0;
}

}  // namespace

void drop_block(int32_t lu) {
    check_key(lu);
    first_call();
    const std::string staged = std::exchange(staged_paths[lu - 1], {});
    const std::string path = disk_paths[lu - 1];
    const bool on_disk = fdlist[lu - 1] >= 0;
    close_block(lu);
    if (!staged.empty())
        rio::discard_staged(staged);
    else if (on_disk)
        ::unlink(path.c_str());
}

bool block_file_in_memory(int32_t lu) { return lu >= 1 && lu <= kBlockKeys && fdlist[lu - 1] < kNoFile; }

int32_t fwrblk(std::string_view /*job*/, std::string_view lname, int32_t irec, const void* buf, int32_t nbytes,
               int32_t lu) {
    return frdwrblk(lname, irec, Transfer{true, nullptr, static_cast<const std::byte*>(buf)}, nbytes, lu);
}

int32_t frdblk(std::string_view /*job*/, std::string_view lname, int32_t irec, void* buf, int32_t nbytes, int32_t lu) {
    return frdwrblk(lname, irec, Transfer{false, static_cast<std::byte*>(buf), nullptr}, nbytes, lu);
}

}  // namespace zeb
