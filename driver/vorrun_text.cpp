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

#include "driver/vorrun.h"
#include "runtime/platform/job_name.h"
#include "runtime/platform/keywords.h"

namespace zeb::vorrun {

namespace {

std::string platform_report(std::string_view name, int err) {
    return std::string(name) + ": " + std::strerror(err) + "\n";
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

// The line that begins at START (at most the text's end).
Line line_at(const std::string& text, std::size_t start) {
    const std::size_t feed = text.find('\n', start);
    std::size_t end = feed == std::string::npos ? text.size() : feed;
    if (end > start && text[end - 1] == '\r') --end;
    return {start, end};
}

// Replaces the characters of LINE by NEW_LINE from its first column: a longer old line keeps its
// length, its rest blanked; a shorter one makes the text grow.
void replace_line(std::string& text, Line line, std::string_view new_line) {
    const std::size_t old_length = line.end - line.start;
    if (old_length >= new_line.size()) {
        text.replace(line.start, new_line.size(), new_line);
        text.replace(line.start + new_line.size(), old_length - new_line.size(), old_length - new_line.size(), ' ');
    } else {
        text.replace(line.start, old_length, new_line);
    }
}

// The characters of a line that the solver's reader takes, in their columns: the first 80, tabs as
// blanks, comments blanked (a closed "*...*", an open "*" to the line's end), what stands up to the last
// "?" blanked, letters in upper case. SKIPPED: the reader passes over the line as if it were not there
// (an open "*" in its first column).
std::string read_columns(std::string_view line, bool& skipped) {
    constexpr std::size_t kLineChars = 80;
    std::string s(line.substr(0, std::min(line.size(), kLineChars)));
    bool comment = false;
    std::size_t open_at = std::string::npos;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '*') {
            comment = !comment;
            open_at = comment ? i : std::string::npos;
            s[i] = ' ';
        } else if (comment || s[i] == '\t') {
            s[i] = ' ';
        } else if (s[i] >= 'a' && s[i] <= 'z') {
            s[i] = static_cast<char>(s[i] - 'a' + 'A');
        }
    }
    skipped = open_at == 0;
    const std::size_t answer = s.rfind('?');
    if (answer != std::string::npos) std::fill(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(answer) + 1, ' ');
    return s;
}

bool separates(char c) { return c == ' ' || c == ',' || c == '/' || c == '=' || c == '&'; }

// The last command of TEXT that the solver's command loop reads as the command KEY (one of its
// keywords), before its end command: the first word of a record (a line not continued from the one
// before by "&", or what follows a "/" or a "=") that names KEY by the solver's rule, in either language
// (both rows name FREQUENC and GENERATI by the same abbreviations, FREQ or G). Title lines at the head
// are passed over. LINE and AT are its line and its position; false with MESSAGE set when there is none
// or its line has no line end. WORD names the command in the message ("GENERATION").
bool find_keyword_line(const std::string& text, std::string_view key, std::string_view word, Line& line,
                       std::size_t& at, std::string& message) {
    static const auto french = keywords::names(keywords::kSolverFrench);
    static const auto english = keywords::names(keywords::kSolverEnglish);
    const auto names = [&](std::string_view w, int32_t index) {
        return keywords::abbreviated(french, w) == index || keywords::abbreviated(english, w) == index;
    };
    const auto entry = std::find(keywords::kSolverEnglish.begin(), keywords::kSolverEnglish.end(), key);
    const auto key_index = static_cast<int32_t>(entry - keywords::kSolverEnglish.begin() + 1);
    bool found = false, head = true, continued = false, ended = false;
    for (std::size_t start = 0; start < text.size() && !ended;) {
        const Line l = line_at(text, start);
        const std::size_t feed = text.find('\n', start);
        start = feed == std::string::npos ? text.size() : feed + 1;
        const std::string_view raw = std::string_view(text).substr(l.start, l.end - l.start);
        if (head && !raw.empty() && raw[0] == '*') continue;  // a title line
        head = false;
        bool skipped = false;
        const std::string s = read_columns(raw, skipped);
        if (skipped) continue;
        bool record_start = !continued;
        const std::size_t last = s.find_last_not_of(' ');
        continued = last != std::string::npos && s[last] == '&';
        for (std::size_t i = 0; i < s.size() && !ended;) {
            if (s[i] == '/' || s[i] == '=') {
                record_start = true;
                ++i;
                continue;
            }
            if (separates(s[i])) {
                ++i;
                continue;
            }
            std::size_t e = i;
            while (e < s.size() && !separates(s[e])) ++e;
            if (record_start) {
                const std::string_view w = std::string_view(s).substr(i, e - i);
                ended = names(w, keywords::kEndCommand);
                if (names(w, key_index)) {
                    found = true;
                    line = l;
                    at = l.start + i;
                }
            }
            record_start = false;
            i = e;
        }
    }
    if (!found) {
        message = "Can't find " + std::string(word) + " command in ZEB file !";
        return false;
    }
    if (text.find('\n', at) == std::string::npos) {
        message = "Can't find " + std::string(word) + " command end in ZEB file !";
        return false;
    }
    return true;
}

// Replaces the command at AT on LINE by NEW_LINE: the whole line when only blanks (or tabs) stand before
// the command, else from the command on, what stands before it on the line (other records) kept.
void replace_command(std::string& text, Line line, std::size_t at, std::string_view new_line) {
    const std::string_view before = std::string_view(text).substr(line.start, at - line.start);
    if (before.find_first_not_of(" \t") != std::string_view::npos) line.start = at;
    replace_line(text, line, new_line);
}

// Whether TEXT holds nothing the solver's reader would take: blanks,
// tabs and commas, and comments (a closed "*...*", or an open "*" that ends the line).
bool nothing_read(std::string_view text) {
    bool comment = false;
    for (char c : text) {
        if (c == '*') {
            comment = !comment;
        } else if (!comment && c != ' ' && c != '\t' && c != ',') {
            return false;
        }
    }
    return true;
}

// A line the reader skips as if it were not there: a "*" in its first column and no second "*".
bool skipped_line(std::string_view line) {
    return !line.empty() && line[0] == '*' && line.find('*', 1) == std::string_view::npos;
}

}  // namespace

