// The exchange files of the solver, the coupling programs and the finite-element package: their byte
// layouts, and the one place that writes and reads them. Sequential files go through the record layer
// (records framed by their byte count), direct-access matrix files through the column layout below
// (64-bit record offsets), the inverted matrix MATA through the block files.
//
// MATA    block file, record j = column j of the inverse (M double complex), no header.
// MATB    sequential: header (7 integers n, NEL, geometry, N, M, O, K; 4 in the interpolation storage
//         phase), then per element: element record (NN, NN node numbers, NN normals of 3 or 2 reals),
//         n coefficient records of NN double complex, O null-field records of K x NN double complex.
// PRESB   sequential: NB (solver) or NB, M, N (coupling program), then NB vectors of double complex.
// PRESM   direct access, one header record {D, P, n}, then P columns laid out for L = n terms.
// VECS    sequential, one record: n, S, n node codes, S rows of n image nodes.
// MATBX/Y/Z  direct access, M columns laid out for L = N, no header.
// VECUX/Y/Z  sequential, n single complex per load case; VECU n double complex per load case.
// UX/UY/UZMONO  direct access, one header record, then P columns laid out for L = N.
// VECALP  sequential, one record of n pairs {n, alpha(i)} (a 32-bit integer and a 64-bit real each).
// MEQAP   sequential, one record of n + 1 integers: the largest ring count, then the count of each node.
//
// The readers take a file as its layout says or end the run through the record layer's read-failure
// report (INPERR, exit 3): a record of another length than its layout, a value that is not finite (NaN
// or infinite) in MATA, MATB, the matrix files, PRESB, PRESM or the displacement files.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zeb::exchange {

using dcomplex = std::complex<double>;
using scomplex = std::complex<float>;

// ---- The end of a sequential input ----

// True when the sequential file on LU holds bytes after the position of the next read.
bool data_after(int32_t lu);
// The reader has taken the last record that the file's header (or the case) announces: bytes after it
// (the file written twice, or padded with zeros) end the run through the read-failure report (INPERR 9),
// since the file is not the one its writer left.
void expect_end(int32_t lu);

// ---- Column layout of the direct-access matrix files ----

constexpr int32_t kMaxRecordTerms = 16777215;  // 2^24 - 1 double complex values, the most one record holds

// A column of L terms: R records of T terms (16 T bytes each), R = ceil(L / 16777215), T = ceil(L / R);
// the R T - L slots after the last term belong to the column.
struct ColumnLayout {
    int32_t records = 0;                                         // R
    int32_t terms = 0;                                           // T
    int32_t recl = 0;                                            // 16 T bytes
    int64_t values() const { return int64_t{records} * terms; }  // R T, the room of one column
    // Record r (1..R) of column j (1, 2, ...) behind HEADER header records.
    int64_t record(int32_t header, int64_t j, int32_t r) const { return header + (j - 1) * records + r; }
};
ColumnLayout column_layout(int32_t l);

// Header records before the first column.
constexpr int32_t kPresmHeader = 1, kMonoHeader = 1, kCouplingHeader = 0;

// Column J of the file on unit LU: COLUMN holds layout.values() terms (the spare slots included).
void write_column(int32_t lu, const ColumnLayout& layout, int32_t header, int64_t j, std::span<const dcomplex> column);
void read_column(int32_t lu, const ColumnLayout& layout, int32_t header, int64_t j, std::span<dcomplex> column);
// The file on LU holds HEADER records and COLUMNS columns and nothing after them: a shorter file ends the
// run as one with fewer records than its header announces (INPERR 5), a longer one as data after its last
// record (INPERR 9: the file written twice, say, or another case's).
void expect_columns(int32_t lu, const ColumnLayout& layout, int32_t header, int64_t columns);
// Pre-sizes a file of COLUMNS columns: one complex zero at the start of the last record. Returns the
// write's status (0 when written), so that the caller can stop with its own message.
int presize_columns(int32_t lu, const ColumnLayout& layout, int32_t header, int64_t columns);

// ---- MATA of the pre-generation run: block file of N records of 16 M bytes ----

// Record J of MATA (M values), job JOB, on block key LU.
void write_mata_record(std::string_view job, int32_t j, std::span<const dcomplex> column, int32_t lu);
void read_mata_record(std::string_view job, int32_t j, std::span<dcomplex> column, int32_t lu);
// Pre-sizes MATA to N records of M values: record N written as zeros.
void presize_mata(std::string_view job, int32_t n_records, int32_t m, int32_t lu);

// ---- MATB ----

