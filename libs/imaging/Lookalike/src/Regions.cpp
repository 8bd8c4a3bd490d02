// Method 2 extraction: the picture brought to 300 x 200 (or 200 x 300),
// segmented into colour regions, and its ten largest regions described by
// size, mean colour, position and their strongest colour bins.
#include "Regions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <numeric>
#include <vector>

namespace lookalike {

namespace {

constexpr int kLongSide = 300;
constexpr int kShortSide = 200;
constexpr double kSigma = 1.0;
constexpr double kMaskCutoff = 0.005;
constexpr int kMaxMask = 20;
constexpr int kSmallComponent = 30;     // components of at most this many pixels are absorbed
constexpr int kSmallRegion = 30;        // regions below this many pixels merge regardless of colour
constexpr int kMergeColorMean = 25;      // mean colours closer than this (a third of the sum) merge
constexpr int kQualifyingRegion = 300;  // regions above this many pixels are described

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

// A square picture counts as upright and becomes 200 x 300. The two sides are scaled separately,
// so proportions are not kept.
Picture Resample(const uint8_t* src, unsigned int width, unsigned int height) {
  Picture out;
  out.width = width > height ? kLongSide : kShortSide;
  out.height = width > height ? kShortSide : kLongSide;
  out.rgb.resize(size_t(out.width) * out.height * 3);
  if (width == unsigned(out.width) && height == unsigned(out.height)) {
    std::memcpy(out.rgb.data(), src, out.rgb.size());
    return out;
  }
  // The step is shortened so that the last block stays inside the row: 1200 columns brought to 300
  // give (1200 - 4 - 1) / 300 = 3.98, and the last block starts at column 1191 and is 3 wide.
  const double stepX = (width - std::floor(double(width) / out.width) - 1) / out.width;
  const double stepY = (height - std::floor(double(height) / out.height) - 1) / out.height;
  const size_t blockW = static_cast<size_t>(stepX);
  const size_t blockH = static_cast<size_t>(stepY);
  // The extra 1 pays for the start pixel, which is added once before the block and again within
  // it: a 3 x 3 block gives 10. With a divisor of 3 or less, as when a picture is enlarged and the
  // block is empty, the start pixel is copied instead.
  const uint64_t divisor = uint64_t{blockW} * blockH + 1;
  const size_t stride = size_t{width} * 3;
  uint8_t* dst = out.rgb.data();
  for (int r = 0; r < out.height; ++r) {
    const size_t row = static_cast<size_t>(r * stepY);
    for (int c = 0; c < out.width; ++c) {
      const uint8_t* start = src + row * stride + static_cast<size_t>(c * stepX) * 3;
      for (int ch = 0; ch < 3; ++ch, ++dst) {
        if (divisor > 3) {
          uint64_t sum = start[ch];
          for (size_t y = 0; y < blockH; ++y) {
            const uint8_t* p = start + y * stride + ch;
            for (size_t x = 0; x < blockW; ++x) sum += p[x * 3];
          }
          *dst = static_cast<uint8_t>(sum / divisor);
        } else {
          *dst = start[ch];
        }
      }
    }
  }
  return out;
}

// Gaussian smoothing into floats; a border strip as wide as the mask keeps
// its values.
std::vector<float> Smooth(const Picture& pic) {
  std::vector<float> mask;
  for (int i = 0; i < kMaxMask; ++i) {
    const double g = std::exp(-double(i * i) / (2 * kSigma * kSigma));
    // With kSigma at 1 the values are 1, 0.61, 0.14 and 0.011, and the fifth, 0.0003, ends the
    // mask; n is then 4 and the filter spans 7 pixels.
    if (i >= 2 && !(g > kMaskCutoff)) break;
    mask.push_back(static_cast<float>(g / (kSigma * kSigma)));
  }
  // The mask holds one half of a symmetric filter, so the sum is doubled with the centre counted
  // once. Dividing by it keeps an evenly coloured area unchanged.
  const float total = 2 * std::accumulate(mask.begin(), mask.end(), 0.0f) - mask[0];
  for (float& m : mask) m /= total;
  const int n = static_cast<int>(mask.size());
  const int w = pic.width, h = pic.height;
  std::vector<float> src(pic.rgb.begin(), pic.rgb.end());
  // Rows first, then columns; only the inner part changes.
  std::vector<float> across = src;
  // The filter reaches n - 1 pixels to each side, so a margin of n keeps both passes inside the
  // picture.
  for (int y = n; y < h - n; ++y) {
    for (int x = n; x < w - n; ++x) {
      for (int ch = 0; ch < 3; ++ch) {
        float s = 0;
        for (int d = -(n - 1); d < n; ++d) s += mask[std::abs(d)] * src[(size_t(y) * w + x + d) * 3 + ch];
        across[(size_t(y) * w + x) * 3 + ch] = s;
      }
    }
  }
  std::vector<float> out = src;
  for (int y = n; y < h - n; ++y) {
    for (int x = n; x < w - n; ++x) {
      for (int ch = 0; ch < 3; ++ch) {
        float s = 0;
        for (int d = -(n - 1); d < n; ++d) s += mask[std::abs(d)] * across[(size_t(y + d) * w + x) * 3 + ch];
        out[(size_t(y) * w + x) * 3 + ch] = s;
      }
    }
  }
  return out;
}

int HsvBin(float red, float green, float blue) {
  const float r = red / 255.0f, g = green / 255.0f, b = blue / 255.0f;
  const float mx = std::max({r, g, b});
  const float mn = std::min({r, g, b});
  const float v = mx;
  const float s = mx > 0 ? (mx - mn) / mx : 0.0f;
  // Greys have no hue; -1 scales to -0.05, which truncates to 0, so they share the first hue step.
  float hue = -1;
  // A non-zero saturation means mx > mn, which the divisions below rely on.
  if (s != 0) {
    const float rc = (mx - r) / (mx - mn), gc = (mx - g) / (mx - mn), bc = (mx - b) / (mx - mn);
    if (r == mx) {
      hue = bc - gc;
    } else if (g == mx) {
      hue = 2 + rc - bc;
    } else {
      hue = 4 + gc - rc;
    }
    hue *= 60;
    if (hue < 0) hue += 360;
  }
  // Saturation contributes 0 to 2, hue one step per 20 degrees and brightness 0 to 5 before the
  // factors. Pure red gives 2 + 9 x 0 + 3 x 5 + 1 = 18.
  return static_cast<int>(s * 256 * 0.008333334f) + 9 * static_cast<int>(hue * 0.05f) +
         3 * static_cast<int>(v * 256 * 0.02f) + 1;
}

// Labels of 8-connected components of equal bins, from 1; the outermost
// rows and columns are 0. Returns the number of components.
int Components(const std::vector<int>& bins, int w, int h, std::vector<int>& labels) {
  labels.assign(bins.size(), 0);
  int next = 0;
  // An explicit stack is used because one component can cover nearly all 60000 pixels, a depth
  // that recursion could not be relied on to reach.
  std::vector<int> stack;
  for (int y = 1; y < h - 1; ++y) {
    for (int x = 1; x < w - 1; ++x) {
      const int at = y * w + x;
      if (labels[at]) continue;
      labels[at] = ++next;
      stack.push_back(at);
      while (!stack.empty()) {
        const int p = stack.back();
        stack.pop_back();
        const int px = p % w, py = p / w;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = px + dx, ny = py + dy;
            if (nx < 1 || ny < 1 || nx >= w - 1 || ny >= h - 1) continue;
            const int q = ny * w + nx;
            if (!labels[q] && bins[q] == bins[at]) {
              // Labelling on push, not on pop, keeps a pixel from entering the stack twice.
              labels[q] = next;
              stack.push_back(q);
            }
          }
        }
      }
    }
  }
  return next;
}

