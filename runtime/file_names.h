// Job name and file naming: a logical name (8 characters, such as "LST" or "MATA") becomes the path
// of the file of the current job, job.lname in the current directory or job/job.lname in the job
// directory for the work files.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/fixed_text.h"

namespace zeb {

void getjob(Name8& job, int32_t& len);             // current job name, length up to the first blank
void getnam(Name8& job, int32_t& len);             // the same, length up to the first blank or control character
void invnam(int32_t mode, std::string_view name);  // 1: save the job name and use NAME; else restore it
void modnam(std::string_view lname);               // path of LNAME into vaxvm1.current_file
void chkdir(std::string_view lname);               // work-file flag of LNAME, job directory made when needed
void diron(std::string_view job);                  // job directory of JOB made and recorded
int32_t makdir(std::string_view path);             // one directory: 0, or -1 on failure

// The path last built by modnam, trailing blanks removed.
std::string_view current_path();

}  // namespace zeb
