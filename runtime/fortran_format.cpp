// Fortran edit-descriptor formatting: the parser of format texts, the control that walks a parsed
// format (groups, repeats, "/", ":", reversion) for output and for internal reads, and the editing
// of each item. Pure text work: no file is touched here, so the module links on its own.
#include "runtime/fortran_format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace zeb::fmt {
namespace {

// ------------------------------------------------------------------------------------------------
// Parsed formats

enum class Op {
    Literal,
    Skip,
    Left,
    Tab,
    Scale,
    Slash,
    Colon,
    Int,
    Fixed,
    Exp,
    DExp,
    General,
    Alpha,
    Open,
    Close,
    End
};

bool is_data(Op op) { return op >= Op::Int && op <= Op::Alpha; }

struct Tok {
    Op op = Op::End;
    int rep = 1;         // repeat count of a descriptor, of "/" or of a group
    int w = 0;           // width; the count of X, T, TL, TR; the scale factor of P
    int d = -1;          // digits after the point, or m of Iw.m (-1: not given)
    int e = 0;           // exponent digits of Ew.dEe and Gw.dEe (0: not given)
    bool has_w = false;  // A with a width
    std::string text;    // literal text
};

struct Format {
    std::vector<Tok> toks;      // without the outer parentheses; the last token is End
    std::size_t reversion = 0;  // where the format restarts when items remain at its end
    bool reversion_has_data = false;
};

[[noreturn]] void bad_format(std::string_view fmt, std::size_t at, std::string_view why) {
    std::string msg = "zeb::fmt: bad format \"" + std::string(fmt) + "\" at character " + std::to_string(at + 1) +
                      ": " + std::string(why) + "\n";
    std::fputs(msg.c_str(), stderr);
    std::abort();
}

class Parser {
public:
    explicit Parser(std::string_view f) : f_(f) {}

    Format parse() {
        if (peek() != '(') fail("a format starts with (");
        get();
        std::size_t last_group = std::string_view::npos;
        list(1, last_group);
        if (peek() != 0) fail("text after the closing )");
        fmt_.toks.push_back(Tok{});
        if (last_group != std::string_view::npos) fmt_.reversion = last_group;
        fmt_.reversion_has_data = std::any_of(fmt_.toks.begin() + fmt_.reversion, fmt_.toks.end(),
                                              [](const Tok& t) { return is_data(t.op); });
        return std::move(fmt_);
    }

private:
    [[noreturn]] void fail(std::string_view why) const { bad_format(f_, std::min(i_, f_.size()), why); }

    // The next character that is not a blank, upper-cased; 0 at the end.
    char peek() {
        while (i_ < f_.size() && f_[i_] == ' ') ++i_;
        return i_ < f_.size() ? char(std::toupper(static_cast<unsigned char>(f_[i_]))) : 0;
    }
    char get() {
        char c = peek();
        if (c) ++i_;
        return c;
    }
    bool digit_next() { return std::isdigit(static_cast<unsigned char>(peek())) != 0; }
    int number() {
        if (!digit_next()) fail("a number is missing");
        long v = 0;
        while (digit_next()) {
            v = v * 10 + (get() - '0');
            if (v > 1000000) fail("number too large");
        }
        return int(v);
    }
    void expect(char c, std::string_view why) {
        if (get() != c) fail(why);
    }
    Tok& push(Op op, int rep = 1) {
        fmt_.toks.push_back(Tok{});
        fmt_.toks.back().op = op;
        fmt_.toks.back().rep = rep;
        return fmt_.toks.back();
    }
    // A quoted literal: the text up to the closing quote, a doubled quote standing for one.
    std::string quoted(char q) {
        std::string s;
        for (;;) {
            if (i_ >= f_.size()) fail("unterminated literal");
            char c = f_[i_++];
            if (c == q) {
                if (i_ < f_.size() && f_[i_] == q) {
                    s += q;
                    ++i_;
                    continue;
                }
                return s;
            }
            s += c;
        }
    }
    // Width and digits of Fw.d, Ew.d[Ee], Dw.d, Gw.d[Ee].
    void real_widths(Tok& t, bool exponent) {
        t.w = number();
        expect('.', "a real descriptor needs w.d");
        t.d = number();
        if (exponent && peek() == 'E') {
            get();
            t.e = number();
            if (t.e < 1) fail("exponent width must be positive");
        }
    }