bool replace_keyword_line(std::string& text, std::string_view key, std::string_view word, std::string_view new_line,
                          std::string& message) {
    Line line;
    std::size_t at = 0;
    if (!find_keyword_line(text, key, word, line, at, message)) return false;
    replace_command(text, line, at, new_line);
    return true;
}

bool replace_frequency(std::string& text, std::string_view frequency, std::string& message) {
    Line line;
    std::size_t at = 0;
    if (!find_keyword_line(text, "FREQUENC", "FREQUENCY", line, at, message)) return false;
    // The keyword's word (FREQUENC, FREQUENCY ...) ends at a separator of the reader.
    std::size_t word_end = at;
    while (word_end < line.end && std::string_view(" \t,/=*").find(text[word_end]) == std::string_view::npos)
        ++word_end;
    if (nothing_read(std::string_view(text).substr(word_end, line.end - word_end))) {
        // The value stands on its own record, the next line the reader does not skip: that record is
        // replaced, so that the old value is not left behind to be read as a command.
        for (std::size_t next = line.end; (next = text.find('\n', next)) != std::string::npos;) {
            const Line value = line_at(text, next + 1);
            const std::string_view content = std::string_view(text).substr(value.start, value.end - value.start);
            next = value.end;
            if (skipped_line(content)) continue;
            const std::size_t first = content.find_first_not_of(" \t");
            if (first != std::string_view::npos &&
                std::string_view("0123456789+-.").find(content[first]) != std::string_view::npos) {
                replace_line(text, value, frequency);
                return true;
            }
            break;
        }
    }
    replace_command(text, line, at, "FREQUENC = " + std::string(frequency));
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

bool rewrite_file(const std::string& path, std::string_view text, std::string& error) {
    struct stat old {};
    if (::stat(path.c_str(), &old) != 0) {
        error = platform_report(path, errno);
        return false;
    }
    const std::size_t slash = path.rfind('/');
    std::string temp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "zebvorXXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // exclusive creation under a random name
    if (fd < 0) {
        error = platform_report(temp, errno);
        return false;
    }
    auto fail = [&](int err, bool open) {
        error = platform_report(temp, err);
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
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        error = platform_report("rename", err);
        return false;
    }
    return true;
}

bool move_listing(const std::string& from, const std::string& to, std::string& error) {
    ::unlink(to.c_str());
    if (::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) {
        error = platform_report("rename", errno);
        return false;
    }
    return true;
}

}  // namespace zeb::vorrun
