#pragma once
// The tonal distribution of a picture and the bars that show it.
//
// A table holds 258 counters per channel: the counts of levels 0-255, then
// the level with the largest count and the level with the smallest (the
// lowest such level on ties). A colour picture (buffer type 2) has four
// channels: luminance (299 R + 587 G + 114 B) / 1000, red, green, blue; an
// 8-bit grey picture (type 32) one. With a mask, a colour pixel counts when
// its mask byte is at least 127, a grey pixel when it is at least 128.

#include <cstdint>
#include <vector>

#include "k32Base/k32Base.h"

namespace retouch {

constexpr int kHistogramChannelSize = 258;
constexpr int kHistogramMaxZoom = 16;

struct HistogramTable {
  int channels = 0;
  std::vector<uint32_t> counters;  // channels x 258
  const uint32_t* Channel(int c) const { return counters.data() + size_t(c) * kHistogramChannelSize; }
};

// Counts `image` (type 2 or 32) into `table`; accumulate keeps what the
// table holds. false, and the table left empty, when the picture cannot be
// read, the mask is smaller than the picture or the type is neither.
bool ComputeHistogram(HistogramTable& table, bool accumulate, HBUF32 image, int type, HBUF32 mask);

// One vertical line of the drawing: column x, `height` pixels up from the
// bottom row.
struct HistogramLine {
  int x;
  int height;
};
// The lines of channel `counts` (258 counters) in the rectangle (right and
// bottom exclusive) at vertical zoom 1-16 (2^(zoom-1) times taller, held
// at the rectangle's height). 64-bit arithmetic: high counts at high zoom
// never overflow.
std::vector<HistogramLine> HistogramLines(const uint32_t* counts, int left, int top, int right, int bottom, int zoom);

}  // namespace retouch
