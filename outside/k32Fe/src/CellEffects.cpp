// Effects that cut the picture into cells (mosaic, facets, puzzle pieces,
// tiles) or smear it along its rows (blast, stagger, wind).

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Effects.h"

namespace k32fe {

namespace {

// Fills each labelled region with its mean colour. labels: one int a pixel,
// values below `count`.
void FillMeans(const cv::Mat& source, const cv::Mat& labels, int count, cv::Mat& result) {
  // Each label owns ch + 1 slots: one sum for each channel and, last, its pixel count. A
  // three-channel picture with label 5 therefore uses slots 20 to 23. A label outside 0 to count -
  // 1 would index past the vector.
  const int ch = source.channels();
  std::vector<int64_t> sums(size_t(count) * size_t(ch + 1), 0);
  for (int y = 0; y < source.rows; ++y) {
    const uint8_t* s = source.ptr<uint8_t>(y);
    const int* l = labels.ptr<int>(y);
    for (int x = 0; x < source.cols; ++x) {
      int64_t* a = &sums[size_t(l[x]) * size_t(ch + 1)];
      for (int c = 0; c < ch; ++c) a[c] += s[x * ch + c];
      ++a[ch];
    }
  }
  result.create(source.size(), source.type());
  for (int y = 0; y < source.rows; ++y) {
    uint8_t* r = result.ptr<uint8_t>(y);
    const int* l = labels.ptr<int>(y);
    for (int x = 0; x < source.cols; ++x) {
      const int64_t* a = &sums[size_t(l[x]) * size_t(ch + 1)];
      // Adding half the count before dividing rounds to the nearest value: a sum of 7 over 2
      // pixels gives (7 + 1) / 2 = 4, where plain division would give 3.
      for (int c = 0; c < ch; ++c) r[x * ch + c] = uint8_t((a[c] + a[ch] / 2) / std::max<int64_t>(a[ch], 1));
    }
  }
}

// Copies the cell `from` of the source to `to` in the result, clipped.
void CopyCell(const cv::Mat& source, cv::Mat& result, cv::Rect from, cv::Point to) {
  // The target may hang over any edge of the result, but `from` must lie wholly inside the source,
  // because taking a sub-matrix outside it throws.
  cv::Rect target(to, from.size());
  const cv::Rect bounds(0, 0, result.cols, result.rows);
  const cv::Rect clipped = target & bounds;
  if (clipped.empty()) return;
  // Whatever was cut off the target's left or top is skipped in the source as well, so the visible
  // part keeps its place within the cell. A 20 by 20 cell at (0, 0) sent to (-2, 3) has its target
  // clipped to start at (0, 3) and reads from (2, 0), 18 pixels wide.
  const cv::Rect src(from.x + clipped.x - target.x, from.y + clipped.y - target.y, clipped.width,
                     clipped.height);
  source(src).copyTo(result(clipped));
}

// Smears each row in the direction given; `step` makes a pixel's own colour
// into the carried one (weight 0..1 of the pixel), `show` mixes the carried
// colour into the result.
template <class Step>
bool SmearRows(const cv::Mat& source, cv::Mat& result, bool toRight, Progress& progress, Step step) {
  // The step works in place on this copy. Each pixel is visited once, so the step still finds the
  // source colour there before it overwrites it.
  result = source.clone();
  const int ch = source.channels();
  // The carried colour outlives a row, while strength starts again at zero on each one. A step
  // that doesn't use strength has to clear the carried colour itself, as Windy does.
  std::vector<double> carried(size_t(ch), 0.0);
  for (int y = 0; y < source.rows; ++y) {
    uint8_t* r = result.ptr<uint8_t>(y);
    double strength = 0;
    for (int i = 0; i < source.cols; ++i) {
      // The walk follows the smear, so a pixel's colour can only reach pixels visited later in the
      // row.
      const int x = toRight ? i : source.cols - 1 - i;
      step(y, x, r + x * ch, carried.data(), strength);
    }
    // Progress is reported once in 256 rows. A false answer ends the work with the remaining rows
    // still as in the source.
    if ((y & 255) == 0 && !progress.Step(double(y) / source.rows)) return false;
  }
  return true;
}

}  // namespace

// Averages whole cells with integer sums. Cells at the right and bottom edges may be smaller and
// are divided by their real pixel count, so they don't turn dark.
bool Mosaic(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const auto o = Block<MosaicOptions>(call.options);
  const int w = std::clamp(o.nWidth, 2, 50);
  const int h = o.bSquare ? w : std::clamp(o.nHeight, 2, 50);
  const int ch = source.channels();
  // Rounds up so that a partial last column gets its own cell: 10 pixels at width 8 make 2 cells,
  // the second 2 pixels wide.
  const int across = (source.cols + w - 1) / w;
  result.create(source.size(), source.type());
  // A cell holds at most 50 by 50 pixels, so a sum stays below 640,000 and fits easily in 32 bits.
  std::vector<uint32_t> sums(size_t(across) * size_t(ch));
  std::vector<uint8_t> means(size_t(across) * size_t(ch));
  // One band of cells at a time: sum its rows, then fill them with the means.
  for (int top = 0; top < source.rows; top += h) {
    const int bottom = std::min(top + h, source.rows);
    // The sums are reused from band to band and must be cleared, or each band would include the
    // colours of those above it.
    std::fill(sums.begin(), sums.end(), 0u);
    for (int y = top; y < bottom; ++y) {
      const uint8_t* s = source.ptr<uint8_t>(y);
      for (int x = 0; x < source.cols; ++x)
        for (int c = 0; c < ch; ++c) sums[size_t(x / w) * size_t(ch) + size_t(c)] += s[x * ch + c];
    }
    for (int i = 0; i < across; ++i) {
      const uint32_t n = uint32_t((std::min((i + 1) * w, source.cols) - i * w) * (bottom - top));
      for (int c = 0; c < ch; ++c) {
        const size_t k = size_t(i) * size_t(ch) + size_t(c);
        means[k] = uint8_t((sums[k] + n / 2) / n);
      }
    }
    for (int y = top; y < bottom; ++y) {
      uint8_t* r = result.ptr<uint8_t>(y);
      for (int x = 0; x < source.cols; ++x)
        for (int c = 0; c < ch; ++c) r[x * ch + c] = means[size_t(x / w) * size_t(ch) + size_t(c)];
    }
    if (!call.progress->Step(double(bottom) / source.rows)) return false;
  }
  return true;
}

// Builds a jittered grid of points, labels each pixel with the nearest one found, then lets
// FillMeans colour the facets. The last 30 percent of the progress range is left for that fill.
bool Facet(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const auto o = Block<FacetOptions>(call.options);
  const int size = std::clamp(o.nSquareSize, 5, 50);
  const double shift = std::clamp(o.nShift, 0, 100) / 100.0;
  // The extra cells past the right and bottom edges give border pixels neighbouring points on
  // those sides too.
  const int across = source.cols / size + 2, down = source.rows / size + 2;
  // One point a cell, moved off the cell's centre by up to the shift; each
  // pixel joins the facet of the nearest point.
  std::vector<cv::Point2d> points(size_t(across) * size_t(down));
  // The draws are made row by row, x before y within the braces, which fixes their order. Changing
  // the loop order would give different facets for the same seed. With size 10, nShift 20 and a
  // draw of 0, the first point lies at (0.5 - 0.1) * 10 = 4.
  Random random(uint32_t(o.nSeed));
  for (int j = 0; j < down; ++j)
    for (int i = 0; i < across; ++i)
      points[size_t(j * across + i)] = {(i + 0.5 + (random.Unit() - 0.5) * shift) * size,
                                        (j + 0.5 + (random.Unit() - 0.5) * shift) * size};
  cv::Mat labels(source.size(), CV_32S);
  for (int y = 0; y < source.rows; ++y) {
    int* l = labels.ptr<int>(y);
    // A point stays within its own cell even at full shift, so the search is limited to the
    // pixel's cell and those touching it, at most nine points.
    const int cj = y / size;
    for (int x = 0; x < source.cols; ++x) {
      const int ci = x / size;
      double best = 1e300;
      int label = cj * across + ci;
      for (int j = std::max(cj - 1, 0); j <= std::min(cj + 1, down - 1); ++j)
        for (int i = std::max(ci - 1, 0); i <= std::min(ci + 1, across - 1); ++i) {
          const cv::Point2d& p = points[size_t(j * across + i)];
          const double d = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
          // The strict comparison leaves a tie with the point met first, so equal distances give a
          // steady result.
          if (d < best) {
            best = d;
            label = j * across + i;
          }
        }
      l[x] = label;
    }
    if ((y & 255) == 0 && !call.progress->Step(0.7 * y / source.rows)) return false;
  }
  FillMeans(source, labels, across * down, result);
  return true;
}

// Lays the pieces over a plain background, each slipped by a small random amount and given a lit
// and a shaded edge. Pieces are drawn in reading order, so a later one covers an earlier one where
// they overlap.
bool Puzzle(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const auto o = Block<PuzzleOptions>(call.options);
  const int size = std::clamp(o.nSquareSize, 4, 50);
  const int play = std::max(size / 10, 1);  // how far a loose piece slips
  result.create(source.size(), source.type());
  result.setTo(ColourOf(o.nBackColor, source));
  Random random(uint32_t(o.nSeed));
  const int bevel = std::max(size / 12, 1);
  for (int y = 0; y < source.rows; y += size) {
    for (int x = 0; x < source.cols; x += size) {
      const cv::Rect cell = cv::Rect(x, y, size, size) & cv::Rect(0, 0, source.cols, source.rows);
      // Dropping one pixel of width and height leaves a seam of background between pieces that
      // haven't slipped. The minimum of 1 keeps one-pixel cells at the picture's edge from
      // vanishing.
      const cv::Rect piece(cell.x, cell.y, std::max(cell.width - 1, 1), std::max(cell.height - 1, 1));
      // Subtracting play centres the slip on zero: size 20 gives play 2, and draws of 0 to 4
      // become moves of -2 to 2.
      const cv::Point to(piece.x + random.Below(2 * play + 1) - play, piece.y + random.Below(2 * play + 1) - play);
      CopyCell(source, result, piece, to);
      // Light from the top left: the piece's upper and left edges catch it.
      const cv::Rect placed = cv::Rect(to, piece.size()) & cv::Rect(0, 0, result.cols, result.rows);
      // Pieces too small for two separate bevels stay flat, as do those pushed out of the picture.
      // Otherwise opposite bands would meet or overlap.
      if (placed.width <= 2 * bevel || placed.height <= 2 * bevel) continue;
      // These four are views into the result, not copies, so the additions and subtractions below
      // change the picture directly.
      cv::Mat top = result(cv::Rect(placed.x, placed.y, placed.width, bevel));
      cv::Mat left = result(cv::Rect(placed.x, placed.y, bevel, placed.height));
      cv::Mat bottom = result(cv::Rect(placed.x, placed.br().y - bevel, placed.width, bevel));
      cv::Mat right = result(cv::Rect(placed.br().x - bevel, placed.y, bevel, placed.height));
      cv::add(top, cv::Scalar::all(48), top);
      cv::add(left, cv::Scalar::all(48), left);
      // OpenCV saturates 8-bit arithmetic, so nothing wraps round. In the corners shared by a lit
      // and a shaded band both steps apply: 240 rises to 255, then falls to 207.
      cv::subtract(bottom, cv::Scalar::all(48), bottom);
      cv::subtract(right, cv::Scalar::all(48), right);
    }
    if (!call.progress->Step(double(y) / source.rows)) return false;
  }
  return true;
}

bool Tile(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const auto o = Block<TileOptions>(call.options);
  const int size = std::clamp(o.nSquareSize, 5, 50);
  // With size 20, a shift of 100 gives 10 pixels either way and a shift of 20 gives 2. At zero the
  // tiles land where they came from and hide the background.
  const int play = std::clamp(o.nShift, 0, 100) * size / 200;  // up to half a tile
  result.create(source.size(), source.type());
  result.setTo(ColourOf(o.nBackColor, source));
  Random random(uint32_t(o.nSeed));
  for (int y = 0; y < source.rows; y += size) {
    for (int x = 0; x < source.cols; x += size) {
      const cv::Rect cell = cv::Rect(x, y, size, size) & cv::Rect(0, 0, source.cols, source.rows);
      const cv::Point to(x + random.Below(2 * play + 1) - play, y + random.Below(2 * play + 1) - play);
      CopyCell(source, result, cell, to);
    }
    if (!call.progress->Step(double(y) / source.rows)) return false;
  }
  return true;
}

bool Blast(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const auto o = Block<BlastOptions>(call.options);
  const int length = std::clamp(o.nOffset, 2, 60);
  const int ch = source.channels();
  Random random(uint32_t(o.nSeed));
  // Streaks start at random pixels and carry their colour along, fading.
  return SmearRows(source, result, o.nDirection != 0, *call.progress,
                   [&](int, int, uint8_t* p, double* carried, double& strength) {
                     // A streak starts on average once in `length` pixels and replaces one still
                     // running. The starting pixel keeps its own colour.
                     if (random.Below(length) == 0) {
                       strength = 0.5 + random.Unit() * 0.5;
                       for (int c = 0; c < ch; ++c) carried[c] = p[c];
                       return;
                     }
                     if (strength <= 0) return;
                     // Mixes towards the carried colour: a pixel of 100 under a carried 200 at
                     // strength 0.75 becomes 175.
                     for (int c = 0; c < ch; ++c)
                       p[c] = uint8_t(std::lround(p[c] + (carried[c] - p[c]) * strength));
                     // Strength falls by 1 / length a pixel, so at length 20 a streak that starts
                     // at 0.5 lasts about 10 pixels.
                     strength -= 1.0 / length;
                   });
}

bool Windy(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const auto o = Block<WindyOptions>(call.options);
  const int length = std::clamp(o.nOffset, 2, 60);
  const int ch = source.channels();
  Random random(uint32_t(o.nSeed));
  // Bright pixels leave a trail that weakens over `length` pixels; each row
  // blows a little harder or softer.
  double fade = 255.0 / length;
  return SmearRows(source, result, o.nDirection != 0, *call.progress,
                   [&](int, int x, uint8_t* p, double* carried, double&) {
                     // A row may start at either end, depending on the direction, so both are
                     // tested. Clearing the carried colour here stops a trail from running on into
                     // the next row.
                     if (x == 0 || x == source.cols - 1) {
                       fade = 255.0 / (length * (0.6 + 0.8 * random.Unit()));
                       for (int c = 0; c < ch; ++c) carried[c] = 0;
                     }
                     for (int c = 0; c < ch; ++c) {
                       // A pixel brighter than the fading trail takes over, channel by channel.
                       // The trail is kept as a double so that fractions of the fade add up:
                       // length 20 at factor 1 loses 12.75 a pixel.
                       carried[c] = std::max(carried[c] - fade, double(p[c]));
                       p[c] = uint8_t(carried[c]);
                     }
                   });
}

bool Stagger(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const auto o = Block<StaggerOptions>(call.options);
  // The largest push grows with the width: 800 columns allow 20 pixels, and narrow pictures still
  // get 2.
  const int reach = std::max(source.cols / 40, 2);
  const int sign = o.nDirection != 0 ? 1 : -1;
  result.create(source.size(), source.type());
  Random random(uint32_t(o.nSeed));
  const int ch = source.channels();
  // Bands of a few rows, each pushed sideways by its own amount.
  for (int y = 0; y < source.rows;) {
    const int band = 2 + random.Below(7);
    const int shift = sign * random.Below(reach + 1);
    for (int j = y; j < std::min(y + band, source.rows); ++j) {
      const uint8_t* s = source.ptr<uint8_t>(j);
      uint8_t* r = result.ptr<uint8_t>(j);
      for (int x = 0; x < source.cols; ++x) {
        // A positive shift moves the row right. The gap is filled by repeating the edge pixel:
        // with shift 3, columns 0 to 2 all take column 0.
        const int from = std::clamp(x - shift, 0, source.cols - 1);
        // Whole pixels are copied and never mixed, so palette indexes stay valid.
        std::copy(s + from * ch, s + from * ch + ch, r + x * ch);
      }
    }
    y += band;
    if (!call.progress->Step(double(y) / source.rows)) return false;
  }
  return true;
}

}  // namespace k32fe
