/*
 * Builds and reads the EXIF payload that carries a JPEG thumbnail. The building half works out all
 * offsets first and then appends directories, resolutions and thumbnail in exactly that order, so
 * layout and offsets have to change together. The reading half settles the byte order, follows the
 * link from the first directory to the second, takes the thumbnail's offset and length there and
 * hands those bytes to a JPEG marker scan. Both halves share the tag numbers and entry size, and
 * neither keeps state between calls.
 */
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

// A directory is a 2-byte count, its entries and a 4-byte link to the next one: 3 entries take 2 +
// 36 + 4 = 42 bytes, 6 take 78.
size_t IfdBytes(size_t entries) { return 2 + entries * kEntryBytes + 4; }

// The value field is four bytes wide whatever the type. A SHORT sits in its first two bytes and is
// padded with zeros; for a RATIONAL, which does not fit, `value` is the offset where it is stored.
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

// Anything below half a dot per inch rounds to 0 and so also becomes 72: 4999 gives the default,
// 5000 gives 1.
uint32_t Dpi(LONG resolution) {
  const long dpi = resolution > 0 ? ResolutionToDpi(resolution) : 0;
  return dpi > 0 ? static_cast<uint32_t>(dpi) : kDefaultDpi;
}

}  // namespace

std::vector<uint8_t> ExifThumbnailSegment(std::span<const uint8_t> thumbnailJpeg,
                                          LONG xResolution, LONG yResolution) {
  // Offsets count from the TIFF header, which follows the 6-byte EXIF header.
  constexpr size_t kIfd0Entries = 3, kIfd1Entries = 6;
  // With the sizes above, IFD0 is at 8, IFD1 at 8 + 42 = 50, the two resolutions at 50 + 78 = 128
  // and the thumbnail at 144.
  const uint32_t ifd0 = 8;
  const uint32_t ifd1 = ifd0 + static_cast<uint32_t>(IfdBytes(kIfd0Entries));
  const uint32_t rationals = ifd1 + static_cast<uint32_t>(IfdBytes(kIfd1Entries));
  const uint32_t thumbnail = rationals + 16;
  const size_t total = sizeof kExifHeader + thumbnail + thumbnailJpeg.size();
  // The fixed part takes 6 + 144 = 150 bytes, so the largest thumbnail that fits has 65533 - 150 =
  // 65383 bytes.
  if (thumbnailJpeg.empty() || total > kMaxSegmentPayload) return {};

  std::vector<uint8_t> out(kExifHeader, kExifHeader + sizeof kExifHeader);
  out.reserve(total);
  // "II" announces little-endian numbers and has to agree with the AppendLE calls used throughout.
  out.insert(out.end(), {'I', 'I'});
  platform::AppendLE16(out, 42);
  platform::AppendLE32(out, ifd0);

  // Both directories point at the same two resolutions, each a 4-byte numerator and a 4-byte
  // denominator.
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
  // A zero link ends the chain of directories.
  platform::AppendLE32(out, 0);

  // These four numbers have to land at `rationals`, and the JPEG bytes right behind them at
  // `thumbnail`.
  platform::AppendLE32(out, Dpi(xResolution));
  platform::AppendLE32(out, 1);
  platform::AppendLE32(out, Dpi(yResolution));
  platform::AppendLE32(out, 1);
  out.insert(out.end(), thumbnailJpeg.begin(), thumbnailJpeg.end());
  return out;
}

}  // namespace k32file

