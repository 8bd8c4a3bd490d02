#pragma once
// What the main window answers the task wizard about the chosen items,
// decided without a display. The wizard asks by code (its own header
// names them) whether its tasks may run on what is chosen; the window
// gathers the chosen items and whether a mail program is there, and these
// rules answer.

#include <span>

#include "platform/WinTypes.h"

namespace taskwizard {

// One chosen item of the thumbnail list, as the rules read it.
struct ChosenItem {
  DWORD kind = 0;    // the browser's kind: 1 picture, 2 video, 4 sound, 8 folder, 16 other
  DWORD flags = 0;   // the browser's item flags
  bool raw = false;  // a camera RAW file by its file kinds
};

// The browser's item flags the answers look at.
constexpr DWORD kFlagMultiFrame = 0x4;     // a picture of several frames or pages
constexpr DWORD kFlagShortcut = 0x8;       // a link to the item
constexpr DWORD kFlagTypeMismatch = 0x40;  // content of another type than the name says

// The answer (0 or 1) to one of the selection codes: pictures (1), pictures
// or videos (3), one picture (5), one video (6), files to mail (8), one RAW
// file (517). Any other code answers 0: the window answers those itself.
BOOL AnswerForSelection(int query, std::span<const ChosenItem> chosen, bool mailClient);

}  // namespace taskwizard
