/*
 * Translates between packed DIBs and buffer rows, with a DibInfo carrying the geometry from step
 * to step. For reading, ReadLayout checks the header and fills the DibInfo, which BufferBits,
 * ReadRow and ReadColours then rely on without checking again. For writing, LayOut computes it,
 * WriteHeader comes next because it also clears the rows, and WriteRow fills them in. Failures
 * leave their reason in the last error.
 */
#include "k32common/PackedDib.h"

#include <cstring>

#include "platform/ByteOrder.h"
#include "platform/LastError.h"

namespace k32common {

namespace {

using platform::ui::DibRow;

// Returns false so that a caller can record the reason and leave in one statement.
bool Fail(DWORD code) {
  SetLastError(code);
  return false;
}

// Compressed (run-length, JPEG, PNG) DIBs are a well-formed thing that the
// buffers do not hold; everything else that fails is damage.
DWORD ReasonFor(platform::ui::DibFault fault) {
  return fault == platform::ui::DibFault::kUnsupported ? ERROR_NOT_SUPPORTED : ERROR_INVALID_DATA;
}

// DIBs store blue first, buffers red: copies `width` pixels of 3 or 4 bytes
// with the first and third bytes swapped.
void SwapRedBlue(const BYTE* src, BYTE* dst, size_t width, size_t bytes) {
  for (size_t x = 0; x < width; ++x, src += bytes, dst += bytes) {
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
    if (bytes == 4) dst[3] = src[3];
  }
}

}  // namespace

bool ReadLayout(std::span<const BYTE> dib, DibInfo& out) {
  // Parsed into a local, so out keeps its old value when the header is refused.
  DibInfo info;
  platform::ui::DibFault fault = platform::ui::DibFault::kDamaged;
  if (!platform::ui::ParseDibHeader(dib, info, nullptr, &fault)) return Fail(ReasonFor(fault));
  out = info;
  return true;
}

std::span<const BYTE> ReadLayout(const BYTE* dib, DibInfo& out) {
  size_t length = 0;
  // Starts as damage, so a failure that sets no reason still reports invalid data.
  platform::ui::DibFault fault = platform::ui::DibFault::kDamaged;
  if (!platform::ui::PackedDibLength(dib, length, nullptr, &fault)) {
    Fail(ReasonFor(fault));
    return {};
  }
  const std::span<const BYTE> bytes(dib, length);
  if (!ReadLayout(bytes, out)) return {};
  return bytes;
}

int BufferBits(const DibInfo& layout) {
  switch (layout.bitCount) {
    case 4: return 8;
    // Bit-field masks can split the word differently, such as 5-6-5, which the buffers' 5-5-5
    // words cannot hold; three full bytes can.
    case 16: return layout.compression == BI_BITFIELDS ? 24 : 16;
    default: return layout.bitCount;
  }
}

void ReadRow(std::span<const BYTE> dib, const DibInfo& l, int y, BYTE* out) {
  const auto row = DibRow(dib, l, y);
  const BYTE* src = row.data();
  const size_t w = static_cast<size_t>(l.width);
  switch (l.bitCount) {
    // Rounded up to whole bytes: 10 pixels take 2.
    case 1: std::memcpy(out, src, (w + 7) / 8); break;
    case 4:
      for (size_t x = 0; x < w; ++x)
        out[x] = static_cast<BYTE>(platform::ui::DibPaletteIndex(row, 4, static_cast<int>(x)));
      break;
    case 8: std::memcpy(out, src, w); break;
    case 16:
      if (l.compression == BI_BITFIELDS) {
        // Each mask pulls its channel out of the word, so the output is red, green, blue whatever
        // order the DIB uses.
        const platform::ui::DibMaskChannel channels[3] = {
            platform::ui::DibMaskChannel(l.masks[0]), platform::ui::DibMaskChannel(l.masks[1]),
            platform::ui::DibMaskChannel(l.masks[2])};
        for (size_t x = 0; x < w; ++x) {
          const DWORD v = platform::LoadLE16(src + 2 * x);
          for (int c = 0; c < 3; ++c) out[3 * x + c] = channels[c].Decode(v);
        }
      } else {
        std::memcpy(out, src, 2 * w);
      }
      break;
    case 24: SwapRedBlue(src, out, w, 3); break;
    case 32: {
      const platform::ui::DibMaskChannel channels[3] = {
          platform::ui::DibMaskChannel(l.masks[0]), platform::ui::DibMaskChannel(l.masks[1]),
          platform::ui::DibMaskChannel(l.masks[2])};
      // The fourth byte is kept when the colour masks leave exactly it free.
      const bool fourthByte = ~(l.masks[0] | l.masks[1] | l.masks[2]) == 0xFF000000u;
      for (size_t x = 0; x < w; ++x) {
        const BYTE* p = src + 4 * x;
        const DWORD v = platform::LoadLE32(p);
        for (int c = 0; c < 3; ++c) out[4 * x + c] = channels[c].Decode(v);
        // Masks FF0000, FF00 and FF leave exactly the top byte free, and it is copied. Masks of
        // ten bits each leave just two bits, so the byte becomes 0.
        out[4 * x + 3] = fourthByte ? p[3] : 0;
      }
      break;
    }
    default: break;
  }
}

std::vector<COLORREF> ReadColours(std::span<const BYTE> dib, const DibInfo& l) {
  std::vector<COLORREF> colours;
  if (l.bitCount > 8) return colours;  // a deep DIB's table is only a hint
  for (const RGBQUAD& q : platform::ui::DibPalette(dib, l))
    colours.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
  return colours;
}

bool LayOut(int width, int height, int bitCount, size_t colours, DibInfo& out) {
  platform::ui::DibEncodeOptions options;
  options.bitCount = bitCount;
  // The sides are tested first, so an oversized request never reaches the layout arithmetic.
  if (width > kMaxSide || height > kMaxSide ||
      !platform::ui::LayOutPackedDib(width, height, options, colours, out))
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  return true;
}

void WriteHeader(std::span<BYTE> dib, const DibInfo& layout, const std::vector<COLORREF>& colours) {
  std::vector<RGBQUAD> palette;
  palette.reserve(colours.size());
  // RGBQUAD stores blue first, the reverse of COLORREF.
  for (COLORREF c : colours) palette.push_back({GetBValue(c), GetGValue(c), GetRValue(c), 0});
  platform::ui::WritePackedDibHeader(layout, palette, dib);
}

void WriteRow(std::span<BYTE> dib, const DibInfo& layout, int y, const BYTE* row) {
  BYTE* dst = DibRow(dib, layout, y).data();
  const size_t w = static_cast<size_t>(layout.width);
  switch (layout.bitCount) {
    case 24: SwapRedBlue(row, dst, w, 3); break;
    case 32: SwapRedBlue(row, dst, w, 4); break;
    case 1: std::memcpy(dst, row, (w + 7) / 8); break;
    case 4:
      // An even pixel sets the whole byte and an odd one adds the low half, so left to right order
      // matters and old contents vanish. Indexes 3 and 10 give 0x3A; an odd width leaves the last
      // low half 0.
      for (size_t x = 0; x < w; ++x)
        dst[x / 2] = static_cast<BYTE>((x & 1) ? (dst[x / 2] | (row[x] & 0x0F))
                                               : ((row[x] & 0x0F) << 4));
      break;
    default: std::memcpy(dst, row, w * static_cast<size_t>(layout.bitCount / 8)); break;
  }
}

}  // namespace k32common
