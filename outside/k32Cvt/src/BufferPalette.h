#pragma once
// The palette a conversion reads a buffer through: the one the caller gave,
// else the colours the buffer carries (held here for the conversion).

#include "k32Base/k32Palette.h"

namespace k32cvt {

class BufferPalette {
 public:
  BufferPalette(HBUF32 buffer, HPALETTE given)
      : owned_(given ? nullptr : buf32GetPalette(buffer)), palette_(given ? given : owned_) {}
  ~BufferPalette() {
    if (owned_) pal32Delete(owned_);
  }
  BufferPalette(const BufferPalette&) = delete;
  BufferPalette& operator=(const BufferPalette&) = delete;

  HPALETTE Get() const { return palette_; }

 private:
  HPALETTE owned_;
  HPALETTE palette_;
};

}  // namespace k32cvt
