// Numbered messages: the loader of the message file zeb.msg (kept in memory for the run), the lookup
// of a routine's message by halving the sorted routine names, and the builder of the output lines
// from the texts, the control codes and the values that the caller left in lvlctr.
#include "runtime/messages.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/file_names.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "runtime/units.h"

namespace zeb {
namespace {

constexpr int kHeaderRecords = 8;   // free header of the file
constexpr int kMaxRecords = 99999;  // records read after the header
constexpr int kMaxRoutines = kMaxMessageRoutines;
constexpr int kMaxLines = kMaxMessageLines;
constexpr int kRecordLen = 80;
constexpr int kLineTextLen = 70;         // columns 11 to 80: code, sub-code and text
constexpr int kMaxLoops = 10;            // nested repeat blocks
constexpr int kIndent = 5;               // blanks that start a continued output line
constexpr int kArgWords = 101;           // lvlctr words 4 to 104
constexpr std::size_t kDirChars = 254;   // characters of ZEB_DIR that count
constexpr int32_t kMessageFileExit = 1;  // a run without its message file
// The work one message may ask for: lines interpreted (repeat passes included) plus the counts of its
// codes. A message of the shipped file needs a few hundred; a garbled file (a count read from a value
// that is no count, repeat blocks nested ten deep) would otherwise write without end.
constexpr int64_t kMaxMessageWork = 100000;

using RoutineName = Text<6>;

// The loaded message file.
struct MsgTable {
    int32_t nmlnes = 0;              // message lines loaded; -1 when the file is absent
    std::vector<RoutineName> names;  // NAMES(1..NSSP) at [0..]
    std::vector<int32_t> key;        // 100 x number + 10 x language + level, line j at [j-1]
    std::vector<Text<kLineTextLen>> text;
    std::vector<int32_t> first;  // FIRST(i) at [i-1], i = 1 to NSSP + 1
    RoutineName subprc;          // routine of the previous call
    int32_t iptprc = 0;          // its index in names (1-based), 0 for none
};
MsgTable table;

std::vector<std::span<const MessageKeys>>& required_tables() {
    static auto* tables = new std::vector<std::span<const MessageKeys>>;
    return *tables;
}

bool loading = false;  // the load is under way: a message wanted now cannot come from the file

template <class... A>
void write_free(int32_t lu, const A&... items) {
    rio::write_line(lu, fmt::free_form(items...));
}

// A digit or blank column read as one digit; false when it holds anything else.
bool digit_or_blank(char c) { return c == ' ' || (c >= '0' && c <= '9'); }
int32_t digit_value(char c) { return c == ' ' ? 0 : c - '0'; }

// The folder that ZEB_DIR names, as the openings take it: at most 254 characters, trailing blanks
// dropped; empty when the variable is unset or blank.
std::string message_dir() {
    const char* v = std::getenv("ZEB_DIR");
    std::string dir = v ? v : "";
    if (dir.size() > kDirChars) dir.resize(kDirChars);
    dir.resize(dir.find_last_not_of(' ') == std::string::npos ? 0 : dir.find_last_not_of(' ') + 1);
    return dir;
}

// The name of the message file in its folder (the logical name MSG of the job ZEB).
std::string message_file_name() {
    modnam("MSG");
    const std::string_view v = current_path();
    const auto p = v.find(' ', 1);
    return std::string(v.substr(0, p == std::string_view::npos ? v.size() : p));
}

// The run cannot go on without its messages: WHAT (French, English), the line that says what to do,
// on the terminal and on the listing when it is open, then EXIT(1). No message of the file can say
// it, so the texts are the loader's own.
[[noreturn]] void refuse_message_file(const std::string (&what)[2]) {
    static const std::string kRemedy[2] = {
        " >>>Donner a ZEB_DIR le dossier qui contient le fichier de messages zeb.msg de l'installation"
        " (son dossier messages). Job termine.",
        " >>>Set ZEB_DIR to the folder that holds the installation's message file zeb.msg (its messages"
        " folder). Job ended."};
    const int k = lvlctr.language == 1 ? 1 : 0;
    std::vector<int32_t> units{lunit.term_out};
    if (lunit.listing != 0 && lunit.listing != lunit.term_out && rio::is_open(lunit.listing))
        units.push_back(lunit.listing);
    for (int32_t lu : units) {
        rio::write_line(lu, what[k]);
        rio::write_line(lu, kRemedy[k]);
    }
    G77_exit_0(kMessageFileExit);
}

// A record of the file that the loader cannot take: the file is damaged and no lookup can be trusted.
[[noreturn]] void refuse_damaged(const std::string& path, int record, std::string_view fr, std::string_view en) {
    const std::string at = std::to_string(record);
    refuse_message_file({" >>>Fichier de messages " + path + " endommage, ligne " + at + " : " + std::string(fr) + ".",
                         " >>>Message file " + path + " damaged at line " + at + ": " + std::string(en) + "."});
}

int32_t find_routine(const RoutineName& name);

// The first message of the required tables that the loaded file lacks, as "KEY n"; empty when none.
std::string first_missing_message() {
    for (const auto& t : required_tables())
        for (const MessageKeys& k : t) {
            const RoutineName name(k.key);
            const int32_t i = table.names.empty() ? 0 : find_routine(name);
            std::string_view numbers = k.numbers;
            while (!numbers.empty()) {
                const auto b = numbers.find_first_not_of(' ');
                if (b == std::string_view::npos) break;
                numbers.remove_prefix(b);
                const auto e = std::min(numbers.find(' '), numbers.size());
                const int32_t num = std::atoi(std::string(numbers.substr(0, e)).c_str());
                numbers.remove_prefix(e);
                bool found = false;
                for (int32_t j = i == 0 ? 0 : table.first[i - 1]; i != 0 && j < table.first[i] && !found; ++j)
                    found = table.key[j - 1] / 100 == num;
                if (!found)
                    return std::string(name.view().substr(0, name.view().find_last_not_of(' ') + 1)) + " " +
                           std::to_string(num);
            }
        }
    return {};
}

// Marks the load under way for its duration, also when the run ends inside it.
struct Loading {
    Loading() { loading = true; }
    ~Loading() { loading = false; }
};

void load() {
    invnam(1, "ZEB");
    const std::string dir = message_dir();
    const std::string name = message_file_name();
    if (dir.empty()) {
        refuse_message_file(
            {" >>>Fichier de messages " + name + " introuvable : la variable ZEB_DIR n'est pas definie.",
             " >>>Message file " + name + " not found: the variable ZEB_DIR is not set."});
    }
    const std::string path = dir + "/" + name;
    // A folder or a FIFO of that name holds no messages, and a FIFO would keep the run waiting.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        refuse_message_file({" >>>Fichier de messages " + path + " qui n'est pas un fichier ordinaire (dossier ?).",
                             " >>>Message file " + path + " is not a regular file (a folder?)."});
    if (prsntr("MSG") == 0) {
        if (::access(path.c_str(), F_OK) == 0)
            refuse_message_file(
                {" >>>Fichier de messages " + path + " illisible.", " >>>Message file " + path + " cannot be read."});
        refuse_message_file({" >>>Fichier de messages " + path + " introuvable (ZEB_DIR=" + dir + ").",
                             " >>>Message file " + path + " not found (ZEB_DIR=" + dir + ")."});
    }
    int32_t lu = 0;
    opnfsr("MSG", 0, 'F', lu);
    rio::rewind(lu);

