/*
 * Converts a background setting to and from its fixed-size stored record: mode at offset 0, colour
 * at 4, picture path at 8 and folder path at 268.
 */
#include "appcore/BackgroundSetting.h"

#include <cstring>
#include "platform/ByteOrder.h"

namespace appcore {
namespace {

constexpr size_t kPathField = 260;

std::string ReadPath(const uint8_t* p) {
  const char* text = reinterpret_cast<const char*>(p);
  return std::string(text, strnlen(text, kPathField));
}

void WritePath(uint8_t* p, const std::string& text) {
  std::memset(p, 0, kPathField);
  std::memcpy(p, text.data(), std::min(text.size(), kPathField - 1));
}

}  // namespace

bool CBackgroundSetting::Load(std::span<const uint8_t> stored) {
  // A record of another size is refused before a field is touched, so the old setting survives.
  if (stored.size() != kStoredSize) return false;
  m_mode = static_cast<int32_t>(platform::LoadLE32(stored.data()));
  m_colour = platform::LoadLE32(stored.data() + 4) & 0x00FFFFFF;
  m_picture = ReadPath(stored.data() + 8);
  m_folder = ReadPath(stored.data() + 8 + kPathField);
  return true;
}

// A null buffer writes nothing and just answers the size needed.
UINT CBackgroundSetting::Save(uint8_t* buffer) const {
  if (buffer) {
    platform::StoreLE32(buffer, static_cast<uint32_t>(m_mode));
    platform::StoreLE32(buffer + 4, m_colour);
    WritePath(buffer + 8, m_picture);
    WritePath(buffer + 8 + kPathField, m_folder);
  }
  return kStoredSize;
}

}  // namespace appcore
