#pragma once
// The pieces in which views draw their pictures. A drawing asks for the part
// of the picture under the area to paint, grown by a margin and cut into
// square pieces anchored at the picture's top-left corner, so that pieces of
// later drawings line up with earlier ones. Each window keeps its pending
// pieces; the active view's are served first.

#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "platform/WinTypes.h"

namespace inview {

// The margin, in picture pixels, around the area to paint.
constexpr int kQueueMargin = 30;

// Piece size in picture pixels for a zoom mode and factor.
int PieceSize(int zoomMode, int factor);

// The pieces (picture coordinates) that cover `area` grown by the margin and
// cut to the picture, on the grid of `piece`, row by row from the top.
std::vector<RECT> CutIntoPieces(RECT area, int pictureWidth, int pictureHeight, int piece);

class DisplayQueue {
 public:
  using Key = const void*;  // the window
  using Draw = std::function<void(const RECT& piece)>;

  void Add(Key window, const std::vector<RECT>& pieces, Draw draw);
  bool IsPending(Key window) const;
  // Carries out the window's pending pieces now.
  void Run(Key window);
  // Carries out the pending pieces of every window, the first-served one first.
  void RunAll();
  void Delete(Key window);
  void SetFirstService(Key window) { first_ = window; }

 private:
  struct Job {
    std::vector<RECT> pieces;
    Draw draw;
  };
  std::map<Key, std::deque<Job>> jobs_;
  Key first_ = nullptr;
};

}  // namespace inview