    table = MsgTable{};
    std::string line;
    bool header_complete = true;
    for (int r = 0; r < kHeaderRecords; ++r) {
        if (rio::read_line(lu, line) != 0) {
            // A file shorter than its header holds no messages.
            header_complete = false;
            break;
        }
    }
    RoutineName previous;
    char last_code = 'E';  // the code of the last message line: a whole file ends on an "E" line
    for (int r = 1; header_complete && r <= kMaxRecords; ++r) {
        if (rio::read_line(lu, line) != 0) break;
        Text<kRecordLen> rec(line);
        RoutineName name(rec.view().substr(0, 6));
        if (name.blank()) continue;  // comment
        const char n1 = rec[6], n2 = rec[7], lang = rec[8], level = rec[9];
        if (!digit_or_blank(n1) || !digit_or_blank(n2) || !digit_or_blank(lang) || !digit_or_blank(level))
            refuse_damaged(path, kHeaderRecords + r, "numero, langue ou niveau qui n'est pas un chiffre",
                           "number, language or level not a digit");
        // The lookup halves the routine names: a name out of order would hide the routines after it.
        if (!(name == previous) && !previous.blank() && name.view() < previous.view())
            refuse_damaged(path, kHeaderRecords + r, "routines hors de l'ordre croissant",
                           "routines out of ascending order");
        last_code = rec[10];
        // Blanks in the number read as nothing: " 7", "7 " and "07" are all 7.
        int32_t number = 0;
        for (char c : {n1, n2})
            if (c != ' ') number = 10 * number + digit_value(c);

        table.nmlnes += 1;
        if (table.nmlnes > kMaxLines) {
            write_free(lunit.listing, "MAXIMUM NUMBER OF MESSAGE LINES ", "REACHED IN VORMSG.");
            G77_exit_0(1);
        }
        table.key.push_back(100 * number + 10 * digit_value(lang) + digit_value(level));
        table.text.emplace_back(rec.view().substr(10));
        if (!(name == previous)) {
            if (static_cast<int>(table.names.size()) + 1 > kMaxRoutines) {
                write_free(lunit.listing, "MAXIMUM NUMBER OF MESSAGE ", "SUBROUTINES REACHED IN VORMSG.");
                G77_exit_0(1);
            }
            table.names.push_back(name);
            table.first.push_back(table.nmlnes);
            previous = name;
        }
    }
    table.first.push_back(table.nmlnes + 1);
    clsf(lu);
    if (table.nmlnes == 0)
        refuse_message_file({" >>>Fichier de messages " + path + " sans aucun message (vide ou tronque).",
                             " >>>Message file " + path + " holds no message (empty or cut short)."});
    if (last_code != 'E')
        refuse_message_file({" >>>Fichier de messages " + path + " tronque : son dernier message n'a pas de fin.",
                             " >>>Message file " + path + " cut short: its last message has no end line."});
    // Every message the program may print is there: a file cut at a message's end or without one
    // routine's records would otherwise fail message by message, each time with an internal line.
    if (const std::string missing = first_missing_message(); !missing.empty())
        refuse_message_file(
            {" >>>Fichier de messages " + path + " incomplet ou d'une autre version : il n'a pas le message " +
                 missing + ".",
             " >>>Message file " + path + " incomplete or of another version: it lacks the message " + missing + "."});
    invnam(0, "");
    table.subprc = RoutineName();
    table.iptprc = 0;
}

