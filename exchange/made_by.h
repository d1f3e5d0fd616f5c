// The record of the run that made a job's exchange files (MADEBY, job/job.madeby): the pre-generation
// writes it beside MATA and MATB, so that the programs that take the files later (zebvorlink, the
// post-generation, zeblg) can tell files made for another case (another frequency, fluid, mesh or set of
// loads) from their own: the exchange files themselves keep the layouts the structural package reads, and
// carry no frequency.
//
// A text file, one value a line, a keyword and its value:
//   ZEBSOLVE PRE-VOR            (the first line, the writer)
//   FREQUENCY  f                Hz, 9 significant digits (the solver's 32-bit value, exactly)
//   SOUNDSPEED c                m/s, 17 significant digits (the solver's 64-bit value, exactly)
//   NODES      n
//   EQUATIONS  N
//   LOADCASES  L
//   TIMEDEP    +IWT or -IWT
#pragma once

#include <cstdint>

namespace zeb::exchange {

struct MadeBy {
    float frequency = 0.0f;
    double sound_speed = 0.0;
    int32_t nodes = 0, equations = 0, load_cases = 0;
    float time_sign = 0.0f;  // +1.0 exp(+iwt), anything else exp(-iwt)
    bool operator==(const MadeBy&) const = default;
};

void write_made_by(int32_t lu, const MadeBy& m);
// False when the file on LU does not hold the record's lines (damaged, cut short, another file).
bool read_made_by(int32_t lu, MadeBy& m);

}  // namespace zeb::exchange
