/*
 * Converts a tree of keys and values to and from one flat byte image: a fixed header with magic,
 * version, payload length and CRC-32, then the keys depth first, each with its values before its
 * sub-keys. Parsing checks the whole header and checksum before it walks the records, and writing
 * emits the same field order, so the two sides must change together. The key methods rely on
 * sub-keys staying sorted without case, and on a lazily filled name index that follows the value
 * list.
 */
#include "platform/HiveFile.h"

#include <algorithm>
#include <set>
#include <span>
#include <zlib.h>

#include "platform/ByteOrder.h"
#include "platform/TextCodec.h"

namespace platform::hive {
namespace {

constexpr char kMagic[8] = {'V', 'M', 'B', 'H', 'I', 'V', 'E', 0x1A};
// 8 bytes of magic plus three 32-bit fields: version, payload length and checksum.
constexpr size_t kHeaderSize = 20;
// Smallest records: a value with an empty name and no data; a key with a
// one-byte name, no values and no sub-keys.
constexpr size_t kMinValueRecord = 2 + 4 + 4;
constexpr size_t kMinKeyRecord = 2 + 1 + 4 + 4;

// Makes names that differ only in case count as the same entry, so "Path" and "PATH" in one key
// are a repeat.
struct NoCaseLess {
  bool operator()(std::string_view a, std::string_view b) const {
    return CompareNoCase(a, b) < 0;
  }
};

std::string_view AsText(std::span<const uint8_t> b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

void PutU16(std::string& out, uint16_t v) {
  uint8_t b[2];
  StoreLE16(b, v);
  out.append(reinterpret_cast<const char*>(b), sizeof b);
}
void PutU32(std::string& out, uint32_t v) {
  uint8_t b[4];
  StoreLE32(b, v);
  out.append(reinterpret_cast<const char*>(b), sizeof b);
}

// Fills `key` from the reader's current position and recurses for each sub-key. The root has depth
// 0 and is exempt from the name checks. On failure `key` may be half filled, so the caller must
// discard it.
bool ReadKey(ByteReader& r, Key& key, int depth, bool isRoot, std::string& error) {
  if (depth > kMaxDepth) {
    error = "keys nested too deep";
    return false;
  }
  const uint16_t nameLen = r.U16();
  const std::span<const uint8_t> name = r.Bytes(nameLen);
  if (!r.Ok()) {
    error = "key name runs past the end";
    return false;
  }
  key.name = ToUtf8Lenient(AsText(name));
  if (!isRoot && (key.name.empty() || key.name.size() > kMaxKeyNameBytes ||
                  key.name.find('\\') != std::string::npos)) {
    error = "bad key name";
    return false;
  }
  const uint32_t valueCount = r.U32();
  // Dividing avoids the overflow that multiplying the count could cause, and bounds the reserve
  // below: with 100 bytes left, at most 100 / 10 = 10 values are accepted.
  if (!r.Ok() || valueCount > r.Remaining() / kMinValueRecord) {
    error = "value count beyond the file";
    return false;
  }
  std::set<std::string, NoCaseLess> seen;
  key.values.reserve(valueCount);
  for (uint32_t i = 0; i < valueCount; ++i) {
    Value v;
    const std::span<const uint8_t> valueName = r.Bytes(r.U16());
    v.type = r.U32();
    const std::span<const uint8_t> data = r.Bytes(r.U32());
    if (!r.Ok()) {
      error = "value runs past the end";
      return false;
    }
    v.name = ToUtf8Lenient(AsText(valueName));
    v.data.assign(AsText(data));
    if (v.name.size() > kMaxValueNameBytes || !seen.insert(v.name).second) {
      error = "bad or repeated value name";
      return false;
    }
    key.values.push_back(std::move(v));
  }
  const uint32_t subCount = r.U32();
  if (!r.Ok() || subCount > r.Remaining() / kMinKeyRecord) {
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
  // Sorting has put equal names side by side, so comparing neighbours finds each repeat.
  for (size_t i = 1; i < key.subkeys.size(); ++i) {
    if (EqualsNoCase(key.subkeys[i - 1]->name, key.subkeys[i]->name)) {
      error = "repeated sub-key name";
      return false;
    }
  }
  return true;
}

// Name lengths are narrowed to 16 bits and counts to 32, so names must stay below 65536 bytes for
// the record to be readable again.
void WriteKey(std::string& out, const Key& key) {
  PutU16(out, static_cast<uint16_t>(key.name.size()));
  out += key.name;
  PutU32(out, static_cast<uint32_t>(key.values.size()));
  for (const Value& v : key.values) {
    PutU16(out, static_cast<uint16_t>(v.name.size()));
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

// Binary search, correct only while `subkeys` is sorted by CompareNoCase. The key stays owned by
// this one; the pointer survives the adding of siblings, since the vector holds unique_ptrs.
Key* Key::FindSubkey(std::string_view n) const {
  auto it = std::lower_bound(subkeys.begin(), subkeys.end(), n,
                             [](const auto& k, std::string_view x) { return CompareNoCase(k->name, x) < 0; });
  if (it != subkeys.end() && EqualsNoCase((*it)->name, n)) return it->get();
  return nullptr;
}

// `indexed_` counts the leading values already in the map, so only appended ones are added: with 5
// values and `indexed_` 3, positions 3 and 4 go in. A shorter list forces a rebuild. Renaming or
// reordering values in place would go unnoticed. Lookups write to the index even on a const key,
// so concurrent ones need a lock.
const std::unordered_map<std::string, size_t>& Key::ValueIndex() const {
  if (indexed_ > values.size()) {
    valueIndex_.clear();
    indexed_ = 0;
  }
  for (; indexed_ < values.size(); ++indexed_) valueIndex_.emplace(FoldNoCase(values[indexed_].name), indexed_);
  return valueIndex_;
}

// The pointer aims into the `values` vector, so adding or removing a value can invalidate it.
const Value* Key::FindValue(std::string_view n) const {
  const auto& index = ValueIndex();
  const auto it = index.find(FoldNoCase(n));
  return it == index.end() ? nullptr : &values[it->second];
}

Value* Key::FindValue(std::string_view n) {
  return const_cast<Value*>(static_cast<const Key*>(this)->FindValue(n));
}

// Inserts at the sorted position without looking for an equal name; callers must check with
// FindSubkey first.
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
  // Appended values may not be indexed yet; without this call they would not be found.
  ValueIndex();
  const auto it = valueIndex_.find(FoldNoCase(n));
  if (it == valueIndex_.end()) return false;
  const size_t at = it->second;
  valueIndex_.erase(it);
  values.erase(values.begin() + static_cast<std::ptrdiff_t>(at));
  // Values behind the gap moved down by one: removing position 1 of 4 turns positions 2 and 3 into
  // 1 and 2.
  for (auto& [folded, where] : valueIndex_)
    if (where > at) --where;
  // If this stayed at 4 after a removal left 3 values, the next append would bring the size back
  // to 4 and the new value would never be indexed.
  indexed_ = values.size();
  return true;
}

// An existing value keeps its position and the spelling of its stored name; only type and data
// change.
void Key::SetValue(std::string_view n, DWORD type, std::string data) {
  if (Value* v = FindValue(n)) {
    v->type = type;
    v->data = std::move(data);
    return;
  }
  values.push_back(Value{std::string(n), type, std::move(data)});  // indexed at the next lookup
}

// Builds the tree in a local key and moves it to `root` only once everything has passed, so on
// failure `root` is an empty key, not its earlier content.
bool ParseHive(std::string_view bytes, Key& root, std::string& error) {
  root = Key{};
  if (bytes.size() < kHeaderSize || !std::equal(kMagic, kMagic + 8, bytes.begin())) {
    error = "not a hive file";
    return false;
  }
  const auto* head = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint32_t version = LoadLE32(head + 8);
  const uint32_t length = LoadLE32(head + 12);
  const uint32_t crc = LoadLE32(head + 16);
  if (version != kFormatVersion) {
    error = "unknown hive format version " + std::to_string(version);
    return false;
  }
  // The size check above keeps this subtraction from wrapping below zero.
  if (length != bytes.size() - kHeaderSize) {
    error = "hive length does not match the file size";
    return false;
  }
  const std::string_view payload = bytes.substr(kHeaderSize);
  if (Crc32(payload) != crc) {
    error = "hive checksum mismatch";
    return false;
  }
  ByteReader r(std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
  Key parsed;
  if (!ReadKey(r, parsed, 0, true, error)) return false;
  if (r.Remaining() != 0) {
    error = "stray bytes after the root key";
    return false;
  }
  root = std::move(parsed);
  return true;
}

// The payload is built first because the header in front of it needs its length and checksum.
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
