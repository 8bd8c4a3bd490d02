/*
 * Cuts the bytes of a JPEG file, or a bare run of segments, into views, and builds new segments,
 * files and payloads from them. ReadSegments does the cutting for both SplitJpeg and SplitRun;
 * FrameSize and Splice start from SplitJpeg. A Segment points into the bytes it was read from, so
 * those must outlive it, while the builders return strings of their own. The Photoshop functions
 * share ReadResources in the same way, and the XMP functions edit the packet as text, without
 * parsing it. Input that does not fit gives false, an empty string or the input unchanged.
 */
#include "Segments.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace metadata::carry {

namespace {

// The lengths are given because a view made from the bare literal would stop before the NUL, which
// is part of the identifier.
constexpr std::string_view kJfifId{"JFIF\0", 5};
constexpr std::string_view kJfxxId{"JFXX\0", 5};
constexpr std::string_view kAdobeId{"Adobe", 5};
constexpr std::string_view kMpfId{"MPF\0", 4};
constexpr std::string_view kResourceSign{"8BIM", 4};
constexpr uint16_t kResourceIptc = 0x0404;
constexpr uint16_t kResourceThumbnail = 0x040C;     // JPEG, RGB order
constexpr uint16_t kResourceOldThumbnail = 0x0409;  // JPEG, BGR order
constexpr size_t kThumbnailHead = 28;

// Neither reader checks bounds: the caller makes sure that two bytes (four for Be32) lie at `at`.
// The casts keep bytes from 0x80 up from being sign-extended where char is signed.
uint16_t Be16(std::string_view s, size_t at) {
  return static_cast<uint16_t>((static_cast<uint8_t>(s[at]) << 8) | static_cast<uint8_t>(s[at + 1]));
}
uint32_t Be32(std::string_view s, size_t at) { return (uint32_t{Be16(s, at)} << 16) | Be16(s, at + 2); }
void PutBe16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
  s.push_back(static_cast<char>(v & 0xFF));
}
void PutBe32(std::string& s, uint32_t v) {
  PutBe16(s, v >> 16);
  PutBe16(s, v & 0xFFFF);
}

// Reads segments from `at` while they are marker segments; stops at SOS
// (not taken), at the end, or on a standalone marker's absence.
bool ReadSegments(std::string_view b, size_t& at, std::vector<Segment>& out, bool stopAtScan) {
  while (at < b.size()) {
    if (static_cast<uint8_t>(b[at]) != 0xFF) return false;
    size_t m = at + 1;
    while (m < b.size() && static_cast<uint8_t>(b[m]) == 0xFF) ++m;  // fill bytes
    if (m >= b.size()) return false;
    const uint8_t marker = static_cast<uint8_t>(b[m]);
    if (marker == 0xDA && stopAtScan) return true;
    // These markers carry no length, so reading on would take the bytes after them for one.
    if (marker == 0xD8 || marker == 0xD9 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) return false;
    if (m + 3 > b.size()) return false;
    const size_t length = Be16(b, m + 1);
    // The length counts its own two bytes but not the marker: a comment "abc" has length 5 and is
    // kept as 7 bytes. Refusing less than 2 means that a kept segment has at least the four bytes
    // Payload() skips.
    if (length < 2 || m + 1 + length > b.size()) return false;
    // The segment is kept without its fill bytes.
    out.push_back({marker, b.substr(m - 1, length + 2)});
    at = m + 1 + length;
  }
  // Running out of bytes is the proper end of a run, but a file must reach its scan first. After a
  // false, `out` still holds the segments read so far.
  return !stopAtScan;
}

bool IsOwn(const Segment& s) {
  return s.Is(kApp0, kJfifId) || s.Is(kApp0, kJfxxId) || s.Is(kApp14, kAdobeId);
}

