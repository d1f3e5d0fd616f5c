// The one lock of the record-oriented file layer, shared by its units and its staged files: every call of the
// layer holds it, so that a thread ending the process (an interruption) finds every unit between two transfers
// and every group of staged files either committed or not.
#pragma once

#include <chrono>

namespace zeb::rio {

// Takes the lock (recursively). A thread that does not hold it yet while an interruption waits for it stops
// here for good: the process is about to end.
void take_lock();
void give_lock();
// Takes the lock within WAIT for the end of the process and keeps it: false when it stays held elsewhere.
bool take_lock_for_end(std::chrono::milliseconds wait);
// Takes the lock and keeps it: the layer's own ends (stop, fatal report), which never return.
void lock_for_good();

class Guard {
public:
    Guard() { take_lock(); }
    ~Guard() { give_lock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

}  // namespace zeb::rio
