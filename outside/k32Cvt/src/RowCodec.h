#pragma once
// Rows of a buffer of a given image type to and from a common form: four
// 16-bit channels (red, green, blue, fourth) a pixel.

#include <cstdint>
#include <vector>

#include "k32common/NearestColour.h"
#include "platform/WinTypes.h"

namespace k32cvt {

// Bits per pixel of a buffer holding the image type; 0 for a type that no
// buffer here holds.
int BitsForType(DWORD type);
// The image type a buffer of this depth is taken as when none is given.
DWORD TypeForBits(int bits, bool hasPalette);

class RowCodec {
 public:
  // False (ERROR_INVALID_PARAMETER) for an unknown type.
  bool Init(DWORD type, HPALETTE palette);
  // Indexed types are made only through a palette.
  bool CanEncode() const;

  void Decode(const BYTE* row, int width, uint16_t* rgba) const;
  void Encode(const uint16_t* rgba, int width, BYTE* row);

 private:
  DWORD type_ = 0;
  std::vector<COLORREF> colours_;
  k32common::NearestColour nearest_{{}};
};

}  // namespace k32cvt
