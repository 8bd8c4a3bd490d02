/*
 * Packs resource entries into one block of bytes and unpacks them again. The block is the magic, a
 * little-endian 32-bit entry count, then for each entry a 16-byte head (type, id, name length,
 * data length) followed by the name and the data without padding. WriteBlob and ReadBlob must
 * change together, since the layout is spelled out in both. ReadBlob copies no data: its entries
 * point into the bytes it was given, which must outlive them.
 */
#include "platform/ResourceBlob.h"

#include <cstring>
#include "platform/ByteOrder.h"

namespace platform::res {
namespace {

void PutU32(std::string& out, uint32_t v) {
  uint8_t bytes[4];
  StoreLE32(bytes, v);
  out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

uint32_t GetU32(const uint8_t* p) { return LoadLE32(p); }

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

std::string WriteBlob(const std::vector<BlobEntry>& entries) {
  std::string out(kBlobMagic, sizeof kBlobMagic);
  PutU32(out, static_cast<uint32_t>(entries.size()));
  for (const BlobEntry& e : entries) {
    PutU32(out, e.type);
    PutU32(out, e.id);
    PutU32(out, static_cast<uint32_t>(e.name.size()));
    PutU32(out, static_cast<uint32_t>(e.data.size()));
    out.append(e.name);
    out.append(reinterpret_cast<const char*>(e.data.data()), e.data.size());
  }
  return out;
}

// On failure out may still hold the entries read before the fault, so the caller must discard it.
bool ReadBlob(std::span<const uint8_t> bytes, std::vector<BlobEntry>& out, std::string* error) {
  out.clear();
  constexpr size_t kHeader = sizeof kBlobMagic + 4;
  if (bytes.size() < kHeader) return Fail(error, "resource block too short");
  if (std::memcmp(bytes.data(), kBlobMagic, sizeof kBlobMagic) != 0)
    return Fail(error, "not a resource block");
  // The count is checked before reserve uses it: with 40 bytes left after the header, at most 40 /
  // 16 = 2 entries are accepted.
  const uint32_t count = GetU32(bytes.data() + sizeof kBlobMagic);
  size_t pos = kHeader;
  // Every entry needs at least its 16-byte head, so a count beyond that is a lie.
  if (count > (bytes.size() - pos) / 16) return Fail(error, "resource entry count too large");
  out.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (bytes.size() - pos < 16) return Fail(error, "resource entry head cut short");
    BlobEntry e;
    e.type = GetU32(bytes.data() + pos);
    e.id = GetU32(bytes.data() + pos + 4);
    const uint32_t nameLen = GetU32(bytes.data() + pos + 8);
    const uint32_t dataLen = GetU32(bytes.data() + pos + 12);
    pos += 16;
    // Comparing with the bytes that remain, rather than adding nameLen to pos, cannot overflow;
    // pos never passes bytes.size(), so the subtraction cannot wrap.
    if (nameLen > bytes.size() - pos) return Fail(error, "resource entry name cut short");
    e.name = std::string_view(reinterpret_cast<const char*>(bytes.data() + pos), nameLen);
    pos += nameLen;
    if (dataLen > bytes.size() - pos) return Fail(error, "resource entry data cut short");
    e.data = bytes.subspan(pos, dataLen);
    pos += dataLen;
    out.push_back(e);
  }
  if (pos != bytes.size()) return Fail(error, "trailing bytes after the last resource entry");
  return true;
}

}  // namespace platform::res
