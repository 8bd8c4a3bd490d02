/*
 * Reads and rewrites a picture's caption in two containers: the dc:description element of an XMP
 * packet, and the caption dataset of the IPTC record inside a Photoshop resource payload. The
 * finders and readers turn raw bytes into offsets, and the public functions slice or splice by
 * those offsets, so a set of offsets holds only until its string changes. Both setters need the
 * element or dataset to be there already; if not, they return false and leave their argument as it
 * was. Text passes in and out as UTF-8, and empty text removes the caption. The MD5 code serves
 * the digest stored beside the IPTC record.
 */
#include "Caption.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vmbexif {

namespace {

// --- XMP -----------------------------------------------------------------

constexpr std::string_view kDescOpen = "<dc:description";
constexpr std::string_view kDescClose = "</dc:description>";

// Where the packet's description element lies: [from, to) the whole
// element, [inner, innerEnd) its content. False when it has none.
struct XmpSpan {
  size_t from = 0, to = 0, inner = 0, innerEnd = 0;
  bool empty = false;  // <dc:description/>
};

bool FindDescription(std::string_view xmp, XmpSpan& s) {
  size_t at = 0;
  while ((at = xmp.find(kDescOpen, at)) != std::string_view::npos) {
    const size_t after = at + kDescOpen.size();
    // The character after the name has to end it, so a longer element name that merely begins with
    // dc:description is passed over.
    if (after < xmp.size() && (xmp[after] == '>' || xmp[after] == '/' || xmp[after] == ' ')) break;
    at = after;
  }
  if (at == std::string_view::npos) return false;
  const size_t close = xmp.find('>', at);
  if (close == std::string_view::npos) return false;
  s.from = at;
  // A self-closed element has no content, so the inner range collapses to the point after the tag.
  // With "<dc:description/>" at offset 0, '>' is at 16 and all three offsets become 17.
  if (xmp[close - 1] == '/') {
    s.empty = true;
    s.inner = s.innerEnd = s.to = close + 1;
    return true;
  }
  const size_t end = xmp.find(kDescClose, close);
  if (end == std::string_view::npos) return false;
  s.inner = close + 1;
  s.innerEnd = end;
  s.to = end + kDescClose.size();
  return true;
}

// The text of the item to read or replace within the description's
// content: the default language's, else the first. [from, to) relative to
// the content. False when the content has no item.
bool FindItem(std::string_view content, size_t& from, size_t& to) {
  // npos means no item seen yet. The first item is kept as a fallback while the search goes on for
  // x-default.
  size_t chosen = std::string_view::npos;
  for (size_t at = content.find("<rdf:li"); at != std::string_view::npos; at = content.find("<rdf:li", at + 1)) {
    const size_t close = content.find('>', at);
    if (close == std::string_view::npos) return false;
    const std::string_view head = content.substr(at, close - at);
    if (chosen == std::string_view::npos) chosen = at;
    if (head.find("x-default") != std::string_view::npos) {
      chosen = at;
      break;
    }
  }
  if (chosen == std::string_view::npos) return false;
  // Cannot fail: the loop accepted this item only after finding a '>' behind it.
  const size_t close = content.find('>', chosen);
  if (content[close - 1] == '/') {  // <rdf:li xml:lang="x-default"/>
    return false;
  }
  const size_t end = content.find("</rdf:li>", close);
  if (end == std::string_view::npos) return false;
  // Both offsets count from the start of the content, so a caller editing the packet has to add
  // the content's own offset.
  from = close + 1;
  to = end;
  return true;
}

// Picks the one- to four-byte form by the size of the code point: 0xE9 gives C3 A9. Values from
// 0x110000 up append nothing.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x110000) {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string XmlUnescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    const size_t semi = s.find(';', i);
    // At most nine characters may stand between '&' and ';', enough for #x10FFFF with its eight.
    // Beyond that the '&' is taken as plain text.
    if (semi == std::string_view::npos || semi - i > 10) {
      out += s[i];
      continue;
    }
    const std::string_view name = s.substr(i + 1, semi - i - 1);
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    bool done = false;
    for (const auto& [n, c] : kNamed)
      if (name == n) {
        out += c;
        done = true;
      }
    if (!done && name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string digits(name.substr(hex ? 2 : 1));
      char* end = nullptr;
      const unsigned long c = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      // The number counts only if strtoul used up every digit, so "&#12a;" stays as written.
      if (!digits.empty() && end && *end == 0) {
        AppendUtf8(out, static_cast<uint32_t>(c));
        done = true;
      }
    }
    // For an unknown reference only the '&' is copied here; the following characters go through
    // the loop as ordinary text.
    if (!done) {
      out += s[i];
      continue;
    }
    i = semi;
  }
  return out;
}

