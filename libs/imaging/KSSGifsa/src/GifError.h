#pragma once
// Recording failures of the codec in the per-thread error record.

namespace gif {

enum ErrorGroup { kGroupEntry = 1, kGroupHeader = 2, kGroupImage = 3, kGroupWriter = 4,
                  kGroupAnimated = 5 };

// Records (code, group, place) and returns false, for `return Fail(...)`.
bool Fail(int code, int group, int place);

}  // namespace gif
