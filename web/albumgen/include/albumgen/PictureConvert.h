#pragma once
// Pictures of an album: a source made into a JPEG (or other format, by the
// target's extension) no larger than a side and, for JPEGs, a byte count.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace albumgen {

// The size a w x h picture takes with its longer side at most `maxSide`
// (0: any); with `sameHeight` a picture larger in either direction gets the
// height maxSide instead.
void ScaledSize(int w, int h, int maxSide, bool sameHeight, int& outW, int& outH);

// Message (text id, path) shown for a picture that cannot be made.
using PictureMessage = std::function<void(unsigned textId, const std::string& path)>;

// Reads `source`, scales it and writes `target`. A JPEG larger than
// `maxBytes` (0: any) is written again at a quality lowered by 5 until it
// fits or the quality falls below 56. False after a message.
bool ConvertPicture(const std::string& source, const std::string& target, int maxSide,
                    int64_t maxBytes, bool sameHeight, const PictureMessage& message);

// A picture file read for a small preview: 24-bit RGB rows, top first, no
// larger than maxW x maxH (its proportions kept). False when the file cannot
// be read or decoded.
bool ReadPreviewPicture(const std::string& path, int maxW, int maxH, std::vector<uint8_t>& rgb, int& w,
                        int& h);
// Whether a texture file's type can be a page's background: a JPEG or a GIF
// by its extension, in any case.
bool IsTextureFile(const std::string& path);
// The width and height of a picture file, read from its header.
bool ReadPictureSize(const std::string& path, int& w, int& h);

}  // namespace albumgen
