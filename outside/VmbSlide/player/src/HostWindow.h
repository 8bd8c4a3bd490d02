#pragma once
// A top-level window of ours made a child of another program's X window (a
// screen saver's), kept apart from the toolkit's headers: the X headers'
// names clash with ours.

namespace vmbslide {

// Makes the realized-on-demand GTK widget `widget` (a top-level window, not
// yet shown) a child of the X window `host`, at its top left corner, and
// gives the host's size. False when the host is not there or the display
// is no X display.
bool EmbedInHostWindow(void* widget, unsigned long host, int& width, int& height);

}  // namespace vmbslide
