#pragma once
// The size grip of the resizable windows: its square in the bottom-right
// corner, the areas to repaint when it moves, and its drawing.

#include <wx/dc.h>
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
// Lets the user size the window by its frame, or not.
void SetSizingFrame(wxWindow& window, bool on);

}  // namespace flexpane
