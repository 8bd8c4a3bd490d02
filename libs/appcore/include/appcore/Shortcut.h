#pragma once
// Reading where a shortcut points: Windows shortcut files (".lnk", read with
// liblnk) and our own links (symbolic links). The link is not resolved:
// the stored target is answered whether it exists or not.

#include "platform/WinTypes.h"

namespace appcore {

// `target` is a MAX_PATH buffer. On opening the shortcut the buffer first
// receives the shortcut's own path; then the stored target replaces it.
// Answers 1 when the target was read; 0 when the file is no shortcut, cannot
// be read or names no path (the buffer then keeps the shortcut's own path).
// A network target is preferred to a local one.
int GetShortcutTarget(const char* shortcutPath, char* target);

}  // namespace appcore
