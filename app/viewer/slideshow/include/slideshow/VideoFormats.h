#pragma once
// Which video formats a render offers, and the save record a render of the
// order pane's show starts from.

#include <span>

#include "K32VIDEO/K32Video.h"
#include "platform/WinTypes.h"

namespace slideshow {

// Offered when no format qualifies.
constexpr DWORD kFallbackFormatMask = 0x801;
// The format id a render starts with until the user picks another.
constexpr DWORD kDefaultRenderFormatId = 2048;

// The bits of the formats whose capability bits share one with `wanted`,
// none with `excludedCaps`, and whose own bit is not in `excludedFormats`;
// kFallbackFormatMask when none does.
DWORD VideoFormatMask(std::span<const KVIDEOFORMATINFO> formats, DWORD wanted, DWORD excludedCaps,
                      DWORD excludedFormats);
// The same over the video library's format list.
DWORD GetVideoFormatMask(DWORD wanted, DWORD excludedCaps, DWORD excludedFormats);

// Fills a zeroed save record for a show's render with the format of
// `formatId` (the first offered one in `mask` when the library does not know
// that id or the mask leaves it out).
void FillShowSaveSettings(KVIDEOSAVEINFO& save, DWORD formatId, DWORD mask);

}  // namespace slideshow
