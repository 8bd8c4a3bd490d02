/*
 * Produces the RGB pixels a view shows from a top-down 24-bit source, either for a rectangle at a
 * whole-number zoom or for the whole picture fitted to a size. Fitting averages boxes of source
 * pixels when neither side grows and interpolates otherwise. Target rows are computed from their
 * absolute row number, so bands made by separate calls join without a seam; the parallel variant
 * and ReadingProgress::FitRows rely on that. A partly read picture can be drawn from its sampled
 * preview instead, and the gamma step works in place on finished pixels.
 */
#include "PictureRender.h"

#include "k32Base/k32Display.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <new>

#include "platform/KeptThreads.h"

namespace inview {

// Mode 2 reduces by averaging f x f source blocks, mode 1 repeats source pixels, and any other
// mode copies one to one. The area is first cut to the displayed size, so the loops need no bounds
// tests for the source. With a width of 10 and a factor of 3, mode 2 shows 4 columns.
std::vector<uint8_t> RenderZoomed(const PictureBits& pic, int mode, int factor, const RECT& area) {
  std::vector<uint8_t> out;
  const int f = std::max(factor, 1);
  const int dispW = mode == 2 ? (pic.width + f - 1) / f : mode == 1 ? pic.width * f : pic.width;
  const int dispH = mode == 2 ? (pic.height + f - 1) / f : mode == 1 ? pic.height * f : pic.height;
  const int x0 = std::max<int>(area.left, 0), y0 = std::max<int>(area.top, 0);
  const int x1 = std::min<int>(area.right, dispW), y1 = std::min<int>(area.bottom, dispH);
  if (!pic.data || x1 <= x0 || y1 <= y0) return out;
  const int w = x1 - x0, h = y1 - y0;
  out.resize(static_cast<size_t>(w) * h * 3);
  const size_t stride = static_cast<size_t>(pic.width) * 3;
  uint8_t* d = out.data();
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x, d += 3) {
      if (mode == 2 && f > 1) {
        const int sx0 = x * f, sy0 = y * f;
        // Blocks at the right and bottom edges may be cut short: at width 10 and factor 3,
        // displayed column 3 covers source column 9 alone.
        const int sx1 = std::min(sx0 + f, pic.width), sy1 = std::min(sy0 + f, pic.height);
        unsigned sum[3] = {0, 0, 0};
        for (int sy = sy0; sy < sy1; ++sy) {
          const uint8_t* s = pic.data + stride * sy + sx0 * 3;
          for (int sx = sx0; sx < sx1; ++sx, s += 3) {
            sum[0] += s[0];
            sum[1] += s[1];
            sum[2] += s[2];
          }
        }
        // Divides by the pixels really summed, not by f * f, so that cut edge blocks don't turn
        // dark. Adding n / 2 rounds to nearest.
        const unsigned n = static_cast<unsigned>((sx1 - sx0) * (sy1 - sy0));
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
      } else {
        const int sx = mode == 1 ? x / f : x;
        const int sy = mode == 1 ? y / f : y;
        const uint8_t* s = pic.data + stride * sy + sx * 3;
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
      }
    }
  }
  return out;
}

