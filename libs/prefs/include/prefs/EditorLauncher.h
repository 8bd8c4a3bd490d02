#pragma once
// Starting one of the editors of the preferences with a picture.

#include "appcore/Preferences.h"

namespace prefs {

// Starts editor `index` (0 to 2) of the record with `file` as its one
// argument (no shell between). TRUE when the program started.
BOOL RunEditorWithFile(const appcore::CPreferences& prefs, const char* file, int index);

}  // namespace prefs
