#pragma once
// The desktop's own monitor profile: the ICC profile a colour manager of
// the desktop puts on the X root window's `_ICC_PROFILE` property (the X
// convention for the first screen), for colour matching when the user has
// not chosen a profile of their own.

#include <string>

namespace platform::ui {

// The profile's bytes; empty when the desktop has none, is not on X (a
// Wayland compositor gives programs no way to read the screen's profile),
// or the property is not a byte list of a sensible size.
std::string DesktopMonitorProfile();

}  // namespace platform::ui