// Works character by character, so the '&' of an entity just written is not escaped again. Quotes
// stay as they are because the result goes into element content, not into an attribute.
std::string XmlEscape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// --- Photoshop resources and IPTC ----------------------------------------

constexpr uint16_t kResourceIptc = 0x0404;
// Holds the 16-byte MD5 of the IPTC record, which has to be renewed whenever the record changes.
constexpr uint16_t kResourceIptcDigest = 0x0425;
constexpr uint8_t kRecordApplication = 2, kDatasetCaption = 120;
constexpr uint8_t kRecordEnvelope = 1, kDatasetCharset = 90;
// The ISO 2022 escape sequence that announces UTF-8, stored as the value of dataset 1:90.
constexpr std::string_view kUtf8Charset = "\x1B%G";

// Reads the high byte first. The casts to uint8_t keep bytes from 0x80 up from being sign-extended
// where char is signed. Bounds are up to the caller: at + 3 must lie inside the string.
uint32_t Be32(std::string_view s, size_t at) {
  return uint32_t{static_cast<uint8_t>(s[at])} << 24 | uint32_t{static_cast<uint8_t>(s[at + 1])} << 16 |
         uint32_t{static_cast<uint8_t>(s[at + 2])} << 8 | static_cast<uint8_t>(s[at + 3]);
}
uint16_t Be16(std::string_view s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) << 8 | static_cast<uint8_t>(s[at + 1]));
}
void PutBe32(std::string& s, uint32_t v) {
  for (int shift : {24, 16, 8, 0}) s += static_cast<char>(v >> shift);
}

// One image resource: where it starts, its data and where it ends (padded).
struct Resource {
  uint16_t id = 0;
  // Offsets count from the start of the payload. dataSize leaves out the pad byte while end
  // includes it, and the four-byte size field lies directly before data, which SetIptcCaption
  // relies on.
  size_t at = 0, data = 0, dataSize = 0, end = 0;
};

// Walks the resources from behind the identifier and stops at the first bytes without the 8BIM
// signature. A resource that runs past the payload fails the whole read, though out may already
// hold earlier ones.
bool ReadResources(std::string_view p, std::vector<Resource>& out) {
  if (!p.starts_with(kPhotoshopId)) return false;
  size_t at = kPhotoshopId.size();
  // Twelve bytes is the smallest header: signature 4, id 2, empty name 2, size 4.
  while (at + 12 <= p.size() && p.substr(at, 4) == "8BIM") {
    Resource r;
    r.at = at;
    r.id = Be16(p, at + 4);
    const size_t nameLength = static_cast<uint8_t>(p[at + 6]);
    // The length byte and the name together are rounded up to even: a name of 0 characters takes 2
    // bytes, 3 take 4, and 4 take 6.
    size_t i = at + 6 + ((nameLength + 2) & ~size_t{1});  // Pascal name, padded to even
    if (i + 4 > p.size()) return false;
    r.dataSize = Be32(p, i);
    r.data = i + 4;
    // Compared by subtraction, since r.data is known to be within the payload and a sum with a
    // huge size could wrap where size_t has 32 bits.
    if (r.dataSize > p.size() - r.data) return false;
    r.end = r.data + r.dataSize + (r.dataSize & 1);
    if (r.end > p.size()) r.end = p.size();  // a last resource unpadded
    out.push_back(r);
    at = r.end;
  }
  return !out.empty();
}

// One IPTC dataset.
struct Dataset {
  uint8_t record = 0, number = 0;
  // Offsets count from the start of the record. at is the 0x1C marker, and value lies behind the
  // whole header, including an extended length.
  size_t at = 0, value = 0, size = 0, end = 0;
};