namespace {

// Adds K source rows to the column sums `c` (or sets them with Set), one
// flat pass per group of rows, so that each sum is loaded and stored once
// for up to four rows and the loop vectorises.
template <int K, bool Set, class T>
void AddRows(T* __restrict c, const uint8_t* const* rows, size_t n) {
  // The caller fills just the first K entries of `rows`, so pointers that K leaves unused fall
  // back to row 0 instead of reading an unset entry.
  const uint8_t* __restrict a = rows[0];
  const uint8_t* __restrict b = rows[K > 1 ? 1 : 0];
  const uint8_t* __restrict e = rows[K > 2 ? 2 : 0];
  const uint8_t* __restrict f = rows[K > 3 ? 3 : 0];
  for (size_t i = 0; i < n; ++i) {
    T v = Set ? T{0} : c[i];
    v = static_cast<T>(v + a[i]);
    if constexpr (K > 1) v = static_cast<T>(v + b[i]);
    if constexpr (K > 2) v = static_cast<T>(v + e[i]);
    if constexpr (K > 3) v = static_cast<T>(v + f[i]);
    c[i] = v;
  }
}

// Sums source rows [sy0, sy1) into `c`, up to four at a time. The first group overwrites the old
// sums, so the buffer needs no clearing between target rows; ten rows run as 4 (set), 4 (add) and
// 2 (add). The range must hold at least one row, or the sums of the previous box would stay.
template <class T>
void SumRows(T* c, const uint8_t* data, size_t stride, int sy0, int sy1) {
  bool set = true;
  for (int sy = sy0; sy < sy1;) {
    const int k = std::min(sy1 - sy, 4);
    const uint8_t* rows[4];
    for (int i = 0; i < k; ++i) rows[i] = data + stride * static_cast<size_t>(sy + i);
    // The key packs the group size and the set flag: 2 to 9, with 9 (four rows, set) taken by
    // default.
    switch (k * 2 + (set ? 1 : 0)) {
      case 2: AddRows<1, false>(c, rows, stride); break;
      case 3: AddRows<1, true>(c, rows, stride); break;
      case 4: AddRows<2, false>(c, rows, stride); break;
      case 5: AddRows<2, true>(c, rows, stride); break;
      case 6: AddRows<3, false>(c, rows, stride); break;
      case 7: AddRows<3, true>(c, rows, stride); break;
      case 8: AddRows<4, false>(c, rows, stride); break;
      default: AddRows<4, true>(c, rows, stride); break;
    }
    set = false;
    sy += k;
  }
}

// The rounded average (sum + n/2) / n is taken as ((sum + n/2) * m) >> 40
// with m = ceil(2^40 / n): exact while (sum + n/2) * (m * n - 2^40) stays
// below 2^40, which holds for every sum of 8-bit samples while n is at most
// kFastDivisor. Bigger boxes divide.
constexpr unsigned kFastDivisor = 1u << 16;
constexpr int kReciprocalShift = 40;

// Rounds up, as the exactness rule above needs. A result of 0 means the box is too big for the
// shortcut and tells the callers to divide.
uint64_t Reciprocal(unsigned n) {
  return n <= kFastDivisor ? ((uint64_t{1} << kReciprocalShift) + n - 1) / n : 0;
}

// One target row from the column sums, for boxes K or K + 1 columns wide
// (`wider`: some are K + 1) of `rows` rows each; m holds the reciprocals of
// both box sizes. The sums carry three spare columns at their end, so that
// the column after a box can always be loaded.
template <int K, class T>
void AverageColumns(const T* sums, const int* xs, int width, int rows, const uint64_t* m, bool wider, uint8_t* d) {
  const unsigned half[2] = {static_cast<unsigned>(K * rows) / 2, static_cast<unsigned>((K + 1) * rows) / 2};
  const unsigned n[2] = {static_cast<unsigned>(K * rows), static_cast<unsigned>((K + 1) * rows)};
  // The `wider` test must come before m[1]: when all boxes have the same width, the table behind m
  // holds a single entry.
  const bool divide = m[0] == 0 || (wider && m[1] == 0);
  for (int x = 0; x < width; ++x, d += 3) {
    const T* c = sums + static_cast<size_t>(xs[x]) * 3;
    // 0 or 1, which also picks the entry in m, half and n. Reducing 10 columns to 4 gives starts
    // 0, 2, 5, 7, 10, so with K = 2 the extras are 0, 1, 0, 1.
    const int extra = wider ? xs[x + 1] - xs[x] - K : 0;
    uint32_t s0 = 0, s1 = 0, s2 = 0;
    for (int k = 0; k < K; ++k) {
      s0 += c[3 * k];
      s1 += c[3 * k + 1];
      s2 += c[3 * k + 2];
    }
    // All ones when the box has the extra column, otherwise zero, so the column after the box is
    // loaded without a branch and masked away if it isn't part of it. For the last box that load
    // can fall in the spare columns.
    const uint32_t mask = 0u - static_cast<uint32_t>(extra);
    s0 += c[3 * K] & mask;
    s1 += c[3 * K + 1] & mask;
    s2 += c[3 * K + 2] & mask;
    if (!divide) {
      const uint64_t r = m[extra];
      const unsigned h = half[extra];
      d[0] = static_cast<uint8_t>((uint64_t{s0 + h} * r) >> kReciprocalShift);
      d[1] = static_cast<uint8_t>((uint64_t{s1 + h} * r) >> kReciprocalShift);
      d[2] = static_cast<uint8_t>((uint64_t{s2 + h} * r) >> kReciprocalShift);
    } else {
      const unsigned h = half[extra], nn = n[extra];
      d[0] = static_cast<uint8_t>((s0 + h) / nn);
      d[1] = static_cast<uint8_t>((s1 + h) / nn);
      d[2] = static_cast<uint8_t>((s2 + h) / nn);
    }
  }
}

// Box average: each target pixel takes the source pixels that fall in it.
// The source rows of a target row are first summed column by column (16-bit
// sums hold up to 257 rows), then each target pixel adds up its columns.
void BoxAverage(const PictureBits& pic, int width, int height, int firstRow, int lastRow, uint8_t* d) {
  const size_t stride = static_cast<size_t>(pic.width) * 3;
  std::vector<int> xs(static_cast<size_t>(width) + 1);
  // Box x spans columns xs[x] to xs[x + 1]; the extra last entry equals the source width, so the
  // boxes cover the row without gaps. The product is taken in 64 bits because x * width can exceed
  // an int.
  for (int x = 0; x <= width; ++x) xs[static_cast<size_t>(x)] = static_cast<int>(int64_t(x) * pic.width / width);
  std::vector<int> spans(static_cast<size_t>(width));
  int minSpan = pic.width, maxSpan = 1;
  for (int x = 0; x < width; ++x) {
    const int span = std::max(xs[static_cast<size_t>(x) + 1] - xs[static_cast<size_t>(x)], 1);
    spans[static_cast<size_t>(x)] = span;
    minSpan = std::min(minSpan, span);
    maxSpan = std::max(maxSpan, span);
  }
  // Columns are one of two widths (the floor and the ceiling of the
  // ratio), so a row needs only a reciprocal for each.
  std::vector<uint64_t> byWidth(static_cast<size_t>(maxSpan - minSpan) + 1);
  int tableRows = 0;
  // The reciprocals depend on the box height too, so the table is refilled when the row count
  // differs from that of the previous target row. Starting tableRows at 0 forces the first fill,
  // as a box has at least one row.
  auto reciprocals = [&](int rows) -> const uint64_t* {
    if (rows != tableRows) {
      tableRows = rows;
      for (size_t i = 0; i < byWidth.size(); ++i)
        byWidth[i] = Reciprocal(static_cast<unsigned>((minSpan + static_cast<int>(i)) * rows));
    }
    return byWidth.data();
  };
  std::vector<uint32_t> columns(stride + 3);
  std::vector<uint16_t> narrow(stride + 3);
  // Writes one target row from the column sums and moves `d` on to the next. Widths of 1 to 8 use
  // loops with a fixed column count; wider boxes take the general loop below.
  auto average = [&](const auto* columnSums, int rowsInBox) {
    const uint64_t* m = reciprocals(rowsInBox);
    if (maxSpan - minSpan <= 1 && minSpan <= 8) {
      const bool wider = maxSpan > minSpan;
      switch (minSpan) {
        case 1: AverageColumns<1>(columnSums, xs.data(), width, rowsInBox, m, wider, d); break;
        case 2: AverageColumns<2>(columnSums, xs.data(), width, rowsInBox, m, wider, d); break;
        case 3: AverageColumns<3>(columnSums, xs.data(), width, rowsInBox, m, wider, d); break;
        case 4: AverageColumns<4>(columnSums, xs.data(), width, rowsInBox, m, wider, d); break;
        case 5: AverageColumns<5>(columnSums, xs.data(), width, rowsInBox, m, wider, d); break;
        case 6: AverageColumns<6>(columnSums, xs.data(), width, rowsInBox, m, wider, d); break;
        case 7: AverageColumns<7>(columnSums, xs.data(), width, rowsInBox, m, wider, d); break;
        default: AverageColumns<8>(columnSums, xs.data(), width, rowsInBox, m, wider, d); break;
      }
      // AverageColumns advanced its own copy of the pointer, so the shared one is moved here.
      d += static_cast<size_t>(width) * 3;
      return;
    }
    for (int x = 0; x < width; ++x, d += 3) {
      const int sx0 = xs[static_cast<size_t>(x)];
      const int span = spans[static_cast<size_t>(x)];
      uint32_t s0 = 0, s1 = 0, s2 = 0;
      const auto* c = columnSums + static_cast<size_t>(sx0) * 3;
      for (int k = 0; k < span; ++k, c += 3) {
        s0 += c[0];
        s1 += c[1];
        s2 += c[2];
      }
      const unsigned n = static_cast<unsigned>(span * rowsInBox);
      const uint64_t r = m[span - minSpan];
      if (r != 0) {
        d[0] = static_cast<uint8_t>((uint64_t{s0 + n / 2} * r) >> kReciprocalShift);
        d[1] = static_cast<uint8_t>((uint64_t{s1 + n / 2} * r) >> kReciprocalShift);
        d[2] = static_cast<uint8_t>((uint64_t{s2 + n / 2} * r) >> kReciprocalShift);
      } else {
        d[0] = static_cast<uint8_t>((s0 + n / 2) / n);
        d[1] = static_cast<uint8_t>((s1 + n / 2) / n);
        d[2] = static_cast<uint8_t>((s2 + n / 2) / n);
      }
    }
  };
  for (int y = firstRow; y < lastRow; ++y) {
    const int sy0 = static_cast<int>(int64_t(y) * pic.height / height);
    const int sy1 = std::max(static_cast<int>(int64_t(y + 1) * pic.height / height), sy0 + 1);
    // 257 rows of 255 add up to 65535, the largest 16-bit value; one more row could wrap, so
    // taller boxes use the 32-bit sums.
    if (sy1 - sy0 <= 257) {
      SumRows(narrow.data(), pic.data, stride, sy0, sy1);
      average(narrow.data(), sy1 - sy0);
    } else {
      SumRows(columns.data(), pic.data, stride, sy0, sy1);
      average(columns.data(), sy1 - sy0);
    }
  }
}

}  // namespace

