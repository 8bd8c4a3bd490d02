#include "Archive.h"

#include "platform/TextCodec.h"

namespace vmbdesc {

namespace {

// Length prefixes of an archive string: one byte below 0xFF, else 0xFF and a
// WORD, else 0xFF, the WORD 0xFFFF and a DWORD. The WORD 0xFFFE after 0xFF
// marks a UTF-16 string, whose length follows in the same forms.
constexpr uint8_t kLongerLength = 0xFF;
constexpr uint16_t kDwordLength = 0xFFFF;
constexpr uint16_t kUtf16Mark = 0xFFFE;
constexpr size_t kLargestWordLength = 0xFFFD;

}  // namespace

void ArchiveReader::Truncated() { throw CvmbDescFileError("the file ends too early"); }

std::string_view ArchiveReader::Bytes(size_t n) {
  const std::span<const uint8_t> b = in_.Bytes(n);
  if (!in_.Ok()) Truncated();
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

std::string ArchiveReader::String() {
  auto length = [this]() -> uint64_t {
    uint64_t n = Byte();
    if (n == kLongerLength) {
      n = Word();
      if (n == kDwordLength) n = Dword();
    }
    return n;
  };
  uint64_t n = Byte();
  bool wide = false;
  if (n == kLongerLength) {
    n = Word();
    if (n == kUtf16Mark) {
      wide = true;
      n = length();
    } else if (n == kDwordLength) {
      n = Dword();
    }
  }
  if (!wide) return platform::ToUtf8Lenient(Bytes(static_cast<size_t>(n)));
  if (n > Remaining() / 2) Truncated();
  const std::string_view raw = Bytes(static_cast<size_t>(n) * 2);
  const auto* p = reinterpret_cast<const uint8_t*>(raw.data());
  std::u16string units(static_cast<size_t>(n), u'\0');
  for (size_t i = 0; i < units.size(); ++i) units[i] = platform::LoadLE16(p + 2 * i);
  return platform::Utf16ToUtf8(units);
}

void ArchiveWriter::String(std::string_view s) {
  const size_t n = s.size();
  if (n < kLongerLength) {
    Byte(static_cast<uint8_t>(n));
  } else if (n <= kLargestWordLength) {
    Byte(kLongerLength);
    Word(static_cast<uint16_t>(n));
  } else {
    Byte(kLongerLength);
    Word(kDwordLength);
    Dword(static_cast<uint32_t>(n));
  }
  Bytes(s);
}

}  // namespace vmbdesc
