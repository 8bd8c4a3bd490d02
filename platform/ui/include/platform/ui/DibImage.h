#pragma once
// Packed DIBs to and from wxImage and wxBitmap, and drawing a DIB stretched
// into a device context.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>

#include "platform/ui/Dib.h"

namespace platform::ui {

// An invalid image (!IsOk()) when the DIB is not valid.
wxImage DibToImage(std::span<const uint8_t> packed, std::string* error = nullptr);
wxBitmap DibToBitmap(std::span<const uint8_t> packed, std::string* error = nullptr);

// 24 or 32 bits (32 keeps the image's alpha), or a palette depth when the
// image has few enough colours.
bool ImageToDib(const wxImage& image, std::vector<uint8_t>& packed, int bitCount = 24,
                std::string* error = nullptr);
bool BitmapToDib(const wxBitmap& bitmap, std::vector<uint8_t>& packed, int bitCount = 24,
                 std::string* error = nullptr);

// Draws the DIB (or its `source` part, in DIB pixels from the top left)
// stretched into `dest`. False when the DIB is not valid.
bool DrawDib(wxDC& dc, const wxRect& dest, std::span<const uint8_t> packed,
             const wxRect* source = nullptr);

}  // namespace platform::ui