std::vector<uint8_t> RenderFitted(const PictureBits& pic, int width, int height, int firstRow,
                                  int lastRow) {
  std::vector<uint8_t> out;
  if (!pic.data || width <= 0 || height <= 0 || pic.width <= 0 || pic.height <= 0) return out;
  // Any negative or too large lastRow means down to the bottom. This has to precede the clamp of
  // firstRow, which uses lastRow as its upper limit.
  if (lastRow < 0 || lastRow > height) lastRow = height;
  firstRow = std::clamp(firstRow, 0, lastRow);
  if (firstRow == lastRow) return out;
  out.resize(static_cast<size_t>(width) * (lastRow - firstRow) * 3);
  const size_t stride = static_cast<size_t>(pic.width) * 3;
  uint8_t* d = out.data();
  // Both sides must stay or shrink. If one grows, the whole picture goes through the bilinear
  // path, even along the side that shrinks.
  if (width <= pic.width && height <= pic.height) {
    BoxAverage(pic, width, height, firstRow, lastRow, out.data());
    return out;
  }
  // Bilinear between the centres of the source pixels.
  const double sxScale = static_cast<double>(pic.width) / width;
  const double syScale = static_cast<double>(pic.height) / height;
  for (int y = firstRow; y < lastRow; ++y) {
    // Maps the centre of the target row to a source position and holds it within the first and
    // last row centres. Enlarging 2 rows to 4 gives -0.25, 0.25, 0.75 and 1.25, clamped to 0,
    // 0.25, 0.75 and 1.
    const double fy = std::clamp((y + 0.5) * syScale - 0.5, 0.0, pic.height - 1.0);
    const int y0 = static_cast<int>(fy);
    // On the last source row there is no row below, so it is blended with itself.
    const int y1 = std::min(y0 + 1, pic.height - 1);
    const double wy = fy - y0;
    for (int x = 0; x < width; ++x, d += 3) {
      const double fx = std::clamp((x + 0.5) * sxScale - 0.5, 0.0, pic.width - 1.0);
      const int x0 = static_cast<int>(fx);
      const int x1 = std::min(x0 + 1, pic.width - 1);
      const double wx = fx - x0;
      const uint8_t* a = pic.data + stride * y0 + x0 * 3;
      const uint8_t* b = pic.data + stride * y0 + x1 * 3;
      const uint8_t* c = pic.data + stride * y1 + x0 * 3;
      const uint8_t* e = pic.data + stride * y1 + x1 * 3;
      for (int k = 0; k < 3; ++k) {
        const double top = a[k] + (b[k] - a[k]) * wx;
        const double bottom = c[k] + (e[k] - c[k]) * wx;
        d[k] = static_cast<uint8_t>(std::lround(top + (bottom - top) * wy));
      }
    }
  }
  return out;
}

