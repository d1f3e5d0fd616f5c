// Listing pages, clock and dates: nwpage keeps the page count of the listing and writes the page
// headers; dates are MM/DD/YY and times HH:MM:SS; the processor time of the run.
#pragma once

#include <cstdint>
#include <ctime>

#include "runtime/fixed_text.h"

namespace zeb {

void nwpage(int32_t n);     // N > 0: count N lines, new page when full; N = 0: new page
void datep(Name8& d);       // today's date MM/DD/YY
void timep(Name8& t);       // time of day HH:MM:SS
void getusr(Name8& user);   // USER, cut or padded to 8; blank when undefined
float second();             // processor time of the process in seconds

// The texts of a calendar time: MM/DD/YY (month first) and HH:MM:SS.
Name8 date_text(const std::tm& tm);
Name8 time_text(const std::tm& tm);

// System wrappers the library offers.
void idate(int32_t ia[3]);  // day, month, years since 1900
void itime(int32_t ia[3]);  // hour, minute, second
float etime(float ta[2]);   // processor time; TA(1) = it, TA(2) = 0

}  // namespace zeb
