/*
 * Moves EXIF data from one JPEG file to another without touching the compressed picture.
 * ReadExifSegment returns the whole segment, marker and length included, so that InsertExifSegment
 * can splice it in as it stands. Both rely on HeaderSegments to split the bytes before the picture
 * data, and give up when that fails.
 */
#include "metadata/ExifCarry.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/ByteOrder.h"

namespace metadata {

namespace {

constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kSoi = 0xD8;
constexpr uint8_t kSos = 0xDA;
constexpr uint8_t kApp0 = 0xE0;
constexpr uint8_t kApp1 = 0xE1;
constexpr uint64_t kLargestJpeg = uint64_t{1} << 30;

struct Segment {
  uint8_t marker;
  size_t start;  // of the marker
  size_t end;    // past the segment
};

bool IsExif(std::span<const uint8_t> bytes, const Segment& s) {
  static constexpr char kExif[] = "Exif\0";  // "Exif" and two zero bytes
  // Two marker bytes, two length bytes and the six of the signature make 10; the size test must
  // come first to keep memcmp inside the segment.
  return s.marker == kApp1 && s.end - s.start >= 4 + 6 && std::memcmp(&bytes[s.start + 4], kExif, 6) == 0;
}

// The segments before the picture data; nothing when the file is not a
// JPEG file or a length runs past its end.
std::optional<std::vector<Segment>> HeaderSegments(std::span<const uint8_t> bytes) {
  platform::ByteReader r(bytes, true);
  if (r.U8() != kMarker || r.U8() != kSoi || !r.Ok()) return std::nullopt;
  std::vector<Segment> out;
  while (r.Ok()) {
    const size_t start = r.Position();
    if (r.U8() != kMarker) return std::nullopt;
    uint8_t marker = r.U8();
    while (marker == kMarker && r.Ok()) marker = r.U8();  // fill bytes
    if (!r.Ok()) return std::nullopt;
    if (marker == kSos) return out;
    const uint16_t length = r.U16();
    // The stored length counts its own two bytes: 16 means 14 more to skip, and less than 2 is
    // malformed.
    if (!r.Ok() || length < 2 || !r.Skip(length - 2u)) return std::nullopt;
    out.push_back({marker, start, r.Position()});
  }
  return std::nullopt;
}

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace

std::string ReadExifSegment(const std::string& path) {
  std::string bytes;
  std::error_code ec;
  if (!platform::ReadWholeFile(path, bytes, ec, kLargestJpeg)) return {};
  const auto segments = HeaderSegments(Bytes(bytes));
  if (!segments) return {};
  for (const Segment& s : *segments)
    if (IsExif(Bytes(bytes), s)) return bytes.substr(s.start, s.end - s.start);
  return {};
}

bool InsertExifSegment(const std::string& target, const std::string& segment) {
  std::string to;
  std::error_code ec;
  if (segment.empty() || !platform::ReadWholeFile(target, to, ec, kLargestJpeg)) return false;
  const auto segments = HeaderSegments(Bytes(to));
  if (!segments) return false;
  std::string out = to.substr(0, 2);  // SOI
  size_t copied = 2;
  bool inserted = false;
  for (const Segment& s : *segments) {
    // The new segment goes in after the leading APP0 segments. With APP0, old EXIF and a table,
    // the output is APP0, new EXIF, table, as the old EXIF is dropped below.
    if (!inserted && s.marker != kApp0) {
      out += segment;
      inserted = true;
    }
    if (!IsExif(Bytes(to), s)) out.append(to, s.start, s.end - s.start);
    copied = s.end;
  }
  if (!inserted) out += segment;
  // copied is the end of the last header segment, so this takes the picture data and whatever
  // follows it.
  out.append(to, copied, std::string::npos);
  return platform::WriteFileAtomic(target, std::string_view(out), ec);
}

}  // namespace metadata
