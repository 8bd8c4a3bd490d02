#pragma once
// The walk over a JPEG file's markers that splits it into the read-write
// handle's segments: SOI and EOI, marker segments with their payload's
// place, and the runs of bytes between them (entropy-coded data, fill
// bytes, markers inside the image data) as scan segments.
//
// A reader of metadata stops at the image data: the walk can stop after the
// first SOS header and be taken up again later from where it stopped, and
// the two parts give the same segments as one walk over the whole file.
// Runs of image data are passed over a block at a time (the next 0xFF is
// looked for), never byte by byte.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ExifHandle.h"

namespace kexif {

struct JpegWalk {
  uint64_t pos = 0;       // where the walk goes on
  bool afterSos = false;  // past the first SOS: only APPn markers count there
  bool stopped = false;   // stopped after the first SOS header, not at the end
};

// Walks `src` from walk.pos to its end, or (stopAtImage) to the end of the
// first SOS header, appending segments to `out`. Each marker segment is
// handed to `onMarker` (its identifier read) once it is appended; false
// from it fails the walk. False when a marker's length leaves the file or
// a read fails: `out` then holds what was found so far.
bool WalkJpeg(const ByteSource& src, JpegWalk& walk, bool stopAtImage, std::vector<std::unique_ptr<Segment>>& out,
              const std::function<bool(Segment&)>& onMarker);

}  // namespace kexif
