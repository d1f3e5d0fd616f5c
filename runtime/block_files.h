// Block files: raw files of fixed-length records addressed by record number (no record markers,
// 64-bit offsets), designated by a key LU from the unit pool, or held in memory record by record
// when INCORE_<logical name> is set.
#pragma once

#include <cstdint>
#include <string_view>

namespace zeb {

// Record IREC of NBYTES bytes at byte (IREC - 1) * NBYTES. The file of LNAME is opened on first use
// under key LU. Result 0, or -1 when positioning fails. IREC < 1 closes the block file of LU.
int32_t fwrblk(std::string_view job, std::string_view lname, int32_t irec, const void* buf, int32_t nbytes,
               int32_t lu);
int32_t frdblk(std::string_view job, std::string_view lname, int32_t irec, void* buf, int32_t nbytes, int32_t lu);

}  // namespace zeb
