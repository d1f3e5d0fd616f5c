// Writer and reader of the record of the run that made the exchange files (layout in made_by.h).
#include "exchange/made_by.h"

#include <charconv>
#include <string>
#include <string_view>

#include "runtime/fortran_format.h"
#include "runtime/platform/record_io.h"

namespace zeb::exchange {

namespace {

constexpr std::string_view kFirstLine = "ZEBSOLVE PRE-VOR";

// The value after KEY on the next line of LU, or empty when the line is not KEY's.
std::string value_of(int32_t lu, std::string_view key) {
    std::string line;
    if (rio::read_line(lu, line) != 0 || line.rfind(key, 0) != 0 || line.size() <= key.size() ||
        line[key.size()] != ' ')
        return {};
    const auto first = line.find_first_not_of(' ', key.size());
    const auto last = line.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

template <class T>
bool number(const std::string& text, T& v) {
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    return ec == std::errc() && p == end;
}

}  // namespace

void write_made_by(int32_t lu, const MadeBy& m) {
    rio::write_line(lu, kFirstLine);
    rio::write_line(lu, fmt::format("(A,1P,E16.8)", "FREQUENCY ", m.frequency));
    rio::write_line(lu, fmt::format("(A,1P,E25.16)", "SOUNDSPEED ", m.sound_speed));
    rio::write_line(lu, fmt::format("(A,I10)", "NODES      ", m.nodes));
    rio::write_line(lu, fmt::format("(A,I10)", "EQUATIONS  ", m.equations));
    rio::write_line(lu, fmt::format("(A,I10)", "LOADCASES  ", m.load_cases));
    rio::write_line(lu, std::string("TIMEDEP     ") + (m.time_sign == 1.0f ? "+IWT" : "-IWT"));
}

bool read_made_by(int32_t lu, MadeBy& m) {
    std::string line;
    if (rio::read_line(lu, line) != 0 || line != kFirstLine) return false;
    double f = 0.0;
    if (!number(value_of(lu, "FREQUENCY"), f) || !number(value_of(lu, "SOUNDSPEED"), m.sound_speed) ||
        !number(value_of(lu, "NODES"), m.nodes) || !number(value_of(lu, "EQUATIONS"), m.equations) ||
        !number(value_of(lu, "LOADCASES"), m.load_cases))
        return false;
    m.frequency = static_cast<float>(f);
    const std::string sign = value_of(lu, "TIMEDEP");
    if (sign != "+IWT" && sign != "-IWT") return false;
    m.time_sign = sign == "+IWT" ? 1.0f : -1.0f;
    return rio::read_line(lu, line) != 0;  // nothing after the last line
}

}  // namespace zeb::exchange
