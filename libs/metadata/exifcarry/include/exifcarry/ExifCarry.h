#pragma once
// Carrying a JPEG picture's EXIF segment over to a JPEG file written from
// it, so that a converted or resized photo keeps its shooting data.

#include <string>

namespace metadata {

// The EXIF segment (APP1 "Exif", marker and length included) of a JPEG
// file; empty when the file is not a JPEG file or holds none.
std::string ReadExifSegment(const std::string& path);

// Puts `segment` into JPEG file `target` after its JFIF segment, in place
// of any EXIF segment the target had; the target is replaced in one step.
// With `upright` the target's picture was turned as the photo's orientation
// tag said, so the carried tag is made to say "as stored" (1). False when
// the target is not a JPEG file or cannot be written (it is then unchanged).
bool InsertExifSegment(const std::string& target, const std::string& segment, bool upright = false);

// Whether the EXIF data among `segments` (a photo's segments as read for
// carrying, one after the other, marker and length included) can be
// carried into a picture written from the photo. False when an EXIF segment
// is there that cannot be read: a save then says so before it writes,
// rather than write the picture without it.
bool CanCarryExif(const std::string& segments);

}  // namespace metadata
