#include "platform/HiveFile.h"

#include <algorithm>
#include <set>
#include <zlib.h>

#include "platform/TextCodec.h"

namespace platform::hive {
namespace {

constexpr char kMagic[8] = {'V', 'M', 'B', 'H', 'I', 'V', 'E', 0x1A};
constexpr size_t kHeaderSize = 20;
// Smallest records: a value with an empty name and no data; a key with a
// one-byte name, no values and no sub-keys.
constexpr size_t kMinValueRecord = 2 + 4 + 4;
constexpr size_t kMinKeyRecord = 2 + 1 + 4 + 4;

struct NoCaseLess {
  bool operator()(std::string_view a, std::string_view b) const {
    return CompareNoCase(a, b) < 0;
  }
};

class Reader {
 public:
  explicit Reader(std::string_view bytes) : b_(bytes) {}
  size_t Left() const { return b_.size() - pos_; }
  bool U16(uint32_t& v) {
    if (Left() < 2) return false;
    v = Byte(0) | (Byte(1) << 8);
    pos_ += 2;
    return true;
  }
  bool U32(uint32_t& v) {
    if (Left() < 4) return false;
    v = Byte(0) | (Byte(1) << 8) | (Byte(2) << 16) | (static_cast<uint32_t>(Byte(3)) << 24);
    pos_ += 4;
    return true;
  }
  bool Bytes(size_t n, std::string& out) {
    if (Left() < n) return false;
    out.assign(b_.substr(pos_, n));
    pos_ += n;
    return true;
  }

