#pragma once
// The JPEG segments the carrier moves between files: finding them in a
// file's bytes, telling the photo's metadata from the encoder's own
// segments, and putting one file's metadata into another file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace metadata::carry {

constexpr uint8_t kApp0 = 0xE0;
constexpr uint8_t kApp1 = 0xE1;
constexpr uint8_t kApp2 = 0xE2;
constexpr uint8_t kApp13 = 0xED;
constexpr uint8_t kApp14 = 0xEE;
constexpr uint8_t kCom = 0xFE;
constexpr size_t kSegmentHead = 4;           // marker and length
constexpr size_t kLargestPayload = 0xFFFF - 2;

// Identifiers at the start of a segment's payload.
inline constexpr std::string_view kExifId{"Exif\0\0", 6};
inline constexpr std::string_view kXmpId{"http://ns.adobe.com/xap/1.0/\0", 29};
inline constexpr std::string_view kXmpExtensionId{"http://ns.adobe.com/xmp/extension/\0", 35};
inline constexpr std::string_view kIccId{"ICC_PROFILE\0", 12};
inline constexpr std::string_view kPhotoshopId{"Photoshop 3.0\0", 14};

struct Segment {
  uint8_t marker = 0;
  std::string_view bytes;  // the whole segment: marker, length and payload
  std::string_view Payload() const { return bytes.substr(kSegmentHead); }
  bool Is(uint8_t m, std::string_view id) const { return marker == m && Payload().starts_with(id); }
};

// The segments of a JPEG file before its first scan; `rest` is where the
// scan header starts. False when the bytes are no JPEG file or a length
// runs past the end.
bool SplitJpeg(std::string_view jpeg, std::vector<Segment>& segments, size_t& rest);
// Segments one after the other (no SOI), as the carrier holds them. False
// when a length does not fit.
bool SplitRun(std::string_view run, std::vector<Segment>& segments);

// A segment of `payload` under `marker`; empty when the payload is too long.
std::string MakeSegment(uint8_t marker, std::string_view payload);

// Whether a segment is a photo's metadata, as a camera or an organiser
// writes it: every APPn and comment but the encoder's own (JFIF, the
// Adobe colour transform) and the multi-picture index, whose pictures
// after the main one a new file does not hold.
bool IsMetadata(const Segment& s);

// The width and height of a JPEG file's picture (its frame header), and
// the number of its colour components where asked.
bool FrameSize(std::string_view jpeg, int& width, int& height, int* components = nullptr);

// `target` with its metadata segments replaced by `carried` (placed after
// its JFIF segment); empty when the target is no JPEG file.
std::string Splice(std::string_view target, const std::vector<std::string>& carried);

// The XMP packet with its copies of the picture's size (and, with
// `upright`, its orientation) set to the new picture's.
std::string XmpWithFacts(std::string_view packet, int width, int height, bool upright);

// The Photoshop resources of an APP13 payload with the thumbnail replaced
// by `thumbnail` (a JPEG file; dropped when empty). The payload as it was
// when its resources cannot be read or it has no thumbnail.
std::string PhotoshopWithThumbnail(std::string_view payload, std::string_view thumbnail, bool& changed);

// The XMP packet of a JPEG file's standard XMP segment with its extension
// (the payloads of its extended XMP segments, in any order) taken in, for a
// file whose XMP has no size limit: the extension's descriptions join the
// packet's, and the note that an extension exists goes. The packet as it
// was when it names no extension or the extension is not whole.
std::string XmpWithExtension(std::string_view packet, const std::vector<std::string_view>& extension);

// The IPTC record of an APP13 payload (resource 0x0404); empty if none.
std::string IptcOf(std::string_view payload);

}  // namespace metadata::carry