namespace k32file {
namespace {

// Reads numbers at offsets counted from the TIFF header. A read that would pass the end returns
// false and leaves the output alone.
struct TiffReader {
  std::span<const uint8_t> tiff;
  bool little = true;
  bool U16(size_t at, uint16_t* v) const {
    // Subtracting from the size, instead of adding to `at`, keeps a huge offset from wrapping
    // round and passing the test.
    if (at > tiff.size() || tiff.size() - at < 2) return false;
    *v = little ? uint16_t(tiff[at] | tiff[at + 1] << 8) : uint16_t(tiff[at] << 8 | tiff[at + 1]);
    return true;
  }
  bool U32(size_t at, uint32_t* v) const {
    if (at > tiff.size() || tiff.size() - at < 4) return false;
    const uint8_t* b = tiff.data() + at;
    *v = little ? uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24
                : uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
    return true;
  }
  // The value of a SHORT or LONG entry with one value.
  bool Value(size_t entry, uint32_t* v) const {
    uint16_t type = 0, shortValue = 0;
    if (!U16(entry + 2, &type)) return false;
    // A SHORT fills the first two value bytes, so it cannot be read as a LONG: in big-endian order
    // a 5 would come out as 0x00050000.
    if (type == kTypeShort && U16(entry + 8, &shortValue)) {
      *v = shortValue;
      return true;
    }
    return type == kTypeLong && U32(entry + 8, v);
  }
};

// The frame header of a JPEG stream: lines, samples a line and components.
bool JpegFrameSize(std::span<const uint8_t> jpeg, LONG* width, LONG* height, LONG* components) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return false;
  size_t at = 2;
  // `at` stands on a marker's 0xFF; the marker and its length need four bytes.
  while (at + 4 <= jpeg.size()) {
    if (jpeg[at] != 0xFF) return false;
    const uint8_t marker = jpeg[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    // The length counts its own two bytes but not the marker, so less than 2 is malformed.
    const size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
    if (length < 2 || jpeg.size() - at - 2 < length) return false;
    // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
    // coding conditions).
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // Eight bytes from the length field reach up to at + 9, the last byte read below.
      if (length < 8) return false;
      *height = LONG(jpeg[at + 5]) << 8 | jpeg[at + 6];
      *width = LONG(jpeg[at + 7]) << 8 | jpeg[at + 8];
      *components = jpeg[at + 9];
      return *width > 0 && *height > 0 && *components > 0;
    }
    if (marker == 0xDA || marker == 0xD9) return false;  // scan data before any frame
    at += 2 + length;
  }
  return false;
}

}  // namespace

bool ExifThumbnailSize(std::span<const uint8_t> app1, LONG* width, LONG* height, LONG* components) {
  // The 8 extra bytes are the TIFF header, so the byte order marks can be read without a further
  // check.
  if (app1.size() < sizeof kExifHeader + 8 || std::memcmp(app1.data(), kExifHeader, sizeof kExifHeader) != 0)
    return false;
  TiffReader r{app1.subspan(sizeof kExifHeader)};
  if (r.tiff[0] == 'M' && r.tiff[1] == 'M')
    r.little = false;
  else if (r.tiff[0] != 'I' || r.tiff[1] != 'I')
    return false;
  uint16_t magic = 0, entries = 0;
  uint32_t ifd0 = 0, ifd1 = 0;
  if (!r.U16(2, &magic) || magic != 42 || !r.U32(4, &ifd0) || !r.U16(ifd0, &entries)) return false;
  // The link stands right after IFD0's entries: with 3 entries at offset 8 it is at 8 + 2 + 36 =
  // 46. `entries` holds IFD0's count up to here and IFD1's afterwards. A link back to IFD0 is
  // refused, as it leads to no thumbnail directory.
  if (!r.U32(size_t(ifd0) + 2 + size_t(entries) * kEntryBytes, &ifd1) || ifd1 == 0 || ifd1 == ifd0 ||
      !r.U16(ifd1, &entries))
    return false;
  uint32_t offset = 0, length = 0;
  for (size_t i = 0; i < entries; ++i) {
    const size_t entry = size_t(ifd1) + 2 + i * kEntryBytes;
    uint16_t tag = 0;
    // A count larger than the data ends here, at the first entry outside the payload.
    if (!r.U16(entry, &tag)) return false;
    if (tag == kTagThumbnailOffset && !r.Value(entry, &offset)) return false;
    if (tag == kTagThumbnailLength && !r.Value(entry, &length)) return false;
  }
  // Zero also means that the tag was not found.
  if (offset == 0 || length == 0 || offset > r.tiff.size() || r.tiff.size() - offset < length) return false;
  return JpegFrameSize(r.tiff.subspan(offset, length), width, height, components);
}

}  // namespace k32file