// Index (1-based) of NAME among the sorted routine names, by halving; 0 when absent.
int32_t find_routine(const RoutineName& name) {
    const auto& names = table.names;
    const int32_t nssp = static_cast<int32_t>(names.size());
    auto at = [&](int32_t i) { return names[i - 1].view(); };
    int32_t lo = 1, hi = nssp;
    do {
        const int32_t mid = (lo + hi) / 2;
        if (at(mid) == name.view()) return mid;
        if (name.view() > at(mid))
            lo = mid;
        else
            hi = mid;
    } while (hi - lo > 1);
    if (at(lo) == name.view()) return lo;
    if (at(hi) == name.view()) return hi;
    return 0;
}

// The building of one message's output lines.
class MessageBuilder {
public:
    MessageBuilder(int32_t lu, int32_t num, const RoutineName& name) : lu_(lu), num_(num), name_(name) {}

    // Runs the lines of the message from line J (1-based) on; returns normally, or ends the run
    // for an "EA" line.
    void run(int32_t j, int32_t end, int32_t want, bool printed) {
        while (true) {
            if (!spend(1)) {
                write_free(lunit.listing, "MSG", num_, "FOR SUBROUTINE ", name_, " TOO LONG: STOPPED.");
                return;
            }
            const auto& line = table.text[j - 1];
            const char code = line[0];
            const char sub = line[1];
            if (printed) {
                take_text(line.view().substr(2));
                if (code == ' ' || code == 'V' || (code >= '0' && code <= '9')) {
                    text_line(code, sub);
                } else if (code == '+') {
                    append(text_);
                } else if (code == 'R') {
                    if (repeat(j, sub)) j = start_[depth_ - 1];  // jump back; the loop goes to the next line
                } else if (code == 'E') {
                    end_line(sub);
                } else {
                    write_free(lunit.listing, "INVALID CHARACTER IN MSG", num_, "FOR ", "SUBROUTINE", name_);
                }
            }
            if (code == 'E') return;
            ++j;
            if (j >= end || table.key[j - 1] / 10 != want) break;
        }
        write_free(lunit.listing, "END OF MSG", num_, "FOR SUBROUTINE ", name_, " NOT FOUND.");
    }

private:
    // T(1:L): the text up to its last non-blank character (at least one character); a NUL or tab
    // there becomes a blank.
    void take_text(std::string_view t) {
        std::size_t l = t.find_last_not_of(' ');
        l = (l == std::string_view::npos) ? 1 : l + 1;
        text_.assign(t.substr(0, l));
        if (text_.back() == '\0' || text_.back() == '\t') text_.back() = ' ';
    }

