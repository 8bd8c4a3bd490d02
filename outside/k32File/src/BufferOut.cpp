// Buffers filled by the readers and read by the writers.

#include "BufferOut.h"

#include <algorithm>
#include <cstdint>

#include "k32File/k32File.h"
#include "platform/LastError.h"

namespace k32file {
namespace {

// The row watcher of this thread and the buffer its reader fills.
struct RowWatch {
  KFROWSPROC proc = nullptr;
  void* data = nullptr;
  HBUF32 buffer = nullptr;
  int height = 0;
};
thread_local RowWatch tWatch;

}  // namespace

void ReportRows(int percent) {
  if (!tWatch.proc || !tWatch.buffer) return;
  const int rows = static_cast<int>(static_cast<int64_t>(std::clamp(percent, 0, 100)) * tWatch.height / 100);
  tWatch.proc(tWatch.buffer, rows, tWatch.data);
}

BufferOut::~BufferOut() {
  if (buffer_ && tWatch.buffer == buffer_) {
    // The read failed: the watcher lets go of the buffer before it is freed.
    if (tWatch.proc) tWatch.proc(buffer_, -1, tWatch.data);
    tWatch.buffer = nullptr;
  }
  if (buffer_) {
    buf32Unlock(buffer_);
    buf32Free(buffer_);
  }
}

bool FitsPictureBound(uint64_t bytes) {
  return bytes <= kMostPictureBytes || platform::FailWith(ERROR_NOT_ENOUGH_MEMORY);
}

bool BufferOut::Alloc(int bits, int width, int height, bool everyPixel) {
  if (width <= 0 || height <= 0 || bits <= 0) return platform::FailWith(ERROR_INVALID_DATA);
  if (!PictureFits(width, height, bits)) return platform::FailWith(ERROR_NOT_ENOUGH_MEMORY);
  const BOOL made = everyPixel ? buf32AllocUncleared(&buffer_, bits, width, height)
                               : buf32Alloc(&buffer_, bits, width, height, BUF32_KIND_PLAIN, nullptr);
  if (!made) {
    buffer_ = nullptr;
    return false;
  }
  BYTE* data = nullptr;
  if (!buf32Lock(buffer_, BUF32_LOCK_ADDRESSABLE, &data) || !data) {
    buf32Free(buffer_);
    buffer_ = nullptr;
    return false;
  }
  base_ = data;
  tWatch.buffer = buffer_;
  tWatch.height = height;
  stride_ = bits == 1 ? (static_cast<size_t>(width) + 7) / 8
                      : static_cast<size_t>(width) * static_cast<size_t>(bits / 8);
  width_ = width;
  height_ = height;
  return true;
}

HBUF32 BufferOut::Release() {
  HBUF32 b = buffer_;
  if (tWatch.buffer == b) tWatch.buffer = nullptr;
  if (b) buf32Unlock(b);
  buffer_ = nullptr;
  base_ = nullptr;
  return b;
}

BufferIn::~BufferIn() {
  if (buffer_) buf32Unlock(buffer_);
}

bool BufferIn::Open(HBUF32 buffer) {
  if (!buf32GetInfo(buffer, &info_)) return false;
  BYTE* data = nullptr;
  if (!buf32Lock(buffer, BUF32_LOCK_READ, &data) || !data) return false;
  buffer_ = buffer;
  base_ = data;
  stride_ = info_.bitsPerPixel == 1
                ? (static_cast<size_t>(info_.width) + 7) / 8
                : static_cast<size_t>(info_.width) * (info_.bitsPerPixel / 8);
  return true;
}

void CmykToRgbRow(const uint8_t* cmyk, uint8_t* rgb, int pixels) {
  for (int i = 0; i < pixels; ++i, cmyk += 4, rgb += 3) {
    const int white = 255 - cmyk[3];
    // Rounded to the nearest, as the common decoders do.
    for (int c = 0; c < 3; ++c) rgb[c] = static_cast<uint8_t>(((255 - cmyk[c]) * white + 127) / 255);
  }
}

int EighthsForBox(int width, int height, int boxWidth, int boxHeight) {
  if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0) return 8;
  // The picture fitted into the box keeps its proportions: it is as wide as
  // the box or as high, whichever comes first.
  const double fit = std::min(static_cast<double>(boxWidth) / width,
                              static_cast<double>(boxHeight) / height);
  for (int n = 1; n < 8; ++n)
    if (n / 8.0 >= fit) return n;
  return 8;
}

}  // namespace k32file

void kfFileWatchRows(KFROWSPROC proc, void* data) {
  k32file::tWatch.proc = proc;
  k32file::tWatch.data = data;
}
