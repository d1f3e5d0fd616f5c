// The unit pool and the opening, testing, closing and deleting of the files of logical names.
// Apart from the presence tests, every routine here succeeds or ends the run.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zeb {

void taklu(int32_t& lu);  // first free pool unit; none free ends the run (TAKLU, code 1)
void letlu(int32_t& lu);  // a taken pool unit is freed and LU becomes 0; any other value is left

// The record length, in bytes, given to the openings of the unformatted sequential exchange files (MATA, MATB,
// VECS, PRESB, VECALP, MATAF1, MATAF2, VECU, MEQAP, DEFI...). A sequential opening does not use it: only a
// direct one (opnfd, opnfi with ACCESS 'D') fixes its records by RECL.
constexpr int32_t kSequentialRecl = 4088;

// FORM 'F' formatted, 'U' unformatted. LU = 0 on entry takes a pool unit.
void opnfs(std::string_view lname, int32_t recl, char form, int32_t& lu);   // sequential
void opnfd(std::string_view lname, int32_t recl, char form, int32_t& lu);   // direct, records of RECL
void opnfsr(std::string_view lname, int32_t recl, char form, int32_t& lu);  // input files (installation dirs)
// A formatted sequential file written afresh in place by every run (the listing, a pattern file), on a new unit: the
// earlier file deleted (a link at the name kept, the file it leads to deleted), the new one created where it was with
// its permissions (a file there that the user may not write is opened as opnfs opens it: its first write is
// refused). Another user's link on the way or file at the name is refused first (refuse_foreign).
void opnfsw(std::string_view lname, int32_t recl, int32_t& lu);
void clsf(int32_t& lu);  // closes the block file and the unit, frees a pool unit

// Files that an earlier run or the structural package wrote, read here. The path must be a regular file:
// a FIFO, a device or a folder ends the run with INPERR 8 (exit 3) instead of a wait on it. ACCESS 'S'
// sequential, 'D' direct (records of RECL bytes). REWRITTEN: the program rewrites the file in place: it is
// opened as a staged copy (record_io.h), which replaces the file when the run succeeds, and a file the user
// may not write is refused (OUTERR 2, exit 1) before anything is read; otherwise it opens it for reading
// only (it may be read-only).
void opnfi(std::string_view lname, int32_t recl, char form, char access, int32_t& lu, bool rewritten = false);
int32_t prsnti(std::string_view lname);  // 1: the input can be read, 0: none; INPERR 6 when unreadable
// The file of LNAME, when there, may be written: one the user keeps from writing ends the run with OUTERR 3
// (exit 1), before a run that would replace it deletes or writes anything.
void chkwrt(std::string_view lname);
void chkreg(std::string_view lname);  // a present input that is not a regular file ends the run

// The exchange files (MATA, MATB, PRESB, PRESM, VECS, MATBX, MATBY, MATBZ, VECALP, MEQAP, the monostatic
// displacement files, the harmonic files DEFI and CHAMP0 to CHAMP4, the record MADEBY): results another
// program takes, so they are written as staged files (record_io.h) by every opening for writing (opnfs,
// opnfd, a block file whose first access is a write, opnfi of a file rewritten in place), readable under
// their name only once complete.
bool staged_name(std::string_view lname);
// The logical names that a program stages (those of staged_name, the records of the interpolation's bounds,
// MADEBYF1 and MADEBYF2, and POST-VOR's record of the monostatic pair, MADEBYM, which made_by_check stages by their
// path), and those of the inputs a successful end may
// delete (delend, remove_bound_records_at_success): the files that the note of a cut commit may name.
std::span<const std::string_view> staged_names();
std::span<const std::string_view> consumed_names();

int32_t presnt(std::string_view lname);  // 1: exists, readable and writable
int32_t prsntr(std::string_view lname);  // 1: exists and readable (installation dirs for reserved names)
void del(std::string_view lname);        // deletes a present file (through a link at its name), up to 10 attempts
void delend(std::string_view lname);     // the input LNAME deleted when the run ends with 0 (rio::remove_at_success)

// System wrappers on a name of any length (no fixed buffer: an installation directory of up to 254
// characters and the file name together may pass 271 characters).
int32_t filaro(std::string_view name);  // 1: the access test for reading succeeds
int32_t filarw(std::string_view name);  // 1: the access test for reading and writing succeeds
void fildel(std::string_view name);     // status, then removal; a failure is reported and returned from

// The system error report: TEXT, a colon, a blank and the system's message for the last failed call
// (errno), on standard error.
void report_system_error(std::string_view text);

}  // namespace zeb
