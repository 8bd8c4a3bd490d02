#pragma once
// The marks a thumbnail cell carries besides its picture: the flag icons
// along the information line, the missing-file mark of album items, and
// where the media layout puts an item's name. Pure rules: the list draws
// what they answer and the tests check them without a display.

#include <cstdint>
#include <vector>

#include "browserlist/ListGeometry.h"
#include "platform/WinTypes.h"

struct BROWSERITEM;

namespace browserui {

// The flag icons 101 to 105, one per item flag bit 0x1 to 0x10.
constexpr UINT kFlagIconFirst = 101;
constexpr int kFlagIconCount = 5;
// The mark of an album item whose file is gone, drawn at the cell's corner.
constexpr UINT kMissingIcon = 114;
// The ".." item of the media layout, drawn at 64 x 64.
constexpr UINT kParentIcon = 144;
constexpr int kMediaIconSide = 64;
// The information line's icons: their top this far above the cell bottom,
// the first this far from the left, each next one this far on.
constexpr int kMarkTop = 16;
constexpr int kMarkLeft = 3;
constexpr int kMarkStep = 15;

struct MarkSlot {
  int icon = 0;  // index 0 to 4 of the flag icons
  int x = 0;     // left edge inside the cell
  bool operator==(const MarkSlot&) const = default;
};

// The flag icons of an item, left to right: one per flag bit 0x1 to 0x10
// that it has; the voice-note flag (0x800) shows the first icon again in
// the place it has reached (without moving on); a voice-note file found
// beside a picture shows it once more, moving on. `rankX` receives where
// the rank mark goes after them.
std::vector<MarkSlot> FlagMarks(DWORD flags, bool voiceNoteFile, int* rankX = nullptr);

// Brings an item's missing mark (flag 0x1000) up to date: only an album
// item can be missing, when its file does not exist. Answers whether the
// mark changed; `becameMissing` is set when it was just set.
bool UpdateMissingMark(BROWSERITEM& item, bool albumItem, bool fileExists, bool* becameMissing = nullptr);

// The media layout's name: right-aligned inside the cell's bottom line.
Rect MediaLabelRect(int cellWidth, int cellHeight, int textWidth);
// Width a label may take: the cell, less 45 in the media layout (room for
// the marks beside the name).
int LabelLimit(int cellWidth, bool mediaLayout);

}  // namespace browserui
