/*
 * Records codec failures under one module number, as a bare code or, for a picture that is too
 * large, with a text.
 */
#include "GifError.h"

#include <cstdint>
#include <string>

#include "KSSGifsa/GifErrors.h"
#include "k32Comm/ErrorRecord.h"

namespace gif {

bool Fail(int code, int group, int place) {
  c32SetDLLErrInfo(nullptr, code, 1, GIF_MODULE_NUMBER, group, place);
  return false;
}

bool CheckPictureSize(int width, int height, int group, int place) {
  // Multiplied in 64 bits, because 65535 x 65535 = 4294836225 does not fit an int.
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= GIF_MAX_PIXELS) return true;
  const std::string text = "The picture is " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels, more than the " + std::to_string(GIF_MAX_PIXELS) +
                           " pixels that can be opened.";
  c32SetDLLErrInfo(text.c_str(), GIFERR_NO_MEMORY, 1, GIF_MODULE_NUMBER, group, place);
  return false;
}

}  // namespace gif
