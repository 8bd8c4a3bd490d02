/*
 * Packs and unpacks 16- and 32-bit values byte by byte, so neither host byte order nor alignment
 * matters. The caller must provide 2 or 4 bytes at the pointer.
 */
#pragma once
// Big-endian fields of the navigation files.

#include <cstdint>

namespace kdvdrec::nav_bytes {

inline std::uint32_t Be16(const std::uint8_t* p) { return std::uint32_t{p[0]} << 8 | p[1]; }
inline std::uint32_t Be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
// Only the low 16 bits are stored: 0x12345 leaves 0x23 0x45.
inline void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

}  // namespace kdvdrec::nav_bytes
