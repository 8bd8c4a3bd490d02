#include "appcommon/PrintMatching.h"

#include <cstdio>
#include <vector>

#include "platform/RegularFile.h"

namespace {

constexpr uint16_t kPrintMatchingTag = 0xC4A5;

uint16_t Read16(const uint8_t* p, bool little) {
  return little ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[0] << 8 | p[1]);
}
uint32_t Read32(const uint8_t* p, bool little) {
  return little ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The first directory of a TIFF structure names the tag.
bool TiffHasTag(std::span<const uint8_t> tiff) {
  if (tiff.size() < 8) return false;
  bool little;
  if (tiff[0] == 'I' && tiff[1] == 'I') little = true;
  else if (tiff[0] == 'M' && tiff[1] == 'M') little = false;
  else return false;
  if (Read16(tiff.data() + 2, little) != 42) return false;
  const uint32_t ifd = Read32(tiff.data() + 4, little);
  if (ifd < 8 || ifd > tiff.size() - 2) return false;
  const uint16_t count = Read16(tiff.data() + ifd, little);
  const size_t end = size_t(ifd) + 2 + size_t(count) * 12;
  if (end > tiff.size()) return false;
  for (uint16_t i = 0; i < count; ++i)
    if (Read16(tiff.data() + ifd + 2 + size_t(i) * 12, little) == kPrintMatchingTag) return true;
  return false;
}

}  // namespace

bool HasPrintMatchingBlock(std::span<const uint8_t> bytes) {
  if (bytes.size() >= 4 && ((bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M')))
    return TiffHasTag(bytes);
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return false;
  size_t at = 2;
  // Segments up to the start of the picture data; the EXIF one is APP1.
  while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
    const uint8_t marker = bytes[at + 1];
    if (marker == 0xDA || marker == 0xD9) break;
    const size_t length = size_t(bytes[at + 2]) << 8 | bytes[at + 3];
    if (length < 2 || at + 2 + length > bytes.size()) break;
    const std::span<const uint8_t> body = bytes.subspan(at + 4, length - 2);
    static constexpr uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (marker == 0xE1 && body.size() >= 6 && std::equal(kExif, kExif + 6, body.begin()))
      return TiffHasTag(body.subspan(6));
    at += 2 + length;
  }
  return false;
}

bool IsPimImageFile(const std::string& path) {
  // A FIFO or a device under a picture's name is not read.
  std::FILE* in = platform::OpenRegularFileStream(path.c_str());
  if (!in) return false;
  // The EXIF segment lies near the start: a JPEG segment is at most 64 KB.
  std::vector<uint8_t> head(256 * 1024);
  head.resize(std::fread(head.data(), 1, head.size(), in));
  std::fclose(in);
  return HasPrintMatchingBlock(head);
}
