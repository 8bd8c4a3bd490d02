#pragma once
// Which window system this process's windows go to. Wayland leaves to the
// compositor much of what X11 lets a program do itself: place its own
// windows, move or grab the pointer, read the desktop's monitor profile from
// the root window, and let a screen saver such as xscreensaver run programs.
// Callers that do such things ask here and do what Wayland allows instead.

namespace platform::ui {

// True when the toolkit shows the windows on a Wayland compositor (GTK's
// Wayland backend); false on X11, and before the toolkit has a display.
bool OnWayland();

// True when the desktop session is a Wayland one, whichever backend this
// process took (a program on the session's X server for older programs
// included): WAYLAND_DISPLAY or XDG_SESSION_TYPE says so.
bool InWaylandSession();

}  // namespace platform::ui
