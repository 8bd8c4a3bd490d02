#pragma once
// The size grip of the resizable windows: its square in the bottom-right
// corner, the areas to repaint when it moves, and its drawing.

#include <wx/dc.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "Flexpane/RelayoutControl.h"

namespace flexpane {

// The grip square in the bottom-right corner of a client area of `client`.
CRect GripSquare(const wxSize& client);
// Invalidates the two strips of a grip square that hold its lines: its right
// half and its bottom half, each widened by 2 pixels.
void InvalidateGrip(wxWindow& window, const CRect& grip, bool erase);
// Draws the classic grip lines into the square.
void DrawGrip(wxDC& dc, const CRect& grip);
// Gives a resizable top-level window (not maximized) the grip: drawn in its
// client area's corner, repainted as the window changes size, and dragged
// to size the window no smaller than its minimum size.
void AttachSizeGrip(wxTopLevelWindow& window);
// Lets the user size the window by its frame, or not.
void SetSizingFrame(wxWindow& window, bool on);

}  // namespace flexpane
