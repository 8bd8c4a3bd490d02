#include "ReadingProgress.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "PictureRender.h"
#include "k32File/k32File.h"

namespace inview {
namespace {

// The preview block of the last reading, kept for the next one: faulting in
// megabytes of fresh memory page by page costs more than sampling the
// picture into it.
struct SparePreview {
  std::mutex mutex;
  std::unique_ptr<uint8_t[]> block;
  size_t bytes = 0;
};

SparePreview& Spare() {
  static auto* spare = new SparePreview;  // never destroyed: readings may end at exit
  return *spare;
}

std::unique_ptr<uint8_t[]> TakePreviewBlock(size_t bytes, size_t& got) {
  {
    SparePreview& spare = Spare();
    std::lock_guard lock(spare.mutex);
    if (spare.block && spare.bytes >= bytes) {
      got = spare.bytes;
      spare.bytes = 0;
      return std::move(spare.block);
    }
  }
  got = bytes;
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]);
}

}  // namespace

ReadingProgress::~ReadingProgress() {
  if (!rgb_) return;
  SparePreview& spare = Spare();
  std::lock_guard lock(spare.mutex);
  if (rgbBytes_ >= spare.bytes) {
    spare.block = std::move(rgb_);
    spare.bytes = rgbBytes_;
  }
}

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
  bool fitting = false;
  {
    std::lock_guard lock(mutex_);
    if (pictureWidth_ == 0) {
      pictureWidth_ = info.width;
      pictureHeight_ = info.height;
      step_ = std::max(1, (std::max(info.width, info.height) + kPreviewSide - 1) / kPreviewSide);
      width_ = (info.width + step_ - 1) / step_;
      height_ = (info.height + step_ - 1) / step_;
    }
    if (info.width != pictureWidth_ || info.height != pictureHeight_ || rows <= rows_) return;
    fitting = Fits(info);
  }
  BYTE* data = nullptr;
  if (!buf32Lock(buffer, BUF32_LOCK_READ, &data)) return;
  // While the view fits the picture, it draws the rows reduced here and the
  // preview is not needed; it catches up if the view stops fitting.
  if (!fitting) Sample(data, info, rows);
  FitRows(data, info, rows);
  buf32Unlock(buffer);
  {
    std::lock_guard lock(mutex_);
    rows_ = rows;
  }
  if (notify_) notify_();
}

bool ReadingProgress::Fits(const BUFINFO& info) const {
  return fitWidth_ > 0 && fitHeight_ > 0 && fitWidth_ <= static_cast<int>(info.width) &&
         fitHeight_ <= static_cast<int>(info.height) && info.bitsPerPixel == 24 &&
         info.bytesPerLine == static_cast<DWORD>(info.width) * 3;
}

void ReadingProgress::Sample(const BYTE* data, const BUFINFO& info, int rows) {
  {
    std::lock_guard lock(mutex_);
    if (!rgb_) rgb_ = TakePreviewBlock(static_cast<size_t>(width_) * height_ * 3, rgbBytes_);
    if (!rgb_) {
      refused_ = true;
      return;
    }
  }
  // The rows written now lie below every preview row the view may read
  // (those before sampled_), so they are filled without the lock and
  // published after.
  const int from = sampled_;
  const size_t line = info.bytesPerLine;
  const int bytes = static_cast<int>(info.bitsPerPixel) / 8;
  for (int y = (from + step_ - 1) / step_ * step_; y < rows; y += step_) {
    const BYTE* s = data + line * static_cast<size_t>(y);
    uint8_t* d = rgb_.get() + static_cast<size_t>(y / step_) * width_ * 3;
    if (bytes == 3) {
      for (int x = 0; x < width_; ++x, d += 3) std::memcpy(d, s + static_cast<size_t>(x) * step_ * 3, 3);
    } else {
      for (int x = 0; x < width_; ++x, d += 3) {
        const BYTE* p = s + static_cast<size_t>(x) * step_ * bytes;
        for (int c = 0; c < 3; ++c) {
          uint16_t v;
          std::memcpy(&v, p + 2 * c, 2);
          d[c] = static_cast<uint8_t>(v >> 8);
        }
      }
    }
  }
  std::lock_guard lock(mutex_);
  sampled_ = rows;
}

void ReadingProgress::FitRows(const BYTE* data, const BUFINFO& info, int rows) {
  int width = 0, height = 0, done = 0;
  {
    std::lock_guard lock(mutex_);
    // Only reductions: a target row is ready once all its source rows are.
    if (!Fits(info)) return;
    width = fitWidth_;
    height = fitHeight_;
    done = fitRows_;
  }
  const int ready = static_cast<int>(static_cast<int64_t>(rows) * height / info.height);
  if (ready <= done) return;
  // A helper that fell behind the reading (on a busy machine) catches up
  // on several cores.
  const std::vector<uint8_t> part =
      RenderFittedParallel(PictureBits{data, info.width, info.height}, width, height, done, ready);
  std::lock_guard lock(mutex_);
  if (fitWidth_ != width || fitHeight_ != height || fitRows_ != done) return;  // the view changed its size
  const size_t bytes = static_cast<size_t>(width) * height * 3;
  if (fitted_.size() != bytes) fitted_.assign(bytes, 0);
  std::copy(part.begin(), part.end(), fitted_.begin() + static_cast<ptrdiff_t>(done) * width * 3);
  fitRows_ = ready;
}

void ReadingProgress::SetFitSize(int width, int height) {
  std::lock_guard lock(mutex_);
  if (width == fitWidth_ && height == fitHeight_) return;
  fitWidth_ = width;
  fitHeight_ = height;
  fitRows_ = 0;
  fitted_.clear();
}

int ReadingProgress::TakeFitted(int pictureWidth, int pictureHeight, int width, int height,
                                std::vector<uint8_t>& rgb) {
  std::lock_guard lock(mutex_);
  if (pictureWidth != pictureWidth_ || pictureHeight != pictureHeight_ || width != fitWidth_ ||
      height != fitHeight_ || fitRows_ <= 0)
    return 0;
  rgb = std::move(fitted_);
  fitted_.clear();
  const int rows = fitRows_;
  fitRows_ = 0;
  return rows;
}

std::unique_lock<std::mutex> ReadingProgress::Lock(Snapshot& out) {
  std::unique_lock lock(mutex_);
  out = Snapshot{};
  out.data = rgb_.get();
  out.width = width_;
  out.height = height_;
  out.step = step_;
  out.pictureWidth = pictureWidth_;
  out.pictureHeight = pictureHeight_;
  out.rows = rows_;
  out.previewRows = std::min((sampled_ + step_ - 1) / step_, height_);
  if (fitRows_ > 0) {
    out.fitted = fitted_.data();
    out.fitWidth = fitWidth_;
    out.fitHeight = fitHeight_;
    out.fitRows = fitRows_;
  }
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
