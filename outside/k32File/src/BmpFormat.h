#pragma once
// Our own BMP reader, kept apart from files so that it can be fed bytes
// from anywhere (the fuzz target feeds it memory).

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "Codec.h"
#include "platform/ui/Dib.h"

namespace k32file {

// The headers as the platform's DIB reader checked them, and what the
// reader needs of them.
struct BmpLayout {
  platform::ui::BmpFileInfo file;
  int width = 0;
  int height = 0;
  bool topDown = false;
  int bits = 0;                 // 1, 4, 8, 16, 24 or 32
  uint32_t compression = 0;     // BI_RGB, BI_BITFIELDS, BI_RLE8 or BI_RLE4
  uint32_t masks[3] = {0, 0, 0};  // red, green, blue for 16 and 32 bits
  uint64_t dataOffset = 0;
  uint64_t dataSize = 0;        // the rows, or the run-length stream
  uint64_t rowBytes = 0;        // padded to 4 bytes
  std::vector<COLORREF> colours;
  long xPerMetre = 0;
  long yPerMetre = 0;
};

// Reads the headers from the first bytes of a file of `fileSize` bytes.
// Every size, offset and count is checked against what the file can hold;
// false with the last error set: ERROR_NOT_SUPPORTED for a kind not read
// (embedded JPEG or PNG), ERROR_INVALID_DATA for damage.
bool ParseBmp(std::span<const uint8_t> head, uint64_t fileSize, BmpLayout& layout);

// Reads `size` bytes at `offset`; false when they are not all there.
using ByteSource = std::function<bool(uint64_t offset, size_t size, uint8_t* out)>;

// Decodes the pixel rows (run-length rows expanded first) into a new
// buffer: 1 bit stays 1 bit, 4 and 8 bits
// become 8-bit indexed (grey when the colours are a grey ramp), 16, 24 and
// 32 bits become 24-bit colour.
bool DecodeBmp(const BmpLayout& layout, const ByteSource& source, ReadJob& job, HBUF32* out,
               KFREADRESULT& result);

// What a read of this layout delivers.
void BmpDelivered(const BmpLayout& layout, int& bits, DWORD& imageType);

}  // namespace k32file