 private:
  uint32_t Byte(size_t i) const { return static_cast<uint8_t>(b_[pos_ + i]); }
  std::string_view b_;
  size_t pos_ = 0;
};

void PutU16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool ReadKey(Reader& r, Key& key, int depth, bool isRoot, std::string& error) {
  if (depth > kMaxDepth) {
    error = "keys nested too deep";
    return false;
  }
  uint32_t nameLen = 0;
  if (!r.U16(nameLen) || !r.Bytes(nameLen, key.name)) {
    error = "key name runs past the end";
    return false;
  }
  key.name = ToUtf8Lenient(key.name);
  if (!isRoot && (key.name.empty() || key.name.size() > kMaxKeyNameBytes ||
                  key.name.find('\\') != std::string::npos)) {
    error = "bad key name";
    return false;
  }
  uint32_t valueCount = 0;
  if (!r.U32(valueCount) || valueCount > r.Left() / kMinValueRecord) {
    error = "value count beyond the file";
    return false;
  }
  std::set<std::string, NoCaseLess> seen;
  key.values.reserve(valueCount);
  for (uint32_t i = 0; i < valueCount; ++i) {
    Value v;
    uint32_t len = 0, dataLen = 0;
    if (!r.U16(len) || !r.Bytes(len, v.name) || !r.U32(v.type) || !r.U32(dataLen) ||
        !r.Bytes(dataLen, v.data)) {
      error = "value runs past the end";
      return false;
    }
    v.name = ToUtf8Lenient(v.name);
    if (v.name.size() > kMaxValueNameBytes || !seen.insert(v.name).second) {
      error = "bad or repeated value name";
      return false;
    }
    key.values.push_back(std::move(v));
  }
  uint32_t subCount = 0;
  if (!r.U32(subCount) || subCount > r.Left() / kMinKeyRecord) {
    error = "sub-key count beyond the file";
    return false;
  }
  key.subkeys.reserve(subCount);
  for (uint32_t i = 0; i < subCount; ++i) {
    auto sub = std::make_unique<Key>();
    if (!ReadKey(r, *sub, depth + 1, false, error)) return false;
    key.subkeys.push_back(std::move(sub));
  }
  // Sub-keys are kept sorted without case; a file may hold them in any order
  // but never twice.
  std::stable_sort(key.subkeys.begin(), key.subkeys.end(), [](const auto& a, const auto& b) {
    return CompareNoCase(a->name, b->name) < 0;
  });
  for (size_t i = 1; i < key.subkeys.size(); ++i) {
    if (EqualsNoCase(key.subkeys[i - 1]->name, key.subkeys[i]->name)) {
      error = "repeated sub-key name";
      return false;
    }
  }
  return true;
}

void WriteKey(std::string& out, const Key& key) {
  PutU16(out, static_cast<uint32_t>(key.name.size()));
  out += key.name;
  PutU32(out, static_cast<uint32_t>(key.values.size()));
  for (const Value& v : key.values) {
    PutU16(out, static_cast<uint32_t>(v.name.size()));
    out += v.name;
    PutU32(out, v.type);
    PutU32(out, static_cast<uint32_t>(v.data.size()));
    out += v.data;
  }
  PutU32(out, static_cast<uint32_t>(key.subkeys.size()));
  for (const auto& sub : key.subkeys) WriteKey(out, *sub);
}

uint32_t Crc32(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes lengths as uInt: feed large payloads in pieces.
  while (!bytes.empty()) {
    const size_t n = std::min<size_t>(bytes.size(), 1u << 30);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(n));
    bytes.remove_prefix(n);
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace

Key* Key::FindSubkey(std::string_view n) const {
  auto it = std::lower_bound(subkeys.begin(), subkeys.end(), n,
                             [](const auto& k, std::string_view x) { return CompareNoCase(k->name, x) < 0; });
  if (it != subkeys.end() && EqualsNoCase((*it)->name, n)) return it->get();
  return nullptr;
}

const Value* Key::FindValue(std::string_view n) const {
  for (const Value& v : values)
    if (EqualsNoCase(v.name, n)) return &v;
  return nullptr;
}

Value* Key::FindValue(std::string_view n) {
  return const_cast<Value*>(static_cast<const Key*>(this)->FindValue(n));
}

Key* Key::AddSubkey(std::string n) {
  auto it = std::lower_bound(subkeys.begin(), subkeys.end(), n,
                             [](const auto& k, std::string_view x) { return CompareNoCase(k->name, x) < 0; });
  auto sub = std::make_unique<Key>();
  sub->name = std::move(n);
  return subkeys.insert(it, std::move(sub))->get();
}

bool Key::RemoveSubkey(std::string_view n) {
  auto it = std::find_if(subkeys.begin(), subkeys.end(),
                         [&](const auto& k) { return EqualsNoCase(k->name, n); });
  if (it == subkeys.end()) return false;
  subkeys.erase(it);
  return true;
}

bool Key::RemoveValue(std::string_view n) {
  auto it = std::find_if(values.begin(), values.end(),
                         [&](const Value& v) { return EqualsNoCase(v.name, n); });
  if (it == values.end()) return false;
  values.erase(it);
  return true;
}

void Key::SetValue(std::string_view n, DWORD type, std::string data) {
  if (Value* v = FindValue(n)) {
    v->type = type;
    v->data = std::move(data);
    return;
  }
  values.push_back(Value{std::string(n), type, std::move(data)});
}

bool ParseHive(std::string_view bytes, Key& root, std::string& error) {
  root = Key{};
  if (bytes.size() < kHeaderSize || !std::equal(kMagic, kMagic + 8, bytes.begin())) {
    error = "not a hive file";
    return false;
  }
  Reader header(bytes.substr(8, 12));
  uint32_t version = 0, length = 0, crc = 0;
  header.U32(version);
  header.U32(length);
  header.U32(crc);
  if (version != kFormatVersion) {
    error = "unknown hive format version " + std::to_string(version);
    return false;
  }
  if (length != bytes.size() - kHeaderSize) {
    error = "hive length does not match the file size";
    return false;
  }
  const std::string_view payload = bytes.substr(kHeaderSize);
  if (Crc32(payload) != crc) {
    error = "hive checksum mismatch";
    return false;
  }
  Reader r(payload);
  Key parsed;
  if (!ReadKey(r, parsed, 0, true, error)) return false;
  if (r.Left() != 0) {
    error = "stray bytes after the root key";
    return false;
  }
  root = std::move(parsed);
  return true;
}

std::string SerializeHive(const Key& root) {
  std::string payload;
  WriteKey(payload, root);
  std::string out(kMagic, kMagic + 8);
  PutU32(out, kFormatVersion);
  PutU32(out, static_cast<uint32_t>(payload.size()));
  PutU32(out, Crc32(payload));
  out += payload;
  return out;
}

}  // namespace platform::hive
