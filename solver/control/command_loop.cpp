// The command loop and the command table: each record's first word selects a command in the row of
// the current language and its reader takes the data that follow.
#include "solver/control/command_loop.h"

#include <string>
#include <string_view>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/keywords.h"
#include "runtime/reader.h"
#include "solver/control/command_readers.h"
#include "solver/control/command_support.h"

namespace zeb {

// The words live with the keyword rule, where the coupling driver finds the commands it edits.
const std::array<Name8, kCommands> kCommandsFrench = keywords::names(keywords::kSolverFrench);
const std::array<Name8, kCommands> kCommandsEnglish = keywords::names(keywords::kSolverEnglish);

namespace {

constexpr int32_t kEndCommand = keywords::kEndCommand;
constexpr int32_t kIgnoredCommand = 3;  // LECZEB 3: an unknown or ambiguous command, on the listing

int32_t ignored = 0;                           // records of the run whose first word named no command
std::array<CommandPlace, kCommands> places{};  // where the last of each command was read

// Calls the reader of command INDEX (1 to 34) with the words of the command's record it takes.
void dispatch(int32_t index, const Name8 (&w)[3]) {
    switch (index) {
        case 1:
            zebl1();
            break;
        case 2:
            zebl2();
            break;
        case 3:
            zebl0();
            break;
        case 4:
            zebl3();
            break;
        case 5:
            zebl4();
            break;
        case 6:
            zebl5();
            break;
        case 7:
            zebl6();
            break;
        case 8:
            zebl7();
            break;
        case 9:
            zebl8();
            break;
        case 10:
            zebl9(w[1]);
            break;
        case 11:
            zebl12();
            break;
        case 12:
            zebl13(w[1]);
            break;
        case 13:
            zebl17();
            break;
        case 14:
            zebl15();
            break;
        case 15:
            zebl16();
            break;
        case 16:
            zebl14(w[1]);
            break;
        case 17:
            zebl18(w[1], w[2]);
            break;
        case 18:
            zebl19(w[1]);
            break;
        case 19:
            zebl20(w[1]);
            break;
        case 20:
            zebl21();
            break;
        case 21:
            zebl23(w[1]);
            break;
        case 22:
            zebl24();
            break;
        case 23:
            zebl25();
            break;
        case 24:
            zebl26();
            break;
        case 25:
            zebl27();
            break;
        case 26:
            zebl28();
            break;
        case 27:
            zebl29();
            break;
        case 28:
            zebl30();
            break;
        case 29:
            zebl31(w[1]);
            break;
        case 30:
            zebl32();
            break;
        case 31:
            zebl33();
            break;
        case 32:
            zebl34();
            break;
        case 33:
        case 34:
            zebl35(w[1]);
            break;
        default:
            break;
    }
}

}  // namespace

void zebhdr(ListingHeader header) {
    if (header == ListingHeader::solver) {
        nwpage(13);
        vormsg("ZEBHDR", lunit.listing, 1);
    }
    gethdr();
}

int32_t ignored_commands() { return ignored; }

CommandPlace last_command_place(int32_t index) {
    return index >= 1 && index <= kCommands ? places[static_cast<std::size_t>(index - 1)] : CommandPlace{};
}

void leczeb(ListingHeader header) {
    ignored = 0;
    places = {};
    lunit.read_unit = lunit.command;
    zebhdr(header);
    nwpage(0);
    stage_banner("LECZEB");
    bool after_command = false;  // the last record that named something named a command
    for (;;) {
        const std::span<const Name8> row =
            language_is_english() ? std::span<const Name8>(kCommandsEnglish) : std::span<const Name8>(kCommandsFrench);
        Name8 w[3];
        int32_t n = 0;
        reada(3, n, w);
        // The command file ended without FIN or END: every further read would find the end again.
        if (n < 0) fatal_message("LECZEB", 2, kRefusedExit, FatalUnits::terminal_listing, 2);
        // Numbers where a command should stand, after a command's reading is over, are values that no read
        // of it took (NODEINFO 2 followed by "1 9" and "17"); after a record ignored they are its data.
        int32_t line = 0;
        const std::string record = current_record(line);
        if (after_command && number_cell(record.substr(0, record.find(' ')))) unread_values(line, record);
        const int32_t index = match_row(row, w[0]);
        if (index == kEndCommand) break;
        if (index == 0 && !w[0].blank()) {
            // The terminal has getcmd's line; the listing keeps the word too, so that a misspelt
            // request is seen where the results are looked for, and the end of run counts them.
            ++ignored;
            nwpage(1);
            lvlctr.set_text(4, w[0].view());
            vormsg("LECZEB", lunit.listing, kIgnoredCommand);
            after_command = false;
        }
        if (index != 0) {
            set_current_command(row[static_cast<std::size_t>(index - 1)]);
            after_command = true;
        }
        const bool command_from_file = buff.source == 1;
        dispatch(index, w);
        if (index > 0)
            places[static_cast<std::size_t>(index - 1)] = {line, current_record_line(),
                                                           command_from_file && buff.source == 1};
        end_command_record(index);
    }
    lunit.read_unit = lunit.term_in;
}

}  // namespace zeb
