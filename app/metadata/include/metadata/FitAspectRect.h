#pragma once
// The largest rectangle of a given width-to-height ratio inside a picture,
// placed at one of nine anchors.

#include "platform/WinTypes.h"

namespace metadata {

// Anchors 0 to 8 read like the keys of a number pad turned upright: 0 top
// left, 1 top centre, 2 top right, 3 middle left, 4 centre, ... 8 bottom
// right; any other value counts as 4. FALSE (and *out untouched) for a
// ratio that is not above 0, a picture without pixels, or no out.
BOOL FitAspectRect(int width, int height, int anchor, float ratio, RECT* out);

}  // namespace metadata
