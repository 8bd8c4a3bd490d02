#pragma once
// Packed device-independent bitmaps as a byte format: a BITMAPINFOHEADER (or
// a larger V4/V5 header), the colour masks of BI_BITFIELDS, the RGBQUAD
// palette, then the rows (bottom-up, or top-down for a negative height), each
// padded to four bytes. 1, 4, 8, 16 (555, or BI_BITFIELDS such as 565), 24
// and 32 bits per pixel. Every length is checked before it is trusted.
// Display-free: this part builds and runs without wxWidgets.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;

// Stored little-endian, 40 bytes.
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// Stored little-endian, 14 bytes (read and written field by field; the
// in-memory record is padded).
struct BITMAPFILEHEADER {
  WORD bfType;  // "BM"
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
constexpr size_t kBitmapFileHeaderSize = 14;
constexpr size_t kBitmapInfoHeaderSize = 40;

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

namespace platform::ui {

// Pixels of a decoded DIB: 8-bit RGBA, top row first.
struct DibPixels {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;  // a 32-bit DIB whose fourth bytes are not all 0
  std::vector<uint8_t> rgba;
};

// What the header of a packed DIB says, after checking it against the size.
struct DibInfo {
  BITMAPINFOHEADER header{};
  int width = 0;
  int height = 0;        // always positive
  bool topDown = false;
  int bitCount = 0;
  DWORD compression = BI_RGB;
  DWORD masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha for 16 and 32 bits
  size_t paletteEntries = 0;
  size_t paletteOffset = 0;
  size_t bitsOffset = 0;
  size_t stride = 0;     // bytes per row
  size_t totalSize = 0;  // header + masks + palette + rows
};

bool ParseDibHeader(std::span<const uint8_t> packed, DibInfo& info, std::string* error = nullptr);
bool DecodePackedDib(std::span<const uint8_t> packed, DibPixels& out, std::string* error = nullptr);

// For a packed DIB in memory that does not carry its length (a memory block
// handed over by pointer): the length of the whole DIB as its header gives
// it, after the checks of ParseDibHeader on the header and colour masks.
// Reads the header as far as its size field says (and the masks after a
// 40-byte one), nothing more; the caller then checks the whole DIB with
// ParseDibHeader over that length.
bool PackedDibLength(const uint8_t* dib, size_t& length, std::string* error = nullptr);

// Row y, counted from the top, of a DIB checked by ParseDibHeader or laid
// out by LayOutPackedDib: info.stride bytes.
std::span<const uint8_t> DibRow(std::span<const uint8_t> packed, const DibInfo& info, int y);
std::span<uint8_t> DibRow(std::span<uint8_t> packed, const DibInfo& info, int y);

// The palette of a checked DIB (info.paletteEntries entries).
std::vector<RGBQUAD> DibPalette(std::span<const uint8_t> packed, const DibInfo& info);

// The palette index of pixel x in a row of 1, 4 or 8 bits per pixel (the
// high bits hold the left pixel).
unsigned DibPaletteIndex(std::span<const uint8_t> row, int bitCount, int x);

// One colour channel of a 16- or 32-bit pixel, given by its mask, scaled to
// and from 8 bits.
class DibMaskChannel {
 public:
  explicit DibMaskChannel(uint32_t mask);
  uint8_t Decode(uint32_t pixel) const;
  uint32_t Encode(uint8_t value) const;

 private:
  uint32_t mask_ = 0;
  int shift_ = 0;
  int bits_ = 0;
};

struct DibEncodeOptions {
  int bitCount = 24;        // 1, 4, 8, 16, 24 or 32
  bool topDown = false;     // negative height
  bool bitfields565 = false;  // 16 bits: BI_BITFIELDS 565 instead of BI_RGB 555
  // For 1, 4 and 8 bits: the palette; when empty, the picture's own colours
  // (encoding fails when it has more than the depth can hold).
  std::vector<RGBQUAD> palette;
};
bool EncodePackedDib(const DibPixels& pixels, const DibEncodeOptions& options,
                     std::vector<uint8_t>& out, std::string* error = nullptr);

// The layout of a packed DIB to be written with `options` (its palette is not
// looked at): a 40-byte header, the three masks of 565 bit fields,
// `paletteEntries` palette entries (at most what 1, 4 or 8 bits can index,
// none for deeper DIBs) and the rows.
bool LayOutPackedDib(int width, int height, const DibEncodeOptions& options,
                     size_t paletteEntries, DibInfo& info, std::string* error = nullptr);
// Writes the header, masks and palette of such a layout to the start of
// `packed` and zeroes its rows. False when `packed` is shorter than
// info.totalSize or the palette is not info.paletteEntries long.
bool WritePackedDibHeader(const DibInfo& info, std::span<const RGBQUAD> palette,
                          std::span<uint8_t> packed);

// A .bmp file (BITMAPFILEHEADER + DIB) to a packed DIB and back.
bool PackedDibFromFile(std::span<const uint8_t> file, std::vector<uint8_t>& packed,
                       std::string* error = nullptr);
bool FileFromPackedDib(std::span<const uint8_t> packed, std::vector<uint8_t>& file,
                       std::string* error = nullptr);

}  // namespace platform::ui