// Gives the pixels of small components to the nearest larger component
// (spreading from the larger ones); what no larger component reaches
// becomes 0. Then numbers the remaining components from 1 in their order.
int AbsorbSmall(std::vector<int>& labels, int count, int w, int h) {
  std::vector<int> sizes(count + 1, 0);
  for (int l : labels) ++sizes[l];
  std::deque<int> queue;
  for (size_t p = 0; p < labels.size(); ++p) {
    if (labels[p] == 0) continue;
    if (sizes[labels[p]] <= kSmallComponent) {
      labels[p] = -1;
    } else {
      queue.push_back(int(p));
    }
  }
  // Spreading breadth first from all larger components at once gives each pixel to the one fewest
  // steps away, with ties settled by queue order. The neighbour index needs no bounds check
  // because pixels of the outer frame are 0 and never enter the queue.
  while (!queue.empty()) {
    const int p = queue.front();
    queue.pop_front();
    const int px = p % w, py = p / w;
    const int next[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
    for (const auto& n : next) {
      const int q = n[1] * w + n[0];
      if (labels[q] == -1) {
        labels[q] = labels[p];
        queue.push_back(q);
      }
    }
  }
  std::vector<int> renumber(count + 1, 0);
  int regions = 0;
  for (int l = 1; l <= count; ++l) {
    // Sizes are those from before the absorption: components of 500, 12 and 80 pixels are
    // renumbered 1, none and 2.
    if (sizes[l] > kSmallComponent) renumber[l] = ++regions;
  }
  // Pixels are still at -1 only when no component exceeded 30 pixels; the whole picture then
  // becomes 0 and the count is 0.
  for (int& l : labels) l = l > 0 ? renumber[l] : 0;
  return regions;
}

// Returns the root of a's set and shortens the path on the way, which is why `parent` is not
// const. The root is also the smallest label of the set, because MergeRegions links larger roots
// under smaller ones.
int Find(std::vector<int>& parent, int a) {
  while (parent[a] != a) a = parent[a] = parent[parent[a]];
  return a;
}

// Merges each region with its largest neighbour of like colour (or any
// neighbour for a tiny region) when that neighbour is larger; numbers the
// merged regions from 1 in the order of their smallest member.
int MergeRegions(const Picture& pic, std::vector<int>& labels, int count) {
  const int w = pic.width, h = pic.height;
  std::vector<int64_t> sizes(count + 1, 0);
  // Colours come from the resampled picture, not the smoothed one. Index 0 gathers the unlabelled
  // frame and is left out of the means.
  std::vector<std::array<int64_t, 3>> sums(count + 1, {0, 0, 0});
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int l = labels[y * w + x];
      ++sizes[l];
      for (int ch = 0; ch < 3; ++ch) sums[l][ch] += pic.At(x, y)[ch];
    }
  }
  std::vector<std::array<int, 3>> means(count + 1, {0, 0, 0});
  for (int l = 1; l <= count; ++l) {
    for (int ch = 0; ch < 3; ++ch) means[l][ch] = sizes[l] > 1 ? int(sums[l][ch] / sizes[l]) : int(sums[l][ch]);
  }
  std::vector<int> kept(count + 1, 0);
  for (int y = 1; y < h - 1; ++y) {
    for (int x = 1; x < w - 1; ++x) {
      const int r = labels[y * w + x];
      if (r == 0) continue;
      const int neighbours[4] = {labels[(y - 1) * w + x], labels[y * w + x - 1], labels[(y + 1) * w + x],
                                 labels[y * w + x + 1]};
      for (int n : neighbours) {
        if (n == 0 || n == r) continue;
        const int diff = std::abs(means[r][0] - means[n][0]) + std::abs(means[r][1] - means[n][1]) +
                         std::abs(means[r][2] - means[n][2]);
        // The division truncates: a summed difference of 74 gives 24 and merges, while 75 gives 25
        // and does not.
        if (!(sizes[r] < kSmallRegion || diff / 3 < kMergeColorMean)) continue;
        if (kept[r] == 0 || sizes[n] > sizes[kept[r]]) kept[r] = n;
      }
    }
  }
  std::vector<int> parent(count + 1);
  std::iota(parent.begin(), parent.end(), 0);
  for (int r = 1; r <= count; ++r) {
    // Sizes are those from before any merge, and equal sizes do not join. Joins can chain: grey
    // regions of 100, 120 and 140, side by side and growing in size, end as one although the outer
    // two differ by 40 per channel.
    if (kept[r] == 0 || sizes[kept[r]] <= sizes[r]) continue;
    const int a = Find(parent, r), b = Find(parent, kept[r]);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  }
  std::vector<int> renumber(count + 1, 0);
  int regions = 0;
  for (int r = 1; r <= count; ++r) {
    if (Find(parent, r) == r) renumber[r] = ++regions;
  }
  for (int& l : labels) l = l > 0 ? renumber[Find(parent, l)] : 0;
  return regions;
}