// Accepts the record only if it parses to its end, zero padding aside. SetIptcCaption rebuilds the
// record from this list, so a partly read one would lose data.
bool ReadDatasets(std::string_view r, std::vector<Dataset>& out) {
  size_t at = 0;
  while (at < r.size()) {
    if (r[at] != 0x1C) {
      // Padding after the last dataset.
      return r.substr(at).find_first_not_of('\0') == std::string_view::npos && !out.empty();
    }
    if (at + 5 > r.size()) return false;
    Dataset d;
    d.at = at;
    d.record = static_cast<uint8_t>(r[at + 1]);
    d.number = static_cast<uint8_t>(r[at + 2]);
    size_t length = Be16(r, at + 3);
    d.value = at + 5;
    // Example: 80 04 00 00 90 00 has the top bit set and n = 4, so the next four bytes give a
    // length of 0x9000, or 36864.
    if (length & 0x8000) {  // an extended length in the next (length & 0x7FFF) bytes
      const size_t n = length & 0x7FFF;
      if (n == 0 || n > 4 || d.value + n > r.size()) return false;
      length = 0;
      for (size_t i = 0; i < n; ++i) length = length << 8 | static_cast<uint8_t>(r[d.value + i]);
      d.value += n;
    }
    if (length > r.size() - d.value) return false;
    d.size = length;
    d.end = d.value + length;
    out.push_back(d);
    at = d.end;
  }
  return !out.empty();
}

// The first 1:90 dataset decides. Without one, or with another value in it, the callers treat the
// text as Latin-1.
bool IsUtf8Record(std::string_view r, const std::vector<Dataset>& sets) {
  for (const Dataset& d : sets)
    if (d.record == kRecordEnvelope && d.number == kDatasetCharset) return r.substr(d.value, d.size) == kUtf8Charset;
  return false;
}

std::string Latin1ToUtf8(std::string_view s) {
  std::string out;
  // A Latin-1 byte is its own code point. Without the cast a negative char would become a huge
  // value, which AppendUtf8 drops.
  for (char c : s) AppendUtf8(out, static_cast<uint8_t>(c));
  return out;
}

// The UTF-8 text as Latin-1; false when a character has no Latin-1 form
// or the text is not UTF-8.
bool Utf8ToLatin1(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<uint8_t>(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if ((c & 0xE0) == 0xC0 && c <= 0xC3 && i + 1 < s.size() && (static_cast<uint8_t>(s[i + 1]) & 0xC0) == 0x80) {
      // Lead bytes stop at C3 because a higher one gives a character above U+00FF. C3 A9 becomes 3
      // << 6 | 0x29 = 0xE9.
      out += static_cast<char>(((c & 0x1F) << 6) | (static_cast<uint8_t>(s[i + 1]) & 0x3F));
      ++i;
    } else {
      // Leaves out holding the part converted so far, so the caller must not use it after a
      // failure.
      return false;
    }
  }
  return true;
}

// Values up to 32767 bytes get the plain two-byte length. Longer ones would set its top bit, which
// marks the extended form, so they are written as 80 04 and a four-byte length.
std::string MakeDataset(uint8_t record, uint8_t number, std::string_view value) {
  std::string d{'\x1C', static_cast<char>(record), static_cast<char>(number)};
  if (value.size() < 0x8000) {
    d += static_cast<char>(value.size() >> 8);
    d += static_cast<char>(value.size());
  } else {
    d += "\x80\x04";
    PutBe32(d, static_cast<uint32_t>(value.size()));
  }
  d.append(value);
  return d;
}

// --- MD5 -----------------------------------------------------------------

constexpr std::array<uint32_t, 64> kMd5K = [] {
  std::array<uint32_t, 64> k{};
  // floor(abs(sin(i + 1)) * 2^32), as the algorithm defines them.
  constexpr uint32_t table[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
      0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
      0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
      0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
      0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
      0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
      0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
  for (size_t i = 0; i < 64; ++i) k[i] = table[i];
  return k;
}();
// Left rotations for the 64 steps, one row for each round of 16.
constexpr uint8_t kMd5Shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                   5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                   4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                   6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// c must be from 1 to 31, since a shift by 32 is undefined; the table's amounts run from 4 to 23.
uint32_t Rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

}  // namespace

