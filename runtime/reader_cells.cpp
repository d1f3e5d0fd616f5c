// getcel, the one door through which the typed reads take cells: it expands macro files in place of
// "MACRO name" (their parameters X0-X9 taking cells of the main input), and waits on the pause word
// VORPAUSE when VORNE_PAUSE asks for it.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "runtime/blocks.h"
#include "runtime/file_names.h"
#include "runtime/reader.h"
#include "runtime/units.h"

namespace zeb {

namespace {

constexpr int32_t kParams = 10;  // X0 to X9

struct MacroState {
    Cell carstk[kParams];  // values of X0-X9
    int32_t lumac = 0;     // unit of the open macro file
    int32_t lutmp = 0;     // read unit saved while the other source is read
    int32_t pause = -1;    // seconds of the pause word; -1 until the first call reads VORNE_PAUSE
};
MacroState ms;

// VORNE_PAUSE read as a free-form integer: blank, missing or not an integer gives 0, as does a
// negative number.
int32_t read_pause() {
    const char* v = std::getenv("VORNE_PAUSE");
    if (!v) return 0;
    std::string_view s(v);
    s = s.substr(0, 24);
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    int64_t value = 0;
    std::size_t digits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) {
        value = value * 10 + (s[i] - '0');
        if (value > INT32_MAX) return 0;
    }
    if (digits == 0 || (i < s.size() && s[i] != ' ' && s[i] != ',')) return 0;
    return neg ? 0 : static_cast<int32_t>(value);
}

void swap_read_unit() { std::swap(lunit.read_unit, ms.lutmp); }

// The macro name has been read: open its file "name.mac" (logical name "MAC" of the job named after
// the macro) as source 2, or report it missing.
void open_macro(const Cell& name) {
    const Name8 macro(name.view().substr(0, 8));
    invnam(1, macro.view());
    if (prsntr("MAC") == 0) {
        static constexpr std::string_view kMissing[2] = {" MAC NON PRESENTE.", " MAC NOT PRESENT."};
        reader_detail::say(" MACRO " + macro.str() + std::string(kMissing[reader_detail::language_row()]));
        buff.mstate = kMacroNone;
    } else {
        ms.lumac = 0;
        opnfsr("MAC", 80, 'F', ms.lumac);
        reader_detail::note_lines(ms.lumac, 0);
        ms.lutmp = lunit.read_unit;
        lunit.read_unit = ms.lumac;
        buff.mstate = kMacroReading;
        buff.source = 2;
        for (auto& l : buff.plen) l = 0;
    }
    invnam(0, macro.view());
}

}  // namespace

void getcel(int32_t& itype, int32_t& len, Cell& cell) {
    if (ms.pause < 0) ms.pause = read_pause();
    int32_t k = 0;  // parameter awaited in kMacroParameter: 1 to 10
    for (;;) {
        reader_detail::next_cell(itype, len, cell);

        if (buff.mstate == kMacroNone && itype != kCellEof && len == 5 && cell.view().substr(0, 5) == "MACRO") {
            static constexpr std::string_view kPrompt[2] = {" NOM DE LA MACRO ? ", " MACRO NAME ? "};
            reader_detail::say(kPrompt[reader_detail::language_row()]);
            buff.mstate = kMacroName;
            continue;
        }
        if (buff.mstate == kMacroName) {
            open_macro(cell);
            continue;
        }
        if (buff.mstate == kMacroReading) {
            if (itype != kCellEof && len == 2 && cell[0] == 'X' && cell[1] >= '0' && cell[1] <= '9') {
                k = cell[1] - '0' + 1;
                if (buff.plen[k - 1] != 0) {
                    cell = ms.carstk[k - 1];
                    len = buff.plen[k - 1];
                    return;  // with the type of the parameter's own cell
                }
                swap_read_unit();  // the main input gives the value
                buff.mstate = kMacroParameter;
                buff.source = 1;
                continue;
            }
            if (itype == kCellEof) {
                clsf(ms.lumac);
                lunit.read_unit = ms.lutmp;
                buff.mstate = kMacroNone;
                buff.source = 1;
                continue;
            }
        } else if (buff.mstate == kMacroParameter) {
            // The main input ended while the value was awaited: the parameter stays undefined.
            ms.carstk[k - 1] = itype == kCellEof ? Cell() : cell;
            buff.plen[k - 1] = itype == kCellEof ? 0 : len;
            buff.mstate = kMacroReading;
            buff.source = 2;
            swap_read_unit();
            reader_detail::forget_last_cell();
            return;
        }
        if (ms.pause != 0 && itype != kCellEof && len == 8 && cell.view().substr(0, 8) == "VORPAUSE") {
            std::this_thread::sleep_for(std::chrono::seconds(ms.pause));
            continue;
        }
        return;
    }
}

void reader_reset() {
    if (ms.lumac != 0 && buff.mstate >= kMacroReading) clsf(ms.lumac);
    ms = MacroState{};
    reader_detail::reset_sources();
}

}  // namespace zeb
