#include "GifError.h"

#include "KSSGifsa/GifErrors.h"
#include "k32Comm/ErrorRecord.h"

namespace gif {

bool Fail(int code, int group, int place) {
  c32SetDLLErrInfo(nullptr, code, 1, GIF_MODULE_NUMBER, group, place);
  return false;
}

}  // namespace gif
