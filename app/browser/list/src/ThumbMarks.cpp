/*
 * Works out which marks a thumbnail carries and where they and the media label go, and keeps an
 * item's missing flag up to date. Apart from UpdateMissingMark, which changes the item passed in,
 * the functions only compute.
 */
#include "browserlist/ThumbMarks.h"

#include "browser/BrowserItem.h"

namespace browserui {

std::vector<MarkSlot> FlagMarks(DWORD flags, bool voiceNoteFile, int* rankX) {
  std::vector<MarkSlot> marks;
  int x = kMarkLeft;
  for (int bit = 0; bit < kFlagIconCount; ++bit) {
    if (flags & (DWORD{1} << bit)) {
      // Marks are packed without gaps: bits 0 and 3 alone land at kMarkLeft and one kMarkStep
      // further.
      marks.push_back({bit, x});
      x += kMarkStep;
    }
  }
  if (flags & BI_FLAG_VOICE_NOTE) marks.push_back({0, x});
  if (voiceNoteFile) {
    marks.push_back({0, x});
    x += kMarkStep;
  }
  if (rankX) *rankX = x;
  return marks;
}

// Returns true on a change either way, while becameMissing is set only when a present file goes
// missing. Items outside the album always lose the flag.
bool UpdateMissingMark(BROWSERITEM& item, bool albumItem, bool fileExists, bool* becameMissing) {
  const bool was = (item.dwFlags & BI_FLAG_MISSING) != 0;
  const bool now = albumItem && !fileExists;
  if (now) {
    item.dwFlags |= BI_FLAG_MISSING;
  } else {
    item.dwFlags &= ~DWORD{BI_FLAG_MISSING};
  }
  if (becameMissing) *becameMissing = now && !was;
  return now != was;
}

Rect MediaLabelRect(int cellWidth, int cellHeight, int textWidth) {
  // For a cell 100 wide and text of 30, left is 66 and the width 32, ending 2 pixels short of the
  // cell's edge.
  const int left = cellWidth - textWidth - 4;
  const int top = cellHeight - (kGapY + kTextLine);
  return {left, top, cellWidth - 2 - left, kTextLine};
}

int LabelLimit(int cellWidth, bool mediaLayout) { return mediaLayout ? cellWidth - 45 : cellWidth; }

}  // namespace browserui
