// Automatic sharpening: an unsharp mask of fixed strength (the picture plus
// its difference to a 3 x 3 mean), inside the mask when one is given.

#include <algorithm>
#include <vector>

#include "autoenh/autoenh.h"
#include "k32Comm/ErrorRecord.h"

// *destination is set on success only, to a new buffer that the caller then owns.
extern "C" BOOL AutoSharpen(HBUF32 source, HBUF32 mask, HBUF32* destination, DWORD imageType,
                            DSAIK32PCB* progress) {
  (void)progress;
  int w = 0, h = 0, bpp = 0;
  if (!destination || !source || !buf32GetWHU(source, &w, &h, &bpp) || w < 1 || h < 1 ||
      (imageType != IMGTYPE_RGB24 && imageType != IMGTYPE_GREY8) || (bpp != 3 && bpp != 1)) {
    c32SetDLLErrInfo(nullptr, AUTOENH_ERR_ARGUMENTS, 0, 0, 0, 0);
    return FALSE;
  }
  const size_t stride = size_t(w) * size_t(bpp);
  std::vector<BYTE> in(stride * size_t(h)), out;
  if (!buf32GetMem(source, 0, 0, w, h, in.data())) return FALSE;
  std::vector<BYTE> selected;
  if (mask) {
    int mw = 0, mh = 0, mbpp = 0;
    if (!buf32GetWHU(mask, &mw, &mh, &mbpp) || mw != w || mh != h || mbpp != 1) {
      c32SetDLLErrInfo(nullptr, AUTOENH_ERR_ARGUMENTS, 0, 0, 0, 0);
      return FALSE;
    }
    selected.resize(size_t(w) * size_t(h));
    if (!buf32GetMem(mask, 0, 0, w, h, selected.data())) return FALSE;
  }
  // Starting from a copy keeps the source value wherever the mask is 0. The means are read from
  // `in`, so pixels already sharpened do not influence their neighbours.
  out = in;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!selected.empty() && !selected[size_t(y) * size_t(w) + size_t(x)]) continue;
      for (int c = 0; c < bpp; ++c) {
        int sum = 0, n = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            // Coordinates past the border repeat the edge pixel, so n is 9 everywhere; in a corner
            // the pixel itself counts four times.
            const int yy = std::clamp(y + dy, 0, h - 1), xx = std::clamp(x + dx, 0, w - 1);
            sum += in[size_t(yy) * stride + size_t(xx) * size_t(bpp) + size_t(c)];
            ++n;
          }
        const int v = in[size_t(y) * stride + size_t(x) * size_t(bpp) + size_t(c)];
        const int mean = (sum + n / 2) / n;
        // 2v - mean is v plus its difference from the mean: 200 with a mean of 180 becomes 220,
        // while 10 with a mean of 30 would be -10 and is held at 0.
        out[size_t(y) * stride + size_t(x) * size_t(bpp) + size_t(c)] = BYTE(std::clamp(2 * v - mean, 0, 255));
      }
    }
  HBUF32 made = nullptr;
  if (!buf32Alloc(&made, 8 * bpp, w, h, 0, nullptr) || !buf32MergeMem(made, 0, 0, out.data(), w, h)) {
    // The allocation may have succeeded and only the copy failed, in which case the buffer is
    // still ours to free.
    if (made) buf32Free(made);
    c32SetDLLErrInfo(nullptr, 1001, 0, 0, 0, 0);
    return FALSE;
  }
  *destination = made;
  return TRUE;
}
