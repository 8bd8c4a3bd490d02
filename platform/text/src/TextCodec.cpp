/*
 * Converts between UTF-8, UTF-16 and Windows-1252 and compares text without case. DecodeUtf8 is
 * the one reader of multi-byte UTF-8 and AppendUtf8 the one writer, so validity, conversion and
 * comparison agree on what is malformed. Nothing here keeps state between calls. CompareNoCase and
 * FoldNoCase must keep using the same decoding and folding, or keys and comparisons would
 * disagree.
 */
#include "platform/TextCodec.h"

#include <cstdint>

namespace platform {
namespace {

// Windows-1252 0x80..0x9F; 0 marks the undefined bytes.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Does not check cp: callers have to pass at most 0x10FFFF and no surrogate. For example 0x20AC
// takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes one code point at `i`; advances `i`. Returns U+FFFD (and advances
// one byte) for a malformed sequence.
char32_t DecodeUtf8(std::string_view s, size_t& i, bool* ok = nullptr) {
  // Needs i < s.size(). `ok` is only ever set to false, so one flag can gather the result of many
  // calls.
  const auto b0 = static_cast<uint8_t>(s[i]);
  auto fail = [&]() -> char32_t {
    // Steps over the first byte only, so a good character after a broken lead byte is kept: C3 41
    // gives U+FFFD and then 'A'.
    ++i;
    if (ok) *ok = false;
    return 0xFFFD;
  };
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len;
  char32_t cp;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    return fail();
  }
  // A sequence cut off by the end of the text is malformed; the check also keeps the loop below
  // inside the view.
  if (i + static_cast<size_t>(len) > s.size()) return fail();
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<uint8_t>(s[i + static_cast<size_t>(k)]);
    if ((b & 0xC0) != 0x80) return fail();
    cp = (cp << 6) | (b & 0x3F);
  }
  // Smallest value allowed for each length, which rejects overlong forms: C0 AF decodes to 0x2F,
  // below the 0x80 that two bytes need.
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return fail();
  i += static_cast<size_t>(len);
  return cp;
}

// Simple case folding for the scripts users name their files in.
char32_t FoldCase(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  // 0xD7 is the multiplication sign; adding 32 would make it equal to the division sign 0xF7.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;                 // Latin-1
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
      c != 0x17F) {
    // Latin Extended-A pairs: even/odd except the 0x139..0x148 and 0x179..0x17E runs.
    const bool oddRun = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // In these runs the capital has the odd number: 0x139 becomes 0x13A, and 0x13A stays.
    if (oddRun) return (c % 2 == 1) ? c + 1 : c;
    return (c % 2 == 0) ? c + 1 : c;
  }
  if (c == 0x178) return 0xFF;
  // 0x3A2 is unassigned, and adding 32 would turn it into the final sigma 0x3C2.
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic
  // These capitals lie 80 below their small letters: 0x401 becomes 0x451.
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

}  // namespace

bool IsValidUtf8(std::string_view s) {
  bool ok = true;
  // DecodeUtf8 advances at least one byte even on failure, so the loop ends.
  for (size_t i = 0; i < s.size() && ok;) DecodeUtf8(s, i, &ok);
  return ok;
}

std::string Cp1252ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  for (char ch : s) {
    const auto b = static_cast<uint8_t>(ch);
    if (b < 0x80) {
      out.push_back(ch);
    } else if (b < 0xA0 && kCp1252High[b - 0x80] != 0) {
      AppendUtf8(out, kCp1252High[b - 0x80]);
    } else {
      // Takes the undefined bytes and those from 0xA0 up, whose code point equals the byte: 0x81
      // becomes C2 81.
      AppendUtf8(out, b);
    }
  }
  return out;
}

std::string ToUtf8Lenient(std::string_view s) {
  // The whole text is judged at once: a single bad byte makes every byte be read as Windows-1252,
  // so a valid C3 A9 beside it turns into two characters.
  return IsValidUtf8(s) ? std::string(s) : Cp1252ToUtf8(s);
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      // Each half carries ten bits: D83D DCF7 gives 0x10000 + (0x3D << 10) + 0xF7 = 0x1F4F7. The
      // extra step skips the second half.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t c = DecodeUtf8(s, i);
    if (c >= 0x10000) {
      // The reverse split: 0x1F4F7 less 0x10000 is 0xF4F7, whose upper bits 0x3D give D83D and
      // lower ten bits 0xF7 give DCF7.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

bool IsSevenBit(std::string_view s) {
  for (char c : s)
    if (static_cast<uint8_t>(c) >= 0x80) return false;
  return true;
}

int CompareNoCase(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // ASCII, the common case, needs no decoding; a byte is a whole character.
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
    // The OR is below 0x80 only when both bytes are; if one is not, both sides are decoded below.
    if ((x | y) < 0x80) {
      const char32_t fx = FoldCase(x), fy = FoldCase(y);
      if (fx != fy) return fx < fy ? -1 : 1;
      ++i;
      ++j;
      continue;
    }
    // The positions move separately, as the two characters may differ in byte length. Malformed
    // bytes all become U+FFFD and so compare equal to each other.
    const char32_t ca = FoldCase(DecodeUtf8(a, i));
    const char32_t cb = FoldCase(DecodeUtf8(b, j));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // One text is a prefix of the other here, and the longer one sorts after it.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

std::string FoldNoCase(std::string_view s) {
  std::string key;
  key.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    // ASCII, the common case, needs no decoding; a byte is a whole character.
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      key.push_back(static_cast<char>(FoldCase(c)));
      ++i;
    } else {
      AppendUtf8(key, FoldCase(DecodeUtf8(s, i)));
    }
  }
  return key;
}

}  // namespace platform