// Cuts the rows into pieces that threads fetch from a shared counter, renders each with
// RenderFitted and copies it to its place in the output. The result equals that of a single call.
std::vector<uint8_t> RenderFittedParallel(const PictureBits& pic, int width, int height, int firstRow,
                                          int lastRow) {
  if (lastRow < 0 || lastRow > height) lastRow = height;
  firstRow = std::clamp(firstRow, 0, std::max(lastRow, 0));
  const int rows = lastRow - firstRow;
  const int cores = platform::HelpersFor(rows) + 1;
  // Small parts are not worth the threads.
  const int64_t sourceRows = height > 0 ? static_cast<int64_t>(pic.height) * rows / height : 0;
  // Shares the work from about two million source pixels on: reducing 4000 x 3000 to 600 rows
  // qualifies, while 60 of those rows touch 1.2 million and stay on this thread. Null data and
  // sizes of zero or less also leave here, so the divisions below have positive operands.
  if (cores == 1 || pic.data == nullptr || width <= 0 || sourceRows * pic.width < (1 << 21) || rows < 2 * cores)
    return RenderFitted(pic, width, height, firstRow, lastRow);
  std::vector<uint8_t> out(static_cast<size_t>(width) * rows * 3);
  // Pieces of about a megabyte of source rows, taken by whichever thread is
  // free.
  const size_t line = static_cast<size_t>(std::max(pic.width, 1)) * 3;
  // For that 4000 x 3000 picture, a megabyte is 87 source rows, or 17 target rows. The lower limit
  // of 1 matters: with very wide rows the quotient can be 0, and the counter would then never
  // advance.
  const int piece = static_cast<int>(std::clamp<int64_t>(
      static_cast<int64_t>((size_t{1} << 20) / line) * height / std::max(pic.height, 1), 1, rows));
  std::atomic<int> next{firstRow};
  std::atomic<bool> failed{false};
  platform::RunShared(platform::HelpersFor((rows + piece - 1) / piece), [&] {
    for (;;) {
      // Each fetch yields a range no other thread gets, so the copies into `out` don't overlap and
      // need no lock. The counter may run past lastRow, which ends the loop.
      const int first = next.fetch_add(piece);
      if (first >= lastRow) return;
      const int last = std::min(first + piece, lastRow);
      try {
        const std::vector<uint8_t> part = RenderFitted(pic, width, height, first, last);
        std::copy(part.begin(), part.end(), out.begin() + static_cast<ptrdiff_t>(first - firstRow) * width * 3);
      } catch (const std::bad_alloc&) {
        // Just noted here, and thrown again after the shared run, so that the caller sees the same
        // exception as from RenderFitted and gets no picture with blank bands.
        failed = true;
      }
    }
  });
  if (failed) throw std::bad_alloc();
  return out;
}

