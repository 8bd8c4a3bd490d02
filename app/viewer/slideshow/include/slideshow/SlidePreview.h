#pragma once
// A slide's small preview image, made once for the preview box of the
// current thumbnail size so that painting never decodes a file: a
// picture's embedded EXIF thumbnail when it is large enough, else a
// preview decoded for the box; a video's first frame. Previews are packed
// DIBs kept in the slide record.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "slideshow/SlideEntry.h"

namespace slideshow {

// A frame of fw x fh fitted into a box of bw x bh keeping its shape; a
// frame the box holds keeps its size, and a side that would be 0 is 3.
int FitSizeInto(int bw, int bh, int fw, int fh, int& outWidth, int& outHeight);
// Whether an embedded thumbnail of tw x th may stand for a picture of
// pw x ph in a box of bw x bh: both of the same shape, and a landscape
// thumbnail reaching the box in one direction.
bool IsThumbnailLargeEnough(int tw, int th, int pw, int ph, int bw, int bh);
// The offset of a packed DIB's pixel bits, none when its header is damaged.
std::optional<size_t> GetDibPixelBits(std::span<const uint8_t> dib);
// A DIB turned by a rotation code (1 a quarter anticlockwise, 2 a quarter
// clockwise, 3 a half turn); 1 on success, 0 for code 0 or a damaged DIB.
int RotateDibQuarter(std::span<const uint8_t> dib, std::vector<uint8_t>& out, int code);
// The preview of a slide's file for a box; empty when none can be made. A
// video without a picture track turns the slide into a sound slide.
std::vector<uint8_t> MakeSlidePreview(SLIDEENTRY& slide, int width, int height, bool useExifThumbnail);

}  // namespace slideshow