// Returns the 16 raw digest bytes, not hex text, ready to be put into the digest resource.
std::string Md5(std::string_view bytes) {
  std::string m(bytes);
  const uint64_t bits = uint64_t{bytes.size()} * 8;
  // Padding is 0x80, zeros up to 56 modulo 64, then the bit count in eight bytes, low byte first.
  // A 3-byte input fills one block of 64; a 56-byte input no longer leaves room for the count and
  // takes two.
  m += '\x80';
  while (m.size() % 64 != 56) m += '\0';
  for (int i = 0; i < 8; ++i) m += static_cast<char>(bits >> (8 * i));
  uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  for (size_t block = 0; block < m.size(); block += 64) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) {
      const auto* p = reinterpret_cast<const uint8_t*>(m.data() + block + 4 * i);
      // MD5 words are little-endian; putting them together from bytes gives the same result on any
      // host.
      w[i] = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    for (int i = 0; i < 64; ++i) {
      uint32_t f;
      int g;
      // Each round has its own mixing function and its own order of message words: the first takes
      // 0, 1, 2 and so on, the second starts with 1, 6, 11.
      if (i < 16) f = (b & c) | (~b & d), g = i;
      else if (i < 32) f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
      else if (i < 48) f = b ^ c ^ d, g = (3 * i + 5) % 16;
      else f = c ^ (b | ~d), g = (7 * i) % 16;
      // The old d becomes the new a, so it is saved before d is overwritten. a keeps its old value
      // until the sum for b has used it.
      const uint32_t next = d;
      d = c;
      c = b;
      b = b + Rotl(a + f + kMd5K[static_cast<size_t>(i)] + w[g], kMd5Shift[i]);
      a = next;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d;
  }
  std::string out;
  for (uint32_t v : h)
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
  return out;
}

// An item that is present but has no text yields an empty string; nullopt means that no readable
// item was found.
std::optional<std::string> XmpDescription(std::string_view packet) {
  XmpSpan s;
  size_t from = 0, to = 0;
  if (!FindDescription(packet, s) || s.empty) return std::nullopt;
  const std::string_view content = packet.substr(s.inner, s.innerEnd - s.inner);
  if (!FindItem(content, from, to)) return std::nullopt;
  return XmlUnescape(content.substr(from, to - from));
}

bool SetXmpDescription(std::string& packet, const std::string& text) {
  XmpSpan s;
  if (!FindDescription(packet, s)) return false;
  if (text.empty()) {
    // The element goes, with the line it stood on.
    size_t from = s.from;
    while (from > 0 && (packet[from - 1] == ' ' || packet[from - 1] == '\t')) --from;
    // Takes the line break before the element and leaves the one behind it, so the neighbouring
    // lines stay separate.
    if (from > 0 && packet[from - 1] == '\n') --from;
    packet.erase(from, s.to - from);
    return true;
  }
  const std::string_view content = std::string_view(packet).substr(s.inner, s.innerEnd - s.inner);
  size_t from = 0, to = 0;
  if (!s.empty && FindItem(content, from, to)) {
    // Replaces just the item's text, which keeps its attributes and the items in other languages.
    packet.replace(s.inner + from, to - from, XmlEscape(text));
    return true;
  }
  // With no item to write into, the content becomes a new list with a single default-language
  // item. A self-closed element is replaced whole, because it has no closing tag to put the list
  // before.
  const std::string alt = "<rdf:Alt><rdf:li xml:lang=\"x-default\">" + XmlEscape(text) + "</rdf:li></rdf:Alt>";
  if (s.empty) packet.replace(s.from, s.to - s.from, "<dc:description>" + alt + std::string(kDescClose));
  else packet.replace(s.inner, s.innerEnd - s.inner, alt);
  return true;
}

std::optional<std::string> IptcCaption(std::string_view payload) {
  std::vector<Resource> resources;
  if (!ReadResources(payload, resources)) return std::nullopt;
  for (const Resource& r : resources) {
    if (r.id != kResourceIptc) continue;
    const std::string_view record = payload.substr(r.data, r.dataSize);
    std::vector<Dataset> sets;
    if (!ReadDatasets(record, sets)) return std::nullopt;
    for (const Dataset& d : sets)
      if (d.record == kRecordApplication && d.number == kDatasetCaption) {
        const std::string_view v = record.substr(d.value, d.size);
        // The character set is declared in another dataset of the same record, so the whole list
        // is needed to decode this one value.
        return IsUtf8Record(record, sets) ? std::string(v) : Latin1ToUtf8(v);
      }
  }
  return std::nullopt;
}

