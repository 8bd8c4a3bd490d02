/*
 * Resets a slide record to a blank slide, releases its preview memory, and shortens UTF-8 text to
 * a byte limit without splitting a character.
 */
#include "slideshow/SlideEntry.h"

namespace slideshow {

void SLIDEENTRY::Clear() {
  nKind = kSlideBlank;
  bUnavailable = bSelected = bBlank = 0;
  preview.clear();
  nRotation = 0;
  strPath.clear();
  strTip.clear();
  strCaption.clear();
  strNarration.clear();
  nPreviewWidth = nPreviewHeight = 0;
  strIcon.clear();
  nDuration = kDurationDefault;
  nExtra = 0;
  nNarrationSource = kNarrationFile;
  bNarration = 0;
}

void SLIDEENTRY::FreeImage() {
  preview.clear();
  preview.shrink_to_fit();
  strIcon.clear();
}

std::string CutUtf8(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // With the 3 bytes of "aé" and a limit of 2, text[2] is a continuation byte, so end drops to 1
  // and "a" is returned.
  size_t end = maxBytes;
  // Step back over continuation bytes to the start of the cut character.
  while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace slideshow
