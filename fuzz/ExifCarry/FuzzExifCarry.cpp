// Reads the metadata segments of arbitrary bytes and carries segments into
// them, as every save does with a source photo and the file written from it.

#include <cstdint>
#include <string>

#include "FuzzFile.h"
#include "exifcarry/ExifCarry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFile in(data, size, ".jpg");
  const std::string segment = metadata::ReadMetadataSegments(in.Path());
  // The check a save makes before it writes, on the segments and on the
  // bytes taken as a run of segments.
  metadata::CanCarryExif(segment);
  metadata::CanCarryExif(std::string(reinterpret_cast<const char*>(data), size));
  // A fixed small segment into the input, and the input's own back into it.
  static const std::string kSegment("\xFF\xE1\x00\x0A" "Exif\0\0MM", 12);
  metadata::CarryMetadata(in.Path(), kSegment);
  if (!segment.empty()) metadata::CarryMetadata(in.Path(), segment);
  return 0;
}
