#pragma once
// Byte-order helpers and the TIFF field types shared by both interfaces.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "kExifLib/kExifLib.h"

static_assert(std::endian::native == std::endian::little,
              "values are held in Intel order, which must be the host's");

namespace kexif {

constexpr int kIntel = 0;
constexpr int kMotorola = 1;

inline uint16_t Get16(const uint8_t* p, int order) {
  return order == kIntel ? static_cast<uint16_t>(p[0] | (p[1] << 8))
                         : static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t Get32(const uint8_t* p, int order) {
  return order == kIntel
             ? (uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24))
             : ((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]});
}
inline uint16_t GetBE16(const uint8_t* p) { return Get16(p, kMotorola); }
inline uint32_t GetBE32(const uint8_t* p) { return Get32(p, kMotorola); }
inline uint16_t Host16(const uint8_t* p) { return Get16(p, kIntel); }
inline uint32_t Host32(const uint8_t* p) { return Get32(p, kIntel); }
inline void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Append16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Append32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void AppendBE16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
inline void AppendBE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Size of one unit of a TIFF field type (1..12), 0 for an unknown type.
inline uint32_t UnitSize(uint32_t type) { return type > 12 ? 0 : KEXIF_TYPE_SIZE(static_cast<int>(type)); }

// Whether a value of this type and count sits in the entry's 4-byte field.
inline bool IsInline(uint32_t type, uint64_t count) {
  switch (UnitSize(type)) {
    case 1: return count <= 4;
    case 2: return count <= 2;
    case 4: return count <= 1;
    default: return false;
  }
}

// Converts a value of `type` in place from the file's order to the host's:
// 16-bit and 32-bit units (rationals as two 32-bit numbers), doubles as one
// 64-bit number; 1-byte values stay as they are.
inline void ToHostOrder(uint8_t* p, size_t size, uint32_t type, int order) {
  if (order == kIntel) return;
  uint32_t unit = UnitSize(type);
  if (unit == 2) {
    for (size_t i = 0; i + 2 <= size; i += 2) std::swap(p[i], p[i + 1]);
  } else if (unit == 4 || type == 5 || type == 10) {
    for (size_t i = 0; i + 4 <= size; i += 4) {
      std::swap(p[i], p[i + 3]);
      std::swap(p[i + 1], p[i + 2]);
    }
  } else if (type == 12) {
    for (size_t i = 0; i + 8 <= size; i += 8)
      for (int k = 0; k < 4; ++k) std::swap(p[i + k], p[i + 7 - k]);
  }
}

// The tags that Exif 2.2 places in the Exif IFD.
bool IsExifIfdTag(int tag);

constexpr uint32_t kIdExif = 0x66697845;  // "Exif" read as a little-endian number
constexpr uint32_t kIdFpxr = 0x52585046;  // "FPXR"

}  // namespace kexif