// `label` must own at least one pixel, because the weights and means divide by its size;
// ExtractRegions passes only regions above 300 pixels.
void WriteRegion(uint8_t* rec, const Picture& pic, const std::vector<int>& labels, int label) {
  std::array<int, kBins> counts{};
  int64_t size = 0, cx = 0, cy = 0;
  std::array<int64_t, 3> sums{};
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) {
      if (labels[y * pic.width + x] != label) continue;
      const uint8_t* p = pic.At(x, y);
      ++counts[RegionColorBin(p[0], p[1], p[2])];
      ++size;
      cx += x;
      cy += y;
      for (int ch = 0; ch < 3; ++ch) sums[ch] += p[ch];
    }
  }
  std::vector<std::pair<int, int>> weights;  // (weight, bin)
  for (int b = 0; b < kBins; ++b) {
    // A bin with 100 of 400 pixels gets weight 63. A bin holding less than 1/255 of the region
    // gets 0 but stays in the list.
    if (counts[b] > 0) weights.emplace_back(int(counts[b] * int64_t{255} / size), b);
  }
  // A stable sort leaves equal weights in rising bin order, so the choice of the ten strongest is
  // repeatable.
  std::stable_sort(weights.begin(), weights.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // Clearing first makes unused slots read back as bin 0 with weight 0.
  std::memset(rec, 0, kRegionSize);
  for (size_t i = 0; i < weights.size() && i < size_t{kRegionBins}; ++i) {
    rec[kRegionWeights + i] = static_cast<uint8_t>(weights[i].first);
    platform::StoreLE16(rec + kRegionBinNumbers + 2 * i, static_cast<uint16_t>(weights[i].second));
  }
  platform::StoreLE16(rec + kRegionSize, static_cast<uint16_t>(std::min<int64_t>(size, 0xFFFF)));
  for (int ch = 0; ch < 3; ++ch) rec[kRegionColor + ch] = static_cast<uint8_t>(sums[ch] / size);
  // Positions are scaled to a byte: a mean column of 150 in a width of 300 gives 127, and the
  // largest possible result is 254.
  rec[kRegionColumn] = static_cast<uint8_t>((cx / size) * 255 / pic.width);
  rec[kRegionRow] = static_cast<uint8_t>((cy / size) * 255 / pic.height);
}

}  // namespace

