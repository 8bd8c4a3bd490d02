/*
 * Cuts the area to paint into grid pieces and keeps them per window until they are drawn.
 * CutIntoPieces gives the rectangles, Add stores them with their draw function, and Run or RunAll
 * calls that function once per piece, in the order added.
 */
#include "DisplayQueue.h"

#include <algorithm>

namespace inview {

int PieceSize(int zoomMode, int factor) {
  if (zoomMode == 1) return std::max(128 / std::max(factor, 1), 1);
  if (factor == 0 || factor > 8) return 512;
  if (factor <= 2) return 128;
  if (factor <= 4) return 256;
  return 384;
}

// With piece 128, picture width 350 and an area from x 200 to 300, the margin gives 170 to 330, so
// the columns are 128 to 256 and 256 to 350.
std::vector<RECT> CutIntoPieces(RECT area, int pictureWidth, int pictureHeight, int piece) {
  std::vector<RECT> out;
  if (piece <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return out;
  const LONG left = std::max<LONG>(area.left - kQueueMargin, 0);
  const LONG top = std::max<LONG>(area.top - kQueueMargin, 0);
  const LONG right = std::min<LONG>(area.right + kQueueMargin, pictureWidth);
  const LONG bottom = std::min<LONG>(area.bottom + kQueueMargin, pictureHeight);
  if (right <= left || bottom <= top) return out;
  for (LONG y = top / piece * piece; y < bottom; y += piece)
    for (LONG x = left / piece * piece; x < right; x += piece)
      out.push_back(RECT{x, y, std::min<LONG>(x + piece, pictureWidth),
                         std::min<LONG>(y + piece, pictureHeight)});
  return out;
}

void DisplayQueue::Add(Key window, const std::vector<RECT>& pieces, Draw draw) {
  if (pieces.empty() || !draw) return;
  jobs_[window].push_back(Job{pieces, std::move(draw)});
}

bool DisplayQueue::IsPending(Key window) const {
  auto it = jobs_.find(window);
  return it != jobs_.end() && !it->second.empty();
}

void DisplayQueue::Run(Key window) {
  auto it = jobs_.find(window);
  if (it == jobs_.end()) return;
  // The jobs leave the map before drawing, so a draw that calls Add starts a new list and does not
  // disturb this loop.
  std::deque<Job> jobs = std::move(it->second);
  jobs_.erase(it);
  for (Job& job : jobs)
    for (const RECT& piece : job.pieces) job.draw(piece);
}

void DisplayQueue::RunAll() {
  if (first_) Run(first_);
  while (!jobs_.empty()) Run(jobs_.begin()->first);
}

void DisplayQueue::Delete(Key window) {
  jobs_.erase(window);
  if (first_ == window) first_ = nullptr;
}

}  // namespace inview
