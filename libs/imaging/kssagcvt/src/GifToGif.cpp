// The animated GIF re-encoder: a GIF file (one image or an animation) into
// another, scaled to a new screen size and reduced to one colour table.
// Everything a conversion needs lives in the call.

#include <cstring>

#include "GifReencode.h"
#include "k32Comm/ErrorRecord.h"
#include "kssagcvt/kssagcvt.h"

namespace gvt {

void GifFail(int code, int place, int step) {
  c32SetDLLErrInfo(nullptr, code, kGifModule, kGifSource, place, step);
}

}  // namespace gvt

extern "C" int gvtGifToGif(const char* source, const char* target, int width, int height,
                           int imageType, int interlace, int method) {
  using namespace gvt;
  if (method <= 0) method = GVT_METHOD_LINEAR;
  if (!source || !*source || !target || !*target) {
    GifFail(kGifErrArguments, 123, 1);
    return 0;
  }
  GifSource gif;
  if (!ReadGifFrames(source, gif)) return 0;
  for (GifFrame& f : gif.frames) f.interlace = interlace;
  if (width != -1 && height != -1 && !ScaleGifFrames(gif, width, height, method)) return 0;
  GifColours colours;
  if (!ReduceGifColours(gif, imageType, colours)) return 0;
  return WriteGifFrames(target, gif, colours) ? 1 : 0;
}
