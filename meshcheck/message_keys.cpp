// The messages that the mesh checker's own routines print, routine by routine. The test of the message
// file keeps this table equal to the sources under meshcheck/.
#include "meshcheck/message_keys.h"

namespace zeb::meshcheck {

namespace {

constexpr MessageKeys kMeshcheckMessages[] = {
    {"CZEBLG", "1 2 3 4 5"}, {"E3LG", "1 2 3 4 5"}, {"E6LG", "1 2 3 4 5 6"}, {"E8LG", "1 2 3 4 5 6"},
    {"ENDZEB", "4 5"},       {"INIZEB", "4"},       {"ZEBLG", "2"},
};

}  // namespace

std::span<const MessageKeys> meshcheck_messages() { return kMeshcheckMessages; }

}  // namespace zeb::meshcheck
