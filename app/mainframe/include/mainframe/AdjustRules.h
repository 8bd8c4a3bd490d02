#pragma once
// Whether an adjustment changed a picture at all. Adjustments replayed on
// other photos may leave one as it was (a crop box drawn on a larger photo
// that misses a smaller one is skipped, levels left at their start change
// nothing); such a photo is not written again, which would only cost its
// file size and a generation of JPEG loss.

#include "k32Base/k32Base.h"

namespace adjustcmd {

// True when both buffers hold pictures of the same size and depth whose
// every pixel is the same; false when either cannot be read.
bool SamePicture(HBUF32 a, HBUF32 b);

}  // namespace adjustcmd
