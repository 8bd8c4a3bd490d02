#pragma once
// Big-endian fields of the packs the multiplexer and the VOB writer fill.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kdvdrec::mux_bytes {

inline void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v >> 16);
  Put16(p + 2, v & 0xFFFF);
}

// The next i >= from with data[i..i+3] = 00 00 01 xx (the code byte inside
// the data); size when there is none.
inline std::size_t NextStartCode(const std::uint8_t* data, std::size_t size, std::size_t from) {
  std::size_t i = from;
  while (i + 3 < size) {
    const void* one = std::memchr(data + i + 2, 1, size - 1 - (i + 2));
    if (!one) return size;
    const std::size_t at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(one) - data) - 2;
    if (data[at] == 0 && data[at + 1] == 0) return at;
    i = at + 1;
  }
  return size;
}

}  // namespace kdvdrec::mux_bytes