struct MatbHeader {
    int32_t n = 0, nel = 0, geometry = 0, rows = 0;  // n, NEL, geometry, N
    int32_t columns = 0, origins = 0, terms = 0;     // M, O, K (pre-generation only)
    bool interpolation = false;                      // the 4-integer header of the interpolation storage phase
};
void write_matb_header(int32_t lu, const MatbHeader& h);
// Reads the header; a 4-integer header is the interpolation storage phase's.
MatbHeader read_matb_header(int32_t lu);

// Element record: NN node numbers and their unit normals, three components each (x, y, z) in three
// dimensions, two (x, z) on a meridian (COMPONENTS 3 or 2); NORMALS holds NN x COMPONENTS values.
struct ElementRecord {
    int32_t count = 0;  // NN as the record gives it
    std::vector<int32_t> nodes;
    std::vector<double> normals;
};
void write_element_record(int32_t lu, std::span<const int32_t> nodes, std::span<const double> normals);
// The next element record, the normals having COMPONENTS values a node.
ElementRecord read_element_record(int32_t lu, int32_t components);
// The same for a reader whose buffers hold MAX_NODES nodes: a record whose node count is not 1 to
// MAX_NODES gives that count alone (nodes and normals left empty), nothing being sized by it.
ElementRecord read_element_record(int32_t lu, int32_t components, int32_t max_nodes);
// Data bytes of an element record of NN nodes with COMPONENTS normal components a node.
constexpr int64_t element_record_bytes(int32_t nn, int32_t components) { return 4 + 4 * nn + 8 * nn * components; }

// A record of double complex values (coefficient, null-field and PRESB vector records), of exactly as
// many values as VALUES holds.
void write_values(int32_t lu, std::span<const dcomplex> values);
void read_values(int32_t lu, std::span<dcomplex> values);

// ---- PRESB ----

// Record 1 as the solver writes it: the number of vectors.
void write_presb_count(int32_t lu, int32_t nb);
// Record 1 as the coupling program leaves it: NB, M, N.
void write_presb_header(int32_t lu, int32_t nb, int32_t m, int32_t rows);
// Record 1, of one or three integers (the others 0 when it has one).
struct PresbHeader {
    int32_t vectors = 0, columns = 0, rows = 0;
};
PresbHeader read_presb_header(int32_t lu);

// ---- PRESM ----

// PRESM is laid out for its vector length n, by its writer and by its readers alike.
inline ColumnLayout presm_layout(int32_t n) { return column_layout(n); }
struct PresmHeader {
    int32_t diagrams = 0, directions = 0, n = 0;  // D, P, n
};
void write_presm_header(int32_t lu, const PresmHeader& h);
PresmHeader read_presm_header(int32_t lu);

// ---- VECS ----

// N node codes and S rows of N image nodes (IMAGES(i + (s - 1) N) the image of node i under operation s).
struct Vecs {
    int32_t n = 0, images = 0;
    std::vector<int32_t> codes, image_nodes;
};
void write_vecs(int32_t lu, const Vecs& v);
Vecs read_vecs(int32_t lu);

// ---- Structural displacements written by the finite-element package ----

// One load case of VECUX, VECUY or VECUZ (n single complex), or of VECU (n double complex), a record of
// exactly n values; false at the end of the file.
bool read_displacements(int32_t lu, std::span<scomplex> values);
bool read_displacements(int32_t lu, std::span<dcomplex> values);
void write_displacements(int32_t lu, std::span<const scomplex> values);
void write_displacements(int32_t lu, std::span<const dcomplex> values);

// ---- MATA of the rigid-baffle post-generation, written by the finite-element package ----

// One record: the node count, then the matrix terms (column after column). The reader takes the terms
// into VALUES (the record must hold at least as many) and returns the node count.
int32_t read_baffle_matrix(int32_t lu, std::span<dcomplex> values);

// ---- Files of the interpolation storage phase ----

// VECALP: the free terms ALPHA(1..n), each after the node count n.
void write_vecalp(int32_t lu, std::span<const double> alpha);
// The pairs of VECALP's record: false when the file has no record or the record is not whole pairs; data
// after the record ends the run (expect_end).
bool read_vecalp(int32_t lu, std::vector<int32_t>& counts, std::vector<double>& alpha);
// MEQAP: COUNTS(0..n), the largest ring count first.
void write_meqap(int32_t lu, std::span<const int32_t> counts);
// The integers of MEQAP's record as it stands, its length left to the caller to check: false when the
// file has no record or the record is not whole integers; data after the record ends the run (expect_end).
bool read_meqap(int32_t lu, std::vector<int32_t>& counts);

}  // namespace zeb::exchange