// Reads back what WriteRegion stores and needs all 390 bytes of the feature. Bin numbers are not
// range-checked here, so callers that index with them must do it. An empty record loads with size
// 0, which the matching code tests for.
RegionSet LoadRegions(const uint8_t* feature) {
  RegionSet set{};
  for (int r = 0; r < kRegions; ++r) {
    const uint8_t* rec = feature + r * kRegionRecordSize;
    Region& g = set[r];
    for (int i = 0; i < kRegionBins; ++i) {
      g.weights[i] = rec[kRegionWeights + i];
      g.bins[i] = platform::LoadLE16(rec + kRegionBinNumbers + 2 * i);
    }
    g.size = platform::LoadLE16(rec + kRegionSize);
    for (int ch = 0; ch < 3; ++ch) g.color[ch] = rec[kRegionColor + ch];
    g.column = rec[kRegionColumn];
    g.row = rec[kRegionRow];
  }
  return set;
}

unsigned int ExtractRegions(const uint8_t* picture, unsigned int width, unsigned int height, IMAGE_TYPE type,
                            uint8_t* out) {
  // Any other picture type yields a size of 0 and leaves `out` untouched.
  if (type != IMAGE_COLOR) return 0;
  const Picture pic = Resample(picture, width, height);
  const int w = pic.width, h = pic.height;
  const std::vector<float> smooth = Smooth(pic);
  std::vector<int> bins(size_t(w) * h);
  // Smoothed colours decide only the segmentation; region means and colour bins are taken from the
  // unsmoothed picture.
  for (size_t p = 0; p < bins.size(); ++p) bins[p] = HsvBin(smooth[3 * p], smooth[3 * p + 1], smooth[3 * p + 2]);

  std::vector<int> labels;
  int count = Components(bins, w, h, labels);
  // Each pass renumbers the labels from 1 and the next sizes its tables by `count`, so labels and
  // count must be handed on together.
  count = AbsorbSmall(labels, count, w, h);
  count = MergeRegions(pic, labels, count);

  std::vector<int64_t> sizes(count + 1, 0);
  for (int l : labels) ++sizes[l];
  std::vector<int> chosen;
  for (int r = 1; r <= count; ++r) {
    if (sizes[r] > kQualifyingRegion) chosen.push_back(r);
  }
  // Largest first matters to the users of the record: MatchRegions charges more for a miss of
  // region 0, and CombineRegions picks its reference picture by that region's size.
  std::stable_sort(chosen.begin(), chosen.end(), [&](int a, int b) { return sizes[a] > sizes[b]; });
  if (chosen.size() > size_t{kRegions}) chosen.resize(kRegions);

  for (int r = 0; r < kRegions; ++r) {
    uint8_t* rec = out + r * kRegionRecordSize;
    if (r < int(chosen.size())) {
      WriteRegion(rec, pic, labels, chosen[r]);
    } else {
      // An empty record: zeros, but for the two bytes that are never written.
      std::memset(rec, 0, kRegionSize + 2);
      std::memset(rec + kRegionColor, 0, kRegionRecordSize - kRegionColor);
    }
  }
  return kRegionFeatureSize;
}

}  // namespace lookalike