    // The descriptors of one parenthesised list, up to and including its ")".
    void list(int depth, std::size_t& last_group) {
        for (;;) {
            char c = peek();
            if (c == 0) fail("missing )");
            if (c == ',') {
                get();
                continue;
            }
            if (c == ')') {
                get();
                return;
            }
            int rep = -1;
            if (c == '+' || c == '-') {
                get();
                int k = number();
                expect('P', "a signed number must be a scale factor kP");
                push(Op::Scale).w = c == '-' ? -k : k;
                continue;
            }
            if (std::isdigit(static_cast<unsigned char>(c))) {
                rep = number();
                c = peek();
                if (c == 'P') {
                    get();
                    push(Op::Scale).w = rep;
                    continue;
                }
                if (c == 'X') {
                    get();
                    push(Op::Skip).w = rep;
                    continue;
                }
                if (c == 'H') {
                    get();
                    if (i_ + rep > f_.size()) fail("Hollerith literal runs past the end");
                    push(Op::Literal).text = std::string(f_.substr(i_, rep));
                    i_ += rep;
                    continue;
                }
                if (rep == 0) fail("repeat count must be positive");
            }
            const int r = rep < 0 ? 1 : rep;
            const std::size_t at = i_;
            c = get();
            switch (c) {
                case '(': {
                    const std::size_t open = fmt_.toks.size();
                    push(Op::Open, r);
                    list(depth + 1, last_group);
                    push(Op::Close);
                    if (depth == 1) last_group = open;
                    break;
                }
                case '\'':
                case '"':
                    if (rep >= 0) fail("repeat count on a literal");
                    push(Op::Literal).text = quoted(f_[at]);
                    break;
                case '/':
                    push(Op::Slash, r);
                    break;
                case ':':
                    if (rep >= 0) fail("repeat count on :");
                    push(Op::Colon);
                    break;
                case 'X':
                    push(Op::Skip).w = 1;
                    break;
                case 'T': {
                    if (rep >= 0) fail("repeat count on T");
                    Op op = Op::Tab;
                    if (peek() == 'L' || peek() == 'R') op = get() == 'L' ? Op::Left : Op::Skip;
                    Tok& t = push(op);
                    t.w = number();
                    if (op == Op::Tab && t.w < 1) fail("T needs a column from 1");
                    break;
                }
                case 'I': {
                    Tok& t = push(Op::Int, r);
                    t.w = number();
                    if (peek() == '.') {
                        get();
                        t.d = number();
                        if (t.d > t.w) fail("Iw.m needs m no larger than w");
                    }
                    break;
                }
                case 'F':
                    real_widths(push(Op::Fixed, r), false);
                    break;
                case 'D':
                    real_widths(push(Op::DExp, r), false);
                    break;
                case 'E':
                    real_widths(push(Op::Exp, r), true);
                    break;
                case 'G':
                    real_widths(push(Op::General, r), true);
                    break;
                case 'A': {
                    Tok& t = push(Op::Alpha, r);
                    if (digit_next()) {
                        t.w = number();
                        t.has_w = true;
                    }
                    break;
                }
                default:
                    i_ = at;
                    fail("unknown descriptor");
            }
            const Tok& t = fmt_.toks.back();
            if (is_data(t.op) && t.w < 1 && (t.op != Op::Alpha || t.has_w)) fail("width must be positive");
        }
    }

