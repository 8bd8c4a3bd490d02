#pragma once
// The entry points of the camera and memory-card transfer library, loaded
// at run time from the program folder ("Cardwiz": libCardwiz.so) and looked
// up by name. Plain C functions; every pointer is owned by the caller.

#include <cstddef>
#include <cstdint>

#include "platform/WinTypes.h"

extern "C" {

// What the program hands the two download entry points and reads back.
struct DSCWSTATUS {
  int32_t addToAlbum;  // out: non-zero when the destination is to be watched by the album
  char folder[4096];   // out: the destination folder of the download
  // in: the extensions the program shows beside the library's own (upper
  // case, without the dot).
  const char* const* imageExtensions;
  int32_t imageCount;
  const char* const* videoExtensions;
  int32_t videoCount;
  const char* const* audioExtensions;
  int32_t audioCount;
};

// The wizard and the card download: `folder` holds the shown folder on the
// way in and the destination on the way out (only on success); `progress`
// may be null (the library shows its own); `unused` is not read. 1 on
// success.
typedef int (*PFN_DSCWCREATEWIZARD)(HWND parent, char* folder, size_t folderSize, void* progress,
                                    const char* unused, DSCWSTATUS* status);
typedef PFN_DSCWCREATEWIZARD PFN_DSCWDOWNLOADFROMMEMORYCARD;
// Clears a card or camera after asking; 1 when it was cleared.
typedef int (*PFN_DSCWCLEAR)(HWND parent, void* progress);
// Copies files to a card. The library may reorder and filter `paths` in
// place and lower `*count`; the total size comes as its 32-bit halves;
// `companions` non-zero keeps sound companions with their pictures.
typedef int (*PFN_DSCWTRANSFERTOMEMORYCARD)(HWND parent, char** paths, int32_t* count, uint32_t sizeLow,
                                            uint32_t sizeHigh, void* progress, int companions);

// Watching the removable drives: the callback is called with a drive's
// number and the client's value when a card with a "DCIM" folder shows up
// on it. Registering a null callback stops the watching. 1 on success.
typedef void (*DSCW_CARD_CALLBACK)(int32_t drive, int32_t value);
typedef int (*PFN_DSCWREGISTERCALLBACK)(DSCW_CARD_CALLBACK callback, int32_t value);
// What was registered; answers the value.
typedef int32_t (*PFN_DSCWGETCALLBACK)(DSCW_CARD_CALLBACK* callback, int32_t* value);

}  // extern "C"

namespace cardwiz {
constexpr char kLibraryName[] = "Cardwiz";
constexpr char kCreateWizard[] = "dscwCreateWizard";
constexpr char kDownloadFromMemorycard[] = "dscwDownloadFromMemorycard";
constexpr char kClear[] = "dscwClear";
constexpr char kTransferToMemorycard[] = "dscwTransferToMemorycard";
constexpr char kRegisterCallBack[] = "dscwRegisterCallBack";
constexpr char kGetCallBack[] = "dscwGetCallBack";
}  // namespace cardwiz
