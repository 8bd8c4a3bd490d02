#pragma once
// The command line that a later instance hands to the running one, built
// from the later instance's arguments as one text. It travels in the block
// of mainframe/HandOverBlock.h, which the running main window reads back.

#include <optional>
#include <string>
#include <vector>

#include "mainframe/HandOverBlock.h"

namespace vmbapp {

// The text of a later instance's arguments: switches as they were given,
// every other argument in double quotes so that the receiver's splitter
// keeps a path with blanks (or one that begins with '/') whole. Empty
// when an argument cannot be carried (it holds a double quote or a zero
// byte) or the text would exceed handover::kMaxHandOverText.
std::optional<std::string> MakeHandOverText(const std::vector<std::string>& args);

}  // namespace vmbapp
