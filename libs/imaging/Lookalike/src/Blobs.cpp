// Method 1: the picture reduced to an 8 x 8 grid per channel and described
// by 25 overlapping 2 x 2 blobs with the colour differences to their four
// neighbouring blobs.
#include "Blobs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace lookalike {

namespace {

using Grid = std::array<std::array<std::array<int, kGrid>, kGrid>, 3>;  // [channel][row][column]

// Also the cap of a distance: a blob with nothing closer counts as 65535.
constexpr int kStartMinimum = 65535;

// Samples 64 blocks, each starting at a multiple of a fractional step. A width of 64 gives stepX =
// (64 - 8 - 1) / 8 = 6.875, blocks 6 pixels wide and a last column at 48. No block passes 8 *
// stepX, which is less than the width, so reads stay inside the picture. Width and height must not
// be 0.
Grid MakeGrid(const uint8_t* picture, unsigned int width, unsigned int height, IMAGE_TYPE type) {
  const size_t pixelSize = type == IMAGE_GRAY ? 1 : 3;
  const int channels = type == IMAGE_GRAY ? 1 : 3;
  const double stepX = (width - std::floor(width / double{kGrid}) - 1) / kGrid;
  const double stepY = (height - std::floor(height / double{kGrid}) - 1) / kGrid;
  const size_t blockW = static_cast<size_t>(stepX);
  const size_t blockH = static_cast<size_t>(stepY);
  // The extra 1 belongs to the start pixel, which `sum` holds before the loop adds the block, so
  // it counts twice: 6 x 6 pixels give 37 samples.
  const uint64_t samples = uint64_t{blockW} * blockH + 1;
  const size_t stride = size_t{width} * pixelSize;
  Grid grid{};
  // The first rows of the buffer fill the bottom grid row.
  for (int k = 0; k < kGrid; ++k) {
    const size_t row = static_cast<size_t>(k * stepY);
    const int gridRow = kGrid - 1 - k;
    for (int c = 0; c < kGrid; ++c) {
      const size_t column = static_cast<size_t>(c * stepX);
      const uint8_t* start = picture + row * stride + column * pixelSize;
      for (int ch = 0; ch < channels; ++ch) {
        // Small pictures have blocks of two pixels or fewer, even none when a side is about 8
        // pixels; the start pixel then stands for the cell.
        if (samples > 3) {
          uint64_t sum = start[ch];
          for (size_t y = 0; y < blockH; ++y) {
            const uint8_t* p = start + y * stride + ch;
            for (size_t x = 0; x < blockW; ++x) sum += p[x * pixelSize];
          }
          grid[ch][gridRow][c] = static_cast<int>(sum / samples);
        } else {
          grid[ch][gridRow][c] = start[ch];
        }
      }
    }
  }
  // A grey picture has one plane; the other two are the same.
  if (channels == 1) grid[1] = grid[2] = grid[0];
  return grid;
}

// Per-channel mean of the cells in rows r0..r1 and columns c0..c1, cut to the grid.
std::array<int, 3> Mean(const Grid& grid, int r0, int r1, int c0, int c1) {
  // Neighbours may lie partly outside: for b = 5 the rows below are 7..8, cut to row 7, which
  // leaves 2 cells. At least one row and one column must remain inside, or `cells` is no valid
  // divisor; the ranges in ExtractBlobs ensure this.
  r0 = std::max(r0, 0);
  c0 = std::max(c0, 0);
  r1 = std::min(r1, kGrid - 1);
  c1 = std::min(c1, kGrid - 1);
  std::array<int, 3> mean{};
  const int cells = (r1 - r0 + 1) * (c1 - c0 + 1);
  for (int ch = 0; ch < 3; ++ch) {
    int sum = 0;
    for (int r = r0; r <= r1; ++r) {
      for (int c = c0; c <= c1; ++c) sum += grid[ch][r][c];
    }
    mean[ch] = sum / cells;
  }
  return mean;
}

// Mean colours count by squared difference, neighbour differences by absolute difference. Means 10
// apart in one channel and one neighbour difference 5 apart give 100 + 5 = 105.
int Distance(const BlobValues& r, const BlobValues& s) {
  int d = 0;
  for (int k = 0; k < 3; ++k) d += (r[k] - s[k]) * (r[k] - s[k]);
  for (int k = 3; k < kBlobValues; ++k) d += std::abs(r[k] - s[k]);
  return d;
}

}  // namespace

