#pragma once
// A photo's caption where other programs keep it besides EXIF: the XMP
// packet's dc:description and the IPTC record's Caption-Abstract (2:120)
// inside a JPEG file's Photoshop resources. A description the user writes
// goes into each of them that the file already holds, so that every program
// shows the same one; read back, EXIF comes first, then XMP, then IPTC.

#include <optional>
#include <string>
#include <string_view>

namespace vmbexif {

// The identifiers that open the payloads of the segments holding them.
inline constexpr std::string_view kXmpId{"http://ns.adobe.com/xap/1.0/\0", 29};
inline constexpr std::string_view kPhotoshopId{"Photoshop 3.0\0", 14};

// The XMP packet's description (its default language's text, else its
// first), UTF-8; nothing when the packet has none.
std::optional<std::string> XmpDescription(std::string_view packet);
// The packet with its description's default text set to `text` (an empty
// text takes the description away). False, the packet unchanged, when the
// packet holds no description.
bool SetXmpDescription(std::string& packet, const std::string& text);

// The caption of the IPTC record within an APP13 payload ("Photoshop 3.0"
// and its resources), UTF-8; nothing when it has none.
std::optional<std::string> IptcCaption(std::string_view payload);
// The payload with the record's caption set to `text` (an empty text takes
// it away), in the record's character set, and the resources' IPTC digest,
// where there is one, made to match the new record. False, the payload
// unchanged, when the record holds no caption or cannot be read.
bool SetIptcCaption(std::string& payload, const std::string& text);

// The MD5 digest of `bytes` (16 bytes), which the IPTC digest resource holds.
std::string Md5(std::string_view bytes);

}  // namespace vmbexif
