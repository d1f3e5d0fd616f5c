// The messages that the runtime's routines print, routine by routine: every program requires them of
// the message file it loads. The test of the message file keeps this table equal to the sources.
#include "runtime/messages.h"

namespace zeb {

namespace {

constexpr MessageKeys kRuntimeMessages[] = {
    {"EXITER", "1"},
    {"FATAL", "1 2"},
    {"IMPDYN", "1 2"},
    {"INPERR", "1 2 3 4 5 6 7 8 9"},
    {"COMMIT", "1 2 3 4 5 6"},
    {"JOBNAM", "1"},
    {"LCKJOB", "1"},
    {"NOTAVL", "2"},
    {"OUTERR", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 16 17 18 19 23 24 25"},
    {"RDBUF", "1 2"},
    {"READI", "1"},
    {"READR", "1"},
    {"TABDYN", "1 2 3 4"},
};

}  // namespace

std::span<const MessageKeys> runtime_messages() { return kRuntimeMessages; }

}  // namespace zeb
