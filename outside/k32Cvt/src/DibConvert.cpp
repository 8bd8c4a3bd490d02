// Buffers to and from packed DIBs.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "BufferPalette.h"
#include "BufferRows.h"
#include "OwnedBuffer.h"
#include "k32Base/k32Palette.h"
#include "k32Cvt/k32Cvt.h"
#include "k32common/PackedDib.h"
#include "platform/LastError.h"

using namespace k32cvt;

namespace {

// The palette's first colours, at most `most` of them; empty without a palette, which callers take
// as the sign to use default colours.
std::vector<COLORREF> PaletteColours(HPALETTE palette, size_t most) {
  std::vector<COLORREF> colours;
  if (!palette) return colours;
  // Made large enough for 256 entries before the call writes into it, then cut to the number the
  // call reports.
  colours.resize(256);
  colours.resize(static_cast<size_t>(pal32GetEntries(palette, 0, 256, colours.data())));
  if (colours.size() > most) colours.resize(most);
  return colours;
}

// Only the full ramp counts, with entry i equal to grey level i. A shorter or reversed grey table
// is not one, because pixel values could then not be taken as grey levels directly.
bool IsGreyRamp(const std::vector<COLORREF>& colours) {
  if (colours.size() != 256) return false;
  for (size_t i = 0; i < 256; ++i)
    if (colours[i] != RGB(BYTE(i), BYTE(i), BYTE(i))) return false;
  return true;
}

// The image type reported for a DIB. Depth decides it, except that 8 bits also depend on the
// colour table and 16 bits on the compression field.
DWORD TypeOfDib(const k32common::DibInfo& layout, const std::vector<COLORREF>& colours) {
  switch (layout.bitCount) {
    case 1: return IMGTYPE_BILEVEL;
    case 4: return IMGTYPE_INDEX4;
    case 8: return IsGreyRamp(colours) ? IMGTYPE_GREY8 : IMGTYPE_INDEX8;
    case 16: return layout.compression == BI_BITFIELDS ? IMGTYPE_RGB24 : IMGTYPE_RGB16;
    case 24: return IMGTYPE_RGB24;
    default: return IMGTYPE_RGBA32;
  }
}

}  // namespace

namespace k32cvt {

// The out values are cleared first and *out is filled last, so a failure hands over neither buffer
// nor palette. The layout check has to precede AllocOverDib, which gets only an address and no
// length.
BOOL DibToBuf(std::span<const BYTE> packed, HBUF32* out, HPALETTE* palette, DWORD* imageType) {
  if (!out) return platform::FailWith(ERROR_INVALID_PARAMETER);
  *out = nullptr;
  if (palette) *palette = nullptr;
  k32common::DibInfo layout;
  if (!k32common::ReadLayout(packed, layout)) return FALSE;
  // Checked against its length: the buffer library may now read it, and
  // keeps its colour table with the pixels.
  OwnedBuffer made;
  if (!made.AllocOverDib(packed.data())) return FALSE;
  const auto colours = k32common::ReadColours(packed, layout);
  // A DIB without a colour table succeeds with *palette left null, so callers must test the handle
  // before using it.
  if (palette && !colours.empty()) {
    *palette = pal32Create(colours.data(), static_cast<int>(colours.size()));
    if (!*palette) return FALSE;
  }
  if (imageType) *imageType = TypeOfDib(layout, colours);
  *out = made.Release();
  return TRUE;
}

}  // namespace k32cvt

extern "C" BOOL cvt32DIBToBuf(HGLOBAL dib, HBUF32* out, HPALETTE* palette, DWORD* imageType,
                              DWORD flags) {
  // Cleared here as well, because an unreadable header returns before DibToBuf could do it. A null
  // `out` is left for DibToBuf to refuse.
  if (out) *out = nullptr;
  const auto* bytes = static_cast<const BYTE*>(dib);
  k32common::DibInfo layout;
  // The memory block does not say its length: the header's own sizes are
  // checked for sense and then give it.
  const auto packed = k32common::ReadLayout(bytes, layout);
  if (packed.empty()) return FALSE;
  return k32cvt::DibToBuf(packed, out, palette, imageType);
}

extern "C" BOOL cvt32BufToDIBEx(HBUF32 buffer, HGLOBAL* dib, HPALETTE palette, DWORD flags,
                                int maxColours) {
  if (!dib) return platform::FailWith(ERROR_INVALID_PARAMETER);
  *dib = nullptr;
  BUFINFO info;
  if (!buf32GetInfo(buffer, &info)) return FALSE;
  const int bits = static_cast<int>(info.bitsPerPixel);
  // 16-bit channels are narrowed to 8 bits, so 48 becomes 24 and 64 becomes 32; other depths stay.
  const int dibBits = bits == 48 ? 24 : bits == 64 ? 32 : bits;
  const BufferPalette own(buffer, palette);
  palette = own.Get();
  std::vector<COLORREF> colours;
  if (bits == 1) {
    colours = PaletteColours(palette, 2);
    // Both pixel values need a colour, so a palette with fewer than two entries is replaced as a
    // whole by black and white.
    if (colours.size() < 2) colours = {RGB(0, 0, 0), RGB(255, 255, 255)};
  } else if (bits == 8) {
    colours = PaletteColours(palette, 256);
    if (colours.empty())
      for (int i = 0; i < 256; ++i) colours.push_back(RGB(BYTE(i), BYTE(i), BYTE(i)));
  }
  k32common::DibInfo layout;
  if (!k32common::LayOut(info.width, info.height, dibBits, colours.size(), layout)) return FALSE;
  auto* memory = static_cast<BYTE*>(std::malloc(layout.totalSize));
  if (!memory) return platform::FailWith(ERROR_NOT_ENOUGH_MEMORY);
  const std::span<BYTE> bytes(memory, layout.totalSize);
  k32common::WriteHeader(bytes, layout, colours);
  std::vector<BYTE> row(info.bytesPerLine);
  for (int y = 0; y < info.height; ++y) {
    if (!buf32Line(buffer, y, BUF32_LINE_READ, row.data())) {
      // The block is plain malloc memory with no owner object, so this early return has to free
      // it.
      std::free(memory);
      return FALSE;
    }
    if (bits > 32) {  // 16-bit channels: keep the high bytes
      const size_t channels = static_cast<size_t>(info.width) * (bits / 16);
      for (size_t i = 0; i < channels; ++i) {
        // Narrows in place: channel i is read from bytes 2i and 2i + 1 and written to byte i,
        // which never reaches a channel still to be read. A 64-bit row 10 pixels wide has 40
        // channels, so 80 bytes shrink to 40.
        uint16_t v;
        // Copied out because the row is a byte array, not an array of uint16_t.
        std::memcpy(&v, row.data() + 2 * i, 2);
        row[i] = static_cast<BYTE>((v * 255u + 32767u) / 65535u);
      }
    }
    k32common::WriteRow(bytes, layout, y, row.data());
  }
  *dib = memory;
  return TRUE;
}

extern "C" BOOL cvt32BufToDIB(HBUF32 buffer, HGLOBAL* dib, HPALETTE palette) {
  return cvt32BufToDIBEx(buffer, dib, palette, 0, 256);
}
