/*
 * Turns a palette into lists of near colours through state kept in the object. Reset sets the
 * bounds and empties the lists, SetColours stores each colour as integer YUV, and Build compares
 * the stored colours pairwise and sorts each list by distance. SetColours leaves the lists as they
 * were, so Build has to follow it.
 */
#include "NeighbourTable.h"

#include <cstdlib>
#include <utility>

namespace gif {
namespace {

// Quicksort with Hoare's partition around the first distance of the range;
// pairs of equal distance keep the order this scheme gives them.
void SortPairs(NeighbourTable::Pair* a, int lo, int hi) {
  while (lo < hi) {
    const int32_t pivot = a[lo].distance;
    int i = lo - 1, j = hi + 1;
    for (;;) {
      do --j;
      while (a[j].distance > pivot);
      do ++i;
      while (a[i].distance < pivot);
      if (i >= j) break;
      std::swap(a[i], a[j]);
    }
    SortPairs(a, lo, j);
    // Recursion takes the left part and the loop the right. With a[lo] as pivot, j ends below hi,
    // so both parts shrink.
    lo = j + 1;
  }
}

}  // namespace

void NeighbourTable::Reset(int level) {
  for (auto& l : lists_) l.clear();
  for (auto& c : yuv_) c = Yuv{};
  listed_ = 0;
  if (level <= 0) {
    ty_ = tu_ = tv_ = 0;
    maxDistance_ = 0;
  } else {
    // Integer division: level 40 gives bounds 25, 15 and 20 and a distance limit of 3500.
    ty_ = 4 * level / 7 + 3;
    tu_ = level / 3 + 2;
    tv_ = 4 * level / 9 + 3;
    maxDistance_ = (level + 100) * 25;
  }
}

void NeighbourTable::SetColours(std::span<const Rgb> colours) {
  for (size_t i = 0; i < colours.size() && i < 256; ++i) {
    const double r = colours[i].r, g = colours[i].g, b = colours[i].b;
    yuv_[i].y = static_cast<int>(0.299 * r + 0.587 * g + 0.114 * b);
    yuv_[i].u = static_cast<int>(0.437 * b - 0.289 * g - 0.148 * r);
    yuv_[i].v = static_cast<int>(0.615 * r - 0.515 * g - 0.100 * b);
  }
}

void NeighbourTable::Build(int n, int transparent, bool strict) {
  if (n > 256) n = 256;
  if (n < 0) n = 0;
  for (auto& l : lists_) l.clear();
  auto within = [strict](int d, int t) { return strict ? std::abs(d) < t : std::abs(d) <= t; };
  for (int i = 0; i < n; ++i) {
    auto& list = lists_[i];
    // Holding only itself, the transparent index comes back unchanged from Trade whatever usable
    // answers.
    if (i == transparent) {
      list.push_back(Pair{static_cast<uint16_t>(i), 0});
      continue;
    }
    const Yuv& a = yuv_[i];
    for (int j = 0; j < n; ++j) {
      if (j == transparent) continue;
      const Yuv& b = yuv_[j];
      const int dy = b.y - a.y, du = b.u - a.u, dv = b.v - a.v;
      if (within(dy, ty_) && within(du, tu_) && within(dv, tv_))
        list.push_back(Pair{static_cast<uint16_t>(j), dy * dy + du * du + dv * dv});
    }
    if (!list.empty()) SortPairs(list.data(), 0, static_cast<int>(list.size()) - 1);
  }
  listed_ = n;
}

}  // namespace gif
