// Fixed-width, blank-padded texts: the 8-character names, titles and dates that the programs keep in
// their global blocks and write in their files. A value is always exactly N characters.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zeb {

template <std::size_t N>
struct Text {
    std::array<char, N> c;

    Text() { c.fill(' '); }
    // Cut to N characters or padded with blanks on the right.
    Text(std::string_view s) { assign(s); }  // NOLINT(google-explicit-constructor): texts read like literals
    Text(const char* s) : Text(std::string_view(s)) {}

    void assign(std::string_view s) {
        c.fill(' ');
        std::copy_n(s.begin(), std::min(s.size(), N), c.begin());
    }
    static constexpr std::size_t size() { return N; }
    char& operator[](std::size_t i) { return c[i]; }  // 0-based
    char operator[](std::size_t i) const { return c[i]; }
    char* data() { return c.data(); }
    const char* data() const { return c.data(); }

    // All N characters, trailing blanks included.
    std::string_view view() const { return {c.data(), N}; }
    std::string str() const { return std::string(view()); }
    // Without trailing blanks.
    std::string_view trimmed() const {
        std::size_t n = N;
        while (n > 0 && c[n - 1] == ' ') --n;
        return {c.data(), n};
    }
    bool blank() const { return trimmed().empty(); }

    // Equal when both are the same once padded to N characters.
    bool operator==(const Text& o) const { return c == o.c; }
    bool operator==(std::string_view s) const { return *this == Text(s); }
    bool operator==(const char* s) const { return *this == Text(s); }
    // The first n characters agree (n <= N).
    bool same_start(std::string_view s, std::size_t n) const { return view().substr(0, n) == Text(s).view().substr(0, n); }
};

using Name8 = Text<8>;

}  // namespace zeb
