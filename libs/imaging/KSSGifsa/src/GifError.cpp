#include "GifError.h"

#include "KSSGifsa/GifErrors.h"

namespace {
thread_local GIFERRORINFO t_lastError{};
}

namespace gif {

bool Fail(int code, int group, int place) {
  t_lastError = GIFERRORINFO{code, GIF_MODULE_NUMBER, group, place};
  return false;
}

}  // namespace gif

extern "C" {

void GifGetLastErrorInfo(GIFERRORINFO* info) {
  if (info) *info = t_lastError;
}

void GifClearErrorInfo() { t_lastError = GIFERRORINFO{}; }

}  // extern "C"
