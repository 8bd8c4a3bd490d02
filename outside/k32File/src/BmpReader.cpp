// BMP headers and rows. The headers are checked by the platform's DIB
// reader (sizes, colour counts, bit fields, the pixel offset and the size of
// the rows against the file); run-length rows are expanded there too.

#include <algorithm>
#include <cstring>

#include "BmpFormat.h"
#include "BufferOut.h"
#include "k32Base/k32Palette.h"
#include "platform/ByteOrder.h"
#include "platform/LastError.h"

namespace k32file {
namespace {

// Turns BMP headers into a BmpLayout and the stored rows into a top-first picture buffer. ParseBmp
// must succeed first, since DecodeBmp takes sizes, offsets, masks and colours from the layout it
// fills. BmpDelivered picks depth and image type for both the description of a file and its
// decoding, so the two agree. File bytes come only through the caller's ByteSource, row by row, or
// as one block for run-length data. A grey ramp here is exactly 256 colours with entry i equal to
// (i, i, i).
bool IsGreyRamp(const std::vector<COLORREF>& colours) {
  if (colours.size() != 256) return false;
  for (size_t i = 0; i < 256; ++i)
    if (colours[i] != RGB(static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i)))
      return false;
  return true;
}

bool IsRle(const BmpLayout& l) { return l.compression == BI_RLE8 || l.compression == BI_RLE4; }

}  // namespace

bool ParseBmp(std::span<const uint8_t> head, uint64_t fileSize, BmpLayout& l) {
  // Clears a reused layout; the colours below are appended and would otherwise pile up.
  l = BmpLayout{};
  // Starts as damage, so a refusal that names no fault is reported as ERROR_INVALID_DATA.
  platform::ui::DibFault fault = platform::ui::DibFault::kDamaged;
  if (!platform::ui::ParseBmpFile(head, fileSize, l.file, nullptr, &fault))
    return platform::FailWith(fault == platform::ui::DibFault::kUnsupported ? ERROR_NOT_SUPPORTED
                                                                            : ERROR_INVALID_DATA);
  const platform::ui::DibInfo& d = l.file.dib;
  l.width = d.width;
  l.height = d.height;
  l.topDown = d.topDown;
  l.bits = d.bitCount;
  l.compression = d.compression;
  for (int i = 0; i < 3; ++i) l.masks[i] = d.masks[i];
  l.dataOffset = d.bitsOffset;
  l.dataSize = l.file.dataSize;
  l.rowBytes = d.stride;
  l.xPerMetre = d.header.biXPelsPerMeter;
  l.yPerMetre = d.header.biYPelsPerMeter;
  for (const RGBQUAD& q : platform::ui::BmpFilePalette(head, l.file))
    l.colours.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
  return true;
}

void BmpDelivered(const BmpLayout& l, int& bits, DWORD& imageType) {
  if (l.bits == 1) {
    bits = 1;
    imageType = IMGTYPE_BILEVEL;
  } else if (l.bits <= 8) {
    bits = 8;
    // A 4-bit picture stays INDEX4 even if its colours are grey. An 8-bit one counts as grey only
    // with the full ramp; a table of 255 greys gives INDEX8.
    imageType = l.bits == 4 ? IMGTYPE_INDEX4 : (IsGreyRamp(l.colours) ? IMGTYPE_GREY8 : IMGTYPE_INDEX8);
  } else {
    bits = 24;
    imageType = IMGTYPE_RGB24;
  }
}

