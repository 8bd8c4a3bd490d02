#pragma once
// The 16 x 16 pictures of the preview bars' buttons, drawn once by command.

#include <wx/bitmap.h>

#include "platform/WinTypes.h"

wxBitmap PreviewGlyph(UINT id);
