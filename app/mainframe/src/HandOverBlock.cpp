#include "mainframe/HandOverBlock.h"

#include <cstring>

namespace handover {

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

}  // namespace handover
