#pragma once
// Packed DIBs (a 40-byte or longer info header, BI_BITFIELDS masks, the colour
// table, then rows padded to four bytes, bottom-up unless the height is
// negative) read into and written from the buffers' row layout. Shared by
// the buffer library (buffers over a DIB) and the conversion library.
// Header fields are read and written one by one, little-endian.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

namespace k32common {

constexpr size_t kInfoHeaderSize = 40;
constexpr DWORD kBiRgb = 0;
constexpr DWORD kBiBitfields = 3;
// Largest width or height accepted from a DIB header.
constexpr int kMaxSide = 1 << 20;

struct DibLayout {
  int width = 0;
  int height = 0;  // always positive
  bool topDown = false;
  int bitCount = 0;  // 1, 4, 8, 16, 24 or 32
  DWORD compression = kBiRgb;
  DWORD masks[3] = {0, 0, 0};  // red, green, blue (16 and 32 bits)
  LONG xPelsPerMeter = 0;
  LONG yPelsPerMeter = 0;
  size_t paletteEntries = 0;
  size_t paletteOffset = 0;
  size_t bitsOffset = 0;
  size_t stride = 0;
  size_t totalSize = 0;
};

// Reads and checks the header of a packed DIB of `length` bytes: every
// offset and size is checked against the length before it is trusted.
// Run-length compressed DIBs are refused (ERROR_NOT_SUPPORTED).
bool ReadLayout(const BYTE* dib, size_t length, DibLayout& out);

// Bits per pixel of the buffer that holds the DIB's pixels: 4-bit DIBs widen
// to 8 bits, BI_BITFIELDS 16-bit DIBs to 24.
int BufferBits(const DibLayout& layout);

// Row y (counted from the top) in the buffer layout of BufferBits: 24 bits
// as red, green, blue; 32 bits as red, green, blue and the fourth byte;
// 16-bit BI_RGB words as they are (5-5-5).
void ReadRow(const DibLayout& layout, const BYTE* dib, int y, BYTE* out);

// The colour table as COLORREF values.
std::vector<COLORREF> ReadColours(const DibLayout& layout, const BYTE* dib);

// Size of a bottom-up BI_RGB DIB; 0 when it would be too large.
size_t DibSize(int width, int height, int bitCount, size_t colours);
// Writes the header and colour table of such a DIB (dib holds DibSize bytes).
void WriteHeader(BYTE* dib, int width, int height, int bitCount,
                 const std::vector<COLORREF>& colours, LONG xPelsPerMeter = 0,
                 LONG yPelsPerMeter = 0);
// Writes row y (counted from the top) from the buffer layout of the same
// depth: 24 and 32 bits swap red and blue, the others are copied.
void WriteRow(BYTE* dib, int width, int height, int bitCount, size_t colours, int y,
              const BYTE* row);

}  // namespace k32common
