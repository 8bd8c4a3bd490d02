#pragma once
// Bytes of keyword-file records, written by hand the way the Windows program
// lays them out, for the tests of the readers.

#include <cstdint>
#include <string>

#include "platform/ByteOrder.h"

namespace descbytes {

inline std::string Le32(uint32_t v) {
  uint8_t b[4];
  platform::StoreLE32(b, v);
  return std::string(reinterpret_cast<const char*>(b), sizeof b);
}

// The 260-byte name field of a keyword record.
inline std::string NameField(const std::string& name) {
  std::string f = name;
  f.resize(260, '\0');
  return f;
}

// A whole keyword record with a description shorter than 255 bytes.
inline std::string KeywordRecord(const std::string& name, const std::string& text) {
  return NameField(name) + static_cast<char>(text.size()) + text;
}

}  // namespace descbytes
