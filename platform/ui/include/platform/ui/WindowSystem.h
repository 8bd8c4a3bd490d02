#pragma once
// Which window system this process's windows go to. Wayland leaves to the
// compositor much of what X11 lets a program do itself: place its own
// windows, move or grab the pointer, read the desktop's monitor profile from
// the root window, and let a screen saver such as xscreensaver run programs.
// Callers that do such things ask here and do what Wayland allows instead.

class wxCursor;
class wxPoint;
class wxTopLevelWindow;
class wxWindow;

namespace platform::ui {

// True when the toolkit shows the windows on a Wayland compositor (GTK's
// Wayland backend); false on X11, and before the toolkit has a display.
bool OnWayland();

// True when the desktop session is a Wayland one, whichever backend this
// process took (a program on the session's X server for older programs
// included): WAYLAND_DISPLAY or XDG_SESSION_TYPE says so.
bool InWaylandSession();

// A small window that belongs to another and opens at a place over it, as
// the viewer's navigator opens under the pointer. X11 lets the program move
// it there. Wayland does not, and would put a window of its own anywhere:
// there it is made the compositor's popup of its parent (as a drop-down
// menu is), which opens where asked relative to the parent and which the
// compositor keeps on the screen. Called once the window is made, before it
// is first shown; nothing on X11.
void MakePopupOfParent(wxTopLevelWindow* window);

// Moves such a window to `at` (screen coordinates as the toolkit gives
// them, which on Wayland count from the parent's top left); on Wayland
// before it is shown, where it opens there.
void MoveOverParent(wxTopLevelWindow* window, const wxPoint& at);

// Paints the window now, as a status text or a progress bar must show
// during work that holds the event loop. The toolkit paints the whole
// top-level window then, and lays out only at the start of its next frame:
// a window shown or resized since then would be drawn before it has its
// size (and the toolkit draws it at negative sizes and complains). The
// layout that waits for the next frame is done first. Use this, not the
// window's own Update().
void PaintNow(wxWindow* window);

// Takes down the popups shown over the top-level `window` (a tooltip of a
// control under the pointer) before the window hides: on Wayland a popup is
// a surface tied to its window, and GDK warns when the window goes first.
void HidePopupsOver(wxTopLevelWindow* window);

// Hides the pointer while a picture or a show fills the screen: `window`
// and every other window of the program (a video or a picture control over
// it whatever cursor it sets) show no cursor until ShowPointer gives
// `window` back `cursor` and the others their own.
void HidePointer(wxWindow* window);
void ShowPointer(wxWindow* window, const wxCursor& cursor);

}  // namespace platform::ui
