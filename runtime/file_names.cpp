// Job name and file naming: the current job name (borrowed for a moment by invnam), the work-file
// table that sends a logical name into the job directory, and modnam, which builds the path of a
// logical name into vaxvm1 for the opening routines and the block files.
#include "runtime/file_names.h"

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <string>

#include "runtime/blocks.h"
#include "runtime/output_faults.h"

namespace zeb {

namespace {

// Work files: kept in the job directory. The last four are plain files of the current directory in
// zebap, whose profile uses only the first 67 entries.
constexpr std::array<std::string_view, 72> kExtd = {
    "SY4",     "SY2",      "SCR",     "PST",     "PAT",     "IDX",    "PAG",    "RST",    "PVD",    "PVI",    "PVS",
    "TRC",     "FFF",      "WRK",     "SCRI",    "SCRS",    "SCRF",   "ISTIF",  "IMASS",  "RENUM",  "IRED",   "IRED2",
    "IVEC",    "HS",       "MATACOL", "MATABLC", "VECMST",  "MAIL",   "CHPB",   "PATFL",  "PRESB",  "MATA",   "MATB",
    "MATBX",   "MATBY",    "SAV1",    "SAV2",    "MTA",     "NPT",    "MATBZ",  "ISTIF2", "MATAF1", "MATAF2", "MATBXF1",
    "MATBXF2", "MATBYF1",  "MATBYF2", "MATBZF1", "MATBZF2", "VECALP", "MATAF",  "MEQAP",  "MATBXF", "MATBZF", "IKTOT",
    "IKTOT2",  "IKTOT3",   "IKTOT4",  "IKTOT5",  "IKTOT6",  "IKTOT7", "IKTOT8", "MUAKR",  "MUAKI",  "BR",     "BI",
    "MUAM",    "MODALRES", "FMO",     "VVPR",    "FRQ",     "MADEBY"};

// A character that ends a name: a blank or a control character.
bool ends_name(char c) { return static_cast<unsigned char>(c) <= 32; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Appends the characters of T up to its first blank or control character, at most N of them.
template <std::size_t N>
void append_name(std::string& out, const Text<N>& t, std::size_t n = N) {
    for (std::size_t i = 0; i < n && !ends_name(t[i]); ++i) out += t[i];
}

}  // namespace

void getjob(Name8& job, int32_t& len) {
    job = vaxvm1.job;
    len = 0;
    while (len < 8 && job[len] != ' ') ++len;
}

void getnam(Name8& job, int32_t& len) {
    job = vaxvm1.job;
    len = 0;
    while (len < 8 && !ends_name(job[len])) ++len;
}

void invnam(int32_t mode, std::string_view name) {
    if (mode == 1) {
        stonam = vaxvm1.job;
        vaxvm1.job = Name8(name);
    } else {
        vaxvm1.job = stonam;
    }
}

void modnam(std::string_view lname) {
    chkdir(lname);
    std::string path;
    if (vaxvm2.work_file == 1) append_name(path, vaxvm1.jobdir);
    const std::size_t dir_len = path.size();
    append_name(path, vaxvm1.job);
    path += '.';
    append_name(path, Name8(lname));

    // VORNE_UPCASE "1" keeps the job and logical names as they are (upper case), except for the
    // package's own job VORNE; the job directory is always lower case.
    const char* up = std::getenv("VORNE_UPCASE");
    const bool keep_case = up && up[0] == '1' && !(vaxvm1.job == "VORNE");
    const std::size_t n = keep_case ? dir_len : path.size();
    for (std::size_t i = 0; i < n; ++i) path[i] = lower(path[i]);
    vaxvm1.current_file.assign(path);
}

void chkdir(std::string_view lname) {
    vaxvm2.work_file = 0;
    const Name8 name(lname);
    if (name.same_start("MATDIR", 6) || name.same_start("MTDRSM", 6)) {
        vaxvm2.work_file = 1;
    } else {
        const auto count = static_cast<std::size_t>(program_profile.work_file_names);
        for (std::size_t i = 0; i < count && i < kExtd.size(); ++i) {
            if (name == kExtd[i]) {
                vaxvm2.work_file = 1;
                break;
            }
        }
    }
    if (vaxvm2.work_file == 1) diron(vaxvm1.job.view());
}

void diron(std::string_view job) {
    std::string dir;
    const Name8 name(job);
    for (std::size_t i = 0; i < 8 && !ends_name(name[i]); ++i) dir += lower(name[i]);
    vaxvm1.jobdir.assign(dir + "/");
    // A folder that another user made at that name, or a link of another user's there, is neither written nor read
    // (whoever made it may put their own files in it): the run is refused, also when one came as it made its own.
    refuse_foreign(dir, rio::NameKind::folder);
    struct stat st;
    // A plain file of that name is left alone; a program that writes no file does not make the folder.
    if (::stat(dir.c_str(), &st) != 0 && program_profile.writes_files) {
        makdir(dir);
        refuse_foreign(dir, rio::NameKind::folder);
    }
    vaxvm2.work_file = 1;
}

// On Linux the separator for directory creation is "/" itself, so the path goes to the system as
// given; the directory is created with mode 0777 (less the umask).
int32_t makdir(std::string_view path) { return ::mkdir(std::string(path).c_str(), 0777) == 0 ? 0 : -1; }

std::string_view current_path() { return vaxvm1.current_file.trimmed(); }

}  // namespace zeb
