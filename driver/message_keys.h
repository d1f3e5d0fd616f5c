// The messages that the driver zebvorrun prints itself (driver/), for the check of the message file at load.
#pragma once

#include <span>

#include "runtime/messages.h"

namespace zeb::vorrun {

std::span<const MessageKeys> driver_messages();

}  // namespace zeb::vorrun
