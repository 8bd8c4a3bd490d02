#include "k32common/PackedDib.h"

#include <cstring>
#include <limits>

#include "platform/LastError.h"

namespace k32common {

namespace {

DWORD Get32(const BYTE* p) {
  return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}
WORD Get16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
void Put32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
void Put16(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}

size_t Stride(int width, int bitCount) {
  return ((static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 31) / 32) * 4;
}

bool Fail(DWORD code) {
  SetLastError(code);
  return false;
}

// Extracts the channel under `mask` scaled to 8 bits.
BYTE Channel(DWORD value, DWORD mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const DWORD bits = mask >> shift;
  int width = 0;
  while ((bits >> width) & 1) ++width;
  const DWORD v = (value & mask) >> shift;
  const DWORD max = (width >= 32) ? 0xFFFFFFFFu : ((1u << width) - 1);
  return static_cast<BYTE>((static_cast<uint64_t>(v) * 255 + max / 2) / max);
}

}  // namespace

bool ReadLayout(const BYTE* dib, size_t length, DibLayout& out) {
  if (!dib || length < kInfoHeaderSize) return Fail(ERROR_INVALID_DATA);
  const DWORD headerSize = Get32(dib);
  if (headerSize < kInfoHeaderSize || headerSize > length) return Fail(ERROR_INVALID_DATA);
  DibLayout l;
  const LONG width = static_cast<LONG>(Get32(dib + 4));
  const LONG height = static_cast<LONG>(Get32(dib + 8));
  const WORD planes = Get16(dib + 12);
  l.bitCount = Get16(dib + 14);
  l.compression = Get32(dib + 16);
  l.xPelsPerMeter = static_cast<LONG>(Get32(dib + 24));
  l.yPelsPerMeter = static_cast<LONG>(Get32(dib + 28));
  const DWORD clrUsed = Get32(dib + 32);
  if (planes != 1 || width <= 0 || width > kMaxSide || height == 0 ||
      height < -kMaxSide || height > kMaxSide)
    return Fail(ERROR_INVALID_DATA);
  l.width = width;
  l.topDown = height < 0;
  l.height = height < 0 ? -height : height;
  switch (l.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return Fail(ERROR_INVALID_DATA);
  }
  size_t offset = headerSize;
  if (l.compression == kBiBitfields) {
    if (l.bitCount != 16 && l.bitCount != 32) return Fail(ERROR_INVALID_DATA);
    // The masks follow a 40-byte header; longer headers carry them inside.
    const size_t at = headerSize == kInfoHeaderSize ? headerSize : 40;
    if (at + 12 > length) return Fail(ERROR_INVALID_DATA);
    for (int i = 0; i < 3; ++i) l.masks[i] = Get32(dib + at + 4 * i);
    if (headerSize == kInfoHeaderSize) offset += 12;
  } else if (l.compression != kBiRgb) {
    return Fail(ERROR_NOT_SUPPORTED);
  } else if (l.bitCount == 16) {
    l.masks[0] = 0x7C00;
    l.masks[1] = 0x03E0;
    l.masks[2] = 0x001F;
  } else if (l.bitCount == 32) {
    l.masks[0] = 0xFF0000;
    l.masks[1] = 0xFF00;
    l.masks[2] = 0xFF;
  }
  if (l.bitCount <= 8) {
    const size_t max = size_t{1} << l.bitCount;
    l.paletteEntries = clrUsed ? clrUsed : max;
    if (l.paletteEntries > max) return Fail(ERROR_INVALID_DATA);
  } else {
    // A colour table of a deep DIB is only an optimisation hint: skipped.
    if (clrUsed > 256) return Fail(ERROR_INVALID_DATA);
    l.paletteEntries = clrUsed;
  }
  l.paletteOffset = offset;
  if (l.paletteEntries * 4 > length - offset) return Fail(ERROR_INVALID_DATA);
  l.bitsOffset = offset + l.paletteEntries * 4;
  l.stride = Stride(l.width, l.bitCount);
  // kMaxSide keeps stride x height far below SIZE_MAX.
  const size_t image = l.stride * static_cast<size_t>(l.height);
  if (image > length - l.bitsOffset) return Fail(ERROR_INVALID_DATA);
  l.totalSize = l.bitsOffset + image;
  out = l;
  return true;
}

int BufferBits(const DibLayout& layout) {
  switch (layout.bitCount) {
    case 4: return 8;
    case 16: return layout.compression == kBiBitfields ? 24 : 16;
    default: return layout.bitCount;
  }
}

void ReadRow(const DibLayout& l, const BYTE* dib, int y, BYTE* out) {
  const int stored = l.topDown ? y : l.height - 1 - y;
  const BYTE* src = dib + l.bitsOffset + l.stride * static_cast<size_t>(stored);
  const size_t w = static_cast<size_t>(l.width);
  switch (l.bitCount) {
    case 1: std::memcpy(out, src, (w + 7) / 8); break;
    case 4:
      for (size_t x = 0; x < w; ++x) out[x] = (x & 1) ? (src[x / 2] & 0x0F) : (src[x / 2] >> 4);
      break;
    case 8: std::memcpy(out, src, w); break;
    case 16:
      if (l.compression == kBiBitfields) {
        for (size_t x = 0; x < w; ++x) {
          const DWORD v = Get16(src + 2 * x);
          for (int c = 0; c < 3; ++c) out[3 * x + c] = Channel(v, l.masks[c]);
        }
      } else {
        std::memcpy(out, src, 2 * w);
      }
      break;
    case 24:
      for (size_t x = 0; x < w; ++x) {
        out[3 * x] = src[3 * x + 2];
        out[3 * x + 1] = src[3 * x + 1];
        out[3 * x + 2] = src[3 * x];
      }
      break;
    case 32:
      for (size_t x = 0; x < w; ++x) {
        const DWORD v = Get32(src + 4 * x);
        for (int c = 0; c < 3; ++c) out[4 * x + c] = Channel(v, l.masks[c]);
        const DWORD rest = ~(l.masks[0] | l.masks[1] | l.masks[2]);
        out[4 * x + 3] = rest == 0xFF000000u ? static_cast<BYTE>(v >> 24) : 0;
      }
      break;
    default: break;
  }
}

std::vector<COLORREF> ReadColours(const DibLayout& l, const BYTE* dib) {
  std::vector<COLORREF> colours(l.bitCount <= 8 ? l.paletteEntries : 0);
  for (size_t i = 0; i < colours.size(); ++i) {
    const BYTE* q = dib + l.paletteOffset + 4 * i;  // blue, green, red, reserved
    colours[i] = RGB(q[2], q[1], q[0]);
  }
  return colours;
}

size_t DibSize(int width, int height, int bitCount, size_t colours) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || colours > 256)
    return 0;
  return kInfoHeaderSize + colours * 4 + Stride(width, bitCount) * static_cast<size_t>(height);
}

