#pragma once
// Owners of the base library's buffer and palette handles, freed on every
// way out.

#include <memory>

#include "k32Base/k32Base.h"
#include "k32Base/k32Palette.h"

namespace k32base {

struct BufferFree {
  void operator()(HBUF32__* b) const { buf32Free(b); }
};
using OwnedBuffer = std::unique_ptr<HBUF32__, BufferFree>;

// A palette handle that calls fill through its address (`&palette.handle`).
class OwnedPalette {
 public:
  OwnedPalette() = default;
  ~OwnedPalette() {
    if (handle) pal32Delete(handle);
  }
  OwnedPalette(const OwnedPalette&) = delete;
  OwnedPalette& operator=(const OwnedPalette&) = delete;
  HPALETTE handle = nullptr;
};

}  // namespace k32base
