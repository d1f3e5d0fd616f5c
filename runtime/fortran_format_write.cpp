// Formatted writes on a unit: the records of a format go out as lines of the unit through the file
// layer. Kept apart from the pure formatting so that the formatter links without the file layer.
#include "runtime/fortran_format.h"
#include "runtime/platform/record_io.h"

namespace zeb::fmt {

void write_records(int lu, std::string_view format, std::span<const Item> items) {
    for (const std::string& line : records(format, items)) rio::write_line(lu, line);
}

}  // namespace zeb::fmt