    void append(std::string_view s) { addmsg(lu_, out_, olen_, s, static_cast<int32_t>(s.size())); }

    void write_out() {
        rio::write_line(lu_, olen_ == 0 ? std::string_view(" ") : out_.view().substr(0, olen_));
        olen_ = 0;
    }

    // ARGS(i), i from 1: lvlctr word 3 + i. A value outside the message words reads as 0, once reported.
    int32_t arg(int32_t i) {
        if (i < 1 || i > kArgWords) {
            if (!range_reported_) {
                write_free(lunit.listing, "VALUE", i, " OUT OF RANGE IN MSG", num_, "FOR SUBROUTINE ", name_);
                range_reported_ = true;
            }
            return 0;
        }
        return lvlctr.args[i - 1];
    }
    float arg_real(int32_t i) {
        const int32_t w = arg(i);
        float v;
        static_assert(sizeof v == sizeof w);
        std::memcpy(&v, &w, sizeof v);
        return v;
    }
    int32_t next_value() { return arg(++iarg_); }

    // Count of a code or repeat character: 1 to 9, 10 for "0", the next value for "V". A count beyond
    // what is left of the message's work reads as 0, and the message stops at its next line.
    int32_t count_of(char c) {
        int32_t count = c == 'V' ? next_value() : c == '0' ? 10 : c - '0';
        return spend(count) ? count : 0;
    }

    // Takes N (when positive) from the message's work; false once the work is exhausted.
    bool spend(int64_t n) {
        if (n > 0) work_ += n;
        return work_ <= kMaxMessageWork;
    }

    void text_line(char code, char sub) {
        const int32_t count = code == ' ' ? 1 : count_of(code);
        if (sub == ' ') sub = 'X';
        append(text_);
        switch (sub) {
            case 'X':
                if (count > 0) append(std::string(count, ' '));
                break;
            case '/':
                for (int32_t k = 0; k < count; ++k) write_out();
                break;
            case 'I':
                values(count, [&](int32_t i) {
                    // From the blank just before the first character of the number; eleven columns hold
                    // every 32-bit value, -2147483648 too, where ten would print stars.
                    const std::string f = fmt::format("(1X,I11)", arg(i));
                    return f.substr(f.find_first_not_of(' ') - 1);
                });
                break;
            case 'J':
                values(count, [&](int32_t i) { return fmt::format("(1X,I5)", arg(i)); });
                break;
            case 'R':
                values(count, [&](int32_t i) { return fmt::format("(1X,1P,G13.6)", arg_real(i)); });
                break;
            case 'F':
                values(count, [&](int32_t i) { return fmt::format("(1X,F10.2)", arg_real(i)); });
                break;
            case 'C': {
                // A name held in several texts (a path) goes whole to the next line when it does not fit on this
                // one, instead of being cut between two texts; one longer than a continued line holds fills the
                // lines from here, text by text.
                const int32_t p = (iarg_ + 1) / 2;
                std::vector<std::string> texts;
                std::size_t length = 0;
                for (int32_t k = 1; k <= count; ++k) {
                    const int32_t w = 2 * (p + k) - 1;  // first word of pair p + k
                    std::array<int32_t, 2> words{arg(w), arg(w + 1)};
                    texts.emplace_back(reinterpret_cast<const char*>(words.data()), 8);
                    length += 8;
                }
                if (kIndent + length <= static_cast<std::size_t>(kMsgLineLen)) {
                    std::string whole;
                    for (const std::string& t : texts) whole += t;
                    append(whole);
                } else {
                    for (const std::string& t : texts) append(t);
                }
                append(" ");
                iarg_ = 2 * (p + count);
                break;
            }
            default:
                write_free(lunit.listing, "BAD CODE IN MSG", num_, "FOR SUBROUTINE ", name_);
        }
    }