// C4, C8 and CC lie within the range but are not frame headers (C4 holds Huffman tables, CC
// arithmetic coding conditions).
bool IsFrame(uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// One property of an XMP packet set to `value`, in either of its forms:
// an attribute (name="1") or an element (<name>1</name>). Only numbers are
// replaced: a property written otherwise is left as it stands.
void SetXmpNumber(std::string& xmp, std::string_view name, int value) {
  const std::string text = std::to_string(value);
  for (size_t at = xmp.find(name); at != std::string::npos; at = xmp.find(name, at + 1)) {
    // The character before must end another token, so a longer name that merely ends in this one
    // is passed over. So is a closing tag, where a slash stands before the name.
    const bool named = at > 0 && (xmp[at - 1] == ' ' || xmp[at - 1] == '\t' || xmp[at - 1] == '\n' ||
                                  xmp[at - 1] == '\r' || xmp[at - 1] == '<');
    size_t p = at + name.size();
    if (!named || p >= xmp.size()) continue;
    size_t start, end;
    if (xmp[at - 1] == '<') {
      // The '>' must follow at once, so a longer name that begins with this one does not match,
      // nor does an element with attributes.
      if (xmp[p] != '>') continue;
      start = p + 1;
      end = xmp.find('<', start);
    } else {
      while (p < xmp.size() && (xmp[p] == ' ' || xmp[p] == '\t' || xmp[p] == '\n' || xmp[p] == '\r')) ++p;
      if (p >= xmp.size() || xmp[p] != '=') continue;
      ++p;
      while (p < xmp.size() && (xmp[p] == ' ' || xmp[p] == '\t' || xmp[p] == '\n' || xmp[p] == '\r')) ++p;
      if (p >= xmp.size() || (xmp[p] != '"' && xmp[p] != '\'')) continue;
      start = p + 1;
      end = xmp.find(xmp[p], start);
    }
    // The npos test has to come first, since the iterators are made from `end`. An empty value is
    // left alone too. With value 40, '4000' becomes '40', while '4000 px' stays.
    if (end == std::string::npos || end == start ||
        !std::all_of(xmp.begin() + static_cast<long>(start), xmp.begin() + static_cast<long>(end),
                     [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    xmp.replace(start, end - start, text);
  }
}

// The resources of a Photoshop APP13 payload (after its identifier): each
// one's place and its data. False when one does not fit.
struct Resource {
  // Places count from the start of the payload, identifier included.
  size_t at, size;    // the whole resource, padding included
  uint16_t id;
  size_t data, dataSize;
};
bool ReadResources(std::string_view payload, std::vector<Resource>& out) {
  size_t at = kPhotoshopId.size();
  while (at < payload.size()) {
    // Twelve bytes is the smallest resource: signature 4, id 2, empty name 2, data length 4. Fewer
    // left over at the end make the whole payload unreadable.
    if (payload.size() - at < 12 || payload.substr(at, 4) != kResourceSign) return false;
    const uint16_t id = Be16(payload, at + 4);
    const size_t nameLength = static_cast<uint8_t>(payload[at + 6]);
    // The name is a length byte and its characters, together rounded up to even: length 0 takes 2
    // bytes, 3 takes 4, and 4 takes 6.
    size_t p = at + 6 + ((nameLength + 2) & ~size_t{1});  // the name, padded to even
    if (p + 4 > payload.size()) return false;
    const size_t dataSize = Be32(payload, p);
    p += 4;
    // Compared with what is left rather than added to `p`, so a huge length cannot wrap around.
    if (dataSize > payload.size() - p) return false;
    // Odd data is followed by a pad byte that the length does not count. The last resource may
    // lack it, hence the limit to the payload's end.
    const size_t end = std::min(payload.size(), p + ((dataSize + 1) & ~size_t{1}));
    out.push_back({at, end - at, id, p, dataSize});
    at = end;
  }
  return true;
}

}  // namespace

bool SplitJpeg(std::string_view jpeg, std::vector<Segment>& segments, size_t& rest) {
  if (jpeg.size() < 4 || static_cast<uint8_t>(jpeg[0]) != 0xFF || static_cast<uint8_t>(jpeg[1]) != 0xD8) return false;
  size_t at = 2;
  if (!ReadSegments(jpeg, at, segments, true)) return false;
  rest = at;  // the scan header, with any fill bytes before it
  return true;
}

bool SplitRun(std::string_view run, std::vector<Segment>& segments) {
  size_t at = 0;
  return ReadSegments(run, at, segments, false);
}

std::string MakeSegment(uint8_t marker, std::string_view payload) {
  // The length field has 16 bits and counts itself, so 65533 bytes of payload give the largest
  // value, 65535.
  if (payload.size() > kLargestPayload) return {};
  std::string s{'\xFF', static_cast<char>(marker)};
  PutBe16(s, static_cast<uint32_t>(payload.size() + 2));
  s.append(payload);
  return s;
}

bool IsMetadata(const Segment& s) {
  // 0xEF is APP15, the last of the APPn markers.
  if (s.marker != kCom && (s.marker < kApp0 || s.marker > 0xEF)) return false;
  return !IsOwn(s) && !s.Is(kApp2, kMpfId);
}

bool FrameSize(std::string_view jpeg, int& width, int& height, int* components) {
  std::vector<Segment> segments;
  size_t rest = 0;
  if (!SplitJpeg(jpeg, segments, rest)) return false;
  for (const Segment& s : segments)
    if (IsFrame(s.marker) && s.Payload().size() >= 6) {
      height = Be16(s.Payload(), 1);
      width = Be16(s.Payload(), 3);
      if (components) *components = static_cast<uint8_t>(s.Payload()[5]);
      return width > 0 && height > 0;
    }
  return false;
}

std::string Splice(std::string_view target, const std::vector<std::string>& carried) {
  std::vector<Segment> segments;
  size_t rest = 0;
  if (!SplitJpeg(target, segments, rest)) return {};
  std::string out = "\xFF\xD8";
  // The target's JFIF and JFXX segments go first, ahead of what is carried.
  for (const Segment& s : segments)
    if (s.marker == kApp0 && IsOwn(s)) out.append(s.bytes);
  for (const std::string& c : carried) out.append(c);
  // What remains is the target's own: its tables and frame header, its Adobe segment, which
  // decoders need to read the colours rightly, and a multi-picture index if it has one. The
  // target's other APPn segments and comments are dropped here.
  for (const Segment& s : segments)
    if (!IsMetadata(s) && !(s.marker == kApp0 && IsOwn(s))) out.append(s.bytes);
  out.append(target.substr(rest));
  return out;
}

std::string XmpWithFacts(std::string_view packet, int width, int height, bool upright) {
  std::string xmp(packet);
  // Only properties already in the packet change; none is added.
  SetXmpNumber(xmp, "tiff:ImageWidth", width);
  SetXmpNumber(xmp, "tiff:ImageLength", height);
  SetXmpNumber(xmp, "exif:PixelXDimension", width);
  SetXmpNumber(xmp, "exif:PixelYDimension", height);
  if (upright) SetXmpNumber(xmp, "tiff:Orientation", 1);
  return xmp;
}

std::string PhotoshopWithThumbnail(std::string_view payload, std::string_view thumbnail, bool& changed) {
  changed = false;
  std::vector<Resource> resources;
  if (!payload.starts_with(kPhotoshopId) || !ReadResources(payload, resources)) return std::string(payload);
  int width = 0, height = 0;
  // A thumbnail whose size cannot be read counts as none, so the old one is dropped instead of
  // replaced.
  const bool haveNew = !thumbnail.empty() && FrameSize(thumbnail, width, height);
  std::string out(payload.substr(0, kPhotoshopId.size()));
  for (const Resource& r : resources) {
    if (r.id != kResourceThumbnail && r.id != kResourceOldThumbnail) {
      out.append(payload.substr(r.at, r.size));
      continue;
    }
    changed = true;
    // A resource in BGR order is dropped even when there is a new thumbnail, because the new file
    // is written only under the RGB id. A payload with just the BGR one therefore ends up without
    // a thumbnail.
    if (!haveNew || r.id == kResourceOldThumbnail) continue;
    // The thumbnail resource: its header (format 1, JPEG; the size of the
    // picture unpacked in 24-bit rows padded to four bytes) and the file.
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 24 + 31) / 32 * 4;
    std::string data;
    PutBe32(data, 1);
    PutBe32(data, static_cast<uint32_t>(width));
    PutBe32(data, static_cast<uint32_t>(height));
    // A width of 10 gives 240 bits, rounded up to 8 words of 32 bits: 32 bytes a row.
    PutBe32(data, rowBytes);
    PutBe32(data, rowBytes * static_cast<uint32_t>(height));
    PutBe32(data, static_cast<uint32_t>(thumbnail.size()));
    PutBe16(data, 24);
    PutBe16(data, 1);
    data.append(thumbnail);
    static_assert(kThumbnailHead == 28);
    // The four bytes left off are the old data length, which stands right before the data. With an
    // empty name, 8 bytes are copied.
    out.append(payload.substr(r.at, r.data - r.at - 4));  // signature, id and name as they were
    PutBe32(out, static_cast<uint32_t>(data.size()));
    out.append(data);
    // The pad byte comes after the length is written, so that it is not counted.
    if (data.size() % 2) out.push_back('\0');
  }
  return out;
}

std::string IptcOf(std::string_view payload) {
  std::vector<Resource> resources;
  if (!payload.starts_with(kPhotoshopId) || !ReadResources(payload, resources)) return {};
  for (const Resource& r : resources)
    if (r.id == kResourceIptc) return std::string(payload.substr(r.data, r.dataSize));
  return {};
}

namespace {

// The value of the packet's HasExtendedXMP note (attribute or element) and
// where the whole note lies; empty when it has none.
std::string_view ExtensionNote(std::string_view xmp, size_t& from, size_t& to) {
  constexpr std::string_view kNote = "xmpNote:HasExtendedXMP";
  const size_t at = xmp.find(kNote);
  if (at == std::string_view::npos) return {};
  size_t i = at + kNote.size();
  if (i < xmp.size() && xmp[i] == '>') {  // <xmpNote:HasExtendedXMP>GUID</xmpNote:HasExtendedXMP>
    const size_t end = xmp.find("</xmpNote:HasExtendedXMP>", i);
    if (at == 0 || xmp[at - 1] != '<' || end == std::string_view::npos) return {};
    from = at - 1;
    // The closing tag is the name and three more characters: "</" and ">".
    to = end + kNote.size() + 3;
    return xmp.substr(i + 1, end - i - 1);
  }
  while (i < xmp.size() && (xmp[i] == ' ' || xmp[i] == '=')) ++i;
  if (i >= xmp.size() || (xmp[i] != '"' && xmp[i] != '\'')) return {};
  const size_t close = xmp.find(xmp[i], i + 1);
  if (close == std::string_view::npos) return {};
  from = at;
  // The whitespace before the attribute goes with it, and what follows the closing quote stays, so
  // the neighbouring attributes remain separated.
  while (from > 0 && (xmp[from - 1] == ' ' || xmp[from - 1] == '\t' || xmp[from - 1] == '\n' || xmp[from - 1] == '\r'))
    --from;
  to = close + 1;
  return xmp.substr(i + 1, close - i - 1);
}

}  // namespace

std::string XmpWithExtension(std::string_view packet, const std::vector<std::string_view>& extension) {
  size_t noteFrom = 0, noteTo = 0;
  const std::string_view guid = ExtensionNote(packet, noteFrom, noteTo);
  // A GUID is 32 characters here. The places of the note are used only past this check, as they
  // may be unset when there is no note.
  if (guid.size() != 32) return std::string(packet);
  // Each chunk: the GUID, the whole extension's length and this chunk's
  // offset (big-endian), then its bytes.
  std::string whole;
  size_t total = 0, got = 0;
  for (const std::string_view chunk : extension) {
    // Chunks must begin at the GUID, with the segment identifier already taken off. Those of
    // another GUID are skipped, not treated as errors.
    if (chunk.size() < 40 || chunk.substr(0, 32) != guid) continue;
    const size_t length = Be32(chunk, 32), offset = Be32(chunk, 36);
    const std::string_view data = chunk.substr(40);
    if (total == 0) {
      // The first matching chunk sets the length for all. It is limited to 64 MiB before the
      // buffer is allocated, as it comes from the file.
      if (length == 0 || length > (size_t{64} << 20)) return std::string(packet);
      total = length;
      whole.assign(total, '\0');
    }
    // `offset` is tested before the subtraction, which would otherwise wrap around. Chunks may
    // come in any order, since each is written at its own offset.
    if (length != total || offset > total || data.size() > total - offset) return std::string(packet);
    whole.replace(offset, data.size(), data);
    got += data.size();
  }
  // For a length of 100, chunks of 60 and 40 bytes add up; the 60 alone leave the packet as it
  // was.
  if (total == 0 || got != total) return std::string(packet);
  // The extension's descriptions, between its rdf:RDF tags.
  const size_t rdf = whole.find("<rdf:RDF");
  const size_t open = rdf == std::string::npos ? rdf : whole.find('>', rdf);
  const size_t close = whole.rfind("</rdf:RDF>");
  if (open == std::string::npos || close == std::string::npos || close < open) return std::string(packet);
  const std::string_view descriptions = std::string_view(whole).substr(open + 1, close - open - 1);
  // The note is cut out before the insertion point is looked for, because its places count in the
  // original packet.
  std::string out(packet.substr(0, noteFrom));
  out.append(packet.substr(noteTo));
  // The last closing tag is taken, so the descriptions land after the packet's own, inside the
  // same rdf:RDF element.
  const size_t end = out.rfind("</rdf:RDF>");
  if (end == std::string::npos) return std::string(packet);
  out.insert(end, descriptions);
  return out;
}

}  // namespace metadata::carry
