// Writer and reader of the record of the case (layout in made_by.h).
#include "exchange/made_by.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

#include "runtime/fortran_format.h"
#include "runtime/platform/record_io.h"

namespace zeb::exchange {

namespace {

// The first-line words, matched whole against the record's first line by read_made_by, so changing
// one makes records already written read as damaged.
constexpr std::string_view kPreGeneration = "ZEBSOLVE PRE-VOR";
constexpr std::string_view kVorlink = "ZEBVORLINK";
constexpr std::string_view kStorage = "ZEBSOLVE STORAGE";
constexpr std::string_view kZebap = "ZEBAP";
constexpr std::string_view kPostGeneration = "ZEBSOLVE POST-VOR";
constexpr std::string_view kIncomplete = "INCOMPLETE";
constexpr std::string_view kEnd = "END";

// pre_generation breaks out to the shared return, so it and any value outside the enum's cases are
// written as kPreGeneration.
std::string_view first_line(SetWriter w) {
    switch (w) {
        case SetWriter::vorlink:
            return kVorlink;
        case SetWriter::storage:
            return kStorage;
        case SetWriter::zebap:
            return kZebap;
        case SetWriter::post_generation:
            return kPostGeneration;
        case SetWriter::pre_generation:
            break;
    }
    return kPreGeneration;
}

// The value after KEY on LINE, or empty when the line is not KEY's.
std::string value_in(const std::string& line, std::string_view key) {
    // The key must open the line and be followed by a blank, so "NODESX 3" is not NODES's; blanks
    // on both sides are trimmed, e.g. "NODES      12  " gives "12", and "NODES   " gives empty.
    if (line.rfind(key, 0) != 0 || line.size() <= key.size() || line[key.size()] != ' ') return {};
    const auto first = line.find_first_not_of(' ', key.size());
    const auto last = line.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

// The value after KEY on the next line of LU, or empty when the line is not KEY's.
std::string value_of(int32_t lu, std::string_view key) {
    std::string line;
    // A failed read gives empty, which number and hex_value reject, so the caller returns damaged.
    if (rio::read_line(lu, line) != 0) return {};
    return value_in(line, key);
}

// Accepts only when every character is consumed: empty text, a trailing blank or a value out of
// T's range all give false.
template <class T>
bool number(std::string_view text, T& v, int base = 10) {
    const char* end = text.data() + text.size();
    if constexpr (std::is_floating_point_v<T>) {
        const auto [p, ec] = std::from_chars(text.data(), end, v);
        return !text.empty() && ec == std::errc() && p == end;
    } else {
        const auto [p, ec] = std::from_chars(text.data(), end, v, base);
        return !text.empty() && ec == std::errc() && p == end;
    }
}

// Zero-padded 16 lower-case digits, e.g. 255 gives "00000000000000ff"; the buffer holds the 16
// digits and the terminator.
std::string hex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// Exactly 16 digits, the width hex writes, so a shortened checksum is rejected rather than read as
// a smaller value.
bool hex_value(const std::string& text, uint64_t& v) { return text.size() == 16 && number(text, v, 16); }

// "NAME size checksum" of a FILE line.
bool set_file(const std::string& text, SetFile& f) {
    // a ends the name, b starts the size, c ends it and d starts the checksum; e.g. "MATA   1024
    // 00000000000000ff" gives MATA, 1024 and 255. A line without a third field fails at c, since
    // value_in trimmed trailing blanks.
    const auto a = text.find(' ');
    if (a == std::string::npos) return false;
    const auto b = text.find_first_not_of(' ', a);
    const auto c = text.find(' ', b);
    if (c == std::string::npos) return false;
    const auto d = text.find_first_not_of(' ', c);
    f.name = text.substr(0, a);
    return number(std::string_view(text).substr(b, c - b), f.size) && f.size >= 0 &&
           hex_value(text.substr(d), f.checksum);
}

}  // namespace

void write_made_by(int32_t lu, const MadeBy& m) {
    rio::write_line(lu, first_line(m.writer));
    // The frequency is written from a float and read back through a double, then narrowed.
    rio::write_line(lu, fmt::format("(A,1P,E16.8)", "FREQUENCY ", m.frequency));
    rio::write_line(lu, fmt::format("(A,1P,E25.16)", "SOUNDSPEED ", m.sound_speed));
    rio::write_line(lu, fmt::format("(A,I10)", "NODES      ", m.nodes));
    rio::write_line(lu, fmt::format("(A,I10)", "EQUATIONS  ", m.equations));
    rio::write_line(lu, fmt::format("(A,I10)", "LOADCASES  ", m.load_cases));
    // Any time_sign other than exactly 1.0 is written as -IWT, and read back as -1.0.
    rio::write_line(lu, std::string("TIMEDEP     ") + (m.time_sign == 1.0f ? "+IWT" : "-IWT"));
    rio::write_line(lu, "MESH        " + hex(m.digest.mesh));
    rio::write_line(lu, "METHOD      " + hex(m.digest.method));
    rio::write_line(lu, "LOADS       " + hex(m.digest.loads));
    for (const SetFile& f : m.files) {
        std::string name = f.name;
        // Short names are padded to six characters to line the columns up; set_file skips any run
        // of blanks, so the padding does not reach the name read back.
        name.resize(std::max<std::size_t>(name.size(), 6), ' ');
        rio::write_line(lu, "FILE        " + name + " " + std::to_string(f.size) + " " + hex(f.checksum));
    }
    rio::write_line(lu, kEnd);
}

// Written before a set is replaced; a later write_made_by on the unit stands in its place.
void write_incomplete(int32_t lu, SetWriter writer) {
    rio::write_line(lu, first_line(writer));
    rio::write_line(lu, kIncomplete);
}

RecordState read_made_by(int32_t lu, MadeBy& m) {
    std::string line;
    if (rio::read_line(lu, line) != 0) return RecordState::damaged;
    if (line == kPreGeneration)
        m.writer = SetWriter::pre_generation;
    else if (line == kVorlink)
        m.writer = SetWriter::vorlink;
    else if (line == kStorage)
        m.writer = SetWriter::storage;
    else if (line == kZebap)
        m.writer = SetWriter::zebap;
    else if (line == kPostGeneration)
        m.writer = SetWriter::post_generation;
    else
        return RecordState::damaged;
    if (rio::read_line(lu, line) != 0) return RecordState::damaged;
    // After INCOMPLETE the file must end: a further line that reads makes the record damaged.
    if (line == kIncomplete) return rio::read_line(lu, line) != 0 ? RecordState::incomplete : RecordState::damaged;
    // Each value_of consumes exactly one line, so the keywords must come in the order
    // write_made_by writes them.
    double f = 0.0;
    if (!number(value_in(line, "FREQUENCY"), f) || !number(value_of(lu, "SOUNDSPEED"), m.sound_speed) ||
        !number(value_of(lu, "NODES"), m.nodes) || !number(value_of(lu, "EQUATIONS"), m.equations) ||
        !number(value_of(lu, "LOADCASES"), m.load_cases))
        return RecordState::damaged;
    m.frequency = static_cast<float>(f);
    const std::string sign = value_of(lu, "TIMEDEP");
    if (sign != "+IWT" && sign != "-IWT") return RecordState::damaged;
    m.time_sign = sign == "+IWT" ? 1.0f : -1.0f;
    if (!hex_value(value_of(lu, "MESH"), m.digest.mesh) || !hex_value(value_of(lu, "METHOD"), m.digest.method) ||
        !hex_value(value_of(lu, "LOADS"), m.digest.loads))
        return RecordState::damaged;
    m.files.clear();
    // FILE lines up to END; a record with no FILE line at all is accepted.
    for (;;) {
        if (rio::read_line(lu, line) != 0) return RecordState::damaged;  // cut before END
        if (line == kEnd) break;
        SetFile file;
        if (!set_file(value_in(line, "FILE"), file)) return RecordState::damaged;
        m.files.push_back(file);
    }
    // Complete only when the read after END fails.
    return rio::read_line(lu, line) != 0 ? RecordState::complete : RecordState::damaged;  // nothing after END
}

}  // namespace zeb::exchange