    std::string_view f_;
    std::size_t i_ = 0;
    Format fmt_;
};

// Walks a parsed format for a sink (output or internal read). The sink answers more() (items left),
// next_record(), control(tok) for literals, positions and scale factors, and data(tok) for one item;
// each returns false to stop.
template <class Sink>
void run(const Format& f, std::string_view text, Sink& sink) {
    struct Frame {
        std::size_t open;
        int left;
    };
    std::vector<Frame> groups;
    std::size_t pc = 0;
    for (;;) {
        const Tok& t = f.toks[pc];
        switch (t.op) {
            case Op::Open:
                groups.push_back({pc, t.rep});
                ++pc;
                break;
            case Op::Close:
                if (--groups.back().left > 0) {
                    pc = groups.back().open + 1;
                } else {
                    groups.pop_back();
                    ++pc;
                }
                break;
            case Op::End:
                if (!sink.more()) return;
                if (!f.reversion_has_data) bad_format(text, text.size() - 1, "items left and no data descriptor");
                if (!sink.next_record()) return;
                groups.clear();
                pc = f.reversion;
                break;
            case Op::Slash:
                for (int r = 0; r < t.rep; ++r)
                    if (!sink.next_record()) return;
                ++pc;
                break;
            case Op::Colon:
                if (!sink.more()) return;
                ++pc;
                break;
            default:
                if (is_data(t.op)) {
                    for (int r = 0; r < t.rep; ++r)
                        if (!sink.more() || !sink.data(t)) return;
                } else if (!sink.control(t)) {
                    return;
                }
                ++pc;
                break;
        }
    }
}

// ------------------------------------------------------------------------------------------------
// Editing of one output item

std::string stars(int w) { return std::string(std::size_t(std::max(w, 0)), '*'); }

// Right-justified in w characters, or w asterisks when it does not fit.
std::string right(const std::string& s, int w) {
    if (int(s.size()) > w) return stars(w);
    return std::string(std::size_t(w) - s.size(), ' ') + s;
}

std::string edit_int(int64_t v, int w, int m) {
    const uint64_t mag = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
    std::string s = (m == 0 && mag == 0) ? std::string() : std::to_string(mag);
    if (m > int(s.size())) s.insert(0, std::size_t(m) - s.size(), '0');
    if (v < 0) s.insert(0, 1, '-');
    return right(s, w);
}

std::string edit_text(std::string_view s, const Tok& t) {
    if (!t.has_w) return std::string(s);
    const auto w = std::size_t(t.w);
    if (s.size() >= w) return std::string(s.substr(0, w));
    return std::string(w - s.size(), ' ') + std::string(s);
}

// NaN and infinities under F, E, D and G.
bool edit_special(double x, int w, std::string& out) {
    if (std::isnan(x)) {
        out = right("NaN", w);
        return true;
    }
    if (std::isinf(x)) {
        out = right(x < 0 ? (w >= 9 ? "-Infinity" : "-Inf") : (w >= 8 ? "Infinity" : "Inf"), w);
        return true;
    }
    return false;
}

// A non-negative decimal: 0.digits x 10^exp, digits without a leading zero; no digits is zero.
struct Decimal {
    std::string digits;
    int exp = 0;
    char at(int i) const { return i >= 0 && i < int(digits.size()) ? digits[std::size_t(i)] : '0'; }
};

// Builds a Decimal from the characters of an unsigned decimal number with a point after `point`
// of them, dropping the leading zeros.
Decimal make_decimal(std::string all, int point) {
    const std::size_t z = std::min(all.find_first_not_of('0'), all.size());
    Decimal r;
    if (z == all.size()) return r;
    r.digits = all.substr(z);
    r.exp = point - int(z);
    return r;
}

// Rounds the digit string to its first `keep` digits, to nearest, a true tie to the even digit.
// Returns true when the rounding carried into a new leading digit.
bool round_half_even(std::string& all, std::size_t keep) {
    if (keep >= all.size()) return false;
    const char r0 = all[keep];
    bool up = r0 > '5';
    if (r0 == '5') {
        const bool beyond =
            std::any_of(all.begin() + std::ptrdiff_t(keep) + 1, all.end(), [](char c) { return c != '0'; });
        up = beyond || (keep > 0 && (all[keep - 1] - '0') % 2 == 1);
    }
    all.resize(keep);
    if (!up) return false;
    std::size_t i = keep;
    while (i > 0 && all[i - 1] == '9') all[--i] = '0';
    if (i == 0) {
        all.insert(0, 1, '1');
        return true;
    }
    ++all[i - 1];
    return false;
}

// ax (finite, positive) rounded to n significant digits: exactly n digits.
Decimal significant(double ax, int n) {
    std::string buf(std::size_t(n) + 32, '\0');
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), ax, std::chars_format::scientific, n - 1);
    std::string_view s(buf.data(), std::size_t(res.ptr - buf.data()));
    const std::size_t epos = s.find('e');
    Decimal r;
    for (char c : s.substr(0, epos))
        if (c != '.') r.digits += c;
    int e10 = 0;
    std::from_chars(s.data() + epos + (s[epos + 1] == '+' ? 2 : 1), s.data() + s.size(), e10);
    r.exp = e10 + 1;
    return r;
}

