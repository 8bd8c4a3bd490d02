#pragma once
// The capture resource library: dialog templates and texts of the capture
// and encoding profile modules, and one export that hands out the library's
// own instance.

#include "platform/WinTypes.h"

extern "C" {

// The instance of this library, from which its dialogs and texts are loaded;
// null while it is not loaded as a resource library (LoadResourceLibrary).
HINSTANCE kvCaptureGetNewRCInstanceHandle();
}
