// zebvorrun's checks of its arguments, its edits of the command text and its file handling: the
// command file is read whole and replaced in one rename, so that an interrupted rewrite never leaves it
// cut or missing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "driver/vorrun.h"
#include "runtime/platform/job_name.h"
#include "runtime/platform/keywords.h"

namespace zeb::vorrun {

namespace {

std::string platform_report(std::string_view name, int err) {
    return std::string(name) + ": " + std::strerror(err) + "\n";
}

// What a user can do about a file change that failed for the cause ERR.
std::string_view remedy(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
            return "free some space on the disk (or raise the quota)";
        case EACCES:
        case EPERM:
        case EROFS:
            return "make the folder writable (a read-only disk: work in another folder)";
        case EISDIR:
        case ENOTEMPTY:
        case EEXIST:
        case ENOTDIR:
            return "move away what stands at that name";
        case EFBIG:
            return "lift the file-size limit (ulimit -f)";
        case EXDEV:
            return "keep the case's files on one file system";
        case EIO:
            return "have the disk (or its network share) checked, or work in another folder";
        default:
            return "check the file and its folder";
    }
}

// A change of a file that failed: WHAT (naming the file or folder), the system's reason for ERR and the
// remedy that fits it.
std::string change_report(const std::string& what, int err, bool run_again = true) {
    return what + ": " + std::strerror(err) + ": " + std::string(remedy(err)) +
           (run_again ? ", then run again !\n" : " !\n");
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool lower_case_name(std::string& name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return jobname::allowed(name);  // the solver's rule, so that the children take the same name
}

std::string normalised_frequency(std::string_view word) {
    // The grammar first, so that nothing but a plain decimal number (no blank, sign of the mantissa
    // other than "+", "inf", "nan", hexadecimal or control character) reaches the conversion.
    std::string plain;  // the word in the form the conversion reads: no "+", exponent letter "e"
    std::size_t j = 0;
    if (j < word.size() && word[j] == '+') ++j;
    int mantissa_digits = 0;
    bool point = false;
    for (; j < word.size(); ++j) {
        const char c = word[j];
        if (is_digit(c)) {
            ++mantissa_digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        plain += c;
    }
    if (mantissa_digits == 0) return {};
    if (j < word.size()) {
        const char c = word[j];
        if (c != 'e' && c != 'E' && c != 'd' && c != 'D') return {};
        plain += 'e';
        ++j;
        if (j < word.size() && (word[j] == '+' || word[j] == '-')) plain += word[j++];
        int exponent_digits = 0;
        for (; j < word.size() && is_digit(word[j]); ++j, ++exponent_digits) plain += word[j];
        if (exponent_digits == 0 || j != word.size()) return {};
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (ec != std::errc{} || end != plain.data() + plain.size() || !std::isfinite(value) || !(value > 0.0)) return {};

    char buf[64];
    const auto out = std::to_chars(buf, buf + sizeof buf, value);
    std::string text(buf, out.ptr);
    for (char& c : text)
        if (c == 'e') c = 'E';
    return text;
}

bool solver_can_hold(std::string_view frequency) {
    double value = 0.0;
    const auto [end, ec] = std::from_chars(frequency.data(), frequency.data() + frequency.size(), value);
    if (ec != std::errc{} || end != frequency.data() + frequency.size()) return false;
    return value >= static_cast<double>(std::numeric_limits<float>::min()) &&
           value <= static_cast<double>(std::numeric_limits<float>::max());
}

namespace {

// A line of TEXT: from START to END (its line end excluded: the line feed, and a carriage return
// before it).
struct Line {
    std::size_t start = 0, end = 0;
};

// Line NUMBER (1-based) of TEXT; false when TEXT has fewer lines.
bool line_number(const std::string& text, int32_t number, Line& line) {
    std::size_t start = 0;
    for (int32_t n = 1; n < number; ++n) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string::npos) return false;
        start = feed + 1;
    }
    if (number < 1 || start > text.size()) return false;
    const std::size_t feed = text.find('\n', start);
    std::size_t end = feed == std::string::npos ? text.size() : feed;
    if (end > start && text[end - 1] == '\r') --end;
    line = {start, end};
    return true;
}

// The characters of a line that the solver's reader takes, in their columns: the first 80, tabs as
// blanks, comments blanked (a closed "*...*", an open "*" to the line's end), what stands up to the last
// "?" blanked, letters in upper case.
std::string read_columns(std::string_view line) {
    constexpr std::size_t kLineChars = 80;
    std::string s(line.substr(0, std::min(line.size(), kLineChars)));
    bool comment = false;
    for (char& c : s) {
        if (c == '*') {
            comment = !comment;
            c = ' ';
        } else if (comment || c == '\t') {
            c = ' ';
        } else if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    const std::size_t answer = s.rfind('?');
    if (answer != std::string::npos) std::fill(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(answer) + 1, ' ');
    return s;
}

bool separates(char c) { return c == ' ' || c == ',' || c == '/' || c == '='; }

// A cell of a line as the reader cuts it: its columns [BEGIN, END), whether it begins a record (the
// line's first cell, or the first after a "/" or a "="), and whether a "/" or a "=" ends its record.
struct Cell {
    std::size_t begin = 0, end = 0;
    bool record_start = false, record_end = false;
};

// The cells of the line S (read_columns) whose record begins on it; CONTINUED: a final "&" carries the
// record on to the next line.
std::vector<Cell> cells_of(std::string s, bool& continued) {
    const std::size_t last = s.find_last_not_of(' ');
    continued = last != std::string::npos && s[last] == '&';
    if (continued) s[last] = ' ';
    std::vector<Cell> cells;
    bool record_start = true;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '/' || s[i] == '=') {
            if (!cells.empty()) cells.back().record_end = true;
            record_start = true;
            ++i;
        } else if (separates(s[i])) {
            ++i;
        } else {
            std::size_t e = i;
            while (e < s.size() && !separates(s[e])) ++e;
            cells.push_back({i, e, record_start, false});
            record_start = false;
            i = e;
        }
    }
    return cells;
}

// A cell that begins as a number does (the value the solver read there).
bool is_number(std::string_view cell) {
    const std::size_t i = !cell.empty() && (cell[0] == '+' || cell[0] == '-') ? 1 : 0;
    return i < cell.size() && (is_digit(cell[i]) || cell[i] == '.');
}

// The one cell of CELLS that begins a record and names the solver's command KEY (its abbreviation, in
// either language: both rows name FREQUENC and GENERATI alike); -1 when there is none or more than one.
int keyword_cell(const std::string& s, const std::vector<Cell>& cells, std::string_view key) {
    static const auto french = keywords::names(keywords::kSolverFrench);
    static const auto english = keywords::names(keywords::kSolverEnglish);
    const auto entry = std::find(keywords::kSolverEnglish.begin(), keywords::kSolverEnglish.end(), key);
    const auto index = static_cast<int32_t>(entry - keywords::kSolverEnglish.begin() + 1);
    int found = -1;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (!cells[c].record_start) continue;
        const std::string_view w = std::string_view(s).substr(cells[c].begin, cells[c].end - cells[c].begin);
        if (keywords::abbreviated(french, w) != index && keywords::abbreviated(english, w) != index) continue;
        if (found >= 0) return -1;
        found = static_cast<int>(c);
    }
    return found;
}

// Replaces the columns [BEGIN, END) of LINE by NEW_TEXT, padded with blanks to the old width so that
// what follows keeps its columns; false when a longer text would push a character of the line past the
// 80 columns the reader takes.
bool replace_columns(std::string& text, Line line, std::size_t begin, std::size_t end, std::string_view new_text) {
    constexpr std::size_t kLineChars = 80;
    std::string piece(new_text);
    if (piece.size() < end - begin) piece.resize(end - begin, ' ');
    const std::string_view old = std::string_view(text).substr(line.start, line.end - line.start);
    const std::size_t last = old.find_last_not_of(" \t");
    const std::size_t grown = piece.size() - (end - begin);
    if (grown > 0 && last != std::string_view::npos && last >= end && last + grown >= kLineChars) return false;
    text.replace(line.start + begin, end - begin, piece);
    return true;
}

std::string cannot_edit(std::string_view word, int32_t line, std::string_view advice) {
    return "Can't edit the " + std::string(word) + " command of line " + std::to_string(line) +
           " in ZEB file: " + std::string(advice) + " !\n";
}

// The GENERATI record read at line NUMBER becomes "GENERATION PRE-VOR": its cells up to the end of its
// record (the words that the command reads, and those it passed over).
bool edit_generation(std::string& text, int32_t number, std::string& message) {
    const std::string_view advice = "write it on a line of its own";
    Line line;
    if (!line_number(text, number, line)) {
        message = cannot_edit("GENERATION", number, advice);
        return false;
    }
    const std::string s = read_columns(std::string_view(text).substr(line.start, line.end - line.start));
    bool continued = false;
    const std::vector<Cell> cells = cells_of(s, continued);
    const int k = keyword_cell(s, cells, "GENERATI");
    if (k < 0) {
        message = cannot_edit("GENERATION", number, advice);
        return false;
    }
    auto last = static_cast<std::size_t>(k);
    while (!cells[last].record_end && last + 1 < cells.size()) ++last;
    if (continued && !cells[last].record_end) {
        message = cannot_edit("GENERATION", number, advice);
        return false;
    }
    if (!replace_columns(text, line, cells[k].begin, cells[last].end, "GENERATION PRE-VOR")) {
        message = cannot_edit("GENERATION", number, "the new text would pass column 80");
        return false;
    }
    return true;
}

// The frequency's value becomes FREQUENCY. On its own record (the line after the keyword, or a later one)
// the value is the first cell of that line; on the keyword's record, the cell after the words that the
// command loop reads with the keyword (up to three, to the end of their record).
bool edit_frequency(std::string& text, int32_t command, int32_t value, std::string_view frequency,
                    std::string& message) {
    const std::string_view advice = "write the keyword and its value each on a line of its own";
    Line line;
    if (!line_number(text, value, line)) {
        message = cannot_edit("FREQUENCY", command, advice);
        return false;
    }
    const std::string s = read_columns(std::string_view(text).substr(line.start, line.end - line.start));
    bool continued = false;
    const std::vector<Cell> cells = cells_of(s, continued);
    std::size_t v = 0;
    if (value == command) {
        const int k = keyword_cell(s, cells, "FREQUENC");
        if (k < 0) {
            message = cannot_edit("FREQUENCY", command, advice);
            return false;
        }
        v = static_cast<std::size_t>(k);
        for (int words = 0; words < 3 && v < cells.size(); ++words)
            if (cells[v++].record_end) break;
    }
    const auto cell = [&](std::size_t c) {
        return std::string_view(s).substr(cells[c].begin, cells[c].end - cells[c].begin);
    };
    if (v >= cells.size() || !is_number(cell(v))) {
        message = cannot_edit("FREQUENCY", command, advice);
        return false;
    }
    if (!replace_columns(text, line, cells[v].begin, cells[v].end, frequency)) {
        message = cannot_edit("FREQUENCY", command, "the new value would pass column 80");
        return false;
    }
    return true;
}

}  // namespace

