/*
 * Gathers colour statistics over repeated Add calls, turns them into a palette in Build, and looks
 * up single pixels against a finished palette in Map. Add feeds two records at once: a set of
 * exact colours, which stops growing at 257, and 32,768 coarse bins with pixel counts and channel
 * sums. Build reads the set when its colours fit the asked count and otherwise cuts the filled
 * bins into boxes. Map uses no builder state, just the palette its mapper was constructed with.
 */
#include "OptimalPalette.h"

#include <algorithm>
#include <limits>

namespace gvt {
namespace {

// One more than the largest palette Build returns, so a set that reaches it can never be used
// exactly.
constexpr size_t kExactLimit = 257;

uint32_t Key(const BYTE* p) { return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]; }

struct Entry {
  std::array<int, 3> at;  // bin coordinates
  uint64_t n, sum[3];
};

// A box of entries [begin, end) of the median cut.
struct Box {
  size_t begin, end;
  uint64_t population;
  int axis, range;
};

// Finds the pixel count and the widest axis in bin steps, 0 to 31. Equal ranges keep the earlier
// axis, and a single entry has range 0.
Box Describe(const std::vector<Entry>& e, size_t begin, size_t end) {
  Box box{begin, end, 0, 0, 0};
  std::array<int, 3> lo{255, 255, 255}, hi{0, 0, 0};
  for (size_t i = begin; i < end; ++i) {
    box.population += e[i].n;
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], e[i].at[c]);
      hi[c] = std::max(hi[c], e[i].at[c]);
    }
  }
  for (int c = 0; c < 3; ++c)
    if (hi[c] - lo[c] > box.range) {
      box.range = hi[c] - lo[c];
      box.axis = c;
    }
  return box;
}

}  // namespace

void PaletteBuilder::Add(const BYTE* rgb, const BYTE* mask, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i) {
    if (mask && mask[i] == 0) continue;
    const BYTE* p = rgb + 3 * i;
    // The top five bits of each channel form the bin number: {200, 100, 50} gives 25, 12 and 6, so
    // 25 * 1024 + 12 * 32 + 6 = 25,990.
    Bin& bin = bins_[(size_t{p[0]} >> (8 - kBits) << (2 * kBits)) |
                     (size_t{p[1]} >> (8 - kBits) << kBits) | (size_t{p[2]} >> (8 - kBits))];
    ++bin.n;
    bin.r += p[0];
    bin.g += p[1];
    bin.b += p[2];
    if (!overflow_) {
      exact_.insert(Key(p));
      overflow_ = exact_.size() >= kExactLimit;
    }
  }
}

std::vector<Rgb> PaletteBuilder::Build(int count) const {
  count = std::clamp(count, 1, 256);
  std::vector<Rgb> palette;
  if (!overflow_ && exact_.size() <= static_cast<size_t>(count)) {
    for (const uint32_t k : exact_)
      palette.push_back({BYTE(k >> 16), BYTE(k >> 8), BYTE(k)});
    std::sort(palette.begin(), palette.end());
    return palette;
  }
  std::vector<Entry> entries;
  for (size_t i = 0; i < kBins; ++i)
    if (bins_[i].n)
      entries.push_back({{int(i >> (2 * kBits)), int(i >> kBits & ((1 << kBits) - 1)),
                          int(i & ((1 << kBits) - 1))},
                         bins_[i].n,
                         {bins_[i].r, bins_[i].g, bins_[i].b}});
  std::vector<Box> boxes;
  if (!entries.empty()) boxes.push_back(Describe(entries, 0, entries.size()));
  while (boxes.size() < static_cast<size_t>(count)) {
    // Split the box that spans the most colours, weighted by its pixels.
    size_t pick = boxes.size();
    double best = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      const double score = static_cast<double>(boxes[i].population) * boxes[i].range;
      // A box of one entry cannot be split; when no box qualifies, the palette stays shorter than
      // `count`.
      if (boxes[i].end - boxes[i].begin > 1 && score > best) {
        best = score;
        pick = i;
      }
    }
    if (pick == boxes.size()) break;
    const Box box = boxes[pick];
    const int axis = box.axis;
    std::sort(entries.begin() + static_cast<ptrdiff_t>(box.begin),
              entries.begin() + static_cast<ptrdiff_t>(box.end),
              [axis](const Entry& a, const Entry& b) { return a.at[axis] < b.at[axis]; });
    uint64_t seen = 0;
    size_t split = box.begin + 1;
    // Cuts at the weighted median but leaves at least one entry on either side: counts 5, 1, 2
    // split after the first, as 5 * 2 >= 8.
    for (size_t i = box.begin; i + 1 < box.end; ++i) {
      seen += entries[i].n;
      split = i + 1;
      if (seen * 2 >= box.population) break;
    }
    boxes[pick] = Describe(entries, box.begin, split);
    boxes.push_back(Describe(entries, split, box.end));
  }
  for (const Box& box : boxes) {
    uint64_t s[3] = {0, 0, 0};
    for (size_t i = box.begin; i < box.end; ++i)
      for (int c = 0; c < 3; ++c) s[c] += entries[i].sum[c];
    // Never 0, since only filled bins became entries. Adding n / 2 rounds the mean to nearest.
    const uint64_t n = box.population;
    palette.push_back({BYTE((s[0] + n / 2) / n), BYTE((s[1] + n / 2) / n), BYTE((s[2] + n / 2) / n)});
  }
  // Different boxes can average to the same colour; sorting brings such duplicates together for
  // removal.
  std::sort(palette.begin(), palette.end());
  palette.erase(std::unique(palette.begin(), palette.end()), palette.end());
  return palette;
}

// The full search runs once per distinct colour. The index is a byte, so the palette may hold at
// most 256 entries.
BYTE PaletteMapper::Map(const BYTE* rgb) {
  const uint32_t key = Key(rgb);
  if (const auto it = known_.find(key); it != known_.end()) return it->second;
  int best = std::numeric_limits<int>::max();
  BYTE index = 0;
  for (size_t i = 0; i < palette_.size(); ++i) {
    int d = 0;
    for (int c = 0; c < 3; ++c) {
      const int diff = int(rgb[c]) - int(palette_[i][c]);
      d += diff * diff;
    }
    if (d < best) {
      best = d;
      index = static_cast<BYTE>(i);
    }
  }
  known_.emplace(key, index);
  return index;
}

}  // namespace gvt
