#pragma once
// What a drag over the list may do, where a reordering drop puts the
// dragged items, and the order that results.

#include <cstdint>
#include <utility>
#include <vector>

namespace browserui {

enum class DropEffect { None, Copy, Move };

// The two items that mark the insertion point when the list's own items are
// dragged over item `index`: with its next neighbour over the right half,
// its previous one over the left half (the item itself at either end).
std::pair<int32_t, int32_t> InsertionPair(int32_t index, bool rightHalf, int32_t count);

// What the drag-over handler knows at one point.
struct DragOverState {
  bool hasFiles = false;        // the data offers a file list
  bool folderShown = false;     // the list shows a folder
  bool treeDragRunning = false; // a drag from the folder tree runs
  bool fromList = false;        // the drag started in this list
  bool ctrl = false;
  int32_t overItem = -1;        // item under the cursor, -1 for none
  bool overFolder = false;      // that item is a folder
  bool folderRefused = false;   // that folder is ".." or "Recycled" (own drags only)
  bool canReorder = false;      // no folder among the dragged items
  int32_t draggedCount = 0;
  bool singleDraggedIsHighlighted = false;  // one item dragged, and it is one of the pair
};

DropEffect DragOverEffect(const DragOverState& s);

// The model order after moving the dragged items (ascending indexes) to the
// insertion point between `lo` and `hi`: the run goes to the front when both
// are item 0, to the end when both are the last item, else where item lo was
// followed by item hi. Answers the old indexes in their new order.
std::vector<int32_t> ReorderedIndexes(int32_t count, const std::vector<int32_t>& dragged, int32_t lo, int32_t hi);

}  // namespace browserui
