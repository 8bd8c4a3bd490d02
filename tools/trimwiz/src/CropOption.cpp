/*
 * Copies the crop settings into and out of the tool's option block at fixed byte offsets, which
 * are a format shared with the callers. A block is read only if its first field equals the block
 * size. Writing fills in size, tag, mode and rectangle; the bytes from 284 on, where the reader
 * finds resolution and paper, keep what the caller had there.
 */
#include "trimwiz/CropOption.h"

#include <cstring>

#include "trimwiz/IAdjustTool.h"

namespace trimwiz {
namespace {

template <class T>
T Get(const BYTE* block, size_t offset) {
  // Copying bytes spares the block from having to be aligned for T.
  T v;
  std::memcpy(&v, block + offset, sizeof v);
  return v;
}

template <class T>
void Put(BYTE* block, size_t offset, T v) {
  std::memcpy(block + offset, &v, sizeof v);
}

}  // namespace

bool ReadCropOption(const void* block, CropSettings& s) {
  if (!block) return false;
  const auto* b = static_cast<const BYTE*>(block);
  if (Get<int32_t>(b, 0) != kCropOptionSize) return false;
  // Values are taken as they come; RunCropWizard later replaces resolutions, scales and paper
  // sizes it can't use.
  s.mode = Get<int32_t>(b, 264);
  s.rect = RECT{Get<int32_t>(b, 268), Get<int32_t>(b, 272), Get<int32_t>(b, 276),
                Get<int32_t>(b, 280)};
  s.resolutionX = Get<int32_t>(b, 284);
  s.resolutionY = Get<int32_t>(b, 288);
  s.printSizePages = Get<int32_t>(b, 292);
  s.paperWidth = Get<double>(b, 296);
  s.paperHeight = Get<double>(b, 304);
  s.paperCode = Get<int32_t>(b, 312);
  s.printScaleX = Get<float>(b, 316);
  s.printScaleY = Get<float>(b, 320);
  s.paperSource = Get<int32_t>(b, 324);
  return true;
}

bool WriteCropOption(void* block, const CropSettings& s) {
  if (!block) return false;
  auto* b = static_cast<BYTE*>(block);
  Put<int32_t>(b, 0, kCropOptionSize);
  std::memset(b + kEditToolOptionTagOffset, 0, kEditToolOptionTagSize);
  std::memcpy(b + kEditToolOptionTagOffset, kCropOptionTag, sizeof kCropOptionTag);
  Put<int32_t>(b, 264, s.mode);
  Put<int32_t>(b, 268, s.rect.left);
  Put<int32_t>(b, 272, s.rect.top);
  Put<int32_t>(b, 276, s.rect.right);
  Put<int32_t>(b, 280, s.rect.bottom);
  return true;
}

}  // namespace trimwiz