    // COUNT values ARGS(IARG+1..IARG+COUNT), each as FORMAT_ONE gives it, then one blank.
    template <class F>
    void values(int32_t count, F format_one) {
        for (int32_t k = 1; k <= count; ++k) append(format_one(iarg_ + k));
        append(" ");
        iarg_ += count;
    }

    // An "R" line; true when control jumps back to the start of the innermost block.
    bool repeat(int32_t j, char sub) {
        static constexpr std::string_view kRepeatChars = "0123456789VE";
        if (kRepeatChars.find(sub) == std::string_view::npos) {
            write_free(lunit.listing, "BAD REPEAT FACTOR IN MSG", num_, "FOR SUBROUTINE ", name_, ".");
            return false;
        }
        if (sub == 'E') {
            if (depth_ == 0) {
                write_free(lunit.listing, "NO ACTIVE LOOP IN MSG", num_, "FOR SUBROUTINE ", name_,
                           ". END-OF-REPEAT IGNORED.");
                return false;
            }
            return !count_pass();
        }
        if (depth_ == kMaxLoops) {
            write_free(lunit.listing, "MAXIMUM NUMBER OF LOOPS REACHED IN MSG", num_, "FOR SUBROUTINE ", name_,
                       ". START-OF-REPEAT IGN", "ORED");
            return false;
        }
        cnt_[depth_] = count_of(sub);
        start_[depth_] = j;
        ++depth_;
        return false;
    }

    // One pass of the innermost block is done; true when the block is finished and closed.
    bool count_pass() {
        cnt_[depth_ - 1] -= 1;
        if (cnt_[depth_ - 1] < 1) {
            --depth_;
            return true;
        }
        return false;
    }

    void end_line(char sub) {
        append(text_);
        if (depth_ > 0) count_pass();
        if (olen_ == 0 || (olen_ == 1 && out_[0] == ' '))
            rio::write_line(lu_, " ");
        else
            rio::write_line(lu_, out_.view().substr(0, olen_));
        olen_ = 0;
        if (depth_ > 0) return;
        if (sub == ' ' || sub == 'R') return;
        if (sub == 'A') abort_run();
        write_free(lunit.listing, "INVALID END CONDITION IN MSG", num_, "FOR SUBROUTINE", name_);
    }

    [[noreturn]] void abort_run() {
        write_free(lunit.listing, "PROGRAM ABORTED BY ", name_, ".");
        write_free(lunit.term_out, "PROGRAM ABORTED BY ", name_, ".");
        timer.abort_time = second();
        timer.total = timer.abort_time;  // the process's processor time, not the current stage's
        Name8 now;
        timep(now);  // the end of the job, beside the start time of the run
        const std::string line = " DATE:" + timer1.date.str() + " AT:" + timer1.time.str() +
                                 " END OF JOB:" + now.str() + " CPU TIME:" + fmt::format("(F10.3)", timer.total) +
                                 " SEC.";
        rio::write_line(lunit.term_out, line);
        rio::write_line(lunit.listing, line);
        G77_exit_0(1);
    }

    int32_t lu_;
    int32_t num_;
    RoutineName name_;
    MsgLine out_;
    int32_t olen_ = 0;
    int32_t iarg_ = 0;   // values used so far
    int32_t depth_ = 0;  // open repeat blocks
    int64_t work_ = 0;   // see kMaxMessageWork
    std::array<int32_t, kMaxLoops> cnt_{};
    std::array<int32_t, kMaxLoops> start_{};
    std::string text_;
    bool range_reported_ = false;
};

}  // namespace

