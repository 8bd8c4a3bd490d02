#pragma once
// Packed device-independent bitmaps as a byte format: a BITMAPINFOHEADER (or
// a larger V4/V5 header), the colour masks of BI_BITFIELDS, the RGBQUAD
// palette, then the rows (bottom-up, or top-down for a negative height), each
// padded to four bytes. 1, 4, 8, 16 (555, or BI_BITFIELDS such as 565), 24
// and 32 bits per pixel. Every length is checked before it is trusted.
// The one reader of DIB and .bmp headers: .bmp files with run-length rows
// (BI_RLE8, BI_RLE4) are expanded here into plain rows.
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
constexpr DWORD BI_ALPHABITFIELDS = 6;  // .bmp files only: bit fields with an alpha mask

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

// Why a DIB was refused: damage, or a well-formed DIB of a kind not read
// (rows compressed as JPEG or PNG, or run-length rows in a packed DIB).
enum class DibFault { kDamaged, kUnsupported };

// Checks a packed DIB of plain rows (BI_RGB or BI_BITFIELDS) against its
// length. Run-length DIBs are refused (kUnsupported): their rows cannot be
// addressed.
bool ParseDibHeader(std::span<const uint8_t> packed, DibInfo& info, std::string* error = nullptr,
                    DibFault* fault = nullptr);
bool DecodePackedDib(std::span<const uint8_t> packed, DibPixels& out, std::string* error = nullptr);

// For a packed DIB in memory that does not carry its length (a memory block
// handed over by pointer): the length of the whole DIB as its header gives
// it, after the checks of ParseDibHeader on the header and colour masks.
// Reads the header as far as its size field says (and the masks after a
// 40-byte one), nothing more; the caller then checks the whole DIB with
// ParseDibHeader over that length.
bool PackedDibLength(const uint8_t* dib, size_t& length, std::string* error = nullptr,
                     DibFault* fault = nullptr);

// A copy of a packed DIB handed out by an outside library, made after its
// header was checked against the length it states; false (and `out`
// untouched) for none or a damaged one.
bool CopyPackedDib(const void* dib, std::vector<uint8_t>& out);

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

// The headers of a .bmp file as other writers make them: besides what a
// packed DIB holds, the 12-byte OS/2 core header (colour entries of three
// bytes), info headers of any length from 40 to 1024 bytes, alpha bit
// fields, a colour table cut short (read as far as it goes, at least one
// entry), and run-length rows. Offsets in `dib` count from the start of the
// file; dib.bitsOffset is the file header's pixel offset.
struct BmpFileInfo {
  DibInfo dib;
  bool coreHeader = false;
  size_t paletteEntrySize = 4;
  uint64_t dataSize = 0;  // the rows, or the run-length stream (to the end of the file at most)
};
// `head` holds the first bytes of a file of `fileSize` bytes (at least the
// headers and the colour table); every offset and size is checked against
// the file.
bool ParseBmpFile(std::span<const uint8_t> head, uint64_t fileSize, BmpFileInfo& info,
                  std::string* error = nullptr, DibFault* fault = nullptr);
// The colour table of a checked file (info.dib.paletteEntries entries).
std::vector<RGBQUAD> BmpFilePalette(std::span<const uint8_t> head, const BmpFileInfo& info);

// Expands the run-length stream of a BI_RLE8 or BI_RLE4 DIB into plain rows
// of its depth: `rows` holds info.stride * info.height bytes, stored bottom
// row first as in a DIB. Pixels that no run reaches (skipped by a delta or
// an early end of line or picture) are index 0; runs that reach past the
// row's end or past the last row are cut at the picture's edge. False when
// the stream ends inside a record, or before the last row without the
// end-of-picture mark.
bool ExpandDibRle(std::span<const uint8_t> stream, const DibInfo& info, std::span<uint8_t> rows,
                  std::string* error = nullptr);

// A .bmp file (BITMAPFILEHEADER + DIB) to a packed DIB and back. A file of
// run-length rows gives a packed DIB of plain rows (BI_RGB).
bool PackedDibFromFile(std::span<const uint8_t> file, std::vector<uint8_t>& packed,
                       std::string* error = nullptr);
bool FileFromPackedDib(std::span<const uint8_t> packed, std::vector<uint8_t>& file,
                       std::string* error = nullptr);

}  // namespace platform::ui
