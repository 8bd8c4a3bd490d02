#pragma once
// Little-endian archive primitives of the keyword and rank files: WORDs,
// DWORDs and length-prefixed strings, over the platform's byte reader, which
// checks every length against the bytes that remain. A read past the end
// raises CvmbDescFileError.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ByteOrder.h"
#include "vmbDesc/CvmbDescList.h"

namespace vmbdesc {

class ArchiveReader {
 public:
  explicit ArchiveReader(std::string_view data)
      : in_(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size())) {}

  size_t Remaining() const { return in_.Remaining(); }

  uint8_t Byte() { return Checked(in_.U8()); }
  uint16_t Word() { return Checked(in_.U16()); }
  uint32_t Dword() { return Checked(in_.U32()); }
  std::string_view Bytes(size_t n);
  // A string in its ANSI or UTF-16 form, returned as UTF-8 (ANSI text that is
  // not UTF-8 is read as Windows-1252).
  std::string String();

 private:
  template <typename T>
  T Checked(T v) {
    if (!in_.Ok()) Truncated();
    return v;
  }
  [[noreturn]] static void Truncated();
  platform::ByteReader in_;
};

class ArchiveWriter {
 public:
  void Byte(uint8_t v) { out_.push_back(v); }
  void Word(uint16_t v) { platform::AppendLE16(out_, v); }
  void Dword(uint32_t v) { platform::AppendLE32(out_, v); }
  void Bytes(std::string_view b) { out_.insert(out_.end(), b.begin(), b.end()); }
  void String(std::string_view s);
  std::span<const uint8_t> Data() const { return out_; }

 private:
  std::vector<uint8_t> out_;
};

}  // namespace vmbdesc
