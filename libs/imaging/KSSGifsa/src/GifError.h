#pragma once
// Recording failures of the codec in the per-thread error record.

namespace gif {

enum ErrorGroup { kGroupEntry = 1, kGroupHeader = 2, kGroupImage = 3, kGroupWriter = 4,
                  kGroupAnimated = 5 };

// Records (code, group, place) and returns false, for `return Fail(...)`.
bool Fail(int code, int group, int place);

// True when a picture of width x height pixels may be read. Otherwise records
// GIFERR_NO_MEMORY at (group, place) with a text that gives the size.
bool CheckPictureSize(int width, int height, int group, int place);

}  // namespace gif
