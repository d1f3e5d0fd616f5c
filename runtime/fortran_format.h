// Formatting under Fortran edit descriptors: every numeric line of the listings and files is written
// through here, so that widths, rounding, exponents and the asterisks of a value that does not fit
// are the same everywhere. Also the free-form lines (a leading blank, then the items) and the
// internal reads that parse names and numbers under a layout.
//
// Descriptors: nX, Iw, Iw.m, Fw.d, Ew.d, Ew.dEe, Dw.d, Gw.d, Gw.dEe, kP, A, Aw, quoted literals ('..' or
// "..", a doubled quote stands for one), nH literals, repeat counts on descriptors, on "/" and on
// parenthesised groups (nested), "/" (new record), ":" (stop when the list is exhausted), Tn, TLn, TRn,
// and format reversion when items remain at the final ")". Blanks and most commas are optional, as in
// "1PE10.3". The output follows gfortran's: a real is rounded from its exact binary value to the
// nearest decimal, a true tie going to the even digit; a float is formatted from its exact value; a
// value that does not fit gives w asterisks; a negative value that rounds to zero keeps its sign;
// an exponent beyond 99 drops its letter ("0.10000-100"); NaN and infinities as "NaN", "Inf",
// "Infinity". An item whose kind does not suit its descriptor (a real under I, a number under A) also
// gives w asterisks. A malformed format is a programming error: its report goes to standard error and
// the process aborts.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/fixed_text.h"

namespace zeb::fmt {

// One item of an output list. A complex value is two items (real part, imaginary part); a span
// expands to its elements in order.
class Item {
public:
    using Value = std::variant<int64_t, double, float, std::string_view>;
    Item(int32_t v) : v_(int64_t{v}) {}
    Item(int64_t v) : v_(v) {}
    Item(float v) : v_(v) {}
    Item(double v) : v_(v) {}
    Item(std::string_view v) : v_(v) {}
    Item(const char* v) : v_(std::string_view(v)) {}
    Item(const std::string& v) : v_(std::string_view(v)) {}
    template <std::size_t N>
    Item(const Text<N>& t) : v_(t.view()) {}
    const Value& value() const { return v_; }

private:
    Value v_;
};

// Appends the items of one value to a list: scalars, texts, complex numbers and spans of them.
class List {
public:
    List() = default;
    template <class... A>
    explicit List(const A&... a) {
        (add(a), ...);
    }
    template <class T>
    List& add(const std::complex<T>& z) {
        items_.emplace_back(z.real());
        items_.emplace_back(z.imag());
        return *this;
    }
    template <class T>
    List& add(std::span<const T> s) {
        for (const auto& e : s) add(e);
        return *this;
    }
    template <class T>
    List& add(std::span<T> s) {
        for (const auto& e : s) add(e);
        return *this;
    }
    template <class T>
    List& add(const T& v) {
        items_.emplace_back(v);
        return *this;
    }
    std::span<const Item> items() const { return items_; }

private:
    std::vector<Item> items_;
};

// The records (lines) that `format` produces for the list, without line feeds.
std::vector<std::string> records(std::string_view format, std::span<const Item> items);

// The whole output as one string, records separated by '\n' (no final line feed).
template <class... A>
std::string format(std::string_view fmt, const A&... a) {
    List l(a...);
    auto recs = records(fmt, l.items());
    std::string out;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        if (i) out += '\n';
        out += recs[i];
    }
    return out;
}

// Writes each record as a line on a formatted unit of the file layer.
void write_records(int lu, std::string_view format, std::span<const Item> items);
template <class... A>
void write(int lu, std::string_view fmt, const A&... a) {
    List l(a...);
    write_records(lu, fmt, l.items());
}

// A free-form line: a leading blank, then each text unchanged and each integer as a blank followed
// by its digits. A real is a blank followed by the fewest digits that read back to the same value
// (in its own precision): fixed-point from 0.1 up to below 1E+08 ("1.5", "100.0", "-0.25"), otherwise
// one digit, the point, the rest and an exponent ("1.0E+10", "2.5E-05"). No items: an empty line.
std::string free_line(std::span<const Item> items);
template <class... A>
std::string free_form(const A&... a) {
    List l(a...);
    return free_line(l.items());
}

// Internal read: parses `text` under a layout of I, F, E, D, G, A, X, T, TL, TR and kP descriptors
// into the targets in order: int32_t* under I (or G), float* or double* under F, E, D (or G),
// std::string* under A (Aw gives exactly w characters; A alone the rest of the text). The text reads
// as if padded with blanks; blanks inside a numeric field are ignored and an all-blank field is 0. A
// real field without a decimal point has d implied decimals. Returns kReadOk, kReadBadField when a
// field is not a number of its kind (or does not suit its target), or kReadEnd when the layout asks
// for a record beyond the text ("/" or reversion with targets left).
constexpr int kReadOk = 0;
constexpr int kReadBadField = 1;
constexpr int kReadEnd = -1;
using Target = std::variant<int32_t*, float*, double*, std::string*>;
int read_internal(std::string_view text, std::string_view format, std::span<const Target> targets);
template <class... T>
requires(sizeof...(T) > 0) int read_internal(std::string_view text, std::string_view format, T*... targets) {
    const Target t[] = {Target(targets)...};
    return read_internal(text, format, std::span<const Target>(t));
}

}  // namespace zeb::fmt