bool DecodeBmp(const BmpLayout& l, const ByteSource& source, ReadJob& job, HBUF32* out,
               KFREADRESULT& result) {
  // No alpha channel is delivered from a BMP, not even from 32-bit pixels.
  if (job.flags & KFREAD_ALPHA) return platform::FailWith(ERROR_NOT_SUPPORTED);
  int bits = 0;
  DWORD type = 0;
  BmpDelivered(l, bits, type);
  // Run-length rows are expanded whole before the rows are handed out.
  std::vector<uint8_t> expanded;
  // Run-length rows have no fixed place in the file, so row y cannot be sought directly; once
  // expanded, each row takes rowBytes.
  if (IsRle(l)) {
    std::vector<uint8_t> stream(static_cast<size_t>(l.dataSize));
    if (!source(l.dataOffset, stream.size(), stream.data())) return platform::FailWith(ERROR_INVALID_DATA);
    expanded.resize(static_cast<size_t>(l.rowBytes) * static_cast<size_t>(l.height));
    if (!platform::ui::ExpandDibRle(stream, l.file.dib, expanded)) return platform::FailWith(ERROR_INVALID_DATA);
  }
  // Owns the new buffer until Release, so every failure return below frees it and leaves *out
  // untouched.
  BufferOut buf;
  if (!buf.Alloc(bits, l.width, l.height)) return false;
  std::vector<uint8_t> row(static_cast<size_t>(l.rowBytes));
  // With 10 colours this is 9, and a stored index of 12 comes out as 9, inside the palette made
  // from the same table. It is -1 without a table, but is used only for 4 and 8 bits.
  const int maxIndex = static_cast<int>(l.colours.size()) - 1;
  // Built once for all rows; only 16- and 32-bit pixels use them.
  const platform::ui::DibMaskChannel channels[3] = {platform::ui::DibMaskChannel(l.masks[0]),
                                                    platform::ui::DibMaskChannel(l.masks[1]),
                                                    platform::ui::DibMaskChannel(l.masks[2])};
  for (int y = 0; y < l.height; ++y) {
    // Bottom-up files hold the last row first: at height 100, y = 0 reads file row 99.
    const int fileRow = l.topDown ? y : l.height - 1 - y;
    if (IsRle(l)) {
      std::memcpy(row.data(), expanded.data() + static_cast<size_t>(fileRow) * row.size(), row.size());
    } else if (!source(l.dataOffset + static_cast<uint64_t>(fileRow) * l.rowBytes, row.size(), row.data())) {
      return platform::FailWith(ERROR_INVALID_DATA);
    }
    uint8_t* dst = buf.Row(y);
    switch (l.bits) {
      case 1:
        // Copies the buffer's unpadded stride, not the file's row: 2 of 4 bytes for 10 pixels.
        std::memcpy(dst, row.data(), buf.Stride());
        break;
      case 4:
      case 8:
        // Indices past the colour table become its last colour.
        for (int x = 0; x < l.width; ++x)
          dst[x] = static_cast<uint8_t>(std::min<int>(platform::ui::DibPaletteIndex(row, l.bits, x), maxIndex));
        break;
      case 24:
        // The file stores blue, green, red; the buffer takes red first.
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
          // The pixel is loaded whole as little-endian, because a mask may cut across bytes, as
          // green does in 5-6-5.
          const uint32_t p = step == 2 ? platform::LoadLE16(s) : platform::LoadLE32(s);
          for (int c = 0; c < 3; ++c) dst[x * 3 + c] = channels[c].Decode(p);
        }
      }
    }
    // Rounding down never claims unfilled rows: after 64 of 200 rows, 63 * 100 / 200 gives 31
    // percent, which ReportRows would turn into 62 rows.
    if ((y & 63) == 63 && !job.Continue(y * 100 / l.height)) return false;
  }
  // Made before Release, so that a failure here still frees the buffer.
  if (l.bits <= 8) {
    // A 1-bit picture keeps its two colours; the others their whole table.
    result.hPalette = pal32Create(l.colours.data(), static_cast<int>(l.colours.size()));
    if (!result.hPalette) return false;
  }
  result.dwImageType = type;
  // Follows the stored depth: a grey ramp picture is still reported as indexed, with its palette.
  result.nColourSpace = l.bits <= 8 ? KF_COLOUR_INDEXED : KF_COLOUR_RGB;
  *out = buf.Release();
  return true;
}

}  // namespace k32file