// ax (finite, not negative) rounded to a multiple of 10^-p.
Decimal at_position(double ax, int p) {
    if (p < 0 && ax < 1) return {};  // below half of a unit of at least 10
    // A double of at least 1 has at most 52 binary, hence decimal, fraction digits: 60 are exact.
    const int prec = p >= 0 ? p : 60;
    std::string buf(std::size_t(prec) + 340, '\0');
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), ax, std::chars_format::fixed, prec);
    std::string all(buf.data(), res.ptr);
    const std::size_t dot = all.find('.');
    const int point = int(dot == std::string::npos ? all.size() : dot);
    if (dot != std::string::npos) all.erase(dot, 1);
    if (p >= 0) return make_decimal(std::move(all), point);
    const int keep = point + p;
    if (keep < 0) return {};
    const bool carry = round_half_even(all, std::size_t(keep));
    return make_decimal(std::move(all), carry ? point + 1 : point);
}

// The rounded value r in Fw.d form; the leading zero of a value below 1 only when there is room
// (always with d = 0).
std::string render_fixed(const Decimal& r, int w, int d, bool negative) {
    if (r.exp > w) return stars(w);
    std::string s = negative ? "-" : "";
    for (int i = 0; i < r.exp; ++i) s += r.at(i);
    const bool no_integer_part = r.exp <= 0;
    s += '.';
    for (int j = 0; j < d; ++j) s += r.at(r.exp + j);
    if (no_integer_part && (int(s.size()) < w || d == 0)) s.insert(negative ? 1 : 0, 1, '0');
    return right(s, w);
}

std::string edit_fixed(double x, int w, int d, int k) {
    std::string out;
    if (edit_special(x, w, out)) return out;
    Decimal r = at_position(std::fabs(x), d + k);
    if (!r.digits.empty()) r.exp += k;
    return render_fixed(r, w, d, std::signbit(x));
}

// The exponent part: letter, sign and two digits, or a sign and three digits beyond 99; with Ee the
// letter, the sign and e digits. Empty when the exponent does not fit.
std::string exponent_field(int ex, int e, char letter) {
    const int a = std::abs(ex);
    const char sign = ex < 0 ? '-' : '+';
    std::string digits = std::to_string(a);
    if (e == 0) {
        if (a <= 99) return std::string{letter, sign} + (a < 10 ? "0" : "") + digits;
        if (a <= 999) return sign + digits;
        return {};
    }
    if (int(digits.size()) > e) return {};
    return std::string{letter, sign} + std::string(std::size_t(e) - digits.size(), '0') + digits;
}

