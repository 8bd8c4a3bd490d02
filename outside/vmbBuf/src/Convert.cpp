// Image type conversions and resampling over the conversion and buffer
// libraries; the caller's handles are replaced only on success.

#include <vector>

#include "k32Base/k32Image.h"
#include "k32Base/k32Palette.h"
#include "k32Cvt/k32Cvt.h"
#include "platform/LastError.h"
#include "vmbBuf/vmbBuf.h"

namespace {

// A palette for an indexed target that has none: the sixteen standard
// colours, or a 6x6x6 colour cube with a grey ramp.
HPALETTE MakePalette(DWORD type) {
  std::vector<COLORREF> c;
  if (type == IMGTYPE_INDEX4) {
    const BYTE v[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                           {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                           {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                           {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (const auto& e : v) c.push_back(RGB(e[0], e[1], e[2]));
  } else {
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          c.push_back(RGB(static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(b * 51)));
    for (int i = 0; c.size() < 256; ++i) {
      const BYTE g = static_cast<BYTE>(8 + i * 6);
      c.push_back(RGB(g, g, g));
    }
  }
  return pal32Create(c.data(), static_cast<int>(c.size()));
}

bool Indexed(DWORD type) { return type == IMGTYPE_INDEX4 || type == IMGTYPE_INDEX8; }

}  // namespace

extern "C" {

int gfnConvertDataType(HBUF32* buffer, HPALETTE* palette, DWORD from, DWORD to) {
  if (!buffer || !buf32CheckValid(*buffer)) return platform::FailWith(ERROR_INVALID_PARAMETER);
  if (from == to) return TRUE;
  HPALETTE source = palette ? *palette : nullptr;
  HPALETTE made = nullptr;
  // Reading an indexed source needs its palette; an indexed target needs
  // one to map to.
  HPALETTE use = source;
  if (Indexed(to) && !Indexed(from)) {
    made = MakePalette(to);
    if (!made) return FALSE;
    use = made;
  }
  HBUF32 out = nullptr;
  if (!cvt32BufType(2, nullptr, from, to, *buffer, &out, nullptr, use, 0, 0, 0) || !out) {
    if (made) pal32Delete(made);
    return FALSE;
  }
  buf32Free(*buffer);
  *buffer = out;
  if (made) {
    if (palette) *palette = made;  // the caller's, as the source's palette was
    else pal32Delete(made);
  }
  return TRUE;
}

BOOL gfnResampleImage(HBUF32* buffer, HPALETTE* palette, DWORD dataType, int width, int height,
                      int mode) {
  if (!buffer || width <= 0 || height <= 0) return platform::FailWith(ERROR_INVALID_PARAMETER);
  const int method = mode == GFN_RESAMPLE_BILINEAR   ? K32_RESAMPLE_BILINEAR
                     : mode == GFN_RESAMPLE_BICUBIC ? K32_RESAMPLE_BICUBIC
                                                    : K32_RESAMPLE_AREA;
  HPALETTE pal = nullptr;
  if (dataType == IMGTYPE_GREY16) pal = K32_PALETTE_NONE;
  else if (Indexed(dataType) && palette) pal = *palette;
  const int size[2] = {width, height};
  HBUF32 out = nullptr;
  if (!k32BufferResampleEx(size, *buffer, &out, nullptr, pal, method) || !out) return FALSE;
  if (out != *buffer) buf32Free(*buffer);
  *buffer = out;
  return TRUE;
}

}  // extern "C"
