// The one check after a solution: a singular system or an overflow in the data can still leave values
// that are not numbers, which no table may print as results.
#pragma once

#include <string_view>

namespace zeb {

// Ends the run with a message naming STAGE (the routine that produced the values) when the solution of
// the current case (the right-hand sides after a harmonic solution, the histories and field pressures
// after the time marching) holds a value that is not a finite number; passes silently otherwise.
void chksol(std::string_view stage);

}  // namespace zeb