std::string edit_exp(double x, int w, int d, int e, int k, char letter) {
    std::string out;
    if (edit_special(x, w, out)) return out;
    if (k <= -d || k >= d + 2) return stars(w);
    const int n = k > 0 ? d + 1 : d + k;  // significant digits shown
    const double ax = std::fabs(x);
    Decimal r;
    int ex = 0;
    if (ax == 0) {
        r.digits.assign(std::size_t(n), '0');
    } else {
        r = significant(ax, n);
        ex = r.exp - k;
    }
    const std::string expo = exponent_field(ex, e, letter);
    if (expo.empty()) return stars(w);
    std::string s = std::signbit(x) ? "-" : "";
    if (k > 0)
        s += r.digits.substr(0, std::size_t(k)) + "." + r.digits.substr(std::size_t(k));
    else
        s += "." + std::string(std::size_t(-k), '0') + r.digits;
    s += expo;
    if (k <= 0 && int(s.size()) < w) s.insert(std::signbit(x) ? 1 : 0, 1, '0');
    return right(s, w);
}

// Gw.d: F editing with the digits that d significant digits leave after the point, then blanks in
// place of the exponent, when the rounded value lies in [0.1, 10^d); E editing otherwise.
std::string edit_general(double x, int w, int d, int e, int k) {
    std::string out;
    if (edit_special(x, w, out)) return out;
    if (d == 0) return stars(w);
    const int blanks = e > 0 ? e + 2 : 4;
    const double ax = std::fabs(x);
    Decimal r;
    int decimals = d - 1;
    if (ax != 0) {
        r = significant(ax, d);
        if (r.exp < 0 || r.exp > d) return edit_exp(x, w, d, e, k, 'E');
        decimals = d - r.exp;
    }
    if (w - blanks < 1) return stars(w);
    std::string f = render_fixed(r, w - blanks, decimals, std::signbit(x));
    if (f[0] == '*') return stars(w);
    return f + std::string(std::size_t(blanks), ' ');
}

std::string edit_real(double x, const Tok& t, int k) {
    switch (t.op) {
        case Op::Fixed:
            return edit_fixed(x, t.w, t.d, k);
        case Op::Exp:
            return edit_exp(x, t.w, t.d, t.e, k, 'E');
        case Op::DExp:
            return edit_exp(x, t.w, t.d, t.e, k, 'D');
        case Op::General:
            return edit_general(x, t.w, t.d, t.e, k);
        default:
            return stars(t.has_w || t.op != Op::Alpha ? t.w : 1);
    }
}

std::string edit(const Item::Value& v, const Tok& t, int k) {
    const int mismatch_width = t.has_w || t.op != Op::Alpha ? t.w : 1;
    if (auto* i = std::get_if<int64_t>(&v)) {
        if (t.op == Op::Int) return edit_int(*i, t.w, t.d);
        if (t.op == Op::General) return edit_int(*i, t.w, -1);
        return stars(mismatch_width);
    }
    if (auto* s = std::get_if<std::string_view>(&v)) {
        if (t.op == Op::Alpha) return edit_text(*s, t);
        if (t.op == Op::General) return edit_text(*s, Tok{Op::Alpha, 1, t.w, -1, 0, true, {}});
        return stars(mismatch_width);
    }
    const double x = std::holds_alternative<float>(v) ? double(std::get<float>(v)) : std::get<double>(v);
    return edit_real(x, t, k);
}

// Output: the records being built, with the position of the next character.
class Writer {
public:
    explicit Writer(std::span<const Item> items) : items_(items) {}
    bool more() const { return next_ < items_.size(); }
    bool next_record() {
        records_.push_back(std::move(current_));
        current_.clear();
        pos_ = 0;
        return true;
    }
    bool control(const Tok& t) {
        switch (t.op) {
            case Op::Literal:
                put(t.text);
                break;
            case Op::Skip:
                pos_ += std::size_t(t.w);
                break;
            case Op::Left:
                pos_ -= std::min(pos_, std::size_t(t.w));
                break;
            case Op::Tab:
                pos_ = std::size_t(t.w) - 1;
                break;
            case Op::Scale:
                scale_ = t.w;
                break;
            default:
                break;
        }
        return true;
    }
    bool data(const Tok& t) {
        put(edit(items_[next_++].value(), t, scale_));
        return true;
    }
    std::vector<std::string> finish() {
        records_.push_back(std::move(current_));
        return std::move(records_);
    }

private:
    // Characters go at the position, over what is there; a gap left by positioning is blank. A
    // position beyond the last character written does not lengthen the record by itself.
    void put(std::string_view s) {
        if (pos_ > current_.size()) current_.resize(pos_, ' ');
        current_.replace(pos_, std::min(s.size(), current_.size() - pos_), s);
        pos_ += s.size();
    }

