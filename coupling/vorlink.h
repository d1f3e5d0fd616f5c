// zebvorlink: from the solver's pre-generation files to the coupling matrices of the finite-element
// package. The element records of MATB are assembled into Bx, By (three-dimensional bodies) and Bz,
// written to MATBX, MATBY, MATBZ; the inverted fluid matrix of MATA then replaces every column b of
// those files by inv(A) b, and the incident-pressure vectors of PRESB and PRESM by inv(A) P. MATA and
// MATB are deleted once every output is complete; the outputs, and PRESB and PRESM rewritten, are staged
// files (runtime/units.h), so that a run that stops leaves no part of them readable.
//
// Every size and index the files give is checked against the MATB header and the program's buffers
// before it is used; a file that disagrees stops the run with a numbered message and exit code 3. Every
// input is read through and checked before the program deletes or writes any file, so that a refused
// run leaves the files as it found them.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <optional>
#include <string_view>

#include "exchange/made_by.h"
#include "runtime/fixed_text.h"
#include "runtime/named_arrays.h"

namespace zeb::vorlink {

using dcomplex = std::complex<double>;

constexpr int32_t kMaxElementNodes = 8;        // NODES(1..8), COMP(3, 8), C(1..8)
constexpr int32_t kMaxSupplementaryRows = 81;  // rows of one null-field record (the buffer W)
constexpr int32_t kBatchTerms = 80000;         // each half of ACOL8; also the largest N
constexpr int32_t kWorkTerms = 40000;          // the work vector of the PRESB products; the largest M
constexpr int32_t kRefusedFileExit = 3;        // a file that does not describe a pre-generation case

// The program's copy of the words of the solver's control blocks that MATB's header carries.
struct VorlinkCase {
    int32_t nel;       // zebct3 word 1, NEL elements
    int32_t n;         // zebct3 word 2, n nodes
    int32_t rows;      // zebct3 word 5, N equations (rows of every coupling matrix)
    int32_t columns;   // zebct3 word 6, M unknowns (one column per node)
    int32_t geometry;  // zebct3 word 42, 1 three-dimensional, 2 axisymmetric, 3 oblique harmonic
    int32_t terms;     // cnuct3 word 1, NR rows per supplementary record
    int32_t origins;   // cnuct3 word 2, NO supplementary records per element
};
extern VorlinkCase vcase;
// The record of the case that came with MATA and MATB (none for files made elsewhere): checked against the
// inputs, and written again at the end for the set the run leaves.
extern std::optional<exchange::MadeBy> vorlink_record;

// The named arrays: "A" (N x M, the matrix being built, then the inverse M x N), "ACOL8" (the two
// batch areas X and Y of kBatchTerms values each), "B" (the PRESB vectors, N x NB).
struct Matri1 {
    Anchor<dcomplex> a;
};
struct Matri8 {
    Anchor<dcomplex> acol8;
};
struct Matri9 {
    Anchor<dcomplex> b;
};
extern Matri1 matri1;
extern Matri8 matri8;
extern Matri9 matri9;

// One element of MATB: its nodes and their normal components (row K = direction x, y, z).
struct ElementBuffer {
    int32_t nn = 0;
    std::array<int32_t, kMaxElementNodes> nodes{};
    std::array<std::array<double, kMaxElementNodes>, 3> comp{};  // comp[K - 1][k - 1] = COMP(K, k)
};

// The program.
void zebvorlink_main();

// Start-up: job name (until MATA and MATB exist), files, listing, banner.
void iniea();
// LNAME (MATA or MATB) can be read (prsnti) but not written: the programs delete it once used, and the
// delete would fail after the coupling matrices are written. The run ends before any file is touched,
// naming the file and the system's reason (INIEA 7, exit code 3); returns when the file is writable or
// missing.
void refuse_unwritable(std::string_view lname);
// Checks the MATB header just read into vcase; stops with its message when it cannot be a
// pre-generation case these buffers can take.
void check_header();
// Column layout, batch sizes, PRESM's header, the named arrays.
void ficad();
// One assembly pass of direction K (1 x, 2 y, 3 z) over every element of MATB, into "A". The progress
// line, printed on the terminal when the minute changes, is message NUM of routine KEY: zebvorlink's
// ZEBVOR 8 unless the caller names its own.
void assembly_pass(int32_t k, std::string_view key = "ZEBVOR  ", int32_t num = 8);
void zeroa();
void reltb(ElementBuffer& e, int32_t element);
void rcoefb(int32_t nn, std::array<dcomplex, kMaxElementNodes>& c);
void aeltb(int32_t u, const ElementBuffer& e, const std::array<dcomplex, kMaxElementNodes>& c, int32_t k);
void racn(const ElementBuffer& e, int32_t k);
// Reads MATB through once from the record after its header, as the assembly passes will: SETS sets of
// NEL elements, each element checked as reltb and the coefficient reads do (node count, node numbers,
// record lengths, finite values), and the file ending right after them. Nothing is assembled.
void check_matb(int32_t sets);
// Reads MATA, PRESB and the columns of PRESM through once, checked against the MATB header: lengths,
// counts and finite values. Together with check_matb, every input is checked before the program deletes
// or writes any file.
void check_products_inputs();
// Writes "A" to MATBX, MATBY or MATBZ (K = 1, 2, 3).
void wmatb(int32_t k, int32_t irep, int32_t nrep);
// Loads the inverse from MATA into "A".
void memoa();
// The products with the inverse.
void mulab(int32_t k);
void mulapb();
void mulapm();
// Releases the arrays, closes the files (each output becoming readable only then) and deletes MATA and
// MATB.
void endea();

// The logical name of the coupling-matrix file of direction K.
const char* coupling_file(int32_t k);

}  // namespace zeb::vorlink
