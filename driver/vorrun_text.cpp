// zebvorrun's checks of its arguments, its edits of the command text and its file handling: the
// command file is read whole and replaced in one rename, so that an interrupted rewrite never leaves it
// cut or missing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "driver/vorrun.h"

namespace zeb::vorrun {

namespace {

constexpr std::size_t kMaxCaseName = 8;  // the solver's job names have 8 characters at most

std::string platform_report(std::string_view name, int err) {
    return std::string(name) + ": " + std::strerror(err) + "\n";
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool lower_case_name(std::string& name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (name.empty() || name.size() > kMaxCaseName) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || is_digit(c) || c == '_' || c == '-')) return false;
    return true;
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

bool replace_keyword_line(std::string& text, std::string_view key, std::string_view word, std::string_view new_line,
                          std::string& message) {
    // The first occurrence of KEY that only blanks separate from the start of its line.
    std::size_t at = text.find(key);
    std::size_t line_start = 0;
    for (; at != std::string::npos; at = text.find(key, at + 1)) {
        std::size_t b = at;
        while (b > 0 && text[b - 1] == ' ') --b;
        if (b == 0 || text[b - 1] == '\n') {
            line_start = b;
            break;
        }
    }
    if (at == std::string::npos) {
        message = "Can't find " + std::string(word) + " command in ZEB file !";
        return false;
    }
    const std::size_t feed = text.find('\n', at);
    if (feed == std::string::npos) {
        message = "Can't find " + std::string(word) + " command end in ZEB file !";
        return false;
    }
    // The line end is the line feed, with the carriage return before it when there is one.
    const std::size_t line_end = feed > at && text[feed - 1] == '\r' ? feed - 1 : feed;
    const std::size_t old_length = line_end - line_start;
    if (old_length >= new_line.size()) {
        text.replace(line_start, new_line.size(), new_line);
        text.replace(line_start + new_line.size(), old_length - new_line.size(), old_length - new_line.size(), ' ');
    } else {
        text.replace(line_start, old_length, new_line);
    }
    return true;
}

bool read_whole_file(const std::string& path, std::string& text, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = platform_report(path, errno);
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
