// The rule of a job name (see job_name.h).
#include "runtime/platform/job_name.h"

namespace zeb::jobname {

bool allowed(std::string_view name) {
    if (name.empty() || name.size() > kMaxChars) return false;
    for (char c : name) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_' && c != '-') return false;
    }
    return true;
}

}  // namespace zeb::jobname
