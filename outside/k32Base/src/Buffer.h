#pragma once
// One image buffer: its pixels in one contiguous block (rows top first,
// unpadded), the colour table that indexed pixels may carry, and its state
// (storage kind, lock count, one-colour flag).

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "k32Base/k32Base.h"

namespace k32base {

class Buffer {
 public:
  // Rows a cell: cells are bands of whole rows.
  static constexpr int kCellRows = 256;
  // Largest pixel block a buffer may hold.
  static constexpr size_t kMaxBytes = size_t{16} << 30;

  // A zero-filled buffer, or null with the last error set (bad depth or
  // size, out of memory). With `clear` false the pixels are left as the
  // memory holds them, for callers that write every pixel before reading.
  static std::shared_ptr<Buffer> Create(int bitsPerPixel, int width, int height, DWORD kind,
                                        bool clear = true);

  int Bits() const { return bits_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  size_t Stride() const { return stride_; }
  size_t Size() const { return stride_ * static_cast<size_t>(height_); }
  BYTE* Data() { return data_.get(); }
  const BYTE* Data() const { return data_.get(); }
  BYTE* Row(int y) { return data_.get() + stride_ * static_cast<size_t>(y); }
  const BYTE* Row(int y) const { return data_.get() + stride_ * static_cast<size_t>(y); }
  int Cells() const { return (height_ + kCellRows - 1) / kCellRows; }

  // State below is guarded by Mutex().
  std::mutex& Mutex() const { return mutex_; }
  DWORD kind = BUF32_KIND_PLAIN;
  int lockCount = 0;
  bool oneColor = false;
  COLORREF color = 0;
  // Colours of a 1- or 8-bit buffer's pixel values; empty when it has none.
  std::shared_ptr<const std::vector<COLORREF>> colours;
  // Pixels are about to change: the buffer stops being one colour.
  void MarkWritten();

 private:
  // Pixel memory arrives zeroed from the system without a pass over it:
  // large blocks are mapped on their own and asked for huge pages (the first
  // touch of a 70 MB picture in small pages costs about five times as long),
  // others come from calloc. A freed large block is kept, within a cap, for
  // the next large buffer: faulting in and clearing a fresh mapping costs
  // more than decoding into one already in place.
  struct FreeMemory {
    size_t mapped = 0;  // bytes of a mapping; 0 for calloc memory
    void operator()(BYTE* p) const;
  };
  using Pixels = std::unique_ptr<BYTE[], FreeMemory>;
  static Pixels AllocatePixels(size_t bytes, bool clear);
  Buffer(int bits, int width, int height, size_t stride, Pixels data)
      : bits_(bits), width_(width), height_(height), stride_(stride), data_(std::move(data)) {}

  int bits_;
  int width_;
  int height_;
  size_t stride_;
  Pixels data_;
  mutable std::mutex mutex_;
};

}  // namespace k32base