bool edit_for_pre_generation(std::string& text, const CommandPlaces& places, std::string_view frequency,
                             std::string& message) {
    if (places.generation == 0) {
        message = "Can't find GENERATION command in ZEB file !";
        return false;
    }
    if (places.frequency == 0) {
        message = "Can't find FREQUENCY command in ZEB file !";
        return false;
    }
    if (!places.in_command_file) {
        message =
            "The GENERATION or FREQUENCY command is read from a macro file: zebvorrun edits the ZEB file "
            "only !\n";
        return false;
    }
    std::string edited = text;
    if (!edit_generation(edited, places.generation, message) ||
        !edit_frequency(edited, places.frequency, places.frequency_value, frequency, message))
        return false;
    text = std::move(edited);
    return true;
}

bool read_whole_file(const std::string& path, std::string& text, std::string& error) {
    // Opened without waiting, so that a FIFO with no writer is refused instead of waited on for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = platform_report(path, errno);
        return false;
    }
    struct stat st {};
    const bool examined = ::fstat(fd, &st) == 0;
    if (!examined || !S_ISREG(st.st_mode)) {
        error = examined ? path + ": not a regular file\n" : platform_report(path, errno);
        ::close(fd);
        return false;
    }
    text.clear();
    char buf[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = platform_report(path, errno);
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        text.append(buf, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return true;
}

bool rewrite_file(const std::string& path, std::string_view text, std::string& error, const std::string& keep_as) {
    struct stat old {};
    if (::stat(path.c_str(), &old) != 0) {
        error = platform_report(path, errno);
        return false;
    }
    const std::size_t slash = path.rfind('/');
    std::string temp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "zebvorXXXXXX";
    // The edited text goes to a new file beside PATH: what fails before its rename names PATH and that folder (the
    // temporary's own name is random and gone with it).
    const std::string writing = "Can't write the edited " + path + " in the folder " + folder_of(path);
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // exclusive creation under a random name
    if (fd < 0) {
        error = change_report(writing, errno);
        return false;
    }
    auto fail = [&](int err, bool open) {
        error = change_report(writing, err);
        if (open) ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return fail(put < 0 ? errno : EIO, true);
        done += static_cast<std::size_t>(put);
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0 || ::fsync(fd) != 0) return fail(errno, true);
    if (::close(fd) != 0) return fail(errno, false);
    // The file kept is a second name of the user's file (a hard link, so its bytes and attributes stay),
    // and the edited text then replaces PATH in one rename: PATH names one of the two at every instant,
    // also when the run is killed between the two steps. Where the file system has no hard links, the
    // user's file is renamed instead, which leaves PATH missing for the moment between the renames.
    bool linked = false;
    if (!keep_as.empty()) {
        linked = ::link(path.c_str(), keep_as.c_str()) == 0;
        if (!linked && (errno == EEXIST || ::rename(path.c_str(), keep_as.c_str()) != 0)) {
            const int err = errno;
            ::unlink(temp.c_str());
            error = change_report("Can't keep " + path + " as " + keep_as, err);
            return false;
        }
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        if (linked)
            ::unlink(keep_as.c_str());
        else if (!keep_as.empty())
            ::rename(keep_as.c_str(), path.c_str());
        ::unlink(temp.c_str());
        error = change_report("Can't put the edited text in place of " + path, err);
        return false;
    }
    return true;
}

bool move_listing(const std::string& from, const std::string& to, std::string& error, bool run_again) {
    ::unlink(to.c_str());
    if (::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) {
        error = change_report("Can't move the listing " + from + " to " + to, errno, run_again);
        return false;
    }
    return true;
}

}  // namespace zeb::vorrun
