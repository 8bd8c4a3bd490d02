/*
 * Sharpens a picture through the autoenh library, counting a null result as failure.
 */
#include "EffectPanels.h"

#include "autoenh/autoenh.h"

namespace retouch {

bool SharpenAutomatically(HBUF32 source, HBUF32 mask, HBUF32* result) {
  *result = nullptr;
  return AutoSharpen(source, mask, result, IMGTYPE_RGB24, nullptr) && *result;
}

}  // namespace retouch
