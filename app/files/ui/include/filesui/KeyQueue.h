#pragma once
// A look at the keys the user pressed while a long job kept the user
// interface thread busy.

#include "platform/WinTypes.h"

namespace files {

// Removes every key press and release waiting in the user interface
// thread's queue (other events stay, in their order); TRUE when one of
// them was the Escape key going down.
BOOL IsEscapePending();

}  // namespace files
