#pragma once
// The size that keeps a picture's aspect ratio inside a box.

#include "platform/WinTypes.h"

namespace bufwrap {

// scale = the smaller of maxWidth / width and maxHeight / height; each side
// becomes ceil(side x scale). An empty picture gives 0 x 0.
SIZE FitSize(int width, int height, int maxWidth, int maxHeight);

}  // namespace bufwrap
