#pragma once
// The EXIF segment (APP1) that carries a JPEG-compressed thumbnail.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/WinTypes.h"

namespace k32file {

// Largest payload of a JPEG marker segment.
constexpr size_t kMaxSegmentPayload = 65533;

// The APP1 payload ("Exif\0\0", a little-endian TIFF header, IFD0 with the
// picture's resolution and IFD1 pointing at the thumbnail, then the
// thumbnail's bytes). Resolutions are dpi x 10000, 0 for 72 dpi. Empty when
// it would not fit in one segment.
std::vector<uint8_t> ExifThumbnailSegment(std::span<const uint8_t> thumbnailJpeg,
                                          LONG xResolution, LONG yResolution);

// The size of the JPEG thumbnail an EXIF APP1 payload carries (the payload
// as above, from "Exif\0\0"), in either byte order. Every offset and length
// is checked against the payload; false when there is no readable one.
bool ExifThumbnailSize(std::span<const uint8_t> app1, LONG* width, LONG* height, LONG* components);

}  // namespace k32file
