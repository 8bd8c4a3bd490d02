/*
 * Turns source names into names that fit the two name spaces of an image, one in bytes and one in
 * UTF-16. The Normalise functions replace unsuitable characters and shorten the result, and the
 * WithCounter functions take such a normalised name and work a number in before the extension to
 * tell duplicates apart. IsoLevel1Name stands apart from these and builds short names of eight
 * plus three characters. None of the functions keeps state, so checking for duplicates is up to
 * the caller.
 */
#include "kdvdrec/image/ImageNames.h"

#include <algorithm>
#include <array>

namespace kdvdrec {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The first `bytes` bytes of s, backed off so that no multibyte character is split.
std::string CutBytes(const std::string& s, std::size_t bytes) {
  if (s.size() <= bytes) return s;
  // s[n] is the first byte to be dropped. If it is a continuation byte, the cut lies inside a
  // character and moves back to its lead byte: "aé" has 3 bytes, and cut to 2 it becomes "a".
  std::size_t n = bytes;
  while (n > 0 && IsContinuation(static_cast<unsigned char>(s[n]))) --n;
  return s.substr(0, n);
}

// The ISO base/extension cut: base + suffix + "." + extension within 30 bytes.
std::string FitIsoFile(std::string base, std::string ext, const std::string& suffix) {
  // The dot is not counted in the sum. The base gives way first so that the extension survives:
  // with a limit of 30, a base of 32 and an extension of 3 are 5 over, and the base is cut to 27.
  const std::size_t c = base.size() + suffix.size();
  const std::size_t b = ext.size();
  if (c + b > kIsoNameMax) {
    const std::size_t d = c + b - kIsoNameMax;
    if (base.size() > d) {
      base = CutBytes(base, base.size() - d);
    } else if (b > d) {
      ext = CutBytes(ext, b - d);
    } else {
      ext.clear();
      // Reached when neither part alone can absorb the excess. The inner min keeps the subtraction
      // from wrapping if the suffix is longer than the limit.
      base = CutBytes(base, kIsoNameMax - std::min(kIsoNameMax, suffix.size()));
    }
  }
  // The dot is added even without an extension, so "README" becomes "README.".
  return base + suffix + "." + ext;
}

bool IsWideForbidden(char16_t c) {
  static constexpr std::array<char16_t, 9> kForbidden{u'"', u'*', u'/', u':', u'<', u'>', u'?', u'\\', u'|'};
  return std::find(kForbidden.begin(), kForbidden.end(), c) != kForbidden.end();
}

// Position of the extension's dot (not a dot in the first position), or npos.
std::size_t WideDot(const std::u16string& s) {
  const std::size_t dot = s.rfind(u'.');
  return dot == 0 ? std::u16string::npos : dot;
}

// The letter a Latin-1 letter with an accent is written with, 0 for none.
char PlainLetter(char32_t c) {
  // U+00C0 to U+00FF.
  static constexpr char kLatin1[] =
      "AAAAAAACEEEEIIII"  // C0-CF
      "DNOOOOO\0OUUUUYTS"  // D0-DF: D7 is the multiplication sign
      "AAAAAAACEEEEIIII"  // E0-EF
      "DNOOOOO\0OUUUUYTY";  // F0-FF: F7 is the division sign
  if (c >= 0xC0 && c <= 0xFF) return kLatin1[c - 0xC0];
  return 0;
}

// The next character of UTF-8 text at `i` (advanced past it); a byte that
// does not start a valid sequence is taken on its own.
char32_t NextChar(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  // The lead byte tells how many continuation bytes follow, and the mask below keeps its payload
  // bits. For C3 A9 that is 1 byte, and 3 << 6 | 0x29 gives U+00E9.
  const int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  char32_t c = b & (0x3F >> more);
  // Checked before the loop so that a sequence cut off at the end of the text is not read past it.
  if (more == 0 || i + static_cast<std::size_t>(more) > s.size()) return 0xFFFD;
  for (int k = 0; k < more; ++k) {
    const auto n = static_cast<unsigned char>(s[i]);
    // The index stays on the offending byte, which then starts the next character.
    if (!IsContinuation(n)) return 0xFFFD;
    c = c << 6 | (n & 0x3F);
    ++i;
  }
  return c;
}

// The d-characters of a name part: upper case, accents folded, the rest dropped.
std::string DCharacters(std::string_view part) {
  std::string out;
  for (std::size_t i = 0; i < part.size();) {
    const char32_t c = NextChar(part, i);
    if (c >= 'a' && c <= 'z') {
      out += static_cast<char>(c - 'a' + 'A');
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
      out += static_cast<char>(c);
    } else if (const char plain = PlainLetter(c); plain != 0) {
      out += plain;
    }
  }
  return out;
}

}  // namespace

// Builds the short name, numbered when the caller passes a tail or when characters were lost. "My
// Song.flac" with tail 0 loses its space and the fourth letter of its extension, and becomes
// "MYSONG_1.FLA".
std::string IsoLevel1Name(std::string_view name, bool isFolder, int tail) {
  const std::size_t dot = isFolder ? std::string_view::npos : name.rfind('.');
  std::string base = DCharacters(name.substr(0, dot));
  const std::string ext =
      dot == std::string_view::npos ? std::string() : DCharacters(name.substr(dot + 1)).substr(0, 3);
  // Where the name changes other than in case, the tail marks it as a made one.
  std::string upper(name);
  // Only ASCII letters are raised here, so a name with a folded accent differs from its base and
  // gets a number.
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  const bool fits = !base.empty() && base.size() <= 8 &&
                    (upper == base || (!isFolder && upper == base + "." + ext));
  if (tail > 0 || !fits) {
    const std::string mark = "_" + std::to_string(std::max(tail, 1));
    if (base.empty()) base = "_";
    // The mark replaces the end of the base to stay within eight characters: "_12" leaves room for
    // five. Capping its size at 7 always leaves one character of the base.
    base = base.substr(0, 8 - std::min<std::size_t>(mark.size(), 7)) + mark;
  }
  return isFolder ? base : base + "." + ext;
}

