#pragma once
// Background cleaning, display-free: a scanned page or a photo of a
// document gets an even, white background. The page's lighting is
// estimated from the paper (the bright part of every small area, spread
// over the areas that ink fills), each pixel is divided by it, paper near
// white is lifted to white and ink keeps its darkness. Works per channel,
// so a colour cast of the light goes too. Pictures are 24-bit (red, green,
// blue in byte order) or 8-bit grey, rows top first without padding.

#include <cstdint>

// The plug-in's option block (20 bytes).
struct CLEANBKNOPTION {
  int32_t nSize;      // 0: this record's size, 20
  int32_t nStrength;  // 4: how far the picture goes to the cleaned one, percent
  int32_t nScale;     // 8: size of a lighting area, percent of the picture's short side
  int32_t nWhite;     // 12: paper this bright (percent of its lighting) becomes white
  int32_t nInk;       // 16: how much darker ink gets, percent
};
static_assert(sizeof(CLEANBKNOPTION) == 20);
constexpr int CLEANBKNOPTION_SIZE = static_cast<int>(sizeof(CLEANBKNOPTION));

void SetDefaultCleanOption(CLEANBKNOPTION* option);
// The block as this plug-in runs it: a block of another size gets the
// defaults, every field is brought into its range.
CLEANBKNOPTION ReadCleanOption(const void* block);

// Cleans the picture in place; false for a picture it cannot take
// (channels other than 1 or 3, an empty picture).
bool CleanBackground(const CLEANBKNOPTION& option, uint8_t* pixels, int width, int height, int channels);