// Takes the nearest stored sample at or before the wanted pixel: displayed to picture coordinates
// first, then divided by the step. At step 4, picture row 99 comes from preview row 24. Mode 2
// uses the first pixel of a block and doesn't average, so the result is coarser than that of
// RenderZoomed.
std::vector<uint8_t> RenderFromPreview(const PictureBits& preview, int step, int pictureWidth,
                                       int pictureRows, int mode, int factor, const RECT& area,
                                       int* rowsOut) {
  std::vector<uint8_t> out;
  *rowsOut = 0;
  const int f = std::max(factor, 1);
  const int s = std::max(step, 1);
  auto toPicture = [&](int d) { return mode == 2 ? d * f : mode == 1 ? d / f : d; };
  const int dispW = mode == 2 ? (pictureWidth + f - 1) / f : mode == 1 ? pictureWidth * f : pictureWidth;
  const int x0 = std::max<int>(area.left, 0), x1 = std::min<int>(area.right, dispW);
  int y1 = area.bottom;
  // The bottom is then pulled up until its last row lies within pictureRows. With 100 rows and a
  // reduction by 3, displayed row 33 (picture row 99) stays and row 34 (102) goes.
  const int y0 = std::max<int>(area.top, 0);
  while (y1 > y0 && toPicture(y1 - 1) >= pictureRows) --y1;
  // *rowsOut is already 0 here, so an empty result also reports no rows.
  if (!preview.data || x1 <= x0 || y1 <= y0) return out;
  out.resize(static_cast<size_t>(x1 - x0) * (y1 - y0) * 3);
  uint8_t* d = out.data();
  for (int y = y0; y < y1; ++y) {
    const int py = std::min(toPicture(y) / s, preview.height - 1);
    const uint8_t* row = preview.data + static_cast<size_t>(py) * preview.width * 3;
    for (int x = x0; x < x1; ++x, d += 3) {
      const int px = std::min(toPicture(x) / s, preview.width - 1);
      d[0] = row[px * 3];
      d[1] = row[px * 3 + 1];
      d[2] = row[px * 3 + 2];
    }
  }
  *rowsOut = y1 - y0;
  return out;
}

void ApplyScreenGamma(std::vector<uint8_t>& rgb, int gamma) {
  // The monitor's colours first, then the gamma the user set.
  disp32MatchColors(rgb.data(), rgb.size() / 3);
  // Gamma values outside 10 to 1000 are ignored like the neutral 180; the monitor matching above
  // has been applied either way.
  if (gamma == 180 || gamma < 10 || gamma > 1000) return;
  std::array<uint8_t, 256> table{};
  // Above 180 the exponent falls below 1 and the middle tones get lighter: gamma 360 gives 0.5 and
  // turns 64 into 128, while 90 gives 2 and turns 128 into 64. Black and white stay put.
  const double exponent = 180.0 / gamma;
  for (int i = 0; i < 256; ++i)
    table[static_cast<size_t>(i)] = static_cast<uint8_t>(std::lround(255.0 * std::pow(i / 255.0, exponent)));
  for (uint8_t& v : rgb) v = table[v];
}

}  // namespace inview