    std::span<const Item> items_;
    std::size_t next_ = 0;
    std::vector<std::string> records_;
    std::string current_;
    std::size_t pos_ = 0;
    int scale_ = 0;
};

// ------------------------------------------------------------------------------------------------
// Free-form reals

std::string free_real(double x, bool single) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x < 0 ? "-Infinity" : "Infinity";
    std::string s = std::signbit(x) ? "-" : "";
    if (x == 0) return s + "0.0";
    char buf[64];
    auto res = single ? std::to_chars(buf, buf + sizeof buf, float(std::fabs(x)), std::chars_format::scientific)
                      : std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
    std::string_view sci(buf, std::size_t(res.ptr - buf));
    const std::size_t epos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, epos))
        if (c != '.') digits += c;
    int e10 = 0;
    std::from_chars(sci.data() + epos + (sci[epos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), e10);
    if (e10 >= -1 && e10 < 8) {
        const Decimal r{digits, e10 + 1};
        if (r.exp <= 0) return s + "0." + digits;
        for (int i = 0; i < r.exp; ++i) s += r.at(i);
        s += '.';
        s += int(digits.size()) > r.exp ? digits.substr(std::size_t(r.exp)) : "0";
        return s;
    }
    s += digits.substr(0, 1) + "." + (digits.size() > 1 ? digits.substr(1) : "0");
    s += e10 < 0 ? "E-" : "E+";
    if (std::abs(e10) < 10) s += '0';
    return s + std::to_string(std::abs(e10));
}

// ------------------------------------------------------------------------------------------------
// Internal reads

// Text of a numeric field without its blanks.
std::string squeeze(std::string_view field) {
    std::string s;
    for (char c : field)
        if (c != ' ') s += c;
    return s;
}

int read_int(std::string_view field, int32_t& out) {
    const std::string s = squeeze(field);
    std::size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) ++i;
    if (s.empty()) {
        out = 0;
        return kReadOk;
    }
    if (i == s.size()) return kReadBadField;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return kReadBadField;
        v = v * 10 + (s[i] - '0');
        if (v > int64_t{std::numeric_limits<int32_t>::max()} + 1) return kReadBadField;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int32_t>::max()) return kReadBadField;
    out = int32_t(v);
    return kReadOk;
}

// A real field: sign, digits with at most one point, then an exponent (a letter E, D or Q with an
// optional sign, or a sign alone) and its digits. Without a point the last d digits are decimals;
// without an exponent a scale factor k divides the value by 10^k.
template <class T>
int read_real(std::string_view field, int d, int k, T& out) {
    const std::string s = squeeze(field);
    std::size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) ++i;
    std::string digits;
    int decimals = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
            if (point) ++decimals;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    long exponent = 0;
    const bool has_exponent = i < s.size();
    if (has_exponent) {
        const char c = char(std::toupper(static_cast<unsigned char>(s[i])));
        if (c == 'E' || c == 'D' || c == 'Q')
            ++i;
        else if (c != '+' && c != '-')
            return kReadBadField;
        bool exp_negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) exp_negative = s[i++] == '-';
        if (i == s.size() || digits.empty()) return kReadBadField;
        for (; i < s.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(s[i]))) return kReadBadField;
            exponent = std::min(exponent * 10 + (s[i] - '0'), 100000L);
        }
        if (exp_negative) exponent = -exponent;
    }
    if (digits.empty()) {
        out = negative ? -T(0) : T(0);
        return kReadOk;
    }
    if (!point) decimals = d;
    if (!has_exponent) exponent -= k;
    const long e10 = exponent - decimals;
    const std::string text = digits + "e" + std::to_string(e10);
    T v{};
    auto res = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::scientific);
    if (res.ec == std::errc::result_out_of_range) {
        const std::size_t z = digits.find_first_not_of('0');
        if (z == std::string::npos || long(digits.size() - z) + e10 < 0) {
            v = 0;  // underflow reads as zero
        } else {
            return kReadBadField;
        }
    } else if (res.ec != std::errc()) {
        return kReadBadField;
    }
    out = negative ? -v : v;
    return kReadOk;
}

