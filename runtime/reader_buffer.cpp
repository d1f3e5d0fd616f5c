// The reader's lowest layer: input lines become logical records in the buffer of the current source
// (comments, "?" answers, "&" continuation, separators normalised, letters folded), the command-line
// words become the first record, and cells are cut from the buffer one at a time.
#include <algorithm>
#include <map>
#include <string>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "runtime/reader.h"
#include "runtime/startup.h"

namespace zeb {

Buff buff;
Buff1 buff1;
Text<26> carsp;

namespace {

constexpr std::size_t kLineChars = 80;  // an input line is read as 80 characters
constexpr std::string_view kSpecials = " ,;:./*&?><+-=()0123456789";
// French and English, by reader_detail::language_row().
constexpr std::string_view kOverflow[2] = {" DEPASSEMENT DE CAPACITE DU BUFFER DE LECTURE...",
                                           " READ BUFFER CAPACITY EXCEEDED..."};
constexpr std::string_view kTerminal[2] = {" >>>CONTROLE TERMINAL", " >>>TERMINAL CONTROL"};

// End-of-input status of each source (0, or kEndOfInput once its unit reached its end).
int32_t iend[2] = {0, 0};

// Lines read so far from each input file, so that a message can name the line of a cell: per unit,
// with the path the count belongs to (a unit opened on another file counts from 0 again).
struct LineCount {
    std::string path;
    int64_t lines = 0;
};
std::map<int32_t, LineCount> lines_read;

// Where the record in each source's buffer began: its unit and line (0 for the command-line words).
struct RecordStart {
    int32_t unit = 0;
    int64_t line = 0;
};
RecordStart record_start[2];

// Where the last cell handed out by next_cell began in its buffer, so that it can be put back.
struct LastCell {
    int32_t source = 1;
    int64_t refill = 0;  // the refill of the source's buffer that brought the cell
    int32_t start = 0;   // KPOS(S) before the cell: the separator before it, 0 at the buffer's start,
                         // -1 when the cell cannot be put back (a macro parameter's value)
};
LastCell last_cell;
LastCell put_back{1, -1, -1};  // the last cell put back
int64_t refills[2] = {0, 0};   // refills of each source's buffer so far
std::string first_word;        // the first command-line word as given (the job-name dialogue's answer)

LineCount& count_of(int32_t lu) {
    LineCount& c = lines_read[lu];
    const std::string path = rio::unit_path(lu);
    if (c.path != path) c = LineCount{path, 0};
    return c;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The column (1-based) of the first character past column 80 that reading the line as 80 characters would
// lose, 0 when there is none. Past column 80 may stand blanks, tabs and comments, open to the end of the line
// or closed there: a comment closed past column 80 leaves the first 80 columns what they are, but for one
// opened in column 1, whose closing star would make of a comment line (skipped) an empty record; that star
// is refused like any other text.
std::size_t lost_column(std::string_view line) {
    if (line.size() <= kLineChars) return 0;
    bool open = false;          // a comment is open, as the comment rule reads the line
    std::size_t opened_at = 0;  // the column of its star
    const auto star = [&](std::size_t column) {
        open = !open;
        if (open) opened_at = column;
    };
    for (std::size_t i = 0; i < kLineChars; ++i)
        if (line[i] == '*') star(i + 1);
    for (std::size_t i = kLineChars; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '*') {
            if (open && opened_at == 1) return i + 1;
            star(i + 1);
        } else if (!open && c != ' ' && c != '\t') {
            return i + 1;
        }
    }
    return 0;
}

// A line with text past column 80 ends the run (RDBUF 2) naming the file, the line NUMBER and the column:
// the values there would be lost, or would change what the first 80 columns mean.
void refuse_long_line(std::string_view line, int64_t number) {
    const std::size_t column = lost_column(line);
    if (column == 0) return;
    constexpr int kLastWord = 104;  // the last message word of lvlctr
    const int next = put_counted_text(4, rio::unit_path(lunit.read_unit), (kLastWord - 2 - 4 - 1) / 2);
    lvlctr.set_int(next, static_cast<int32_t>(std::min<int64_t>(number, INT32_MAX)));
    lvlctr.set_int(next + 1, static_cast<int32_t>(std::min<std::size_t>(column, INT32_MAX)));
    // messages: RDBUF 2
    fatal_message("RDBUF", 2, kRefusedExit, FatalUnits::terminal_listing, 4);
}

// Gets the next input line as 80 characters (a line read from a unit with text past them is refused);
// false at the end of the input.
bool next_line(std::string& line) {
    if (gksctr.dialog > 0 && lunit.read_unit == lunit.term_in) {
        int32_t status = 0, length = 0;
        Text<80> req;
        grqst(0, 1, status, length, req);
        if (status != 1 || length == 0) return false;
        line.assign(req.data(), static_cast<std::size_t>(std::min<int32_t>(length, 80)));
    } else if (rio::read_line(lunit.read_unit, line) != 0) {
        return false;
    } else {
        count_of(lunit.read_unit).lines += 1;
        reader_detail::refuse_nul(line, count_of(lunit.read_unit).lines);
        refuse_long_line(line, count_of(lunit.read_unit).lines);
    }
    // A tab separates cells as a blank does.
    std::replace(line.begin(), line.end(), '\t', ' ');
    line.resize(kLineChars, ' ');
    return true;
}

// Comments of one line: a closed "*...*" becomes blanks; an open "*" ends the line before it.
// Returns the significant length (0: the line is skipped).
std::size_t strip_comments(std::string& line) {
    std::size_t icom = 0;  // 1-based position of the open star, 0 when none
    for (std::size_t i = 1; i <= line.size(); ++i) {
        char& c = line[i - 1];
        if (c == '*') {
            if (icom == 0) {
                icom = i;
            } else {
                icom = 0;
                c = ' ';
            }
        }
        if (icom != 0) c = ' ';
    }
    return icom != 0 ? icom - 1 : line.size();
}

// Buffer S from position 1 to NCHAR(S) rewritten with single commas between cells, records ended by
// "/" or "=", letters in upper case.
void normalise(int32_t s) {
    int32_t out = 0;
    bool sep = true, gap = false;
    for (int32_t p = 1; p <= buff.nchar[s - 1]; ++p) {
        char c = buff1.at(p, s);
        if (c == ' ' || c == ',') {
            gap = true;
        } else if (c == '/' || c == '=') {
            sep = true;
            buff1.at(++out, s) = c;
        } else {
            if (!sep && gap) buff1.at(++out, s) = ',';
            sep = gap = false;
            buff1.at(++out, s) = upper(c);
        }
    }
    for (int32_t p = out + 1; p <= buff.nchar[s - 1]; ++p) buff1.at(p, s) = ' ';
    buff.nchar[s - 1] = out;
}

}  // namespace

void Buff1::ensure_size() {
    const auto n = static_cast<std::size_t>(program_profile.buffer_chars);
    for (auto& b : buf)
        if (b.size() != n) b.assign(n, ' ');
}

void inichr() {
    carsp.assign(kSpecials);
    buff1.ensure_size();
}

void reader_load_words(int argc, char** argv) {
    buff.mstate = kMacroNone;
    buff.source = 1;
    for (auto& l : buff.plen) l = 0;
    buff1.ensure_size();
    buff.nchar[0] = 0;
    buff.kpos[0] = 0;
    const int count = argv ? argc : rio::arg_count();
    first_word = count > 1 ? (argv ? std::string(argv[1]) : rio::arg(1)) : std::string();
    const auto room = static_cast<int32_t>(buff1.buf[0].size());
    for (int i = 1; i < count; ++i) {
        const std::string arg = argv ? std::string(argv[i]) : rio::arg(i);
        const Text<kLineChars> word(arg);
        for (char c : word.view()) {
            if (buff.nchar[0] == room) {
                // More words than the buffer holds: keep what fits, as an over-long record is refused.
                reader_detail::say(kOverflow[reader_detail::language_row()]);
                i = count;
                break;
            }
            buff1.at(++buff.nchar[0], 1) = c;
            if (c == ' ') break;
        }
    }
    pakbuf(buff.nchar[0], buff1.source(1));
}

void pakbuf(int32_t& n, std::span<char> buf) {
    // BUF is 1-based below, as the rules read.
    auto at = [&](int32_t i) -> char& { return buf[static_cast<std::size_t>(i - 1)]; };
    auto erase = [&](int32_t i) {
        for (int32_t j = i; j < n; ++j) at(j) = at(j + 1);
        at(n) = ' ';
        --n;
    };
    auto is_any = [](char c, std::string_view set) { return set.find(c) != std::string_view::npos; };

    for (int32_t i = 1; i <= n; ++i) at(i) = upper(at(i));
    while (n > 0 && at(1) == ' ') erase(1);
    for (int32_t i = 1; i < n;) {
        if (at(i) == ' ' && ((i > 1 && is_any(at(i - 1), ",=/")) || is_any(at(i + 1), " ,=/&")))
            erase(i);
        else
            ++i;
    }
    while (n > 0 && at(n) == ',') --n;
    for (int32_t j = 1; j < n;) {
        if (at(j) == ',' && at(j + 1) == '/')
            erase(j);
        else
            ++j;
    }
}

void rdbuf(int32_t& istat) {
    buff1.ensure_size();
    const int32_t s = buff.source;
    const auto capacity = static_cast<int32_t>(buff1.buf[s - 1].size());
    buff.nchar[s - 1] = 0;
    buff.refilled[s - 1] = 0;
    refills[s - 1] += 1;
    buff.kpos[s - 1] = 0;
    istat = 0;
    std::fill(buff1.buf[s - 1].begin(), buff1.buf[s - 1].end(), ' ');
    int32_t nc = 0;

    std::string line;
    for (;;) {
        if (!next_line(line)) {
            if (lunit.read_unit == lunit.term_in) {
                rio::rewind(lunit.term_in);
                reader_detail::note_lines(lunit.term_in, 0);
                reader_detail::say(kTerminal[reader_detail::language_row()]);
            }
            buff.nchar[s - 1] = buff.kpos[s - 1];
            istat = kEndOfInput;
            return;
        }
        const std::size_t length = strip_comments(line);
        if (length == 0) continue;
        if (nc == 0) record_start[s - 1] = {lunit.read_unit, count_of(lunit.read_unit).lines};

        // Significant text: after the last "?", from its first to its last non-blank character.
        std::size_t first = length, last = 0;  // 1-based
        for (std::size_t i = length; i >= 1 && line[i - 1] != '?'; --i) {
            if (line[i - 1] == ' ') continue;
            if (last == 0) last = i;
            first = i;
        }
        bool continues = false;
        if (first <= last) {
            const auto count = static_cast<int32_t>(last - first + 1);
            if (nc + count <= capacity - 1) {
                for (std::size_t i = first; i <= last; ++i) buff1.at(++nc, s) = line[i - 1];
            } else {
                reader_detail::say(kOverflow[reader_detail::language_row()]);
                nc = 1;
                buff1.at(1, s) = '/';
            }
            if (line[last - 1] == '&') {
                continues = true;
                buff1.at(nc, s) = ',';
            }
        }
        buff.nchar[s - 1] = nc;
        if (!continues) break;
    }
    buff1.at(nc + 1, s) = '/';
    buff.nchar[s - 1] = nc + 1;
    normalise(s);
}

void grqst(int32_t, int32_t, int32_t& status, int32_t& length, Text<80>&) {
    status = 0;
    length = 0;
}

namespace reader_detail {

void next_cell(int32_t& itype, int32_t& len, Cell& cell) {
    cell = Cell();
    const int32_t s = buff.source;
    int32_t& kpos = buff.kpos[s - 1];
    if (kpos >= buff.nchar[s - 1]) rdbuf(iend[s - 1]);
    const int32_t nchar = buff.nchar[s - 1];
    if (iend[s - 1] > 0) {
        kpos = nchar;
        itype = kCellEof;
        return;
    }
    last_cell = {s, refills[s - 1], kpos};
    len = 0;
    itype = kCellSep;
    for (int32_t p = kpos + 1; p <= nchar; ++p) {
        const char c = buff1.at(p, s);
        if (c == '/' || c == '=') itype = kCellEnd;
        if (c == '/' || c == '=' || c == ' ' || c == ',') {
            kpos = p;
            return;
        }
        // A cell keeps its first 24 characters; the rest is counted and skipped.
        if (len < kCellChars) cell[static_cast<std::size_t>(len)] = c;
        ++len;
    }
    kpos = nchar + 1;
}

bool unread_cell() {
    if (last_cell.start < 0) return false;
    buff.kpos[last_cell.source - 1] = last_cell.start;
    put_back = last_cell;
    return true;
}

bool cell_was_put_back() {
    return last_cell.start >= 0 && last_cell.source == put_back.source && last_cell.refill == put_back.refill &&
           last_cell.start == put_back.start;
}

void forget_last_cell() { last_cell.start = -1; }

bool cell_begins_record() {
    if (last_cell.start < 0) return false;
    if (last_cell.start == 0) return true;
    const char before = buff1.at(last_cell.start, last_cell.source);
    return before == '/' || before == '=';
}

void refuse_nul(std::string_view line, int64_t number) {
    if (line.find('\0') == std::string_view::npos) return;
    lvlctr.set_int(4, static_cast<int32_t>(std::min<int64_t>(number, INT32_MAX)));
    // messages: RDBUF 1
    fatal_message("RDBUF", 1, kRefusedExit, FatalUnits::terminal_listing, 2);
}

int64_t record_line() { return record_start[last_cell.source - 1].line; }

std::string record_place() {
    const RecordStart& r = record_start[last_cell.source - 1];
    std::string place = std::to_string(r.line);
    const std::string path = rio::unit_path(r.unit);
    if (!path.empty()) place += (lvlctr.language == 0 ? " DE " : " OF ") + path;
    return place;
}

void note_lines(int32_t lu, int64_t lines) { count_of(lu).lines = lines; }

bool first_word_pending(std::string& word) {
    if (buff.source != 1 || refills[0] != 0 || buff.kpos[0] != 0 || buff.nchar[0] == 0) return false;
    word = first_word;
    return true;
}

void reset_sources() {
    first_word.clear();
    iend[0] = iend[1] = 0;
    lines_read.clear();
    record_start[0] = record_start[1] = RecordStart{};
    last_cell = LastCell{};
    put_back = LastCell{1, -1, -1};
    refills[0] = refills[1] = 0;
    buff = Buff{};
    buff.source = 1;
    for (auto& b : buff1.buf) std::fill(b.begin(), b.end(), ' ');
}

int language_row() { return lvlctr.language == 1 ? 1 : 0; }

void say(std::string_view text) {
    if (gksctr.dialog > 0)
        gmsg(text, gksctr.msg_kind);
    else
        rio::write_line(lunit.term_out, text);
}

}  // namespace reader_detail

bool record_unfinished() {
    const int32_t s = buff.source;
    const int32_t kpos = buff.kpos[s - 1];
    if (kpos <= 0 || kpos >= buff.nchar[s - 1]) return false;
    const char c = buff1.at(kpos, s);
    return c != '/' && c != '=';
}

int32_t current_record_line() {
    return static_cast<int32_t>(std::min<int64_t>(reader_detail::record_line(), INT32_MAX));
}

std::string current_record(int32_t& line) {
    const LastCell& c = last_cell;
    line = static_cast<int32_t>(std::min<int64_t>(record_start[c.source - 1].line, INT32_MAX));
    std::string text;
    if (c.start < 0 || c.refill != refills[c.source - 1]) return text;
    int32_t p = c.start;  // back to the separator that began the record, or the buffer's start
    while (p > 0 && buff1.at(p, c.source) != '/' && buff1.at(p, c.source) != '=') --p;
    for (++p; p <= buff.nchar[c.source - 1]; ++p) {
        const char ch = buff1.at(p, c.source);
        if (ch == '/' || ch == '=') break;
        text += ch == ',' ? ' ' : ch;
    }
    return text;
}

std::string skip_rest_of_record(int32_t& line) {
    const int32_t s = buff.source;
    line = static_cast<int32_t>(std::min<int64_t>(record_start[s - 1].line, INT32_MAX));
    std::string rest;
    int32_t& kpos = buff.kpos[s - 1];
    for (int32_t p = kpos + 1; p <= buff.nchar[s - 1]; ++p) {
        kpos = p;
        const char c = buff1.at(p, s);
        if (c == '/' || c == '=') break;
        rest += c == ',' ? ' ' : c;
    }
    return rest;
}

}  // namespace zeb
