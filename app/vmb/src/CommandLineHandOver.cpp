#include "vmbapp/CommandLineHandOver.h"

#include <cstring>

#include "vmbapp/VmbCommandLineInfo.h"

namespace vmbapp {

std::optional<std::string> MakeHandOverText(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) {
    if (a.find('"') != std::string::npos || a.find('\0') != std::string::npos) return std::nullopt;
    if (a.empty()) continue;
    if (!text.empty()) text += ' ';
    if (CVmbCommandLineInfo::IsSwitchArgument(a) && a.find(' ') == std::string::npos) {
      text += a;
    } else {
      text += '"';
      text += a;
      text += '"';
    }
    if (text.size() > kMaxHandOverText) return std::nullopt;
  }
  return text;
}

std::vector<uint8_t> MakeHandOverBlock(std::string_view text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

std::optional<std::string> ReadHandOverBlock(const COPYDATASTRUCT* block) {
  if (!block || block->cbData == 0) return std::nullopt;
  if (!block->lpData) return std::nullopt;
  // The text and its zero; a block longer than that is refused whole.
  if (block->cbData > kMaxHandOverText + 1) return std::nullopt;
  const char* data = static_cast<const char*>(block->lpData);
  const void* zero = std::memchr(data, 0, block->cbData);
  const size_t len = zero ? static_cast<size_t>(static_cast<const char*>(zero) - data) : block->cbData;
  return std::string(data, len);
}

}  // namespace vmbapp
