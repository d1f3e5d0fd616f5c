// The record of the case (MADEBY, job/job.madeby): the run that writes a set of exchange files writes it
// beside them, last, so that the programs that take the files later (zebvorlink, the post-generation,
// zeblg) can tell a set made for another case (another frequency, fluid, mesh, method or set of loads), a
// file of another run among them, or a set cut short by a run that was killed, from their own. The
// exchange files themselves keep the layouts the structural package reads, and carry no frequency.
//
// A text file, one value a line, a keyword and its value:
//   ZEBSOLVE PRE-VOR or ZEBVORLINK    the writer (the first line); ZEBSOLVE STORAGE or ZEBAP for the
//                                       record of the bound files of an interpolation at one bound frequency
//                                       (JOB/JOB.madebyf1 or JOB.madebyf2: MATAF1, MATB until zebap has
//                                       taken it, MATBXF1 to MATBZF1; VECALP with the second bound), which
//                                       names the files by the names the frequency run reads them under;
//                                       ZEBSOLVE POST-VOR for the record of the monostatic pair (JOB/JOB.madebym):
//                                       PRESM and the monostatic displacement files UXMONO, UYMONO, UZMONO as a
//                                       post-generation rewrote them, those it changed only
//   FREQUENCY  f                      Hz, 9 significant digits (the solver's 32-bit value, exactly)
//   SOUNDSPEED c                      m/s, 17 significant digits (the solver's 64-bit value, exactly)
//   NODES      n
//   EQUATIONS  N
//   LOADCASES  L
//   TIMEDEP    +IWT or -IWT
//   MESH       h                      checksums (16 hexadecimal digits) of what the command file gives of
//   METHOD     h                        the mesh and symmetry, of the method and fluid, and of the loads
//   LOADS      h                        and monostatic directions
//   FILE       NAME size checksum     one line a file of the set: its logical name, its size in bytes and
//                                       the XXH64 of its bytes (runtime/platform/checksum.h)
//   END
// A writer that has begun replacing a set and not finished it leaves the first line and INCOMPLETE.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zeb::exchange {

enum class SetWriter { pre_generation, vorlink, storage, zebap, post_generation };

struct SetFile {
    std::string name;  // logical name, upper case, without blanks (MATA, PRESB...)
    int64_t size = 0;
    uint64_t checksum = 0;
    bool operator==(const SetFile&) const = default;
};

// The checksums of what the files depend on, as the command file gives it.
struct CaseDigest {
    uint64_t mesh = 0, method = 0, loads = 0;
    bool operator==(const CaseDigest&) const = default;
};

struct MadeBy {
    SetWriter writer = SetWriter::pre_generation;
    float frequency = 0.0f;
    double sound_speed = 0.0;
    int32_t nodes = 0, equations = 0, load_cases = 0;
    float time_sign = 0.0f;  // +1.0 exp(+iwt), anything else exp(-iwt)
    CaseDigest digest;
    std::vector<SetFile> files;
    bool operator==(const MadeBy&) const = default;
};

enum class RecordState { complete, incomplete, damaged };

void write_made_by(int32_t lu, const MadeBy& m);
// The record of a set that WRITER has begun and not finished.
void write_incomplete(int32_t lu, SetWriter writer);
// The record on LU: damaged when it does not hold the record's lines (cut short, another file).
RecordState read_made_by(int32_t lu, MadeBy& m);

}  // namespace zeb::exchange