// Internal read: the one record of text, the position in it, and the targets.
class Reader {
public:
    Reader(std::string_view text, std::span<const Target> targets) : text_(text), targets_(targets) {}
    bool more() const { return next_ < targets_.size(); }
    bool next_record() {
        status_ = kReadEnd;
        return false;
    }
    bool control(const Tok& t) {
        switch (t.op) {
            case Op::Skip:
                pos_ += std::size_t(t.w);
                return true;
            case Op::Left:
                pos_ -= std::min(pos_, std::size_t(t.w));
                return true;
            case Op::Tab:
                pos_ = std::size_t(t.w) - 1;
                return true;
            case Op::Scale:
                scale_ = t.w;
                return true;
            default:  // a literal has no meaning in a read
                status_ = kReadBadField;
                return false;
        }
    }
    bool data(const Tok& t) {
        const std::size_t w =
            t.op == Op::Alpha && !t.has_w ? (pos_ < text_.size() ? text_.size() - pos_ : 0) : std::size_t(t.w);
        std::string field = pos_ < text_.size() ? std::string(text_.substr(pos_, w)) : std::string();
        field.resize(w, ' ');
        pos_ += w;
        const bool real_op = t.op == Op::Fixed || t.op == Op::Exp || t.op == Op::DExp || t.op == Op::General;
        const Target& target = targets_[next_++];
        if (auto* p = std::get_if<int32_t*>(&target); p && (t.op == Op::Int || t.op == Op::General)) {
            status_ = read_int(field, **p);
        } else if (auto* p = std::get_if<float*>(&target); p && real_op) {
            status_ = read_real(field, t.d, scale_, **p);
        } else if (auto* p = std::get_if<double*>(&target); p && real_op) {
            status_ = read_real(field, t.d, scale_, **p);
        } else if (auto* p = std::get_if<std::string*>(&target); p && (t.op == Op::Alpha || t.op == Op::General)) {
            **p = field;
        } else {
            status_ = kReadBadField;
        }
        return status_ == kReadOk;
    }
    int status() const { return status_; }

private:
    std::string_view text_;
    std::span<const Target> targets_;
    std::size_t next_ = 0;
    std::size_t pos_ = 0;
    int scale_ = 0;
    int status_ = kReadOk;
};

}  // namespace

std::vector<std::string> records(std::string_view format, std::span<const Item> items) {
    const Format f = Parser(format).parse();
    Writer out(items);
    run(f, format, out);
    return out.finish();
}

std::string free_line(std::span<const Item> items) {
    if (items.empty()) return {};
    std::string s = " ";
    for (const Item& it : items) {
        const Item::Value& v = it.value();
        if (auto* t = std::get_if<std::string_view>(&v)) {
            s += *t;
        } else if (auto* i = std::get_if<int64_t>(&v)) {
            s += ' ' + std::to_string(*i);
        } else if (auto* f = std::get_if<float>(&v)) {
            s += ' ' + free_real(*f, true);
        } else {
            s += ' ' + free_real(std::get<double>(v), false);
        }
    }
    return s;
}

int read_internal(std::string_view text, std::string_view format, std::span<const Target> targets) {
    const Format f = Parser(format).parse();
    Reader in(text, targets);
    run(f, format, in);
    return in.status();
}

}  // namespace zeb::fmt
