// The operator of a frequency-phase run rebuilt from the interpolated matrices: the propagation factor
// between the nodes put back on every term (the storage runs took it out so that the stored terms vary
// slowly with the frequency), the coupling matrices turned into right-hand sides and the free terms of
// the upper bound's run put on the diagonal.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <string_view>

namespace zeb {

// e^{ikd}, the propagation factor over the distance D, as the run's time convention writes it: the
// storage runs keep the terms of "+IWT" conjugated, so their factor is e^{-ikd}.
std::complex<double> propagation_factor(double k, double d);

// Three dimensions: every term (p, q) of the n x n matrix at A (leading dimension LD) multiplied by the
// propagation factor over the distance of nodes p and q, rounded to a 32-bit real.
void restore_node_phases(std::complex<double>* a, int32_t ld);

// The gradients of the point sources of every point-source case into DEPLAX, DEPLAY, DEPLAZ (DEPLAX and
// DEPLAZ only, in the meridian plane y = 0, when MERIDIAN).
void source_gradients(bool meridian);

// VECALP read into ALPHA and closed; a record that is not the n pairs {n, alpha} of this case stops the
// run with message KEY BAD_RECORD. Then every alpha checked (below 1: a term not below 1, or not a
// number, stops the run with message KEY BAD_ALPHA), listed at print level 2 under LINE_FORMAT, and
// subtracted from the real part of the diagonal of A (leading dimension zebct3 word 5).
void free_terms_on_diagonal(std::string_view key, int32_t bad_alpha, int32_t bad_record, std::string_view line_format);

void traitb();  // source gradients, coupling matrices into the right-hand sides, incident fields
void traita();  // the system matrix at f with its free terms

void caldex();  // radial and axial source gradients of the point-source cases of a meridian
// The propagation factor of ring index M put back on the n x n matrix in A: term (i, j) times the factor
// over the distance from node i to reference point M of node j's ring (TABLE(j) points at angles
// pi (M - 1) / (TABLE(j) - 1) over half a turn; TABLE(0) the largest count). Columns whose ring has fewer
// than M points are left as they are.
void trxita(int32_t m, std::span<const int32_t> table);
void trxitb(int32_t m, int32_t ic, std::span<const int32_t> table);
void pecxes();  // the free terms on the diagonal of a meridian's system

}  // namespace zeb
