// Block files: raw files of fixed-length records addressed by record number (no record markers,
// 64-bit offsets), designated by a key LU from the unit pool, or held in memory record by record
// when INCORE_<logical name> is set.
#pragma once

#include <cstdint>
#include <string_view>

namespace zeb {

constexpr int32_t kBlockKeys = 100;        // keys LU 1 to 100
constexpr int32_t kInMemoryFiles = 10;     // block files held in memory at a time
constexpr int32_t kInMemoryRecords = 800;  // records 1 to 800 of a file held in memory

// Record IREC of NBYTES bytes at byte (IREC - 1) * NBYTES. The file of LNAME is opened on first use
// under key LU (JOB is not used). IREC < 1 closes the block file of LU. The result is 0: a record that
// cannot be positioned or written ends the run with code 1; a short read (past the end of the file)
// reports one line and leaves BUF as read.
//
// A file held in memory (INCORE_<LNAME> set and not blank when the file is opened, at most 10 such
// files, the rest go to disk) keeps records 1 to 800 of the record size of its first access, and
// leaves on disk a 15-byte marker file, "INCORE_" and the 8 characters of LNAME. There, reading an
// unwritten record, a record number above 800, an access larger than the record size and exhausted
// memory stop the run with code 1.
int32_t fwrblk(std::string_view job, std::string_view lname, int32_t irec, const void* buf, int32_t nbytes, int32_t lu);
int32_t frdblk(std::string_view job, std::string_view lname, int32_t irec, void* buf, int32_t nbytes, int32_t lu);

// Closes the block file of key LU and removes its file, a staged file's temporary (a file the run will not
// finish), without committing it.
void drop_block(int32_t lu);

// Whether the block file of key LU is open and held in memory, whose records are all of the size of its
// first access.
bool block_file_in_memory(int32_t lu);

}  // namespace zeb
