/*
 * Collects the bits of the video formats that have a wanted flag and no excluded one, and fills
 * the save settings with a format from such a mask.
 */
#include "slideshow/VideoFormats.h"

#include <vector>

namespace slideshow {

DWORD VideoFormatMask(std::span<const KVIDEOFORMATINFO> formats, DWORD wanted, DWORD excludedCaps,
                      DWORD excludedFormats) {
  DWORD mask = 0;
  for (const KVIDEOFORMATINFO& f : formats)
    if ((f.dwFlags & wanted) && !(f.dwFlags & excludedCaps) && !(f.dwFormatBit & excludedFormats))
      mask |= f.dwFormatBit;
  // A filter that leaves nothing yields the fallback mask instead of 0.
  return mask ? mask : kFallbackFormatMask;
}

DWORD GetVideoFormatMask(DWORD wanted, DWORD excludedCaps, DWORD excludedFormats) {
  std::vector<KVIDEOFORMATINFO> formats;
  for (int i = 0; i < kVideoGetFileFmtNum(); ++i) {
    KVIDEOFORMATINFO f;
    if (kVideoGetFormatInfo(i, &f) == 1) formats.push_back(f);
  }
  return VideoFormatMask(formats, wanted, excludedCaps, excludedFormats);
}

void FillShowSaveSettings(KVIDEOSAVEINFO& save, DWORD formatId, DWORD mask) {
  save.dwSize = sizeof save;
  save.bVideo = 1;
  save.bAudio = 1;
  save.wAudioQuality = 3;
  save.wBitCount = 24;
  int index = kVideoGetFormatIndex(formatId);
  // A format that is unknown or outside the mask gives way to the lowest bit set: 0x0C gives 2, an
  // empty mask 0.
  if (index < 0 || !(mask & formatId)) {
    index = 0;
    for (int i = 0; i < 32; ++i)
      if (mask & (1u << i)) {
        index = i;
        break;
      }
  }
  save.nFormatIndex = DWORD(index);
  save.dwFlags = 0;
}

}  // namespace slideshow
