#pragma once
// The background cleaning plug-in's dialog (template 100 of its resource
// library): the page cleaned as it will be (or the original, check box
// 1003) and the strength (slider 1002).

#include <cstdint>

#include "cleanBKN/CleanBackground.h"
#include "platform/WinTypes.h"

// True (OK) with `option` holding the strength; false when the user
// cancelled or the template is missing. `pixels` has 1 or 3 channels.
bool RunCleanDialog(HINSTANCE resources, HWND owner, const uint8_t* pixels, int width, int height, int channels,
                    CLEANBKNOPTION& option);
