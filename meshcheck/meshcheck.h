// zeblg, the mesh checker: it reads a solver command file with the solver's command readers and mesh
// check, prepares the case with a reduced set-up that allocates no system arrays and writes no file but
// its listing, then measures every boundary element along its local directions and reports the highest
// frequency at which each length is still a quarter of the acoustic wavelength, f = c / (4 L), and the
// smallest of these over the mesh.
#pragma once

#include <array>
#include <cstdint>
#include <span>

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

// A Gauss-Legendre rule on [-1, 1]: abscissa and weight of point j at x[j - 1], w[j - 1].
struct GaussRule {
    const double* x;
    const double* w;
    int32_t points;
};

// Lengths of element type code CODE: 1 for INTEG3 (along KSI), 2 for INTEG6 and INTEG8 (along KSI,
// then along ETA), 0 for INTEG4 and any other code.
int32_t length_count(int32_t code);
// The coefficients D_1 .. D_n at S of length WHICH (1 or 2) of type code CODE: the derivatives, along
// the line the length is taken on, of the element's shape functions. Returns n, 0 when there is no
// such length.
int32_t length_coefficients(int32_t code, int32_t which, double s, std::span<double, 8> d);
// The length WHICH of an element of type code CODE with node coordinates P (connectivity order): the
// sum over the rule's points of w_j |sum_n D_n(s_j) P_n|.
double element_length(int32_t code, int32_t which, const GaussRule& rule, std::span<const std::array<double, 3>> p);

}  // namespace zeb::meshcheck
