#include "exifcarry/ExifCarry.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "kExifLib/kExifLib.h"

namespace metadata {

namespace {

constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kApp1 = 0xE1;
constexpr size_t kSegmentHead = 4;    // marker and length
constexpr size_t kLargestPayload = 0xFFFF - 2;

// The orientation tag, where there is one, says "as stored".
bool MarkUpright(EXIFHANDLE h) {
  EXIFTAGVALUE v{};
  if (kExifGetTag(h, KEXIF_TAG_ORIENTATION, &v, 0) != 0) return true;
  std::free(v.data);
  uint16_t upright = 1;
  EXIFTAGVALUE one{KEXIF_TYPE_SHORT, 1, &upright};
  return kExifSetTag(h, KEXIF_TAG_ORIENTATION, &one, 0) == 0;
}

}  // namespace

std::string ReadExifSegment(const std::string& path) {
  REXIFHANDLE h = kRExifBeginRead(path.c_str());
  if (!h) return {};
  EXIFBLOCK block{};
  std::string segment;
  if (kRExifGetExifMarker(h, &block) == 0 && block.data && block.size <= kLargestPayload) {
    const size_t length = block.size + 2;
    segment = {static_cast<char>(kMarker), static_cast<char>(kApp1), static_cast<char>(length >> 8),
               static_cast<char>(length & 0xFF)};
    segment.append(reinterpret_cast<const char*>(block.data), block.size);
  }
  std::free(block.data);
  kRExifEndRead(h);
  return segment;
}

bool InsertExifSegment(const std::string& target, const std::string& segment, bool upright) {
  if (segment.size() <= kSegmentHead || static_cast<unsigned char>(segment[0]) != kMarker ||
      static_cast<unsigned char>(segment[1]) != kApp1)
    return false;
  EXIFHANDLE h = kExifLoadFile(target.c_str());
  if (!h) return false;
  bool ok = false;
  if (kExifGetFileFormat(h) == KEXIF_FILE_JPEG) {
    kExifRemoveMarker(h, kApp1, -1);  // every EXIF segment the target had
    const size_t size = segment.size() - kSegmentHead;
    EXIFBLOCK block{static_cast<unsigned char*>(std::malloc(size)), static_cast<uint32_t>(size)};
    if (block.data) {
      std::memcpy(block.data, segment.data() + kSegmentHead, size);
      // The library takes the bytes over when it accepts them.
      ok = kExifInsertExifMarker(h, &block) == 0 && (!upright || MarkUpright(h)) &&
           kExifSaveFile(h, target.c_str()) == 0;
      std::free(block.data);
    }
  }
  kExifDestroy(h);
  return ok;
}

bool CanCarryExif(const std::string& segments) {
  for (size_t at = 0; at + kSegmentHead <= segments.size();) {
    const auto* s = reinterpret_cast<const unsigned char*>(segments.data() + at);
    const size_t length = (size_t{s[2]} << 8) | s[3];
    if (s[0] != kMarker || length < 2 || at + 2 + length > segments.size()) return true;  // no segments
    const size_t payload = length - 2;
    if (s[1] == kApp1 && payload >= 6 && std::memcmp(s + kSegmentHead, "Exif\0\0", 6) == 0) {
      EXIFBLOCK block{const_cast<unsigned char*>(s + kSegmentHead), static_cast<uint32_t>(payload)};
      if (kExifCheckExifMarker(&block) != 0) return false;
    }
    at += 2 + length;
  }
  return true;
}

}  // namespace metadata
