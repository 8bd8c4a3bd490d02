#pragma once
// UTF-8 is the program's text everywhere. Text read from files, the registry
// stand-in or ini files that is not valid UTF-8 was written by the Windows
// program in its code page (Windows-1252) and is converted on reading.

#include <string>
#include <string_view>

namespace platform {

// True when `s` is well-formed UTF-8 (no overlongs, no surrogates, <= U+10FFFF).
bool IsValidUtf8(std::string_view s);

// Windows-1252 bytes to UTF-8. The five bytes that code page leaves undefined
// map to the C1 control characters of the same value.
std::string Cp1252ToUtf8(std::string_view s);

// Bytes of unknown origin to UTF-8: unchanged when valid UTF-8, else read as
// Windows-1252.
std::string ToUtf8Lenient(std::string_view s);

// UTF-16 (native char16_t units) to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view s);
// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view s);

// True when every byte is below 0x80 (an empty text is 7-bit too).
bool IsSevenBit(std::string_view s);

// Compares two texts without letter case: ASCII letters and the letters of
// Latin-1 Supplement, Latin Extended-A, Greek and Cyrillic fold; everything
// else compares by code point. Returns <0, 0 or >0.
int CompareNoCase(std::string_view a, std::string_view b);
inline bool EqualsNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }
// The key under which EqualsNoCase files a text: two texts are equal without
// case exactly when their keys are equal, so a table of keys finds a name
// without comparing it with every other (the key is UTF-8 of the folded
// code points; bytes that are not UTF-8 become U+FFFD, as they compare).
std::string FoldNoCase(std::string_view s);

// ASCII letter case, the same under every locale (the C library's toupper
// and tolower follow the user's locale, where a Turkish 'i' folds to a
// dotted capital). Bytes outside A-Z and a-z are left as they are.
constexpr char AsciiToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char AsciiToUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiToLower(c);
  return out;
}
inline std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiToUpper(c);
  return out;
}
inline bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiToLower(a[i]) != AsciiToLower(b[i])) return false;
  return true;
}

}  // namespace platform
