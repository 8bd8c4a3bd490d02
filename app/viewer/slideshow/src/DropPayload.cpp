#include "slideshow/DropPayload.h"

#include <cstring>

#include "appcore/FileKinds.h"
#include "platform/Paths.h"
#include "slideshow/OrderPaneHost.h"

namespace slideshow {

std::vector<uint8_t> MakeMoveSlidesBlock(const std::vector<std::string>& paths) {
  std::vector<uint8_t> block(kDropFilesHeaderSize, 0);
  block[0] = uint8_t(kDropFilesHeaderSize);  // little-endian offset of the first path
  for (const std::string& path : paths) {
    block.insert(block.end(), path.begin(), path.end());
    block.push_back(0);
  }
  block.push_back(0);
  return block;
}

bool ReadMoveSlidesBlock(std::span<const uint8_t> block, std::vector<std::string>& paths) {
  paths.clear();
  if (block.size() < kDropFilesHeaderSize) return false;
  const uint32_t offset = uint32_t(block[0]) | uint32_t(block[1]) << 8 | uint32_t(block[2]) << 16 |
                          uint32_t(block[3]) << 24;
  // A wide-character block (its flag at byte 16) is not ours.
  if (offset < kDropFilesHeaderSize || offset >= block.size() || block[16] != 0) return false;
  size_t at = offset;
  while (at < block.size() && block[at] != 0) {
    const void* end = std::memchr(block.data() + at, 0, block.size() - at);
    if (!end) return false;
    const size_t length = size_t(static_cast<const uint8_t*>(end) - (block.data() + at));
    paths.emplace_back(reinterpret_cast<const char*>(block.data() + at), length);
    at += length + 1;
  }
  return at < block.size();
}

int CDropPayload::ReadFiles(COrderPaneHost& host, const std::vector<std::string>& files) {
  Clear();
  for (const std::string& dropped : files) {
    std::string path = dropped;
    DWORD flags = 0;
    int kind = host.FileKind(path, &flags);
    std::string target;
    if ((flags & appcore::FILEKIND_F_SHORTCUT) && host.ShortcutTarget(path, target)) {
      path = target;
      flags = 0;
      kind = host.FileKind(path, &flags);
    }
    if (platform::HasExtension(path, "mid") || platform::HasExtension(path, "midi") || (flags & appcore::FILEKIND_F_RAW)) continue;
    if (kind == appcore::FILEKIND_IMAGE || kind == appcore::FILEKIND_VIDEO || kind == appcore::FILEKIND_AUDIO ||
        (flags & appcore::FILEKIND_F_SLIDESHOW))
      m_paths.push_back(path);
  }
  if (!m_paths.empty()) m_kind = kDropFiles;
  m_read = true;
  return m_kind;
}

}  // namespace slideshow
