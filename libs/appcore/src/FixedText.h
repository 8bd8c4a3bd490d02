#pragma once
// Copying texts into the fixed buffers of the flat interfaces.

#include <cstddef>
#include <cstring>
#include <string_view>

namespace appcore::detail {

// Copies as much of `text` as fits into `buffer` (`size` bytes with its
// zero), never cutting a UTF-8 character; always ended by a zero.
inline void CopyToFixed(std::string_view text, char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  size_t n = std::min(text.size(), size - 1);
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace appcore::detail
