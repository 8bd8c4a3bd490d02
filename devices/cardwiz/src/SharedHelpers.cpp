/*
 * Locates the pixels of a packed DIB, loads a bitmap file as such a DIB, and builds the text
 * naming the source to be cleared. The loader strips the 14-byte file header and accepts the rest
 * only if the pixel locator finds a usable header and colour table in it. The source line is
 * independent of both and works from the settings alone.
 */
#include "cardwiz/SharedHelpers.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "cardwiz/MediaKinds.h"
#include "platform/ByteOrder.h"
#include "platform/RegularFile.h"

namespace cardwiz {

namespace {
constexpr size_t kShownSourceLength = 25;
}  // namespace

// Returns a pointer into the caller's buffer, or null for a short header, an unlisted bit depth or
// a colour table that runs past `size`.
uint8_t* DibPixelAddress(uint8_t* dib, size_t size) {
  if (!dib || size < 40) return nullptr;
  const uint32_t headerSize = platform::LoadLE32(dib);
  if (headerSize < 40 || headerSize > size) return nullptr;
  const uint16_t bits = platform::LoadLE16(dib + 14);
  uint32_t used = platform::LoadLE32(dib + 32);
  uint64_t entries = 0;
  switch (bits) {
    case 1: entries = 2; break;
    case 4:
    case 8:
      if (used == 0) {
        used = bits == 4 ? 16 : 256;
        // Zero means a full table; the real count is written back, so the caller's header changes
        // too.
        platform::StoreLE32(dib + 32, used);
      }
      entries = used;
      break;
    case 16:
    case 24:
    case 32: entries = used; break;
    default: return nullptr;
  }
  // Table entries take 4 bytes each: a 40-byte header at 8 bits with 256 entries puts the pixels
  // at 40 + 1024 = 1064. The 64-bit sum cannot wrap on a huge count.
  const uint64_t offset = headerSize + entries * 4;
  if (offset > size) return nullptr;
  return dib + offset;
}

// `dib` is filled only on success and is left empty on every failure.
bool ReadCameraBitmap(const std::string& path, std::vector<uint8_t>& dib) {
  dib.clear();
  constexpr size_t kFileHeader = 14;
  // A FIFO or a device under a picture's name is not opened.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(platform::OpenRegularFileStream(path.c_str()), &std::fclose);
  if (!in) return false;
  uint8_t header[kFileHeader];
  if (std::fread(header, kFileHeader, 1, in.get()) != 1 || header[0] != 'B' || header[1] != 'M') return false;
  const uint64_t declared = uint64_t{header[2]} | uint64_t{header[3]} << 8 | uint64_t{header[4]} << 16 |
                            uint64_t{header[5]} << 24;
  if (declared <= kFileHeader) return false;
  if (fseeko(in.get(), 0, SEEK_END) != 0) return false;
  const off_t end = ftello(in.get());
  if (end < static_cast<off_t>(kFileHeader)) return false;
  // The smaller of declared and real size counts: 1078 declared but 1000 present reads 986 bytes.
  // Both are at least 14 here, so the subtraction cannot wrap.
  const uint64_t length = std::min(declared, static_cast<uint64_t>(end)) - kFileHeader;
  std::vector<uint8_t> data(static_cast<size_t>(length));
  if (fseeko(in.get(), static_cast<off_t>(kFileHeader), SEEK_SET) != 0) return false;
  if (length != 0 && std::fread(data.data(), static_cast<size_t>(length), 1, in.get()) != 1) return false;
  if (!DibPixelAddress(data.data(), data.size())) return false;
  dib = std::move(data);
  return true;
}

// A chosen folder comes first, then a "WIA_" camera in any letter case, then the drive's root.
ClearSourceLine MakeClearSourceLine(const std::string& format, const CCameraSettings& settings,
                                    const std::function<std::string(int drive)>& driveRoot) {
  ClearSourceLine line;
  std::string source;
  if (settings.sourceFolderSelection != 0) {
    source = settings.sourceFolder;
  } else if (settings.cameraType.size() >= 4 && strncasecmp(settings.cameraType.c_str(), "WIA_", 4) == 0) {
    source = settings.cameraType.substr(4);
    line.canChooseSource = false;
  } else {
    source = driveRoot ? driveRoot(settings.drive) : std::string();
  }
  source = ShortenPathForDisplay(source, kShownSourceLength);
  // The line's own text holds one "%s"; nothing else in it is a format.
  const size_t at = format.find("%s");
  line.text = at == std::string::npos ? format : format.substr(0, at) + source + format.substr(at + 2);
  return line;
}

}  // namespace cardwiz
