#pragma once
// The transform engine over image buffers of the buffer library
// (k32Base/k32Base.h): callbacks whose handles are buffer handles, and the
// explicit mapping between the image type codes that travel beside buffers
// and the engine's own buffer type codes.

#include "k32Base/k32Base.h"
#include "ktx/ktx.h"

namespace ktx {

// Engine type codes that the callbacks report.
constexpr int kTypeRgb = 1;        // 24-bit colour, three 8-bit channels
constexpr int kTypeRgba = 2;       // 32-bit, four 8-bit channels
constexpr int kTypeRgb48 = 4;      // three 16-bit channels
constexpr int kTypeRgba64 = 8;     // four 16-bit channels
constexpr int kTypeIndexed = 64;   // 8-bit with a palette
constexpr int kTypeGrey = 1024;    // 8-bit grey (also masks)
constexpr int kTypeGrey16 = 4096;  // 16-bit grey

// The engine type of an image type code; 0 when the engine has none for it
// (1-bit, 4-bit and 5-5-5 pictures).
int EngineTypeOf(DWORD imageType);

// Callbacks over buffer handles (KTXHANDLE = HBUF32). The table is shared and
// never changes.
TransformCallbacks* BufferCallbacks();

}  // namespace ktx
