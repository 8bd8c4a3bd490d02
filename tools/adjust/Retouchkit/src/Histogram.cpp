/*
 * Counts the levels of a picture into a table and turns one channel of that table into bars for
 * drawing. ComputeHistogram fills 256 counters a channel and then notes in two further slots, 256
 * and 257, which level is the fullest and which the emptiest. HistogramLines reads slot 256 to
 * scale the bars, so it needs counts that went through that last pass.
 */
#include "Retouchkit/Histogram.h"

#include <algorithm>

namespace retouch {

bool ComputeHistogram(HistogramTable& table, bool accumulate, HBUF32 image, int type, HBUF32 mask) {
  int w = 0, h = 0, bpp = 0;
  const int channels = type == 32 ? 1 : 4;
  // Every refused input also empties the table, so no counts of an earlier picture remain.
  auto fail = [&table] {
    table = HistogramTable{};
    return false;
  };
  if ((type != 2 && type != 32) || !buf32GetWHU(image, &w, &h, &bpp) || bpp != (type == 2 ? 3 : 1)) return fail();
  int mw = 0, mh = 0, mbpp = 0;
  if (mask && (!buf32GetWHU(mask, &mw, &mh, &mbpp) || mbpp != 1 || mw < w || mh < h)) return fail();
  // Accumulating works only on a table with the same number of channels; otherwise counting starts
  // from zero.
  if (!accumulate || table.channels != channels) {
    table.channels = channels;
    table.counters.assign(size_t(channels) * kHistogramChannelSize, 0);
  }
  uint32_t* c = table.counters.data();
  const int threshold = type == 2 ? 127 : 128;
  for (int y = 0; y < h; ++y) {
    const BYTE* row = buf32PointAddr(image, 0, y);
    const BYTE* m = mask ? buf32PointAddr(mask, 0, y) : nullptr;
    if (!row || (mask && !m)) break;
    for (int x = 0; x < w; ++x) {
      if (m && m[x] < threshold) continue;
      if (type == 32) {
        ++c[row[x]];
        continue;
      }
      const BYTE* p = row + 3 * x;
      // Channel 0 is the weighted brightness: (200, 100, 50) gives 124200 / 1000 = 124. The
      // weights add up to 1000, so the result never passes 255.
      ++c[(299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000];
      ++c[kHistogramChannelSize + p[0]];
      ++c[2 * kHistogramChannelSize + p[1]];
      ++c[3 * kHistogramChannelSize + p[2]];
    }
  }
  for (int ch = 0; ch < channels; ++ch) {
    uint32_t* counts = c + size_t(ch) * kHistogramChannelSize;
    uint32_t largest = 0, smallest = counts[0];
    // Recomputed over the totals on each call, also when accumulating. The strict comparisons keep
    // the lowest level on a tie.
    counts[256] = 0;
    counts[257] = 0;
    for (uint32_t level = 0; level < 256; ++level) {
      if (counts[level] > largest) {
        largest = counts[level];
        counts[256] = level;
      }
      if (counts[level] < smallest) {
        smallest = counts[level];
        counts[257] = level;
      }
    }
  }
  return true;
}

std::vector<HistogramLine> HistogramLines(const uint32_t* counts, int left, int top, int right, int bottom, int zoom) {
  std::vector<HistogramLine> lines;
  if (!counts || right <= left || bottom <= top) return lines;
  zoom = std::clamp(zoom, 1, kHistogramMaxZoom);
  const int64_t H = bottom - top;
  const int W = right - left - 1;
  const uint32_t largestLevel = counts[256] < 256 ? counts[256] : 0;
  const int64_t max = counts[largestLevel] ? counts[largestLevel] : 1;
  const int64_t factor = int64_t{1} << (zoom - 1);
  // Spreads 256 levels over the width with an integer error term, so that level 255 lands on right
  // - 1. With W = 355, levels 0, 1 and 2 fall on left, left + 1 and left + 3, and level 2 also
  // fills left + 2. When W is below 255, several levels share a column.
  int x = left, previous = left - 1, accumulator = 127;
  for (int level = 0; level < 256; ++level) {
    // With H = 100, a count of 50, a maximum of 200 and zoom 2, the bar is 100 * 50 * 2 / 200 = 50
    // high. The 64-bit product avoids overflow, and taller bars are cut at H.
    const int m = int(std::min<int64_t>(H, H * int64_t(counts[level]) * factor / max));
    // The columns skipped since the previous level take this level's bar.
    for (int column = level == 0 ? x : std::min(previous + 1, x); column <= x; ++column)
      if (m > 0) lines.push_back({column, m});
    previous = x;
    if (W > 0) {
      accumulator += W % 255;
      x += W / 255;
      if (accumulator > 254) {
        ++x;
        accumulator -= 255;
      }
    }
  }
  return lines;
}

}  // namespace retouch