// Means are unsigned bytes, differences signed 16-bit numbers, so the two parts need different
// loads.
BlobSet LoadBlobs(const uint8_t* feature) {
  BlobSet set{};
  for (int b = 0; b < kBlobCount; ++b) {
    const uint8_t* rec = feature + b * kBlobRecordSize;
    for (int k = 0; k < 3; ++k) set[b][k] = rec[kBlobMean + k];
    for (int k = 0; k < 12; ++k) set[b][3 + k] = LoadI16(rec + kBlobDiffs + 2 * k);
  }
  return set;
}

// Blobs start at cells 1 to 5 each way and so cover cells 1 to 6; the outer ring of the grid
// enters only through the neighbours. The record order is fixed: blobs row by row, and within one
// the neighbours below, right, above, left, each with three channels.
unsigned int ExtractBlobs(const uint8_t* picture, unsigned int width, unsigned int height, IMAGE_TYPE type,
                          uint8_t* out) {
  const Grid grid = MakeGrid(picture, width, height, type);
  uint8_t* rec = out;
  for (int b = 1; b <= kBlobsPerSide; ++b) {
    for (int i = 1; i <= kBlobsPerSide; ++i, rec += kBlobRecordSize) {
      const auto blob = Mean(grid, b, b + 1, i, i + 1);
      const std::array<int, 3> neighbours[4] = {
          Mean(grid, b + 2, b + 3, i, i + 1),  // below
          Mean(grid, b, b + 1, i + 2, i + 3),  // right
          Mean(grid, b - 2, b - 1, i, i + 1),  // above
          Mean(grid, b, b + 1, i - 2, i - 1),  // left
      };
      for (int ch = 0; ch < 3; ++ch) rec[kBlobMean + ch] = static_cast<uint8_t>(blob[ch]);
      for (int n = 0; n < 4; ++n) {
        for (int ch = 0; ch < 3; ++ch) {
          // Differences run from -255 to 255 and are stored in two's complement, which LoadBlobs
          // reads back as signed.
          platform::StoreLE16(rec + kBlobDiffs + 2 * (3 * n + ch),
                              static_cast<uint16_t>(static_cast<int16_t>(blob[ch] - neighbours[n][ch])));
        }
      }
    }
  }
  return kBlobFeatureSize;
}

// Not symmetric: several blobs of `a` may choose the same blob of `b`, and blobs of `b` that
// nobody chooses cost nothing, so swapping the arguments can change the result.
double MatchBlobs(const uint8_t* a, const uint8_t* b) {
  const BlobSet sa = LoadBlobs(a);
  const BlobSet sb = LoadBlobs(b);
  // Each blob of a adds its own closest distance in b.
  double sum = 0;
  for (const BlobValues& r : sa) {
    int m = kStartMinimum;
    for (const BlobValues& s : sb) m = std::min(m, Distance(r, s));
    sum += m;
  }
  const double s = sum * (1.0 / kBlobCount);
  // An average distance of 2500 gives 0.75; from 10000 on the result is 0.
  return s > 10000 ? 0.0 : (10000 - s) / 10000;
}

// Compares the learned prototype with the single closest blob of the picture, so one good match is
// enough. Here all 15 values count by absolute difference, unlike in Distance.
double CombinedMatchBlobs(const uint8_t* feature, uint32_t key, const uint8_t* combined, unsigned int size) {
  CombinedHeader h;
  if (!ReadCombinedHeader(combined, size, h) || h.method != FEATURE_BLOBS) return 0.0;
  // `length` divides the distance below, so 0 is refused along with data too short for the
  // prototype.
  if (h.length == 0 || h.dataSize < kPrototypeDataSize) return 0.0;
  // The prototype in the units of the records, cut to what they can hold.
  BlobValues proto{};
  for (int k = 0; k < kBlobValues; ++k) {
    const double v = LoadDouble(h.data + 8 * k);
    const double lo = k < 3 ? 0.0 : -32768.0;
    const double hi = k < 3 ? 255.0 : 32767.0;
    // Converting NaN or an out-of-range double to int is undefined, so both cases are handled
    // before the cast.
    proto[k] = std::isnan(v) ? 0 : static_cast<int>(std::clamp(v, lo, hi));
  }
  int e = kStartMinimum;
  for (const BlobValues& blob : LoadBlobs(feature)) {
    int sum = 0;
    for (int k = 0; k < kBlobValues; ++k) sum += std::abs(blob[k] - proto[k]);
    e = std::min(e, sum);
  }
  double x = static_cast<double>(e) / h.length;
  // Tested before the key weight, so a shared key cannot bring back a picture that is too far
  // away. Otherwise e = 3000 with length 2 gives 1500, and 0.85 without a key.
  if (x > 10000) return 0.0;
  x = ApplyKeyWeight(x, key, combined, h.keys);
  return (10000 - x) / 10000;
}

}  // namespace lookalike
