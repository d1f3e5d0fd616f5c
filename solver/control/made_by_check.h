// The record of the case (MADEBY, exchange/made_by.h): written last by each program that writes a set of
// exchange files (the pre-generation, zebvorlink), compared with their own case and with the files they
// read by the programs that take the set.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "exchange/made_by.h"

namespace zeb {

// What the command file gives of the mesh, the method and the loads, taken by note_case_digest right after
// the command loop (the later stages change some of those blocks), so that every program computes it alike.
exchange::CaseDigest case_digest();
void note_case_digest();
// This run's case (MADEBY), with the digest noted after its command loop.
exchange::MadeBy own_case();

// The start of a pre-generation's set: the record becomes INCOMPLETE before any earlier file is deleted,
// so that a set cut short by a kill is never taken for a whole one. Any end of the run removes it again
// when none of the files SET_NAMES (logical names) is left under its name (the run stopped before its group
// commit, or the commit failed and put every file back); a file of the set left keeps it.
void begin_made_by(std::span<const std::string_view> set_names);
// The end of a set: the record of HEADER (its values and the files it lists already, kept as they are)
// with the size and checksum of each of the files NAMES that is there, written and made readable, last.
// Called once every file of the set is.
void seal_made_by(exchange::SetWriter writer, const exchange::MadeBy& header, const std::vector<std::string>& names);

// The record beside the exchange files compared with OWN: every value when WHOLE_CASE (the program read
// the command file), the node and equation counts alone otherwise. A value that differs, a set cut short
// or a record that cannot be read ends the run (MADEBY 2 to 7 and 9, exit 3); without a record the listing
// says so (MADEBY 1) and the run goes on. Returns the record (nullptr without one).
const exchange::MadeBy* check_made_by(const exchange::MadeBy& own, bool whole_case);
// The exchange file LNAME, present, against the record that check_made_by read: a file the record does not
// list, or of another size or checksum, ends the run (MADEBY 8, naming the file, exit 3). Nothing is
// checked without a record.
void check_set_file(std::string_view lname);

// ---- The monostatic pair: PRESM and the monostatic displacement files ----
// POST-VOR with a moving structure rewrites PRESM and UXMONO, UYMONO, UZMONO in one group commit. The structural
// package writes the displacement files and no record, so JOB.madeby cannot cover them: a PRESM put back by hand
// beside the rewritten UXMONO (after a cut commit whose note was then deleted) passed every check and ran to exit 0
// with a monostatic level of 234.44 dB where the chain gives 59.98 dB. The post-generation therefore writes the
// record of the pair, JOB/JOB.madebym (exchange/made_by.h), first in its group commit: each of those files that it
// changed, as it wrote it. The pre-generation and zebvorlink leave it alone (it covers the structural package's files).

// Before PRESM and the displacement files are opened (POST-VOR, the summation's inputs; zeblg's checks): each of them
// there sealed as found, and compared with the record of the pair. One file as the post-generation wrote it beside
// another that the same run changed and that is not as it wrote it ends the run (MADEBY 11, exit 3); a record that
// cannot be read too (MADEBY 12). Without a record the files are taken as they are. With STAGE (the solver, which
// rewrites them), the record is staged here, ahead of PRESM, so that the group commit puts it in place first.
void check_monostatic_pair(bool stage);
// Once the summation has rewritten them: the record of the pair written, pending until the run ends with 0, with the
// size and checksum of each file open on UNITS (PRESM, UXMONO, UYMONO, UZMONO; 0 for one not open) that differs from
// what check_monostatic_pair found. Nothing when check_monostatic_pair staged no record.
void seal_monostatic_pair(std::span<const int32_t> units);

// ---- The bound files of the two-frequency interpolation ----
// Each bound K has a record of its own in the same form (JOB/JOB.madebyfK, exchange/made_by.h), which names
// the files by the names the frequency run reads them under (MATAFK, MATBXFK..., VECALP), so that the
// renaming by hand keeps them in it: the storage run at the bound begins it (INCOMPLETE before it deletes
// anything) and seals it with MATAFK, MATB, VECALP (at f2) and MEQAP (a meridian's ring counts, at f1); zebap
// checks its MATB and MEQAP there and replaces MATB by MATBXFK to MATBZFK; the storage run at f2 checks MEQAP;
// the frequency run and zeblg compare both records with their case and bounds, and each bound file with its
// line. A file of the other bound (MATBZF1 and MATBZF2 swapped), one changed byte, a
// record of another case or a bound cut short end the run (MADEBY 2 to 9, exit 3); without a record the
// listing says so (MADEBY 1) and the run goes on.

// The bound (1 or 2) of a storage run at frequency F between F1 and F2.
int32_t storage_bound();
void begin_bound_record(int32_t bound);
// Called once MATA, MATB, VECALP and MEQAP of the storage run are complete.
void seal_bound_record(int32_t bound);
// Both records against this case and its bounds (the frequency phase, zeblg).
void check_bound_records();
// The bound file LNAME (MATAF1, MATBXF2, VECALP...) against the record of BOUND.
void check_bound_file(std::string_view lname, int32_t bound);
// MATRICES REMOVAL: both records deleted with the bound files when the run ends with 0.
void remove_bound_records_at_success();
// zebap: the bound whose record lists MATB, which must be there as recorded, for a case of NODES nodes; 0
// without any record (noted on the listing).
int32_t check_zebap_matb(int32_t nodes);
// MEQAP, which the storage run at f1 writes, against its line in the record of bound 1, for a case of NODES
// nodes, and against the whole case at f1 when WHOLE_CASE (the solver): the storage run at f2 and zebap, which
// read it; nothing without that record (noted on the listing).
void check_meqap(int32_t nodes, bool whole_case);
// zebap, its matrices written on their units UNITS (X, Y, Z; 0 for a matrix not made): the record of BOUND
// with MATB replaced by them, left pending with them until the run ends with 0.
void seal_zebap_record(int32_t bound, std::span<const int32_t> units);

}  // namespace zeb
