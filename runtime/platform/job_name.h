// The rule of a job name, shared by the programs' job-name dialogue and the coupling driver, so that both
// accept the same names: the name becomes the listing's and the command file's prefix (JOB.lst, JOB.zeb),
// the job's folder (JOB/) and a word of the children's dialogue, so it may hold no separator of the
// reader (blank, comma, "/", "="), no character that names another folder ("/", ".", ".."), and nothing
// that the file names' lower-casing or a terminal would change.
#pragma once

#include <cstddef>
#include <string_view>

namespace zeb::jobname {

constexpr std::size_t kMaxChars = 8;  // the names of the files have 8 characters of job name at most

// Whether NAME is a job name: 1 to 8 characters from A-Z, a-z, 0-9, "_" and "-".
bool allowed(std::string_view name);

}  // namespace zeb::jobname