bool SetIptcCaption(std::string& payload, const std::string& text) {
  std::vector<Resource> resources;
  if (!ReadResources(payload, resources)) return false;
  const Resource* iptc = nullptr;
  for (const Resource& r : resources)
    if (r.id == kResourceIptc) iptc = &r;
  if (!iptc) return false;
  // This view, and the slices taken from it below, point into payload, which therefore must not
  // change until the new copy is complete.
  const std::string_view record = std::string_view(payload).substr(iptc->data, iptc->dataSize);
  std::vector<Dataset> sets;
  if (!ReadDatasets(record, sets)) return false;
  if (std::none_of(sets.begin(), sets.end(),
                   [](const Dataset& d) { return d.record == kRecordApplication && d.number == kDatasetCaption; }))
    return false;
  // The caption in the record's character set. A record in Latin-1 that
  // cannot hold the text becomes UTF-8 as a whole: its other texts are
  // converted and the record says so.
  bool utf8 = IsUtf8Record(record, sets);
  std::string value = text;
  bool convert = false;
  if (!utf8 && !Utf8ToLatin1(text, value)) {
    // The failed conversion left only a part of the text in value.
    value = text;
    convert = utf8 = true;
  }
  std::string out;
  // Without a conversion the charset counts as done, and an existing 1:90 is copied like any other
  // dataset.
  bool captionDone = false, charsetDone = !convert;
  for (const Dataset& d : sets) {
    const std::string_view v = record.substr(d.value, d.size);
    // Puts 1:90 in its numerical place: with 1:0, 2:0 and 2:120 it lands between 1:0 and 2:0. The
    // caption checked for above belongs to record 2, so this point is reached at the latest there.
    if (!charsetDone && (d.record > kRecordEnvelope || (d.record == kRecordEnvelope && d.number >= kDatasetCharset))) {
      out += MakeDataset(kRecordEnvelope, kDatasetCharset, kUtf8Charset);
      charsetDone = true;
      // The old charset value has just been replaced and must not follow as a second one.
      if (d.record == kRecordEnvelope && d.number == kDatasetCharset) continue;
    }
    if (d.record == kRecordApplication && d.number == kDatasetCaption) {
      // Only the first caption dataset gets the new text; repeated ones are dropped, and with
      // empty text all of them are.
      if (!captionDone && !text.empty()) out += MakeDataset(d.record, d.number, value);
      captionDone = true;
      continue;
    }
    // Dataset 2:0 is the binary record version, not text, so converting it would corrupt it.
    // Datasets outside record 2 are also copied byte for byte, header included.
    if (convert && d.record == kRecordApplication && d.number != 0) out += MakeDataset(d.record, d.number, Latin1ToUtf8(v));
    else out += record.substr(d.at, d.end - d.at);
  }
  // Stops before the four-byte size field, which is written anew for the rebuilt record.
  std::string rebuilt(payload.substr(0, iptc->data - 4));
  PutBe32(rebuilt, static_cast<uint32_t>(out.size()));
  rebuilt += out;
  // The pad byte keeps the next resource at an even offset; it is not counted in the size, nor in
  // the digest below.
  if (out.size() & 1) rebuilt += '\0';
  rebuilt.append(payload, iptc->end, std::string::npos);
  // The digest other programs compare the record with, where the file has one.
  std::vector<Resource> again;
  // Resources behind the record have moved if its length changed, so the earlier offsets no longer
  // fit and are read again.
  if (!ReadResources(rebuilt, again)) return false;
  for (const Resource& r : again)
    if (r.id == kResourceIptcDigest && r.dataSize == 16) rebuilt.replace(r.data, 16, Md5(out));
  // The caller's payload changes only here, so every earlier return leaves it intact.
  payload = std::move(rebuilt);
  return true;
}

}  // namespace vmbexif
