#pragma once
// The background cleaning plug-in's dialog (CleanDialog of its resource
// library): the page cleaned as it will be (or the original, ShowOriginal),
// the strength (StrengthSlider), how the host keeps the result (KeepAs) and
// whether it sends it by e-mail (SendByMail).

#include <cstdint>

#include "cleanBKN/CleanBackground.h"
#include "platform/WinTypes.h"

// How the host keeps the cleaned page: `kind` as the protocol's result
// kinds (0 over the picture, 1 a TIF file beside it, 2 a GIF file), and
// whether it sends it by mail. The e-mail choice is offered only when
// `mailAvailable`.
struct CLEANKEEP {
  int kind = 0;
  int sendByMail = 0;
  bool mailAvailable = false;
};

// True (OK) with `option` holding the strength and `keep` the user's
// choice; false when the user cancelled or the template is missing.
// `pixels` has 1 or 3 channels.
bool RunCleanDialog(HINSTANCE resources, HWND owner, const uint8_t* pixels, int width, int height, int channels,
                    CLEANBKNOPTION& option, CLEANKEEP& keep);
