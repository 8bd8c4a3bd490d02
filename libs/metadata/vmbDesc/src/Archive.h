#pragma once
// Little-endian archive primitives of the keyword and rank files: WORDs,
// DWORDs and length-prefixed strings. The reader checks every length against
// the bytes that remain and raises CvmbDescFileError instead of reading past.

#include <cstdint>
#include <string>
#include <string_view>

#include "vmbDesc/CvmbDescList.h"

namespace vmbdesc {

class ArchiveReader {
 public:
  explicit ArchiveReader(std::string_view data) : data_(data) {}

  size_t Remaining() const { return data_.size() - pos_; }
  bool AtEnd() const { return pos_ == data_.size(); }

  uint8_t Byte();
  uint16_t Word();
  uint32_t Dword();
  std::string_view Bytes(size_t n);
  // A string in its ANSI or UTF-16 form, returned as UTF-8 (ANSI text that is
  // not UTF-8 is read as Windows-1252).
  std::string String();

 private:
  [[noreturn]] static void Truncated();
  std::string_view data_;
  size_t pos_ = 0;
};

class ArchiveWriter {
 public:
  void Byte(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void Word(uint16_t v);
  void Dword(uint32_t v);
  void Bytes(std::string_view b) { out_.append(b); }
  void String(std::string_view s);
  const std::string& Data() const { return out_; }

 private:
  std::string out_;
};

}  // namespace vmbdesc
