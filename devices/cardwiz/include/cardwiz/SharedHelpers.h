#pragma once
// Small helpers the transfer wizard's pages share.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cardwiz/CameraSettings.h"

namespace cardwiz {

// The pixels of a packed DIB (header first, then the colour table): after
// the header and the table (2 entries at 1 bit, the used-colour count at 4
// and 8 bits, where 0 is first set to 16 or 256 in the header, the used
// count at 16, 24 and 32 bits; 4 bytes an entry). Null for other depths or
// when the header or the table does not fit `size`.
uint8_t* DibPixelAddress(uint8_t* dib, size_t size);

// A camera's picture: a bitmap file ("BM" header of 14 bytes) read as the
// packed DIB after its header. Its length is the header's size field less
// 14, bounded by what the file holds; false (and nothing) when the file
// cannot be read, is no bitmap, or the DIB's header and colour table do not
// fit.
bool ReadCameraBitmap(const std::string& path, std::vector<uint8_t>& dib);

// What the confirmation before clearing names as the source: the source
// folder when one was chosen, a camera's name for a camera type "WIA_..."
// (the source cannot be changed then), else the root of the drive; cut to
// 25 characters for display and put into the line's "%s".
struct ClearSourceLine {
  std::string text;
  bool canChooseSource = true;
};
ClearSourceLine MakeClearSourceLine(const std::string& format, const CCameraSettings& settings,
                                    const std::function<std::string(int drive)>& driveRoot);

}  // namespace cardwiz
