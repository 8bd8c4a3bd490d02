#pragma once
// Big-endian fields of the packs the multiplexer and the VOB writer fill.

#include <cstdint>

namespace kdvdrec::mux_bytes {

inline void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v >> 16);
  Put16(p + 2, v & 0xFFFF);
}

}  // namespace kdvdrec::mux_bytes
