// The job lock of the programs: its file named like the job's other files, its release registered for
// every end of the process, and the refusal of a second run.
#include "runtime/job_lock.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/file_names.h"
#include "runtime/output_faults.h"
#include "runtime/platform/job_lock.h"
#include "runtime/platform/record_io.h"
#include "runtime/platform/staged_files.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "LCKJOB";
constexpr std::string_view kLockName = "LOCK";
constexpr int kPathTexts = 40;

}  // namespace

void lckjob() {
    modnam(kLockName);
    const std::string path(current_path());
    long holder = 0;
    joblock::Outcome outcome;
    {
        // The lock file and the release at the end come together: an interruption waits for the file layer's
        // lock, so it never ends the run between them (which left the lock file behind).
        const rio::Hold together;
        outcome = joblock::take(path, holder);
        if (outcome == joblock::Outcome::taken) rio::on_process_end(joblock::release);
    }
    switch (outcome) {
        case joblock::Outcome::taken:
            return;
        case joblock::Outcome::inherited:
            return;
        case joblock::Outcome::failed:
            opnerr(path, errno);
        case joblock::Outcome::held:
            break;
    }
    Name8 job;
    int32_t len = 0;
    getjob(job, len);
    lvlctr.set_text(4, job.view());
    lvlctr.set_int(6, static_cast<int32_t>(holder));
    // The lock file's path as a counted list of texts, as long as the message words allow.
    const int count = static_cast<int>(std::min<std::size_t>((path.size() + 7) / 8, kPathTexts));
    lvlctr.set_int(7, count);
    for (int k = 0; k < count; ++k) lvlctr.set_text(8 + 2 * k, std::string_view(path).substr(8 * k, 8));
    const bool listing_open = lunit.listing != 0 && rio::is_open(lunit.listing);
    fatal_message(kKey, 1, kJobRunningExit,  // messages: LCKJOB 1
                  listing_open ? FatalUnits::terminal_listing : FatalUnits::terminal);
}

}  // namespace zeb