void addmsg(int32_t lu, MsgLine& out, int32_t& olen, std::string_view text, int32_t tlen) {
    tlen = std::clamp<int32_t>(tlen, 0, static_cast<int32_t>(text.size()));
    text = text.substr(0, tlen);
    if (olen + tlen > kMsgLineLen) {
        rio::write_line(lu, out.view().substr(0, olen));
        std::fill_n(out.data(), kIndent, ' ');
        olen = kIndent;
        // A text longer than a continued line fills whole lines first.
        while (olen + static_cast<int32_t>(text.size()) > kMsgLineLen) {
            const std::size_t n = kMsgLineLen - olen;
            std::copy_n(text.data(), n, out.data() + olen);
            rio::write_line(lu, out.view());
            text.remove_prefix(n);
            olen = kIndent;
        }
    }
    std::copy(text.begin(), text.end(), out.data() + olen);
    olen += static_cast<int32_t>(text.size());
}

void vormsg(std::string_view key, int32_t lu, int32_t num) {
    if (table.nmlnes == 0) {
        // A message wanted while the file is being loaded (its opening failed, its reading failed): the
        // file cannot say it.
        if (loading)
            refuse_message_file({" >>>Fichier de messages " + message_dir() + "/" + message_file_name() + " illisible.",
                                 " >>>Message file " + message_dir() + "/" + message_file_name() + " cannot be read."});
        const Loading under_way;
        load();
    }
    const RoutineName name(key);
    if (table.nmlnes < 1) {
        write_free(lu, "MSG", num, "FOR SUBROUTINE ", name, " (NO MSG FILE FOUND)");
        return;
    }

    int32_t i = 0;
    if (table.iptprc != 0 && name == table.subprc) {
        i = table.iptprc;
    } else {
        i = find_routine(name);
        if (i == 0) {
            write_free(lunit.listing, "MESSAGES FOR SUBROUTINE ", name, " NOT FOUND.");
            return;
        }
        table.subprc = name;
        table.iptprc = i;
    }

    // The first line in the current language, else the first line of the number in any language.
    const int32_t begin = table.first[i - 1];
    const int32_t end = table.first[i];
    int32_t lang = lvlctr.language;
    int32_t j = 0;
    for (int32_t k = begin; k < end && j == 0; ++k)
        if (table.key[k - 1] / 10 == 10 * num + lang) j = k;
    if (j == 0) {
        for (int32_t k = begin; k < end && j == 0; ++k)
            if (table.key[k - 1] / 100 == num) j = k;
        if (j == 0) {
            write_free(lunit.listing, "MSG NO", num, "FOR SUBROUTINE ", name, " NOT FOUND.");
            return;
        }
        lang = table.key[j - 1] / 10 % 10;
    }

    const int32_t level = table.key[j - 1] % 10;
    const bool printed = level == 9 || level <= ctrimp.print_level;
    MessageBuilder(lu, num, name).run(j, end, 10 * num + lang, printed);
    // A message is a stage line or a report: it reaches its file now, so that a run that is killed or
    // crashes leaves its listing up to the last message.
    rio::flush(lu);
}

void vormsg_forget() { table = MsgTable{}; }

int put_counted_text(int w, std::string_view text, int max_texts) {
    constexpr std::size_t kTextChars = 8;
    const std::size_t room = static_cast<std::size_t>(max_texts) * kTextChars;
    std::string shown(text);
    if (shown.size() > room) shown = "..." + shown.substr(shown.size() - (room - 3));
    const int count = static_cast<int>((shown.size() + kTextChars - 1) / kTextChars);
    lvlctr.set_int(w, count);
    for (int k = 0; k < count; ++k)
        lvlctr.set_text(w + 2 + 2 * k, std::string_view(shown).substr(k * kTextChars, kTextChars));
    return w + 2 + 2 * count;
}

void require_messages(std::span<const MessageKeys> t) {
    for (const auto& have : required_tables())
        if (have.data() == t.data()) return;
    required_tables().push_back(t);
}

void require_messages_forget() { required_tables().clear(); }

}  // namespace zeb
