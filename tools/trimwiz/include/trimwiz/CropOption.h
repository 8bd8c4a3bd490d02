#pragma once
// The crop tool's settings and its 344-byte option block.
//
//   0    int32   size (344)
//   4    char[260] tool tag; written as "Zeltor.Crop", never read
//   264  int32   mode: 0 crop to the rectangle, 1 automatic crop, 2 the
//                automatic crop's rectangle cut plainly; others as 0
//   268  4 x int32 rectangle left, top, right, bottom (right, bottom exclusive)
//   284  int32   horizontal, 288 vertical resolution (pixels per inch)
//   292  int32   print-size pages (1: the wizard has its page-layout step)
//   296  double  paper width, 304 paper height (inches)
//   312  int32   paper code
//   316  float   horizontal, 320 vertical print scale
//   324  int32   paper source (0 the default printer, 1 or 2 the paper above)
//   328  16 bytes neither read nor written
// The fields from 284 on are read from a block and never written back.

#include <cstdint>

#include "platform/WinTypes.h"

namespace trimwiz {

constexpr int kCropOptionSize = 344;
constexpr char kCropOptionTag[] = "Zeltor.Crop";

enum CropMode : int32_t { kCropToRect = 0, kCropAuto = 1, kCropAutoRect = 2 };

struct CropSettings {
  int32_t mode = kCropToRect;
  RECT rect{0, 0, 0, 0};
  int32_t resolutionX = 96;
  int32_t resolutionY = 96;
  int32_t printSizePages = 1;
  double paperWidth = 8.27;
  double paperHeight = 11.69;
  int32_t paperCode = 7;
  float printScaleX = 1.0f;
  float printScaleY = 1.0f;
  int32_t paperSource = 0;
};

// false (nothing changed) for a null block or one whose size is not 344.
bool ReadCropOption(const void* block, CropSettings& settings);
// Writes size, tag, mode and rectangle; the rest of the block stays.
bool WriteCropOption(void* block, const CropSettings& settings);

}  // namespace trimwiz
