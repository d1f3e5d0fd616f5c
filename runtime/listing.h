// Listing pages, clock and dates: nwpage keeps the page count of the listing and writes the page
// headers; dates are MM/DD/YY and times HH:MM:SS; the processor time of the run.
#pragma once

#include <cstdint>
#include <ctime>

#include "runtime/fixed_text.h"

namespace zeb {

void nwpage(int32_t n);    // N > 0: count N lines, new page when full; N = 0: new page
void datep(Name8& d);      // today's date MM/DD/YY
void timep(Name8& t);      // time of day HH:MM:SS
void getusr(Name8& user);  // USER, cut or padded to 8; blank when undefined
float second();            // processor time of the process in seconds, every thread counted

// While it lives, the processor time spent goes to the judges of the solution (the checks after it that may
// refuse the run: timer word 8) and not to the stage that runs them: that stage's reference (word 1) moves on
// by the same time, so the stage's own line does not count it again.
class JudgeTime {
public:
    JudgeTime();
    ~JudgeTime();
    JudgeTime(const JudgeTime&) = delete;
    JudgeTime& operator=(const JudgeTime&) = delete;

private:
    float start_;
};

// While it lives, what is written on the listing goes nowhere and the listing's page count stays as it
// was: a program that reads another program's command file with that program's readers keeps its listing
// to its own lines. A fatal message in that time still reaches the listing: the fatal-message helper
// puts the listing back first (end_quiet_listing). One at a time.
class QuietListing {
public:
    QuietListing();
    ~QuietListing();
    QuietListing(const QuietListing&) = delete;
    QuietListing& operator=(const QuietListing&) = delete;
};
void end_quiet_listing();  // the listing and its page count back, when a QuietListing holds them

// The texts of a calendar time: MM/DD/YY (month first) and HH:MM:SS.
Name8 date_text(const std::tm& tm);
Name8 time_text(const std::tm& tm);

}  // namespace zeb
