/*
 * Holds the pure decisions behind dragging over and dropping on the list, with no window state of
 * its own. DragOverEffect turns a snapshot of the drag into move, copy or none. For a reorder, the
 * index pair from InsertionPair is the form ReorderedIndexes takes as lo and hi.
 */
#include "browserlist/DropRules.h"

#include <algorithm>

namespace browserui {

// The two indexes are equal only at an end: with 5 items, the right half of 4 gives {4, 4} and the
// left half of 0 gives {0, 0}. ReorderedIndexes relies on that.
std::pair<int32_t, int32_t> InsertionPair(int32_t index, bool rightHalf, int32_t count) {
  if (rightHalf) return {index, std::min(index + 1, count - 1)};
  return {std::max(index - 1, 0), index};
}

DropEffect DragOverEffect(const DragOverState& s) {
  if (!s.hasFiles || !s.folderShown || s.treeDragRunning) return DropEffect::None;
  const DropEffect basic = (s.fromList && !s.ctrl) ? DropEffect::Move : DropEffect::Copy;
  if (s.overItem >= 0 && s.overFolder) {
    if (s.fromList && s.folderRefused) return DropEffect::None;
    return basic;
  }
  // From here the pointer is not on a folder item, so files from outside land in the shown folder
  // and only the list's own files are a reorder.
  if (!s.fromList) return basic;
  if (s.overItem < 0 || !s.canReorder) return DropEffect::None;
  if (s.draggedCount == 1 && s.singleDraggedIsHighlighted) return DropEffect::None;
  if (s.draggedCount > 1) return s.ctrl ? DropEffect::Copy : DropEffect::Move;
  return basic;
}

std::vector<int32_t> ReorderedIndexes(int32_t count, const std::vector<int32_t>& dragged, int32_t lo, int32_t hi) {
  std::vector<bool> isDragged(static_cast<size_t>(std::max(0, count)), false);
  std::vector<int32_t> run;
  for (int32_t d : dragged) {
    // Out-of-range and repeated indexes are dropped, so the result stays a permutation of 0 to
    // count - 1.
    if (d >= 0 && d < count && !isDragged[d]) {
      isDragged[d] = true;
      run.push_back(d);
    }
  }
  std::sort(run.begin(), run.end());
  std::vector<int32_t> rest;
  for (int32_t i = 0; i < count; ++i)
    if (!isDragged[i]) rest.push_back(i);
  // With count 6, dragged {4, 1} and the pair 2, 3, rest is {0, 2, 3, 5} and at is 2, giving {0,
  // 2, 1, 4, 3, 5}.
  size_t at;
  if (lo == hi && hi == count - 1) {
    at = rest.size();
  } else if (lo == hi && hi == 0) {
    at = 0;
  } else {
    // Where lo was followed by hi: before the first remaining item at or after hi.
    at = static_cast<size_t>(std::lower_bound(rest.begin(), rest.end(), hi) - rest.begin());
  }
  std::vector<int32_t> out(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(at));
  out.insert(out.end(), run.begin(), run.end());
  out.insert(out.end(), rest.begin() + static_cast<std::ptrdiff_t>(at), rest.end());
  return out;
}

}  // namespace browserui
