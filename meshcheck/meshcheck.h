// zeblg, the mesh checker: it reads a solver command file with the solver's command readers and mesh
// check, prepares the case with a reduced set-up that allocates no system arrays and writes no file but
// its listing, then measures every boundary element along its local directions and reports the highest
// frequency at which each length is still a quarter of the acoustic wavelength, f = c / (4 L), and the
// smallest of these over the mesh.
#pragma once

#include <cstdint>

namespace zeb::meshcheck {

// The checker's limits: smaller than the solver's, applied by the same readers.
constexpr int32_t kCheckerNodes = 20000;
constexpr int32_t kCheckerElements = 7000;
constexpr int32_t kCheckerPoolUnits = 20;      // units 64 to 83
constexpr int32_t kCheckerBufferChars = 8000;  // the reader's input buffer

// The checker's refusals end the run with this code.
constexpr int32_t kCheckerRefusedExit = 3;

// The program: start-up, command loop, mesh check, case set-up, criterion, end; exit code 0.
[[noreturn]] void zeblg_main();

// Start-up: library, dialogue (banner ZEBLG 1, job name, logical name of the command file), command
// file, listing, clocks, header lines and the checker's start values.
void inizeb();
// The start values of the control blocks, the solver's own, with the checker's smaller mesh limits.
void store_checker_defaults();
// The case set-up: the request checks, the sizes and tables of the case without its arrays, the
// column-file layout of BLOCKS SWAPPING; for GENERATI PRE-VOR the time-convention check alone; for
// POST-VOR (and POST-VOR TEST) the solver's checks of the post-generation inputs; for INTERPOL the
// solver's checks of the interpolation inputs. Input files are only read.
void prezeb();
// The end: open pattern units closed, the time summary and the end line, the listing closed.
void endzeb();

// The criterion over the whole mesh: CZEBLG 1 and 2, the Gauss rules, the sound speed and wave number,
// every element measured (4-node elements skipped), CZEBLG 3 with the smallest frequency.
void czeblg();
// One element of 3, 6 or 8 nodes: its report on the listing, FMIN lowered to each of its frequencies
// that is smaller.
void e3lg(int32_t ielem, double c, double& fmin);
void e6lg(int32_t ielem, double c, double& fmin);
void e8lg(int32_t ielem, double c, double& fmin);

}  // namespace zeb::meshcheck
