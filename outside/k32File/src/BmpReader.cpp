// BMP headers and rows. Nothing from the file is trusted before it is
// checked: header sizes, colour counts, bit fields, the pixel offset and the
// size of the rows all have to fit inside the file.

#include <algorithm>
#include <bit>
#include <cstring>

#include "BmpFormat.h"
#include "BufferOut.h"
#include "k32Base/k32Palette.h"
#include "platform/LastError.h"

namespace k32file {
namespace {

uint16_t U16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
uint32_t U32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

constexpr int kMaxSide = 1 << 20;

bool IsGreyRamp(const std::vector<COLORREF>& colours) {
  if (colours.size() != 256) return false;
  for (size_t i = 0; i < 256; ++i)
    if (colours[i] != RGB(static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i)))
      return false;
  return true;
}

// A channel through a bit-field mask, scaled to 8 bits.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
  if (!mask) return 0;
  const int shift = std::countr_zero(mask);
  const int width = std::popcount(mask);
  const uint32_t v = (pixel & mask) >> shift;
  if (width >= 8) return static_cast<uint8_t>(v >> (width - 8));
  const uint32_t max = (1u << width) - 1;
  return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

}  // namespace

bool ParseBmp(std::span<const uint8_t> head, uint64_t fileSize, BmpLayout& l) {
  if (head.size() < 26 || head[0] != 'B' || head[1] != 'M') return platform::FailWith(ERROR_INVALID_DATA);
  l = BmpLayout{};
  const uint32_t pixelOffset = U32(head, 10);
  const uint32_t headerSize = U32(head, 14);
  const bool core = headerSize == 12;
  if (!core && (headerSize < 40 || headerSize > 1024)) return platform::FailWith(ERROR_INVALID_DATA);
  if (14 + static_cast<uint64_t>(headerSize) > head.size()) return platform::FailWith(ERROR_INVALID_DATA);
  int64_t width = 0, height = 0;
  uint32_t colourCount = 0;
  if (core) {
    width = U16(head, 18);
    height = U16(head, 20);
    l.bits = U16(head, 24);
  } else {
    width = static_cast<int32_t>(U32(head, 18));
    height = static_cast<int32_t>(U32(head, 22));
    l.bits = U16(head, 28);
    l.compression = U32(head, 30);
    l.xPerMetre = static_cast<int32_t>(U32(head, 38));
    l.yPerMetre = static_cast<int32_t>(U32(head, 42));
    colourCount = U32(head, 46);
  }
  if (height < 0) {
    l.topDown = true;
    height = -height;
  }
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    return platform::FailWith(ERROR_INVALID_DATA);
  l.width = static_cast<int>(width);
  l.height = static_cast<int>(height);
  if (l.bits != 1 && l.bits != 4 && l.bits != 8 && l.bits != 16 && l.bits != 24 && l.bits != 32)
    return platform::FailWith(ERROR_INVALID_DATA);
  // Only uncompressed rows and bit fields; run-length and embedded streams
  // are refused.
  const bool bitFields = l.compression == 3 || l.compression == 6;
  if (l.compression != 0 && !(bitFields && (l.bits == 16 || l.bits == 32)))
    return platform::FailWith(ERROR_NOT_SUPPORTED);
  size_t at = 14 + headerSize;
  if (bitFields) {
    // Masks inside a V2+ header, or three words after a 40-byte one.
    size_t maskAt = 54;
    if (headerSize == 40) {
      if (at + 12 > head.size()) return platform::FailWith(ERROR_INVALID_DATA);
      at += 12;
    } else if (headerSize < 52) {
      return platform::FailWith(ERROR_INVALID_DATA);
    }
    for (int i = 0; i < 3; ++i) l.masks[i] = U32(head, maskAt + 4 * static_cast<size_t>(i));
  } else if (l.bits == 16) {
    l.masks[0] = 0x7C00;
    l.masks[1] = 0x03E0;
    l.masks[2] = 0x001F;
  } else if (l.bits == 32) {
    l.masks[0] = 0x00FF0000;
    l.masks[1] = 0x0000FF00;
    l.masks[2] = 0x000000FF;
  }
  if (l.bits <= 8) {
    const uint32_t most = 1u << l.bits;
    if (colourCount == 0 || colourCount > most) colourCount = most;
    const size_t entry = core ? 3 : 4;
    // A short table (some writers leave it out) is read as far as it goes.
    const size_t fit = at < head.size() ? (head.size() - at) / entry : 0;
    const size_t limit = std::min<uint64_t>(pixelOffset > at ? (pixelOffset - at) / entry : 0, fit);
    const size_t n = std::min<size_t>(colourCount, limit);
    if (n == 0) return platform::FailWith(ERROR_INVALID_DATA);
    for (size_t i = 0; i < n; ++i) {
      const size_t e = at + i * entry;
      l.colours.push_back(RGB(head[e + 2], head[e + 1], head[e]));
    }
  }
  l.rowBytes = ((static_cast<uint64_t>(l.width) * l.bits + 31) / 32) * 4;
  l.dataOffset = pixelOffset;
  if (l.dataOffset < 14 + static_cast<uint64_t>(headerSize) || l.dataOffset > fileSize ||
      l.rowBytes * static_cast<uint64_t>(l.height) > fileSize - l.dataOffset)
    return platform::FailWith(ERROR_INVALID_DATA);
  return true;
}

