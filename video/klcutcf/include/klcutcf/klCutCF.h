#pragma once
// The trim module's flat interface for its host: remember a video
// (klInitCutCF), let the user cut it into clips in the multi-cut dialog
// (klCutCF) and free the result (klDeInitCutCF). The result record is the
// module's; the host reads it until the next klInitCutCF or klDeInitCutCF.
// Frames are counted in the time base the host names (1 = 29.97, 2 = 25,
// 3 = 24, anything else 30 frames a second).

#include <cstddef>
#include <cstdint>

#include "platform/WinTypes.h"

namespace klcutcf {
class CCutDocument;
}

// One kept clip, in time-base frames; mark-out is the clip's last frame.
struct CUTCLIP {
  int32_t size;        // 52
  int32_t markIn;
  int32_t markOut;
  BYTE reserved[40];
};
static_assert(sizeof(CUTCLIP) == 52);

struct CUTRESULT {
  int32_t size;        // the size of this record, set once
  int32_t count;
  CUTCLIP* clips;      // null when count is 0
  BYTE reserved[80];
};
static_assert(offsetof(CUTRESULT, count) == 4 && offsetof(CUTRESULT, clips) == 8);

extern "C" {

// Remembers the video and the second text (null: empty); frees any earlier
// result. Answers 1.
int klInitCutCF(const char* path, const char* text);
// Runs the multi-cut dialog over the remembered video and the range
// [start, end]. 1 when the user confirmed: *result then points at the
// module's result record. 0 otherwise: *result becomes null, except before
// klInitCutCF or when the video cannot be opened, which leave it alone.
int klCutCF(void* parent, int start, int end, int timeBase, CUTRESULT** result);
// Frees the result and forgets the video.
void klDeInitCutCF();

// The FlashPix open options of the maker's common ini file back to their
// defaults (Resolution -2, Transform 1).
void ResetFPXOpenOption();
// The open file dialog; 1 when a file was chosen, its path copied into
// `result` (which holds kOnFileOpenBufferSize bytes), and the FlashPix
// options reset. `folder` (null: the file system's root) is shown first.
int OnFileOpen(char* result, const char* folder, HWND owner);
}

namespace klcutcf {

constexpr size_t kOnFileOpenBufferSize = 32768;

// The multi-cut dialog over an opened document; answers the button that
// closed it (IDOK confirms). The dialog module registers it.
using TrimDialogRunner = int (*)(void* parent, CCutDocument& document);
// Answers the runner set before.
TrimDialogRunner SetTrimDialogRunner(TrimDialogRunner runner);

}  // namespace klcutcf
