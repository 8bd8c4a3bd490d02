#pragma once
// Texts of the program's resource library (Vmb_Res): the library that
// start-up makes the process's resource handle. Every text of the main
// program is addressed by its number there.

#include <string>

#include "platform/WinTypes.h"

namespace appcore {

// Text `id` of the program's resource library; empty when the library or
// the text is missing.
std::string LoadAppString(UINT id);
// The same, or `fallback` when it is missing.
std::string LoadAppStringOr(UINT id, const char* fallback);

}  // namespace appcore
