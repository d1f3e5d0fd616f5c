// The unit pool and the routines that open, test, close and delete the files of logical names; the
// input openings look for the package's message and standard files in their installation
// directories. Apart from the presence tests, every routine succeeds or ends the run.
#include "runtime/units.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/block_files.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/file_names.h"
#include "runtime/fortran_format.h"
#include "runtime/output_faults.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"

namespace zeb {

namespace {

constexpr int32_t kStdout = 6;          // the unit of the opening diagnostics, whatever lunit says
constexpr std::size_t kEnvChars = 254;  // characters of an installation directory that count
constexpr int kDeleteAttempts = 10;

// Fresh: a formatted file written afresh in place (a listing, a pattern file), at the file the name's links lead to.
enum class Opening { Sequential, Direct, Input, Fresh };

// The file name that modnam left, cut before its first blank searched from the second character.
std::string cut_current_name() {
    const std::string_view v = vaxvm1.current_file.view();
    const auto p = v.find(' ', 1);
    return std::string(v.substr(0, p == std::string_view::npos ? v.size() : p));
}

// The installation directory named by VAR, at most 254 characters, trailing blanks dropped. Unset
// or blank ends the run through fin.
std::string installation_dir(std::string_view var) {
    const char* v = std::getenv(std::string(var).c_str());
    std::string dir = v ? v : "";
    if (dir.size() > kEnvChars) dir.resize(kEnvChars);
    const auto last = dir.find_last_not_of(' ');
    dir.resize(last == std::string::npos ? 0 : last + 1);
    if (dir.empty()) {
        rio::write_line(kStdout, fmt::free_form("The environment variable " + std::string(var) + " is empty..."));
        fin();
    }
    return dir;
}

// The installation directory variable of a reserved name, or empty for any other name. PREFIX:
// the name only needs to begin with the reserved name (the openings), else it must equal it.
std::string_view reserved_dir_var(std::string_view name, bool prefix) {
    auto is = [&](std::string_view reserved) {
        return prefix ? name.substr(0, reserved.size()) == reserved : name == reserved;
    };
    if (is("vorne.msg") || is("vorne.std")) return "VORNE_DIR";
    if (is("zeb.msg")) return "ZEB_DIR";
    return {};
}

// Reserved names live in their installation directory; other names stay as built.
std::string installed_path(const std::string& name, bool prefix) {
    const std::string_view var = reserved_dir_var(name, prefix);
    if (var.empty()) return name;
    return installation_dir(var) + "/" + name;
}

void open_file(std::string_view lname, int32_t recl, char form, int32_t& lu, Opening kind, int create_mode = -1) {
    if (lu == 0) taklu(lu);
    rio::OpenOptions opts;
    opts.form = form == 'U' ? rio::Form::Unformatted : rio::Form::Formatted;
    opts.access = kind == Opening::Direct ? rio::Access::Direct : rio::Access::Sequential;
    opts.status = rio::Status::Unknown;
    if (kind == Opening::Direct) opts.recl = recl;
    opts.staged = kind != Opening::Input && staged_name(lname);
    modnam(lname);
    std::string path(current_path());
    if (kind == Opening::Input) path = installed_path(path, true);
    // Created as a new file where the name's links lead, never opening what came there since the earlier file
    // was deleted (another user's file, a link), with the earlier file's permissions.
    if (kind == Opening::Fresh) {
        path = rio::walk_links(path).resolved;
        opts.status = rio::Status::New;
        opts.create_mode = create_mode;
    }
    // An input file (the command file, a macro file, the message file) is only ever read: opened for
    // reading, no unit mix-up can write into it. It must be a regular file: a FIFO is refused instead of
    // waited on for a writer that never comes. Any other file that refuses writing still opens, for reading
    // (the input of an earlier stage), and a write on it is refused with the reason (record_io.h).
    opts.read_only = kind == Opening::Input;
    opts.regular_only = kind == Opening::Input;
    // A file of the job: another user's link on the way to it, come since the job was opened, is not followed.
    if (kind != Opening::Input) refuse_foreign(path);

    const int status = rio::open_unit(lu, path, opts);
    if (status == 0) return;
    if (status == rio::kNotRegularFile) inperr(path, rio::ReadFault::not_regular);
    const int err = errno;
    if (opts.staged) path = staged_fault_path(path);
    if (kind == Opening::Direct) {
        errlv0("OPNFD   ");
        opnerr(path, err);
    }
    const bool input = kind == Opening::Input;
    rio::write_line(kStdout, fmt::free_form("IOSTAT =", status, input ? " in OPNFSR..." : " in OPNFS..."));
    errno = err;
    report_system_error(input ? "OPNFSR" : "OPNFS");
    errlv0(input ? "OPNFSR  " : "OPNFS   ");
    opnerr(path, err);
}

}  // namespace

void taklu(int32_t& lu) {
    for (int32_t i = 0; i < program_profile.pool_units; ++i) {
        if (luused[i] == 0) {
            luused[i] = ludisp[i];
            lu = ludisp[i];
            return;
        }
    }
    errlv0("TAKLU   ");
    G77_exit_0(1);
}

void letlu(int32_t& lu) {
    for (int32_t i = 0; i < program_profile.pool_units; ++i) {
        if (luused[i] == lu) {
            luused[i] = 0;
            lu = 0;
            return;
        }
    }
}

void opnfs(std::string_view lname, int32_t recl, char form, int32_t& lu) {
    open_file(lname, recl, form, lu, Opening::Sequential);
}

void opnfsw(std::string_view lname, int32_t recl, int32_t& lu) {
    modnam(lname);
    const std::string name = cut_current_name();
    // Another user's link on the way, or another user's file at the name: refused before anything is deleted.
    refuse_foreign(name, rio::NameKind::file);
    constexpr mode_t kModeBits = S_IRWXU | S_IRWXG | S_IRWXO;
    int mode = -1;
    struct stat st {};
    if (::lstat(rio::walk_links(name).resolved.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        mode = static_cast<int>(st.st_mode & kModeBits);
    lu = 0;
    if (presnt(lname) == 1) {
        del(lname);
    } else if (mode >= 0) {
        // A file the user may not write (a read-only listing) stays: its first write is refused (OUTERR 3).
        open_file(lname, recl, 'F', lu, Opening::Sequential);
        return;
    }
    open_file(lname, recl, 'F', lu, Opening::Fresh, mode);
}

void opnfd(std::string_view lname, int32_t recl, char form, int32_t& lu) {
    open_file(lname, recl, form, lu, Opening::Direct);
}

void opnfsr(std::string_view lname, int32_t recl, char form, int32_t& lu) {
    open_file(lname, recl, form, lu, Opening::Input);
}

void clsf(int32_t& lu) {
    if (lu == 0) return;
    // A pool unit may serve as the key of a block file: a read of record 0 closes it.
    frdblk(vaxvm1.job.view(), Name8().view(), 0, nullptr, 0, lu);
    const std::string path = rio::unit_path(lu);
    if (rio::is_open(lu) && rio::close_unit(lu, true) != 0) {
        const int err = errno;
        errlv0("CLSF    ");
        outerr(path, err);
    }
    letlu(lu);
}

void opnfi(std::string_view lname, int32_t recl, char form, char access, int32_t& lu, bool rewritten) {
    if (lu == 0) taklu(lu);
    rio::OpenOptions opts;
    opts.form = form == 'U' ? rio::Form::Unformatted : rio::Form::Formatted;
    opts.access = access == 'D' ? rio::Access::Direct : rio::Access::Sequential;
    opts.status = rio::Status::Old;
    if (access == 'D') opts.recl = recl;
    opts.read_only = !rewritten;
    opts.regular_only = true;
    opts.staged = rewritten;
    modnam(lname);
    const std::string path = cut_current_name();
    // A file the user keeps from writing is not replaced by its rewritten copy.
    if (rewritten && ::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) {
        const int err = errno;
        errlv0("OPNFI   ");
        opnerr(path, err);
    }
    refuse_foreign(path);  // as in open_file
    const int status = rio::open_unit(lu, path, opts);
    if (status == 0) return;
    if (status == rio::kNotRegularFile) inperr(path, rio::ReadFault::not_regular);
    const int err = errno;
    errlv0("OPNFI   ");
    opnerr(rewritten ? staged_fault_path(path) : path, err);
}

int32_t prsnti(std::string_view lname) {
    modnam(lname);
    const std::string path = cut_current_name();
    if (::access(path.c_str(), R_OK) == 0) return 1;
    // A file that is there but cannot be read (its permissions, or its folder's) is no missing file: taken
    // for one, an unreadable PRESB was left out of a run that ended with 0.
    const int err = errno;
    if (err != ENOENT && err != ENOTDIR) inperr(path, rio::ReadFault::system, err);
    return 0;
}

void chkwrt(std::string_view lname) {
    modnam(lname);
    const std::string path = cut_current_name();
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) outerr(path, errno);
}

void chkreg(std::string_view lname) {
    modnam(lname);
    const std::string path = cut_current_name();
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) inperr(path, rio::ReadFault::not_regular);
}

namespace {

constexpr std::string_view kStaged[] = {"MATA",  "MATB",   "PRESB",  "PRESM",  "VECS",   "MATBX",  "MATBY",
                                        "MATBZ", "VECALP", "MEQAP",  "UXMONO", "UYMONO", "UZMONO", "MADEBY",
                                        "DEFI",  "CHAMP0", "CHAMP1", "CHAMP2", "CHAMP3", "CHAMP4"};
// kStaged and the records of the bounds and of the monostatic pair, which are opened by their path.
constexpr std::string_view kStagedOrRecords[] = {"MATA",   "MATB",   "PRESB",    "PRESM",    "VECS",   "MATBX",
                                                 "MATBY",  "MATBZ",  "VECALP",   "MEQAP",    "UXMONO", "UYMONO",
                                                 "UZMONO", "MADEBY", "DEFI",     "CHAMP0",   "CHAMP1", "CHAMP2",
                                                 "CHAMP3", "CHAMP4", "MADEBYF1", "MADEBYF2", "MADEBYM"};
// What delend is given (zebvorlink's MATA and MATB, zebap's MATB, the meridian coupling's VECALP, the bound files of
// MATRICES REMOVAL) and the bound records removed with them.
constexpr std::string_view kConsumed[] = {"MATA",    "MATB",    "VECALP",  "MATAF1",  "MATAF2",   "MATBXF1", "MATBXF2",
                                          "MATBYF1", "MATBYF2", "MATBZF1", "MATBZF2", "MADEBYF1", "MADEBYF2"};

}  // namespace

bool staged_name(std::string_view lname) {
    const Name8 name(lname);
    for (std::string_view s : kStaged)
        if (name == s) return true;
    return false;
}

std::span<const std::string_view> staged_names() { return kStagedOrRecords; }
std::span<const std::string_view> consumed_names() { return kConsumed; }

int32_t presnt(std::string_view lname) {
    modnam(lname);
    return filarw(cut_current_name());
}

int32_t prsntr(std::string_view lname) {
    modnam(lname);
    return filaro(installed_path(cut_current_name(), false));
}

void del(std::string_view lname) {
    if (presnt(lname) == 0) {
        errlv0("DEL    1");
        G77_exit_0(1);
    }
    modnam(lname);
    const std::string name = cut_current_name();
    refuse_foreign(name);  // another user's link is neither followed nor deleted
    // A symbolic link at the name stays a link: the regular file it leads to is deleted, and the file the run
    // writes at the name later takes its place through the link.
    std::string gone = name;
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        if (std::string target = rio::linked_file(name); !target.empty()) gone = std::move(target);
    int err = 0;
    for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
        if (::unlink(gone.c_str()) != 0) err = errno;
        if (presnt(lname) == 0) return;
        if (err == EACCES || err == EPERM || err == EROFS) break;  // a refusal: trying again changes nothing
    }
    const int32_t ierr = -1;
    const std::string line = fmt::format(R"((" Can't delete file ",A,", IERR=",I8))", name, ierr);
    if (gksctr.dialog > 0) {
        gksmsg.assign(line);
        gmsg(gksmsg.view(), gksctr.msg_kind);
    }
    delerr(name, err != 0 ? err : EBUSY);
}

void delend(std::string_view lname) {
    // Only an input the note of a cut commit may name (consumed_names) is deleted at the end: any other name is a
    // caller's fault, told as one before anything is deleted.
    if (std::ranges::none_of(kConsumed, [&lname](std::string_view c) { return Name8(lname) == c; }))
        internal_fault("DELEND", lname);
    modnam(lname);
    rio::remove_at_success(cut_current_name());
}

int32_t filaro(std::string_view name) { return ::access(std::string(name).c_str(), R_OK) == 0 ? 1 : 0; }

int32_t filarw(std::string_view name) { return ::access(std::string(name).c_str(), R_OK | W_OK) == 0 ? 1 : 0; }

void fildel(std::string_view name) {
    const std::string path(name);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        report_system_error("fildel: stat");
        return;
    }
    if (std::remove(path.c_str()) != 0) report_system_error("fildel: remove");
}

void report_system_error(std::string_view text) {
    const int err = errno;
    rio::flush(0);  // what unit 0 holds goes out first
    const std::string line = std::string(text) + ": " + std::strerror(err) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace zeb
