// A copy of the solver's run state, to put it back as it was: a program that reads a job's command file
// with the solver's readers and command loop (zebvorlink) takes what it needs from the case and then leaves
// every block as it found it, instead of restoring a few values by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zeb {

// The blocks the command loop writes: the solver's run-state blocks (run control, mesh, loads, symmetry,
// null field, Gauss rules, directions, stores) and the runtime's message, print and unit words, the memory
// total word and the program profile. The named arrays anchored in the blocks are not copied: the readers
// of a pre-generation job allocate none.
class RunStateCopy {
public:
    RunStateCopy();        // the copy, taken now
    void restore() const;  // every block as it was when the copy was taken

private:
    std::vector<std::byte> bytes_;
    int32_t* total_word_ = nullptr;
};

}  // namespace zeb
