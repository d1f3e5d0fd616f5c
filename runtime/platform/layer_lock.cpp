// The file layer's lock and the interruption's claim on it.
#include "runtime/platform/layer_lock.h"

#include <unistd.h>

#include <atomic>
#include <mutex>

namespace zeb::rio {

namespace {

std::recursive_timed_mutex& io_lock() {
    static auto* m = new std::recursive_timed_mutex;
    return *m;
}
// An interruption waiting for the lock: a thread that does not hold the lock already stops at its next
// call of the layer for good (the process is about to end), so that the interruption takes the lock at the
// first release, not after a run of calls that would each take it again first.
std::atomic<bool> interrupt_pending{false};
thread_local int held_depth = 0;  // this thread's holds of the lock

}  // namespace

void take_lock() {
    if (held_depth == 0 && interrupt_pending.load())
        for (;;) ::pause();
    io_lock().lock();
    ++held_depth;
}

void give_lock() {
    --held_depth;
    io_lock().unlock();
}

bool take_lock_for_end(std::chrono::milliseconds wait) {
    interrupt_pending = true;
    if (!io_lock().try_lock_for(wait)) return false;
    ++held_depth;  // this thread's calls of the layer go on under its hold
    return true;
}

void lock_for_good() { io_lock().lock(); }

}  // namespace zeb::rio