void BmpDelivered(const BmpLayout& l, int& bits, DWORD& imageType) {
  if (l.bits == 1) {
    bits = 1;
    imageType = IMGTYPE_BILEVEL;
  } else if (l.bits <= 8) {
    bits = 8;
    imageType = l.bits == 4 ? IMGTYPE_INDEX4 : (IsGreyRamp(l.colours) ? IMGTYPE_GREY8 : IMGTYPE_INDEX8);
  } else {
    bits = 24;
    imageType = IMGTYPE_RGB24;
  }
}

bool DecodeBmp(const BmpLayout& l, const ByteSource& source, ReadJob& job, HBUF32* out,
               KFREADRESULT& result) {
  if (job.flags & KFREAD_ALPHA) return platform::FailWith(ERROR_NOT_SUPPORTED);
  int bits = 0;
  DWORD type = 0;
  BmpDelivered(l, bits, type);
  BufferOut buf;
  if (!buf.Alloc(bits, l.width, l.height)) return false;
  std::vector<uint8_t> row(static_cast<size_t>(l.rowBytes));
  const int maxIndex = static_cast<int>(l.colours.size()) - 1;
  for (int y = 0; y < l.height; ++y) {
    const int fileRow = l.topDown ? y : l.height - 1 - y;
    if (!source(l.dataOffset + static_cast<uint64_t>(fileRow) * l.rowBytes, row.size(), row.data()))
      return platform::FailWith(ERROR_INVALID_DATA);
    uint8_t* dst = buf.Row(y);
    switch (l.bits) {
      case 1:
        std::memcpy(dst, row.data(), buf.Stride());
        break;
      case 4:
        // Indices past the colour table become its last colour.
        for (int x = 0; x < l.width; ++x) {
          const int v = (row[static_cast<size_t>(x) / 2] >> ((x & 1) ? 0 : 4)) & 0xF;
          dst[x] = static_cast<uint8_t>(std::min(v, maxIndex));
        }
        break;
      case 8:
        for (int x = 0; x < l.width; ++x) dst[x] = static_cast<uint8_t>(std::min<int>(row[static_cast<size_t>(x)], maxIndex));
        break;
      case 24:
        for (int x = 0; x < l.width; ++x) {
          const uint8_t* s = row.data() + static_cast<size_t>(x) * 3;
          dst[x * 3] = s[2];
          dst[x * 3 + 1] = s[1];
          dst[x * 3 + 2] = s[0];
        }
        break;
      default: {
        const size_t step = static_cast<size_t>(l.bits / 8);
        for (int x = 0; x < l.width; ++x) {
          const uint8_t* s = row.data() + static_cast<size_t>(x) * step;
          const uint32_t p = step == 2 ? static_cast<uint32_t>(s[0] | (s[1] << 8))
                                       : (static_cast<uint32_t>(s[0]) | (static_cast<uint32_t>(s[1]) << 8) |
                                          (static_cast<uint32_t>(s[2]) << 16) | (static_cast<uint32_t>(s[3]) << 24));
          for (int c = 0; c < 3; ++c) dst[x * 3 + c] = Channel(p, l.masks[c]);
        }
      }
    }
    if ((y & 63) == 63 && !job.Continue(y * 100 / l.height)) return false;
  }
  if (l.bits <= 8) {
    // A 1-bit picture keeps its two colours; the others their whole table.
    result.hPalette = pal32Create(l.colours.data(), static_cast<int>(l.colours.size()));
    if (!result.hPalette) return false;
  }
  result.dwImageType = type;
  result.nColourSpace = l.bits <= 8 ? KF_COLOUR_INDEXED : KF_COLOUR_RGB;
  *out = buf.Release();
  return true;
}

}  // namespace k32file
