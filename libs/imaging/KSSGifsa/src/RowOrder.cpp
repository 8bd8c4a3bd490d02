/*
 * Hands out an image's row numbers in stored order, one per call, then -1 once height_ rows are
 * given.
 */
#include "GifTypes.h"

namespace gif {

int RowOrder::Next() {
  if (count_ >= height_) return -1;
  ++count_;
  if (!interlaced_) return y_++;
  const int row = y_;
  y_ += step_;
  // Low images skip passes: at height 2, starts 4 and 2 lie past the end, so row 1 follows row 0.
  while (y_ >= height_ && count_ < height_) {
    ++pass_;
    if (pass_ == 2) {
      y_ = 4;
      step_ = 8;
    } else if (pass_ == 3) {
      y_ = 2;
      step_ = 4;
    } else if (pass_ == 4) {
      y_ = 1;
      step_ = 2;
    } else {
      y_ = height_ - 1;  // cannot happen for a complete pass sequence
      break;
    }
  }
  return row;
}

}  // namespace gif
