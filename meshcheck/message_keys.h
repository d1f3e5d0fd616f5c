// The messages that the mesh checker's own routines print (meshcheck/), for the check of the message
// file at load.
#pragma once

#include <span>

#include "runtime/messages.h"

namespace zeb::meshcheck {

std::span<const MessageKeys> meshcheck_messages();

}  // namespace zeb::meshcheck
