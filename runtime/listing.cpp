// Listing pages and the library's clock: nwpage counts the lines announced by every routine that
// prints on the listing and writes a page header when the page is full; dates, times of day and the
// processor time of the process.
#include "runtime/listing.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include "runtime/blocks.h"
#include "runtime/file_names.h"
#include "runtime/fortran_format.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "runtime/units.h"

namespace zeb {

namespace {

std::tm local_now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

// The listing's output just after the last page header: while it has not moved, the page holds
// nothing, and a new page would leave it empty.
rio::OutputMark after_header;

// The listing set aside by a QuietListing: its unit, its page count and its mark, and the unit that
// takes its lines meanwhile (0 when none is set aside).
struct SetAside {
    int32_t listing = 0;
    int32_t sink = 0;
    Ctrimp pages{};
    rio::OutputMark mark;
} aside;

}  // namespace

QuietListing::QuietListing() {
    aside.listing = lunit.listing;
    aside.pages = ctrimp;
    aside.mark = after_header;
    taklu(aside.sink);
    if (rio::open_unit(aside.sink, "/dev/null", rio::OpenOptions{}) != 0) rio::fatal(aside.sink, "/dev/null");
    lunit.listing = aside.sink;
    publish_run_ends();
}

QuietListing::~QuietListing() { end_quiet_listing(); }

void end_quiet_listing() {
    if (aside.sink == 0) return;
    rio::close_unit(aside.sink);
    letlu(aside.sink);
    lunit.listing = aside.listing;
    publish_run_ends();
    ctrimp.line_count = aside.pages.line_count;
    ctrimp.page = aside.pages.page;
    after_header = aside.mark;
}

void nwpage(int32_t n) {
    if (n != 0) {
        ctrimp.line_count += n;
        if (ctrimp.line_count < ctrimp.lines_per_page) return;
    }
    ctrimp.line_count = 1;
    // Lines announced and then not printed (a message above the print level) fill no page: the page
    // that is still empty goes on, instead of a header over nothing. A page asked for (N = 0) is always
    // started, empty or not.
    if (n != 0 && rio::output_mark(lunit.listing) == after_header && after_header.opening != 0) return;
    ctrimp.page += 1;

    Name8 job;
    int32_t len = 0;
    getnam(job, len);
    // Page numbers past 999 are printed in full rather than as asterisks.
    std::string page_format = ctrimp.page <= 999 ? "I3" : "I" + std::to_string(std::to_string(ctrimp.page).size());
    int32_t lu = lunit.listing;
    rio::write_line(lu, "1");
    rio::write_line(lu, fmt::format("(' Job:',A8,A4,A8,2X,A56,'  Page:'," + page_format + ")", job,
                                    lvlctr.language == 0 ? " Le:" : " On:", timer1.date, ctrhdr, ctrimp.page));
    rio::write_line(lu, "");
    after_header = rio::output_mark(lu);
}

Name8 date_text(const std::tm& tm) {
    return Name8(fmt::format("(I2.2,'/',I2.2,'/',I2.2)", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100));
}

Name8 time_text(const std::tm& tm) {
    return Name8(fmt::format("(I2.2,':',I2.2,':',I2.2)", tm.tm_hour, tm.tm_min, tm.tm_sec));
}

void datep(Name8& d) { d = date_text(local_now()); }

void timep(Name8& t) { t = time_text(local_now()); }

void getusr(Name8& user) {
    const char* u = std::getenv("USER");
    user.assign(u ? u : "");
}

float second() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<float>(static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec));
}

JudgeTime::JudgeTime() : start_(second()) {}

JudgeTime::~JudgeTime() {
    const float spent = second() - start_;
    timer.judges += spent;
    timer.start += spent;
}

}  // namespace zeb
