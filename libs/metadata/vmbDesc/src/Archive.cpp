#include "Archive.h"

#include "platform/TextCodec.h"

namespace vmbdesc {

void ArchiveReader::Truncated() { throw CvmbDescFileError("the file ends too early"); }

uint8_t ArchiveReader::Byte() {
  if (Remaining() < 1) Truncated();
  return static_cast<uint8_t>(data_[pos_++]);
}

uint16_t ArchiveReader::Word() {
  if (Remaining() < 2) Truncated();
  const auto* p = reinterpret_cast<const uint8_t*>(data_.data() + pos_);
  pos_ += 2;
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ArchiveReader::Dword() {
  if (Remaining() < 4) Truncated();
  const auto* p = reinterpret_cast<const uint8_t*>(data_.data() + pos_);
  pos_ += 4;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

std::string_view ArchiveReader::Bytes(size_t n) {
  if (Remaining() < n) Truncated();
  std::string_view v = data_.substr(pos_, n);
  pos_ += n;
  return v;
}

std::string ArchiveReader::String() {
  bool wide = false;
  uint64_t length = Byte();
  if (length == 0xFF) {
    length = Word();
    if (length == 0xFFFE) {
      // UTF-16 form: the length follows again, counting 16-bit units.
      wide = true;
      length = Byte();
      if (length == 0xFF) {
        length = Word();
        if (length == 0xFFFF) length = Dword();
      }
    } else if (length == 0xFFFF) {
      length = Dword();
    }
  }
  if (!wide) return platform::ToUtf8Lenient(Bytes(static_cast<size_t>(length)));
  if (length > Remaining() / 2) Truncated();
  std::string_view raw = Bytes(static_cast<size_t>(length) * 2);
  std::u16string units(static_cast<size_t>(length), u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<uint8_t>(raw[2 * i]) |
                                     (static_cast<uint8_t>(raw[2 * i + 1]) << 8));
  }
  return platform::Utf16ToUtf8(units);
}

void ArchiveWriter::Word(uint16_t v) {
  Byte(static_cast<uint8_t>(v & 0xFF));
  Byte(static_cast<uint8_t>(v >> 8));
}

void ArchiveWriter::Dword(uint32_t v) {
  Word(static_cast<uint16_t>(v & 0xFFFF));
  Word(static_cast<uint16_t>(v >> 16));
}

void ArchiveWriter::String(std::string_view s) {
  const size_t n = s.size();
  if (n < 0xFF) {
    Byte(static_cast<uint8_t>(n));
  } else if (n <= 0xFFFD) {
    Byte(0xFF);
    Word(static_cast<uint16_t>(n));
  } else {
    Byte(0xFF);
    Word(0xFFFF);
    Dword(static_cast<uint32_t>(n));
  }
  Bytes(s);
}

}  // namespace vmbdesc
