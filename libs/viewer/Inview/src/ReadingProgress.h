#pragma once
// The rows of a picture that is still being read: the decode thread's helper
// (working while the next band is read) samples each finished band of the
// reader's buffer into a preview here (24-bit colour, and 48-bit by its high
// bytes), at most kPreviewSide pixels on its longer side, or, while the view
// fits a larger picture, reduces the band to the view's size; the view draws
// what has arrived while the rest is read.
// The full-quality picture replaces it when the reading ends. Pictures of
// other depths are shown when the reading ends.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "k32Base/k32Base.h"

namespace inview {

// The longest side of the preview of a picture being read.
constexpr int kPreviewSide = 2048;

class ReadingProgress {
 public:
  ReadingProgress() = default;
  ~ReadingProgress();
  ReadingProgress(const ReadingProgress&) = delete;
  ReadingProgress& operator=(const ReadingProgress&) = delete;

  // Called once rows arrived (on the reading thread, or its helper).
  void SetNotify(std::function<void()> notify) { notify_ = std::move(notify); }
  // While drawing is held back (a rotation follows the reading) rows are
  // not collected.
  void SetHeld(bool held) { held_ = held; }

  // The reader's buffer holds `rows` finished rows from the top.
  void Rows(HBUF32 buffer, int rows);

  // The size the view fits the picture into (0 x 0: none). While one is
  // set, the reading side also reduces each band of a 24-bit picture to
  // it (as RenderFitted does) while the band is fresh in the cache, so that
  // little is left to reduce when the reading ends.
  void SetFitSize(int width, int height);
  // Moves out the fitted rows made so far for a picture of pictureWidth x
  // pictureHeight fitted to width x height: the number of rows from the top
  // that `rgb` (width x height x 3 bytes) holds, 0 when none.
  int TakeFitted(int pictureWidth, int pictureHeight, int width, int height, std::vector<uint8_t>& rgb);

  // For the view: the rows that arrived. The preview's memory stays in
  // place while the progress lives, and the rows up to `previewRows` never
  // change again, so they may be read after the lock is given back.
  struct Snapshot {
    const uint8_t* data = nullptr;  // the preview: width x 3 bytes a row
    int width = 0;                  // the preview's size
    int height = 0;
    int step = 1;                   // picture pixels a preview pixel stands for
    int pictureWidth = 0;           // the picture's size
    int pictureHeight = 0;
    int rows = 0;                   // picture rows that arrived
    int previewRows = 0;            // preview rows filled
    // The rows fitted to the view's size so far (fitRows from the top),
    // while the view fits the picture: it then draws these and the preview
    // is left unfilled. Valid only while the lock is held.
    const uint8_t* fitted = nullptr;
    int fitWidth = 0;
    int fitHeight = 0;
    int fitRows = 0;
  };
  std::unique_lock<std::mutex> Lock(Snapshot& out);

 private:
  // Whether the rows are reduced to the fit size (under the lock).
  bool Fits(const BUFINFO& info) const;
  void Sample(const BYTE* data, const BUFINFO& info, int rows);
  void FitRows(const BYTE* data, const BUFINFO& info, int rows);

  std::mutex mutex_;
  std::unique_ptr<uint8_t[]> rgb_;  // filled row by row, never cleared first
  size_t rgbBytes_ = 0;              // the block's size (it may be larger than the preview)
  int width_ = 0, height_ = 0, rows_ = 0;
  int sampled_ = 0;                  // picture rows sampled into the preview
  int step_ = 1, pictureWidth_ = 0, pictureHeight_ = 0;
  int fitWidth_ = 0, fitHeight_ = 0, fitRows_ = 0;
  std::vector<uint8_t> fitted_;  // fitWidth_ x fitHeight_, rows up to fitRows_ made
  bool held_ = false;
  bool refused_ = false;
  std::function<void()> notify_;
};

// Watches the reads of the calling thread into `progress` while it lives.
class WatchRows {
 public:
  explicit WatchRows(ReadingProgress* progress);
  ~WatchRows();
  WatchRows(const WatchRows&) = delete;
  WatchRows& operator=(const WatchRows&) = delete;
};

}  // namespace inview
