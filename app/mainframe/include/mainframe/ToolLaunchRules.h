#pragma once
// What the commands that hand the chosen items to the rename and stamp
// libraries decide without a display: when batch rename is offered, which
// chosen pictures the stamp library may take, and how the rename's names
// come back onto the list's items and their descriptions.

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace toollaunch {

constexpr UINT kCmdBatchRename = 10502;
constexpr UINT kCmdStampFirst = 10419;
constexpr UINT kCmdStampLast = 10431;
constexpr UINT kCmdSlideshowDisc = 10512;

// Item kinds and flags of the browser's records that the rules read.
constexpr int kKindFolder = 8;
constexpr DWORD kFlagExif = 0x10;

// Batch rename: not in a read-only folder nor in the search results, the
// album or a zip archive; then at least one chosen item, all of them files
// (picture, video, sound or other) or all of them folders.
bool CanBatchRename(int sourceType, bool folderReadOnly, const std::vector<int>& selectedKinds);

// What the stamp command does with one chosen picture.
enum class StampItem {
  Take,
  SkipEmpty,    // no path on disk
  SkipEditor,   // an editor object file ("kfo"): text 24467
  SkipRaw,      // a camera RAW file: text 28980 when it is the only one chosen
  SkipProject,  // a project file ("tpx", "kpx", "tpl"): text 24468
};
StampItem ClassifyStampItem(const std::string& path, bool raw);

}  // namespace toollaunch