void WriteHeader(BYTE* dib, int width, int height, int bitCount,
                 const std::vector<COLORREF>& colours, LONG xPelsPerMeter,
                 LONG yPelsPerMeter) {
  const size_t image = Stride(width, bitCount) * static_cast<size_t>(height);
  Put32(dib, kInfoHeaderSize);
  Put32(dib + 4, static_cast<DWORD>(width));
  Put32(dib + 8, static_cast<DWORD>(height));
  Put16(dib + 12, 1);
  Put16(dib + 14, static_cast<WORD>(bitCount));
  Put32(dib + 16, kBiRgb);
  Put32(dib + 20, static_cast<DWORD>(image));
  Put32(dib + 24, static_cast<DWORD>(xPelsPerMeter));
  Put32(dib + 28, static_cast<DWORD>(yPelsPerMeter));
  Put32(dib + 32, static_cast<DWORD>(colours.size()));
  Put32(dib + 36, 0);
  for (size_t i = 0; i < colours.size(); ++i) {
    BYTE* q = dib + kInfoHeaderSize + 4 * i;
    q[0] = GetBValue(colours[i]);
    q[1] = GetGValue(colours[i]);
    q[2] = GetRValue(colours[i]);
    q[3] = 0;
  }
  // Row padding bytes are zero.
  std::memset(dib + kInfoHeaderSize + colours.size() * 4, 0, image);
}

void WriteRow(BYTE* dib, int width, int height, int bitCount, size_t colours, int y,
              const BYTE* row) {
  const size_t stride = Stride(width, bitCount);
  BYTE* dst = dib + kInfoHeaderSize + colours * 4 + stride * static_cast<size_t>(height - 1 - y);
  const size_t w = static_cast<size_t>(width);
  switch (bitCount) {
    case 24:
      for (size_t x = 0; x < w; ++x) {
        dst[3 * x] = row[3 * x + 2];
        dst[3 * x + 1] = row[3 * x + 1];
        dst[3 * x + 2] = row[3 * x];
      }
      break;
    case 32:
      for (size_t x = 0; x < w; ++x) {
        dst[4 * x] = row[4 * x + 2];
        dst[4 * x + 1] = row[4 * x + 1];
        dst[4 * x + 2] = row[4 * x];
        dst[4 * x + 3] = row[4 * x + 3];
      }
      break;
    case 1: std::memcpy(dst, row, (w + 7) / 8); break;
    case 4:
      for (size_t x = 0; x < w; ++x)
        dst[x / 2] = static_cast<BYTE>((x & 1) ? (dst[x / 2] | (row[x] & 0x0F))
                                               : ((row[x] & 0x0F) << 4));
      break;
    default: std::memcpy(dst, row, w * static_cast<size_t>(bitCount / 8)); break;
  }
}

}  // namespace k32common
