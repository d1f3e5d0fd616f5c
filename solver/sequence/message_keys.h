// The messages that the solver's routines print (every folder under solver/), for the check of the
// message file at load: zebsolve and the mesh checker, which runs the solver's readers, require them.
#pragma once

#include <span>

#include "runtime/messages.h"

namespace zeb {

std::span<const MessageKeys> solver_messages();

}  // namespace zeb
