#pragma once
// The byte order of a TIFF structure and the field types shared by both
// interfaces. Bytes become numbers through platform/ByteOrder.h; what is
// here is only what depends on a structure's declared order.

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "kExifLib/kExifLib.h"
#include "platform/ByteOrder.h"

static_assert(std::endian::native == std::endian::little,
              "values are held in Intel order, which must be the host's");

namespace kexif {

constexpr int kIntel = 0;
constexpr int kMotorola = 1;

// Loads and stores in a structure's order (kIntel or kMotorola).
inline uint16_t Load16(const uint8_t* p, int order) { return platform::Load16(p, order == kMotorola); }
inline uint32_t Load32(const uint8_t* p, int order) { return platform::Load32(p, order == kMotorola); }
inline void Store16(uint8_t* p, uint16_t v, int order) {
  order == kMotorola ? platform::StoreBE16(p, v) : platform::StoreLE16(p, v);
}
inline void Store32(uint8_t* p, uint32_t v, int order) {
  order == kMotorola ? platform::StoreBE32(p, v) : platform::StoreLE32(p, v);
}
inline void Append16(std::vector<uint8_t>& out, uint16_t v, int order) {
  order == kMotorola ? platform::AppendBE16(out, v) : platform::AppendLE16(out, v);
}
inline void Append32(std::vector<uint8_t>& out, uint32_t v, int order) {
  order == kMotorola ? platform::AppendBE32(out, v) : platform::AppendLE32(out, v);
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

// Converts a value of `type` in place between the Intel order it is held in
// and `order` (the conversion is its own inverse): 16-bit and 32-bit units
// (rationals as two 32-bit numbers), doubles as one 64-bit number; 1-byte
// values stay as they are.
inline void SwapToOrder(uint8_t* p, size_t size, uint32_t type, int order) {
  if (order == kIntel) return;
  uint32_t unit = UnitSize(type);
  if (unit == 2) {
    for (size_t i = 0; i + 2 <= size; i += 2) std::swap(p[i], p[i + 1]);
  } else if (unit == 4 || type == KEXIF_TYPE_RATIONAL || type == KEXIF_TYPE_SRATIONAL) {
    for (size_t i = 0; i + 4 <= size; i += 4) {
      std::swap(p[i], p[i + 3]);
      std::swap(p[i + 1], p[i + 2]);
    }
  } else if (type == KEXIF_TYPE_DOUBLE) {
    for (size_t i = 0; i + 8 <= size; i += 8)
      for (int k = 0; k < 4; ++k) std::swap(p[i + k], p[i + 7 - k]);
  }
}

// The same for a value held in an entry's 4-byte field (units of 1, 2 or 4
// bytes only).
inline void SwapFieldToOrder(uint8_t* field, size_t size, uint32_t type, int order) {
  if (order == kIntel) return;
  const uint32_t unit = UnitSize(type);
  if (unit == 2) {
    std::swap(field[0], field[1]);
    if (size > 2) std::swap(field[2], field[3]);
  } else if (unit == 4) {
    std::swap(field[0], field[3]);
    std::swap(field[1], field[2]);
  }
}

// Tags whose values are kept as the file's bytes, never converted: IPTC
// records and image resources are byte streams whatever type they declare.
inline bool IsOpaqueTag(uint32_t tag) { return tag == KEXIF_TAG_IPTC_NAA || tag == KEXIF_TAG_IMAGE_RESOURCES; }

// The tags that Exif 2.2 places in the Exif IFD.
bool IsExifIfdTag(int tag);
// GPS tag numbers; in the search from an IFD they skip the Interoperability
// IFD, whose tags 1 and 2 share their numbers.
inline bool IsGpsTag(int tag) { return tag >= KEXIF_TAG_GPS_VERSION_ID && tag <= KEXIF_TAG_GPS_LAST; }

constexpr uint32_t kIdExif = KEXIF_ID_EXIF;
constexpr uint32_t kIdFpxr = 0x52585046;  // "FPXR"

}  // namespace kexif
