#include "ReadingProgress.h"

#include <cstring>

#include "k32File/k32File.h"

namespace inview {

void ReadingProgress::Rows(HBUF32 buffer, int rows) {
  if (held_ || refused_) return;
  BUFINFO info{};
  if (!buf32GetInfo(buffer, &info)) return;
  const int bits = static_cast<int>(info.bitsPerPixel);
  if ((bits != 24 && bits != 48) || info.width <= 0 || info.height <= 0) {
    refused_ = true;
    return;
  }
  rows = std::min<int>(rows, info.height);
  {
    std::lock_guard lock(mutex_);
    if (rgb_.empty()) {
      width_ = info.width;
      height_ = info.height;
      rgb_.resize(static_cast<size_t>(width_) * height_ * 3);
    }
    if (info.width != width_ || info.height != height_ || rows <= rows_) return;
    BYTE* data = nullptr;
    if (!buf32Lock(buffer, BUF32_LOCK_READ, &data)) return;
    const size_t line = info.bytesPerLine;
    for (int y = rows_; y < rows; ++y) {
      const BYTE* s = data + line * static_cast<size_t>(y);
      uint8_t* d = rgb_.data() + static_cast<size_t>(y) * width_ * 3;
      if (bits == 24) {
        std::memcpy(d, s, static_cast<size_t>(width_) * 3);
      } else {
        for (int i = 0; i < width_ * 3; ++i) {
          uint16_t v;
          std::memcpy(&v, s + 2 * i, 2);
          d[i] = static_cast<uint8_t>(v >> 8);
        }
      }
    }
    buf32Unlock(buffer);
    rows_ = rows;
  }
  if (notify_) notify_();
}

std::unique_lock<std::mutex> ReadingProgress::Lock(Snapshot& out) {
  std::unique_lock lock(mutex_);
  out = Snapshot{rgb_.empty() ? nullptr : rgb_.data(), width_, height_, rows_};
  return lock;
}

namespace {
void Forward(HBUF32 buffer, int rows, void* data) { static_cast<ReadingProgress*>(data)->Rows(buffer, rows); }
}  // namespace

WatchRows::WatchRows(ReadingProgress* progress) {
  if (progress) kfFileWatchRows(Forward, progress);
}

WatchRows::~WatchRows() { kfFileWatchRows(nullptr, nullptr); }

}  // namespace inview