std::string_view FileNamePart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Maps the name byte by byte, and a run of unsuitable bytes becomes one underscore. Dots before
// the last one become underscores of their own: "my  song (1).v2.mp3" gives "MY_SONG_1__V2.MP3".
std::string NormaliseIsoName(std::string_view name, bool isFolder) {
  const std::size_t lastDot = name.rfind('.');
  std::string out;
  bool inRun = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    char mapped = 0;
    if (c >= 'a' && c <= 'z') {
      mapped = static_cast<char>(c - 'a' + 'A');
    } else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_' || c == '~' || c >= 0x80) {
      mapped = static_cast<char>(c);
    } else if (c == '.') {
      mapped = i == lastDot ? '.' : '_';
    }
    if (mapped != 0) {
      out += mapped;
      inRun = false;
    } else if (!inRun) {
      out += '_';
      inRun = true;
    }
  }
  if (out.empty()) out = "_";
  if (isFolder) return CutBytes(out, kIsoNameMax);
  const std::size_t dot = out.rfind('.');
  // The dot is not part of the limit, so a name with one may be a byte longer than kIsoNameMax.
  if (dot != std::string::npos && out.size() < kIsoNameMax + 2) return out;
  if (dot == std::string::npos) return FitIsoFile(out, std::string(), std::string());
  return FitIsoFile(out.substr(0, dot), out.substr(dot + 1), std::string());
}

std::u16string NormaliseWideName(std::u16string_view name) {
  // Leading spaces are skipped along with control and forbidden characters; further in, ordinary
  // spaces are kept.
  std::size_t i = 0;
  while (i < name.size() && (name[i] < 0x21 || IsWideForbidden(name[i]))) ++i;
  std::u16string out;
  bool inRun = false;
  for (; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (c < 0x20 || IsWideForbidden(c)) {
      if (!inRun) out += u' ';
      inRun = true;
    } else {
      out += c;
      inRun = false;
    }
  }
  while (!out.empty() && (out.back() == u' ' || out.back() == u'.')) out.pop_back();
  if (out.empty()) out = u"_";
  // Here the dot does count towards the limit. The base is shortened first: with a limit of 64, a
  // 70 character name ending in ".mp3" has its base cut from 66 to 60.
  if (out.size() >= kWideNameMax) {
    const std::size_t excess = out.size() - kWideNameMax;
    const std::size_t dot = WideDot(out);
    std::u16string base = dot == std::u16string::npos ? out : out.substr(0, dot);
    std::u16string ext = dot == std::u16string::npos ? std::u16string() : out.substr(dot + 1);
    if (base.size() > excess) {
      base.resize(base.size() - excess);
    } else if (ext.size() > excess) {
      ext.resize(ext.size() - excess);
    } else {
      ext.clear();
      base.resize(std::min(base.size(), kWideNameMax - 1));
    }
    out = dot == std::u16string::npos ? base : base + u"." + ext;
  }
  return out;
}

// The number goes before the extension: "SONG.MP3" with 2 gives "SONG_2.MP3". A folder name is
// treated as a whole, even if it contains a dot.
std::string IsoNameWithCounter(const std::string& normalised, bool isFolder, int counter) {
  const std::string suffix = "_" + std::to_string(counter);
  if (isFolder) return CutBytes(normalised, kIsoNameMax - std::min(kIsoNameMax, suffix.size())) + suffix;
  const std::size_t dot = normalised.rfind('.');
  if (dot == std::string::npos) return FitIsoFile(normalised, std::string(), suffix);
  return FitIsoFile(normalised.substr(0, dot), normalised.substr(dot + 1), suffix);
}

std::u16string WideNameWithCounter(const std::u16string& normalised, int counter) {
  std::u16string suffix;
  for (char c : "_" + std::to_string(counter)) suffix += static_cast<char16_t>(c);
  const std::size_t dot = WideDot(normalised);
  std::u16string base = dot == std::u16string::npos ? normalised : normalised.substr(0, dot);
  std::u16string ext = dot == std::u16string::npos ? std::u16string() : normalised.substr(dot);  // with the dot
  const std::size_t total = base.size() + suffix.size() + ext.size();
  if (total > kWideNameMax) {
    const std::size_t excess = total - kWideNameMax;
    if (base.size() > excess) {
      base.resize(base.size() - excess);
    } else {
      // The extension includes its dot here, so a length of 1 keeps just the dot. If that is still
      // too long, the base gives up the rest.
      ext.resize(ext.size() > excess ? ext.size() - excess : 1);
      if (base.size() + suffix.size() + ext.size() > kWideNameMax) {
        base.resize(kWideNameMax - std::min(kWideNameMax, suffix.size() + ext.size()));
      }
    }
  }
  return base + suffix + ext;
}

}  // namespace kdvdrec
