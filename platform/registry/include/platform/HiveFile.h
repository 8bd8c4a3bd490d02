#pragma once
// The registry hive as it lives in memory and on disk.
//
// On disk (all numbers little-endian):
//   offset 0   8 bytes  magic "VMBHIVE" followed by 0x1A
//   offset 8   u32      format version (1)
//   offset 12  u32      length of the payload in bytes
//   offset 16  u32      CRC-32 of the payload
//   offset 20  payload  the root key record; the file ends with it
// A key record: u16 name length, name bytes, u32 value count, the values,
// u32 sub-key count, the sub-key records. A value: u16 name length, name
// bytes, u32 type, u32 data length, data bytes.
// Names are UTF-8; names that are not valid UTF-8 are read as Windows-1252.
// Key names are 1 to 255 bytes without a backslash; value names at most
// 16383 bytes (empty for a key's default value); keys nest at most 512 deep.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/WinTypes.h"

namespace platform::hive {

constexpr size_t kMaxKeyNameBytes = 255;
constexpr size_t kMaxValueNameBytes = 16383;
constexpr int kMaxDepth = 512;
constexpr uint32_t kFormatVersion = 1;

struct Value {
  std::string name;
  DWORD type = 0;
  std::string data;  // raw bytes
};

struct Key {
  std::string name;
  // In the order they were made. Change them through the functions below;
  // values appended directly (as a reader does) are found as well.
  std::vector<Value> values;
  std::vector<std::unique_ptr<Key>> subkeys;  // sorted by name, without case

  // Lookups compare names without letter case.
  Key* FindSubkey(std::string_view name) const;
  Value* FindValue(std::string_view name);
  const Value* FindValue(std::string_view name) const;
  // Adds a sub-key in its sorted place and returns it (the caller has checked
  // that the name is new).
  Key* AddSubkey(std::string name);
  bool RemoveSubkey(std::string_view name);
  bool RemoveValue(std::string_view name);
  // Sets (or adds) a value, keeping the spelling of an existing name.
  void SetValue(std::string_view name, DWORD type, std::string data);

 private:
  // Where each value is, by its name without case (platform::FoldNoCase), so
  // that a key of many values (a batch may make thousands) finds a name
  // without comparing it with every other. It covers the first `indexed_`
  // values and catches up with values appended since.
  const std::unordered_map<std::string, size_t>& ValueIndex() const;
  mutable std::unordered_map<std::string, size_t> valueIndex_;
  mutable size_t indexed_ = 0;
};

// Reads a whole hive file. On failure `root` is left empty and `error` says
// what was wrong; nothing beyond `bytes` is ever read.
bool ParseHive(std::string_view bytes, Key& root, std::string& error);

// The file bytes of a hive.
std::string SerializeHive(const Key& root);

}  // namespace platform::hive
