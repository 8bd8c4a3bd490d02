#include "ExifThumbnail.h"

#include <cstring>

#include "FileSink.h"
#include "platform/ByteOrder.h"

namespace k32file {
namespace {

constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTypeRational = 5;

constexpr uint16_t kTagCompression = 0x0103;
constexpr uint16_t kTagXResolution = 0x011A;
constexpr uint16_t kTagYResolution = 0x011B;
constexpr uint16_t kTagResolutionUnit = 0x0128;
constexpr uint16_t kTagThumbnailOffset = 0x0201;
constexpr uint16_t kTagThumbnailLength = 0x0202;

constexpr uint16_t kCompressionJpeg = 6;
constexpr uint16_t kUnitInch = 2;
constexpr uint32_t kDefaultDpi = 72;

constexpr uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr size_t kEntryBytes = 12;

size_t IfdBytes(size_t entries) { return 2 + entries * kEntryBytes + 4; }

void Entry(std::vector<uint8_t>& out, uint16_t tag, uint16_t type, uint32_t count,
           uint32_t value) {
  platform::AppendLE16(out, tag);
  platform::AppendLE16(out, type);
  platform::AppendLE32(out, count);
  if (type == kTypeShort) {
    platform::AppendLE16(out, static_cast<uint16_t>(value));
    platform::AppendLE16(out, 0);
  } else {
    platform::AppendLE32(out, value);
  }
}

uint32_t Dpi(LONG resolution) {
  const long dpi = resolution > 0 ? ResolutionToDpi(resolution) : 0;
  return dpi > 0 ? static_cast<uint32_t>(dpi) : kDefaultDpi;
}

}  // namespace

std::vector<uint8_t> ExifThumbnailSegment(std::span<const uint8_t> thumbnailJpeg,
                                          LONG xResolution, LONG yResolution) {
  // Offsets count from the TIFF header, which follows the 6-byte EXIF header.
  constexpr size_t kIfd0Entries = 3, kIfd1Entries = 6;
  const uint32_t ifd0 = 8;
  const uint32_t ifd1 = ifd0 + static_cast<uint32_t>(IfdBytes(kIfd0Entries));
  const uint32_t rationals = ifd1 + static_cast<uint32_t>(IfdBytes(kIfd1Entries));
  const uint32_t thumbnail = rationals + 16;
  const size_t total = sizeof kExifHeader + thumbnail + thumbnailJpeg.size();
  if (thumbnailJpeg.empty() || total > kMaxSegmentPayload) return {};

  std::vector<uint8_t> out(kExifHeader, kExifHeader + sizeof kExifHeader);
  out.reserve(total);
  out.insert(out.end(), {'I', 'I'});
  platform::AppendLE16(out, 42);
  platform::AppendLE32(out, ifd0);

  const uint32_t xRes = rationals, yRes = rationals + 8;
  platform::AppendLE16(out, kIfd0Entries);
  Entry(out, kTagXResolution, kTypeRational, 1, xRes);
  Entry(out, kTagYResolution, kTypeRational, 1, yRes);
  Entry(out, kTagResolutionUnit, kTypeShort, 1, kUnitInch);
  platform::AppendLE32(out, ifd1);

  platform::AppendLE16(out, kIfd1Entries);
  Entry(out, kTagCompression, kTypeShort, 1, kCompressionJpeg);
  Entry(out, kTagXResolution, kTypeRational, 1, xRes);
  Entry(out, kTagYResolution, kTypeRational, 1, yRes);
  Entry(out, kTagResolutionUnit, kTypeShort, 1, kUnitInch);
  Entry(out, kTagThumbnailOffset, kTypeLong, 1, thumbnail);
  Entry(out, kTagThumbnailLength, kTypeLong, 1, static_cast<uint32_t>(thumbnailJpeg.size()));
  platform::AppendLE32(out, 0);

  platform::AppendLE32(out, Dpi(xResolution));
  platform::AppendLE32(out, 1);
  platform::AppendLE32(out, Dpi(yResolution));
  platform::AppendLE32(out, 1);
  out.insert(out.end(), thumbnailJpeg.begin(), thumbnailJpeg.end());
  return out;
}

}  // namespace k32file
