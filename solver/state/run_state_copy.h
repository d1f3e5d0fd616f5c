// A copy of the solver's run state, to put it back as it was: a program that reads a job's command file
// with the solver's readers and command loop (zebvorlink) takes what it needs from the case and then leaves
// every block as it found it, instead of restoring a few values by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zeb {

// The blocks the command loop writes: the solver's run-state blocks (run control, mesh, loads, symmetry,
// null field, Gauss rules, directions, stores), the anchors of the displacement arrays (DEPLAX, DEPLAY,
// DEPLAZ) and the runtime's message, print and unit words, run title, job and file names, date and time
// texts, the memory total word and the program profile. An array the reading allocated (the displacements
// of a radiation case outside a pre-generation) is released by the restore, without a line on the listing.
class RunStateCopy {
public:
    RunStateCopy();        // the copy, taken now
    void restore() const;  // every block as it was when the copy was taken

private:
    struct AnchorWords {
        void* ptr;
        int64_t n;
        int64_t iptr;
        void* block;
    };
    std::vector<std::byte> bytes_;
    std::vector<AnchorWords> anchors_;
    int32_t* total_word_ = nullptr;
};

}  // namespace zeb
