#pragma once
// The toolkit's picture readers, for every window that shows a picture file
// through wxImage. Its PNG reader is one that first checks that each chunk
// the stream claims to hold fits in it: libpng allocates a chunk's whole
// declared length before reading it, so a few bytes claiming a gigabyte of
// text would cost that much memory and time.

namespace platform::ui {

// Adds the toolkit's picture readers, with the checked PNG reader, once.
void EnsureImageHandlers();

}  // namespace platform::ui
