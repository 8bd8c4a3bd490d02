#pragma once
// The special icons of browser items (resource icons by the indexes of
// appcommon/ItemIcons.h), drawing packed DIBs into cells, and the end of the
// application's wait cursor. User-interface thread only.

#include <cstdint>
#include <span>

#include <wx/dc.h>
#include <wx/icon.h>
#include <wx/imaglist.h>

// The icon of special index -2 .. -9, loaded on first use and kept; an
// invalid icon for any other index or when the resource is missing.
wxIcon GetSpecialIcon(int index);
// Appends the icons of -2 down to -9, the application's icon standing in
// for a missing one.
void AddSpecialIcons(wxImageList& list);
// Drops the kept icons (at exit).
void DestroySpecialIcons();

// Draws the DIB into (x, y, width, height): a DIB whose width and height
// both differ from the cell is resampled to it first. Answers the rows
// drawn, 0 when the DIB is not valid or cannot be resampled.
int DrawDibToDevice(wxDC& dc, int x, int y, int width, int height,
                    std::span<const uint8_t> dib);

// Ends the wait cursor that a long operation started.
void EndWaitCursor();
