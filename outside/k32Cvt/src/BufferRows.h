#pragma once
// Reading and writing a buffer row by row in the common four-channel form.

#include <cstdint>
#include <vector>

#include "RowCodec.h"
#include "k32Base/k32Base.h"

namespace k32cvt {

// Walks the rows of a buffer of a known image type.
class BufferRows {
 public:
  // False (last error set) for an invalid handle or a type that does not
  // fit the buffer's depth.
  bool Open(HBUF32 buffer, DWORD type, HPALETTE palette);
  int Width() const { return info_.width; }
  int Height() const { return info_.height; }
  int Bits() const { return static_cast<int>(info_.bitsPerPixel); }
  const BUFINFO& Info() const { return info_; }
  // Row y as four 16-bit channels a pixel (valid until the next call).
  const uint16_t* Read(int y);
  // Writes row y from four 16-bit channels a pixel.
  bool Write(int y, const uint16_t* rgba);
  RowCodec& Codec() { return codec_; }

 private:
  HBUF32 buffer_ = nullptr;
  BUFINFO info_{};
  RowCodec codec_;
  std::vector<BYTE> raw_;
  std::vector<uint16_t> wide_;
};

}  // namespace k32cvt
