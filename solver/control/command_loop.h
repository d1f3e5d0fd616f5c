// The command loop: reads the command file from its title lines to FIN or END, recognises each
// keyword in the table of the current language and hands control to the command's reader.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/fixed_text.h"

namespace zeb {

constexpr int kCommands = 35;

// The command table, French row and English row; entry 35 (FIN, END) ends the loop.
extern const std::array<Name8, kCommands> kCommandsFrench;
extern const std::array<Name8, kCommands> kCommandsEnglish;

void leczeb();  // the command loop, called once after the start-up
void zebhdr();  // the program header on the listing and the title lines of the command file

// Records of the last command loop whose first word named no command (unknown or ambiguous): each was
// skipped, with its word on the terminal and the listing.
int32_t ignored_commands();

}  // namespace zeb
