#pragma once
// Slide captions drawn into rendered pictures without a display, as the
// full-screen player shows them: one line centred near the bottom, white
// over a black shadow one pixel right and down. The glyphs come from
// FreeType with the desktop's sans-serif face (found through fontconfig).

#include <cstdint>
#include <string>
#include <vector>

#include "VmbSlide/VmbSlide.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace vmbslide {

// The text a slide shows under the show's settings: its caption when
// captions are on and it has one, else its file's name when file names are
// on, else "".
std::string CaptionOf(const CSliderItem& item, const CSliderData& settings);

struct CaptionStyle {
  int points = 13;        // the size asked for, in points at 96 dots an inch
  int minimumPoints = 6;  // smaller sizes a long caption may shrink to
  int transparency = 0;   // percent, 0 opaque to 99
  int margin = 0;         // percent of each side kept free (a television's safe area)
  double pixelAspect = 1.0;  // width of a target pixel against its height
};

// Where a caption lands in a picture and how much it covers each pixel
// there (0 to 255), text and shadow apart.
struct CaptionMask {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<uint8_t> text, shadow;
  bool Empty() const { return width <= 0 || height <= 0; }
};

// Lays `utf8` out for a picture of width x height pixels: the largest size
// from `points` down to `minimumPoints` whose line fits inside the margin
// (cut at the margin when even the smallest does not), its baseline the
// player's 24 pixels of 600 above the bottom margin. Empty when the text is
// empty or no face can be had.
CaptionMask LayoutCaption(const std::string& utf8, int width, int height, const CaptionStyle& style);

// Draws the mask into packed RGB rows (top row first, `stride` bytes a row)
// or into a YUV 4:2:0 frame.
void DrawCaption(const CaptionMask& mask, int transparency, uint8_t* rgb, int stride);
void DrawCaption(const CaptionMask& mask, int transparency, AVFrame* frame);

}  // namespace vmbslide
