// Typed reads of one record: integers, reals and words. Each reads the cells of the current record up
// to a count and hands back the accepted values packed from position 1. A bad number typed at the
// terminal is reported there (the user retypes it on a new line); read from a file it ends the data
// list, or the run when it garbles a record.
#include <cfloat>
#include <cmath>
#include <string>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/platform/record_io.h"
#include "runtime/reader.h"

namespace zeb {

namespace {

constexpr std::string_view kIntDigits = "0123456789-+";
constexpr std::string_view kRealChars = "0123456789-+.DE";
// Smallest magnitude that rounds to infinity as a 32-bit real: FLT_MAX plus half its last step.
constexpr long double kFloatOverflow = 0x1.ffffffp127L;
constexpr int64_t kExponentCap = 100000;  // beyond any 32-bit real; keeps the exponent from wrapping
constexpr int32_t kGarbledRecord = 1;     // READI, READR: a cell that is not a number within a record

int index_of(std::string_view set, char c) {
    const auto p = set.find(c);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// A number cell: its kept characters, or none when it is longer than a cell holds (it cannot be
// read whole, so it is refused rather than cut).
bool number_text(const Cell& cell, int32_t len, std::string_view& text) {
    if (len > kCellChars) return false;
    text = cell.view().substr(0, static_cast<std::size_t>(len));
    return true;
}

// An integer: optional leading sign (not alone), then digits; within 32 bits.
bool parse_int(std::string_view t, int32_t& out) {
    int64_t value = 0;
    int sign = 0;
    for (std::size_t j = 0; j < t.size(); ++j) {
        const int k = index_of(kIntDigits, t[j]);
        if (k >= 1 && k <= 10) {
            value = value * 10 + (k - 1);
            if (value > int64_t{INT32_MAX} + 1) return false;
        } else if ((k == 11 || k == 12) && j == 0 && t.size() > 1) {
            sign = k == 11 ? -1 : 1;
        } else {
            return false;
        }
    }
    if (sign == -1) value = -value;
    if (value > INT32_MAX) return false;
    out = static_cast<int32_t>(value);
    return true;
}

// 10 to the power n (n >= 0) by repeated squaring, in extended precision.
long double power10(int64_t n) {
    long double result = 1.0L, base = 10.0L;
    for (; n > 0; n >>= 1) {
        if (n & 1) result *= base;
        base *= base;
    }
    return result;
}

// What the text of a real cell holds: a 32-bit real, something else, or a number that no finite 32-bit real
// holds (a real written beyond the range, or NaN or an infinity written out).
enum class RealText { real, other, beyond_reals };

// NAN, INF or INFINITY after an optional sign (cells come in upper case).
bool names_non_finite(std::string_view t) {
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
    return t == "NAN" || t == "INF" || t == "INFINITY";
}

// A real: [sign] digits [. digits] [D|E [sign] digits]; within the range of a 32-bit real.
RealText real_text(std::string_view t, float& out) {
    if (names_non_finite(t)) return RealText::beyond_reals;
    double m = 0.0;  // mantissa
    int msign = 0, esign = 0;
    int32_t dec = -1;  // decimals after the point; -1 before a point
    int64_t exp = 0;
    std::size_t j = 0;
    for (; j < t.size(); ++j) {
        const int k = index_of(kRealChars, t[j]);
        if (k >= 1 && k <= 10) {
            m = 10.0 * m + (k - 1);
            if (dec >= 0) ++dec;
        } else if ((k == 11 || k == 12) && j == 0 && t.size() > 1) {
            msign = k == 11 ? -1 : 1;
        } else if (k == 13 && dec < 0) {
            dec = 0;
        } else if (k == 14 || k == 15) {
            break;
        } else {
            return RealText::other;
        }
    }
    if (j < t.size()) {  // the exponent after D or E
        const std::size_t letter = j;
        for (++j; j < t.size(); ++j) {
            const int k = index_of(kIntDigits, t[j]);
            if (k >= 1 && k <= 10) {
                exp = std::min(exp * 10 + (k - 1), kExponentCap);
            } else if ((k == 11 || k == 12) && j == letter + 1 && j + 1 < t.size()) {
                esign = k == 11 ? -1 : 1;
            } else {
                return RealText::other;
            }
        }
    }
    if (msign == -1) m = -m;
    if (esign == -1) exp = -exp;
    if (dec > 0) exp -= dec;
    long double v = m;
    if (m != 0.0) {
        if (exp > 0) v *= power10(exp);
        if (exp < 0) v /= power10(-exp);
    }
    if (!std::isfinite(v) || std::fabs(v) >= kFloatOverflow) return RealText::beyond_reals;
    out = static_cast<float>(v);
    return RealText::real;
}

bool parse_real(std::string_view t, float& out) { return real_text(t, out) == RealText::real; }

// A cell that is written as a number but that no finite 32-bit real holds.
bool beyond_reals(std::string_view t) {
    float value = 0.0f;
    return real_text(t, value) == RealText::beyond_reals;
}

// Set by the typed reads of numbers: the last one ended before a cell that is not a number, with the line
// of that cell's record and its first 8 characters.
bool list_ended = false;
int32_t list_end_line = 0;
Name8 list_end_word;

// A cell that is not a number, read from a file: at the start of a record the data list ends there
// and the cell is left for the next read; within a record the record is garbled and the run ends.
// ROUTINE is the key of the typed read (READI, READR), KEPT the cell's text. True when the list ends.
bool end_of_data_list(std::string_view routine, std::string_view kept) {
    const std::string place = reader_detail::record_place();
    if (reader_detail::cell_begins_record() && reader_detail::unread_cell()) {
        list_end_line = static_cast<int32_t>(std::min<int64_t>(reader_detail::record_line(), INT32_MAX));
        list_end_word = Name8(kept.substr(0, 8));
        const std::string line = lvlctr.language == 0 ? " >>>LIGNE " + place + " : " + std::string(kept) +
                                                            " N'EST PAS UN NOMBRE ; LA LISTE DE DONNEES S'ARRETE AVANT."
                                                      : " >>>LINE " + place + ": " + std::string(kept) +
                                                            " IS NOT A NUMBER; THE DATA LIST ENDS BEFORE IT.";
        reader_detail::say(line);
        if (lunit.listing != 0 && lunit.listing != lunit.term_out && rio::is_open(lunit.listing)) {
            nwpage(1);
            rio::write_line(lunit.listing, line);
        }
        return true;
    }
    // The values: the line, the number of 8-character texts that hold the cell, then those texts.
    const auto texts = static_cast<int32_t>((kept.size() + 7) / 8);
    lvlctr.set_int(4, static_cast<int32_t>(std::min<int64_t>(std::stoll(place), INT32_MAX)));
    lvlctr.set_int(5, texts);
    std::string cell(kept);
    cell.resize(static_cast<std::size_t>(8 * texts), ' ');
    for (int32_t i = 0; i < texts; ++i)
        lvlctr.set_text(6 + 2 * i, std::string_view(cell).substr(static_cast<std::size_t>(8 * i), 8));
    // messages: READI 1; READR 1
    fatal_message(routine, kGarbledRecord, kRefusedExit, FatalUnits::terminal_listing, 2);
}

// The typed reads of numbers share one loop; PARSE turns an accepted cell's text into VALS(N). With UNHELD,
// a cell read from a file that is written as a number no finite 32-bit real holds stops the read before it,
// wherever it stands, its text into UNHELD (left empty otherwise).
template <class T, class Parse>
void read_numbers(int32_t nmax, int32_t& n, std::span<T> vals, std::string_view routine, std::string_view error_fr,
                  std::string_view error_en, Parse parse, std::string* unheld = nullptr) {
    if (unheld) unheld->clear();
    for (int32_t k = 0; k < nmax; ++k) vals[static_cast<std::size_t>(k)] = T{};
    n = 0;
    list_ended = false;
    int32_t itype = 0, len = 0;
    Cell cell;
    for (int32_t k = 1; k <= nmax; ++k) {
        getcel(itype, len, cell);
        if (itype == kCellEof) {
            n = -1;
            return;
        }
        if (itype == kCellEnd && len == 0) return;
        T value{};  // an empty cell (among the command-line words only) counts as 0
        std::string_view text;
        if (len > 0 && (!number_text(cell, len, text) || !parse(text, value))) {
            const std::string_view kept = cell.view().substr(0, static_cast<std::size_t>(std::min(len, kCellChars)));
            const bool from_file = lunit.read_unit != lunit.term_in && !reader_detail::cell_was_put_back();
            if (from_file && unheld && number_text(cell, len, text) && beyond_reals(text)) {
                *unheld = std::string(text);
                return;
            }
            if (from_file && end_of_data_list(routine, kept)) {
                list_ended = true;
                return;
            }
            reader_detail::say(std::string(lvlctr.language == 0 ? error_fr : error_en) + std::string(kept));
            // The rest of the line is dropped: the next cell comes from a new line.
            buff.kpos[buff.source - 1] = buff.nchar[buff.source - 1] + 1;
        } else {
            vals[static_cast<std::size_t>(n)] = value;
            ++n;
        }
        if (itype == kCellEnd) return;
    }
}

}  // namespace

bool number_cell(std::string_view text) {
    float value = 0.0f;
    return !text.empty() && text.size() <= static_cast<std::size_t>(kCellChars) && parse_real(text, value);
}

void readi(int32_t nmax, int32_t& n, std::span<int32_t> ivals) {
    read_numbers(nmax, n, ivals, "READI", " >>>ERREUR DE LECTURE D'ENTIER, RETAPER LA VALEUR ",
                 " >>>ERROR READING AN INTEGER, REENTER THE VALUE ", parse_int);
}

void readr(int32_t nmax, int32_t& n, std::span<float> rvals) {
    read_numbers(nmax, n, rvals, "READR", " >>>ERREUR DE LECTURE DE REEL, RETAPER LA VALEUR ",
                 " >>>ERROR READING A REAL VALUE, REENTER THE VALUE ", parse_real);
}

void readr_finite(int32_t nmax, int32_t& n, std::span<float> rvals, std::string& unheld) {
    read_numbers(nmax, n, rvals, "READR", " >>>ERREUR DE LECTURE DE REEL, RETAPER LA VALEUR ",
                 " >>>ERROR READING A REAL VALUE, REENTER THE VALUE ", parse_real, &unheld);
}

bool data_list_ended() { return list_ended; }
int32_t data_list_end_line() { return list_end_line; }
Name8 data_list_end_word() { return list_end_word; }

void reada(int32_t nmax, int32_t& n, std::span<Name8> words) {
    for (int32_t k = 0; k < nmax; ++k) words[static_cast<std::size_t>(k)] = Name8();
    n = 0;
    int32_t itype = 0, len = 0;
    Cell cell;
    for (int32_t k = 1; k <= nmax; ++k) {
        getcel(itype, len, cell);
        if (itype == kCellEof) {
            n = -1;
            return;
        }
        if (itype == kCellEnd && len == 0) return;
        words[static_cast<std::size_t>(n)] = Name8(cell.view().substr(0, 8));
        ++n;
        if (itype == kCellEnd) return;
    }
}

}  // namespace zeb
