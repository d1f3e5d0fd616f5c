// The command loop: reads the command file from its title lines to FIN or END, recognises each
// keyword in the table of the current language and hands control to the command's reader.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/fixed_text.h"
#include "runtime/platform/keywords.h"

namespace zeb {

constexpr int kCommands = 35;
static_assert(kCommands == keywords::kSolverCommands);

// The command table, French row and English row; entry 35 (FIN, END) ends the loop.
extern const std::array<Name8, kCommands> kCommandsFrench;
extern const std::array<Name8, kCommands> kCommandsEnglish;

// Whose header heads the listing: the solver's, printed by the command loop, or the program's own,
// printed by its start-up (the mesh checker), so that a listing carries one program header.
enum class ListingHeader { solver, program };

void leczeb(ListingHeader header = ListingHeader::solver);  // the command loop, once after the start-up
// The program header on the listing (the solver's when HEADER says so) and the title lines of the
// command file.
void zebhdr(ListingHeader header = ListingHeader::solver);

// Records of the last command loop whose first word named no command (unknown or ambiguous): each was
// skipped, with its word on the terminal and the listing.
int32_t ignored_commands();

// Where the last command loop read a command: the line of the command's record and the line of the record
// that held the last cell its reader took (its last value), both 0 when the command was not read.
// IN_COMMAND_FILE is false when either came from a macro file instead of the command file.
struct CommandPlace {
    int32_t line = 0;
    int32_t data_line = 0;
    bool in_command_file = true;
};
// The place of the last command INDEX (1 to 34) that the last command loop read, the one whose reading
// the run keeps.
CommandPlace last_command_place(int32_t index);

}  // namespace zeb
