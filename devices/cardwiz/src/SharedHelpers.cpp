#include "cardwiz/SharedHelpers.h"

#include <strings.h>

#include "cardwiz/MediaKinds.h"
#include "platform/ByteOrder.h"

namespace cardwiz {

namespace {
constexpr size_t kShownSourceLength = 25;
}  // namespace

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
        platform::StoreLE32(dib + 32, used);
      }
      entries = used;
      break;
    case 16:
    case 24:
    case 32: entries = used; break;
    default: return nullptr;
  }
  const uint64_t offset = headerSize + entries * 4;
  if (offset > size) return nullptr;
  return dib + offset;
}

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
