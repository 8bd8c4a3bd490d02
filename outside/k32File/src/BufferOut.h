#pragma once
// A new image buffer being filled row by row: allocated, locked for writing
// and handed out on Release(); freed when the read fails before that.

#include <cstdint>

#include "k32Base/k32Base.h"
#include "k32File/PictureBound.h"

namespace k32file {

// True when `bytes` fit kMostPictureBytes (k32File/PictureBound.h);
// otherwise false with ERROR_NOT_ENOUGH_MEMORY as the last error.
bool FitsPictureBound(uint64_t bytes);

class BufferOut {
 public:
  BufferOut() = default;
  ~BufferOut();
  BufferOut(const BufferOut&) = delete;
  BufferOut& operator=(const BufferOut&) = delete;

  // Allocates width x height at `bits` bits a pixel and locks it; fails
  // with ERROR_NOT_ENOUGH_MEMORY past kMostPictureBytes. A reader
  // that writes every pixel of every row, or fails, says so with
  // `everyPixel`: the memory is then not cleared first.
  bool Alloc(int bits, int width, int height, bool everyPixel = false);
  uint8_t* Row(int y) const { return base_ + static_cast<size_t>(y) * stride_; }
  size_t Stride() const { return stride_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  HBUF32 Get() const { return buffer_; }
  // Unlocks and gives the buffer to the caller.
  HBUF32 Release();

 private:
  HBUF32 buffer_ = nullptr;
  uint8_t* base_ = nullptr;
  size_t stride_ = 0;
  int width_ = 0, height_ = 0;
};

// A locked view of the caller's buffer for writing it to a file.
class BufferIn {
 public:
  BufferIn() = default;
  ~BufferIn();
  BufferIn(const BufferIn&) = delete;
  BufferIn& operator=(const BufferIn&) = delete;
  bool Open(HBUF32 buffer);
  const uint8_t* Row(int y) const { return base_ + static_cast<size_t>(y) * stride_; }
  int Width() const { return info_.width; }
  int Height() const { return info_.height; }
  int Bits() const { return static_cast<int>(info_.bitsPerPixel); }
  size_t Stride() const { return stride_; }

 private:
  HBUF32 buffer_ = nullptr;
  const uint8_t* base_ = nullptr;
  size_t stride_ = 0;
  BUFINFO info_{};
};

// Plain CMYK (0 = no ink) to RGB: each channel times the white left by K.
void CmykToRgbRow(const uint8_t* cmyk, uint8_t* rgb, int pixels);

// The smallest eighths scale (1..8) whose result still covers the box
// keeping the aspect ratio, for decoders that scale by n/8.
int EighthsForBox(int width, int height, int boxWidth, int boxHeight);

}  // namespace k32file
