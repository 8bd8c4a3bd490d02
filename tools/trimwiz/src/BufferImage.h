#pragma once
// Buffers as packed DIBs and display images.

#include <cstdint>
#include <vector>

#include <wx/image.h>

#include "k32Base/k32Base.h"

namespace trimwiz {

// The buffer as a packed DIB of exactly its own length.
bool BufferToDib(HBUF32 buffer, std::vector<uint8_t>& packed);
// The buffer as an image for the screen (not IsOk() on failure).
wxImage BufferToImage(HBUF32 buffer);

}  // namespace trimwiz
