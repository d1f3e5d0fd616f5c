// The messages that the coupling programs' routines print (coupling/), for the check of the message
// file at load.
#pragma once

#include <span>

#include "runtime/messages.h"

namespace zeb::vor {

std::span<const MessageKeys> coupling_messages();

}  // namespace zeb::vor
