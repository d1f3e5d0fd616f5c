// The rule by which a word of a command file names a keyword (a unique prefix of at most 8 characters),
// and the solver's command words in both languages: the programs' command loops match their words with
// it (getcmd), and the coupling driver, which links no more of the runtime, finds the solver's commands
// that it edits as the solver's command loop finds them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/fixed_text.h"

namespace zeb::keywords {

constexpr int32_t kAmbiguous = -1;

// The position (1-based) of the one entry of TABLE that WORD (its first 8 characters; letters as
// given) abbreviates; an entry equal to WORD wins over the longer entries that WORD also begins. 0 when
// WORD is blank or abbreviates no entry, kAmbiguous when it abbreviates several.
int32_t abbreviated(std::span<const Name8> table, std::string_view word);

// The solver's commands, French row and English row; entry 35 (FIN, END) ends its command loop.
constexpr int kSolverCommands = 35;
constexpr int32_t kEndCommand = 35;
inline constexpr std::array<std::string_view, kSolverCommands> kSolverFrench{
    "POINTS",   "ELEMENTS", "IMPRESSI", "MATERIAU", "FREQUENC", "SYMETRIE", "INTEGRAT", "CHAMPLOI", "DEGREMAX",
    "RESOLUTI", "HARMONIQ", "PHASEDEP", "SELECT",   "POINTEXT", "FOURIER",  "ALGORITH", "GENERATI", "PROPAGAT",
    "IMPEDANC", "CHAMPPRO", "INTERPOL", "PRESSION", "ORIGINES", "AUTODIFF", "RESULTAT", "PROBLEME", "NORMALCN",
    "INTEGAXI", "ANALYSE",  "TEMPS",    "INFONOEU", "FLUIDE",   "LANGUE",   "LANGUAGE", "FIN"};
inline constexpr std::array<std::string_view, kSolverCommands> kSolverEnglish{
    "NODES",    "ELEMENTS", "PRINTING", "MATERIAL", "FREQUENC", "SYMMETRY", "INTEGRAT", "FARFIELD", "MAXDEGRE",
    "SOLVING",  "HARMONIC", "TIMEDEP",  "SELECT",   "EXTERNAL", "FOURIER",  "ALGORITH", "GENERATI", "PROPAGAT",
    "IMPEDANC", "NEARFIEL", "INTERPOL", "PRESSURE", "ORIGINS",  "SELFDIFF", "RESULTS",  "PROBLEM",  "NORMALNF",
    "INTEGAXI", "ANALYSIS", "TIME",     "NODEINFO", "FLUID",    "LANGUE",   "LANGUAGE", "END"};

// A row of words as the 8-character names the matching compares.
std::array<Name8, kSolverCommands> names(const std::array<std::string_view, kSolverCommands>& row);

}  // namespace zeb::keywords
