#pragma once
// The red-eye plug-in's dialog (RedEyeDialog of its resource library): the
// picture with the eyes the user marks (a click on a pupil, or a box dragged
// round an eye; at most two, a third replaces the older), shown corrected as
// it will be, and the strength (StrengthSlider). ClearMarks clears them.

#include <cstdint>

#include "platform/WinTypes.h"
#include "redeye/RedEyeFix.h"

// True (OK) with `option` holding the marks and strength; false when the
// user cancelled or the template is missing. `rgb` is the 24-bit picture.
bool RunRedEyeDialog(HINSTANCE resources, HWND owner, const uint8_t* rgb, int width, int height,
                        REDEYEOPTION& option);
