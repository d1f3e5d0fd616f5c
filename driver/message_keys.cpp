// The messages that the driver zebvorrun prints itself: the end of a chain whose child could not complete its
// listing, whose zebvorlink failed, or whose user's listing could not be put back. The test of the message file keeps
// this table equal to the sources.
#include "driver/message_keys.h"

namespace zeb::vorrun {

namespace {

constexpr MessageKeys kDriverMessages[] = {
    {"ZEBVOR", "30 31 32 33 34 35 36"},
};

}  // namespace

std::span<const MessageKeys> driver_messages() { return kDriverMessages; }

}  // namespace zeb::vorrun
