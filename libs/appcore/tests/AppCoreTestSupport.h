#pragma once
// Shared set-up of the application core's tests: the program's resource
// library as the process's resource handle.

#include <string>

#include "platform/WinTypes.h"

namespace appcore::test {

// Loads Vmb_Res and makes it the resource handle (once per process).
HINSTANCE UseProgramResources();

}  // namespace appcore::test
