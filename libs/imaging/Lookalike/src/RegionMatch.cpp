// Method 2 matching and combining: each region of one picture looks for the
// best compatible region of the other; several pictures are combined into
// prototype regions with full colour histograms.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Regions.h"

namespace lookalike {

namespace {

// The colour threshold tightens as a region grows: 55 - 0.0004 x 10000 = 51 per channel for 10000
// pixels, and 31 for 60000.
constexpr float kThresholdBase = 55.0f;
constexpr float kThresholdPerPixel = 0.0004f;
constexpr int kLargeDifference = 32;
constexpr int kMaxColorSum = 120;
constexpr double kMinSizeRatio = 0.2;
// Divided by kColorScale, an unmatched first region costs 3000 / 765 = 3.92, while another
// unmatched region costs 1.
constexpr float kFirstMissPenalty = 3000.0f;
constexpr float kMissPenalty = 765.0f;
constexpr float kColorScale = 765.0f;
constexpr int kPrefixSize = kMaxCombinedPictures;
constexpr int kMaxPrefixCount = 5;
constexpr uint8_t kBaseAlonePrefix = 10;
constexpr int kMaxChannelDifference = 60;
constexpr int kCorrespondingRegion = 1000;  // regions above this many pixels seek partners
constexpr int kSizeSteps[] = {2000, 1500, 1000, 500};
constexpr double kSureSimilarity = 0.95;
constexpr double kMinThreshold = 0.1;
constexpr double kLargeProtoSize = 30000;
constexpr double kLargeProtoRatio = 0.6;

// Gives 0 when either size is 0, so an empty region fails every minimum-ratio test.
double SizeRatio(int a, int b) {
  const int hi = std::max(a, b);
  return hi == 0 ? 0.0 : static_cast<double>(std::min(a, b)) / hi;
}

// Whether two regions' colours are close enough to compare them.
bool ColorsCompatible(const std::array<int, 3>& a, const std::array<int, 3>& b, float threshold, int& sum) {
  // After an early return of false, sum is only partial, so callers may use it only when the
  // result is true.
  int large = 0;
  sum = 0;
  for (int ch = 0; ch < 3; ++ch) {
    const int d = std::abs(a[ch] - b[ch]);
    if (d > threshold) return false;
    large += d > kLargeDifference;
    sum += d;
  }
  // With a threshold of 50, differences of 40, 30 and 20 pass (one large, sum 90), but 40, 35 and
  // 10 fail because two exceed 32.
  return large <= 1 && sum <= kMaxColorSum;
}

// Not symmetric: only those weights of b that lie in bins listed by a enter the ratio. If a has
// 200 in bin 5 and 50 in bin 6, and b has 100 in bin 5 and 150 in bin 9, the result is 100 / (250
// + 100 - 100) = 0.4; swapped, it is 100 / 350 = 0.29.
double SparseOverlap(const Region& a, const Region& b) {
  double common = 0, sa = 0, sb = 0;
  for (int i = 0; i < kRegionBins; ++i) {
    int w = 0;
    for (int j = 0; j < kRegionBins; ++j) {
      if (b.bins[j] == a.bins[i]) {
        w = b.weights[j];
        break;
      }
    }
    common += std::min(w, a.weights[i]);
    sa += a.weights[i];
    sb += w;
  }
  return Ratio(common, sa + sb - common);
}

// One region as a prototype candidate: its bins spread into a full histogram.
struct Candidate {
  std::array<uint8_t, kBins> histogram{};
  Region region;
};

std::array<Candidate, kRegions> Candidates(const uint8_t* feature) {
  std::array<Candidate, kRegions> out{};
  const RegionSet set = LoadRegions(feature);
  for (int r = 0; r < kRegions; ++r) {
    out[r].region = set[r];
    for (int i = 0; i < kRegionBins; ++i) {
      const int bin = set[r].bins[i];
      // Bin numbers are read as 16-bit values, so the range check keeps a number above 511 from
      // writing past the histogram.
      if (bin >= 0 && bin < kBins) out[r].histogram[bin] = static_cast<uint8_t>(set[r].weights[i]);
    }
  }
  return out;
}

double HistogramOverlap(const std::array<uint8_t, kBins>& a, const std::array<uint8_t, kBins>& b) {
  int common = 0, sa = 0, sb = 0;
  for (int i = 0; i < kBins; ++i) {
    common += std::min(a[i], b[i]);
    sa += a[i];
    sb += b[i];
  }
  return Ratio(common, sa + sb - common);
}

// Incompatible pairs give exactly 0. The others give at least 1 - 120 / 765 = 0.84 and at most 2,
// so the two cases cannot be confused. A colour sum of 45 with an overlap of 0.5 gives 1.44.
double CandidateSimilarity(const Candidate& a, const Candidate& b) {
  int sum = 0;
  for (int ch = 0; ch < 3; ++ch) {
    const int d = std::abs(a.region.color[ch] - b.region.color[ch]);
    if (d > kMaxChannelDifference) return 0;
    sum += d;
  }
  if (sum > kMaxColorSum || a.region.size == 0 || b.region.size == 0) return 0;
  if (SizeRatio(a.region.size, b.region.size) < kMinSizeRatio) return 0;
  return 1.0 - sum / double{kColorScale} + HistogramOverlap(a.histogram, b.histogram);
}

// The threshold of a row or column of similarities: its largest value when
// that is sure, else its third largest; never below the floor.
double LineThreshold(std::array<double, kRegions> values) {
  std::sort(values.begin(), values.end(), std::greater<>());
  const double t = values[0] >= kSureSimilarity ? values[0] : values[2];
  // With fewer than three compatible partners the third value is 0, and the floor then keeps
  // incompatible pairs out: 0.93, 0.90, 0 gives 0.1.
  return std::max(t, kMinThreshold);
}

using Pair = std::pair<int, int>;  // (reference region, other region)

// Pairs from the regions of `from` (seeking) to those of `to`: similarity
// sim(f, t), thresholds of each side, partner sizes on the `to` side.
std::vector<Pair> SeekPartners(const std::array<Candidate, kRegions>& from, const std::array<Candidate, kRegions>& to,
                               const std::array<std::array<double, kRegions>, kRegions>& sim,
                               const std::array<double, kRegions>& fromThreshold,
                               const std::array<double, kRegions>& toThreshold, bool compareLarger) {
  std::array<int, kRegions> first{}, second{};  // the two largest partner sizes of each `to` region
  std::vector<Pair> pairs;
  for (int f = 0; f < kRegions; ++f) {
    const int size = from[f].region.size;
    if (size <= kCorrespondingRegion) continue;
    int chosen = -1;
    for (int t = 0; t < kRegions; ++t) {
      if (SizeRatio(size, to[t].region.size) <= kMinSizeRatio) continue;
      // A `to` region that already has two partners at least this large takes no more. A larger
      // one may still push in, and the pair it displaces is removed in the final pass.
      if (sim[f][t] < fromThreshold[f] || sim[f][t] < toThreshold[t] || second[t] >= size) continue;
      // Among the eligible partners the largest wins, not the most similar; equal sizes keep the
      // lower index.
      if (chosen < 0 || to[t].region.size > to[chosen].region.size) chosen = t;
    }
    if (chosen < 0) continue;
    pairs.emplace_back(f, chosen);
    if (size > first[chosen]) {
      second[chosen] = first[chosen];
      first[chosen] = size;
    } else if (size > second[chosen]) {
      second[chosen] = size;
    }
  }
  // The first step that leaves any pair decides: judged sizes of 1800 and 1200 give nothing at
  // 2000, then only the 1800 pair at 1500.
  for (int step : kSizeSteps) {
    std::vector<Pair> kept;
    for (const Pair& p : pairs) {
      const int a = from[p.first].region.size, b = to[p.second].region.size;
      const int judged = compareLarger ? std::max(a, b) : std::min(a, b);
      // If regions of 3000, 2000 and 4000 pixels chose the same partner in that order, its second
      // size is now 3000 and the 2000 pair falls out here. A pair of 1200 and 400 passes at step
      // 1000 when judged by its larger size, but fails every step by its smaller one.
      if (a >= second[p.second] && judged > step) kept.push_back(p);
    }
    if (!kept.empty()) return kept;
  }
  return {};
}

std::vector<Pair> Correspondences(const std::array<Candidate, kRegions>& ref,
                                  const std::array<Candidate, kRegions>& other) {
  std::array<std::array<double, kRegions>, kRegions> sim{}, simT{};
  for (int r = 0; r < kRegions; ++r) {
    for (int o = 0; o < kRegions; ++o) simT[o][r] = sim[r][o] = CandidateSimilarity(ref[r], other[o]);
  }
  std::array<double, kRegions> rowThreshold{}, columnThreshold{};
  for (int i = 0; i < kRegions; ++i) {
    rowThreshold[i] = LineThreshold(sim[i]);
    columnThreshold[i] = LineThreshold(simT[i]);
  }
  // The reference seeks first. CombineRegions keeps the first pair per group and picture, so these
  // pairs take precedence over those of the reverse search.
  std::vector<Pair> pairs = SeekPartners(ref, other, sim, rowThreshold, columnThreshold, true);
  for (const Pair& p : SeekPartners(other, ref, simT, columnThreshold, rowThreshold, false)) {
    const Pair swapped{p.second, p.first};
    if (std::find(pairs.begin(), pairs.end(), swapped) == pairs.end()) pairs.push_back(swapped);
  }
  return pairs;
}

void WritePrototype(uint8_t* rec, int picture, const Candidate& c) {
  rec[kProtoPicture] = static_cast<uint8_t>(picture);
  std::copy(c.histogram.begin(), c.histogram.end(), rec + kProtoHistogram);
  for (int ch = 0; ch < 3; ++ch) rec[kProtoColor + ch] = static_cast<uint8_t>(c.region.color[ch]);
  rec[kProtoColor + 3] = static_cast<uint8_t>(c.region.column);
  rec[kProtoColor + 4] = static_cast<uint8_t>(c.region.row);
  platform::StoreLE16(rec + kProtoSize, static_cast<uint16_t>(c.region.size));
  int total = 0;
  for (uint8_t v : c.histogram) total += v;
  // CombinedMatchRegions needs this total for its ratio, since it looks up only the bins of the
  // query region. Ten bins of at most 255 give 2550 at most, which fits 16 bits.
  platform::StoreLE16(rec + kProtoWeight, static_cast<uint16_t>(total));
}

}  // namespace

// The regions of `a` look for partners, and regions of `b` that none of them picks cost nothing,
// so swapping the arguments can change the score.
double MatchRegions(const uint8_t* a, const uint8_t* b) {
  const RegionSet ra = LoadRegions(a);
  const RegionSet rb = LoadRegions(b);
  double total = 0;
  for (int k = 0; k < kRegions; ++k) {
    // An empty region of `a` keeps these values and adds a full 1 to the total.
    float best = 1, m = 0;
    if (ra[k].size != 0) {
      best = 0;
      m = k == 0 ? kFirstMissPenalty : kMissPenalty;
      const float threshold = kThresholdBase - kThresholdPerPixel * ra[k].size;
      for (const Region& other : rb) {
        int sum = 0;
        if (!ColorsCompatible(ra[k].color, other.color, threshold, sum)) continue;
        if (SizeRatio(ra[k].size, other.size) < kMinSizeRatio) continue;
        const float w = static_cast<float>(SparseOverlap(ra[k], other));
        // A compatible region without any overlap leaves the miss penalty in place. The colour
        // cost follows the best overlap, not the closest colour.
        if (w > best) {
          best = w;
          m = static_cast<float>(sum);
        }
      }
    }
    // A perfect match adds 1, an ordinary miss 0, and a miss of region 0 adds (0 - 3.92 + 1) / 2 =
    // -1.46. With all ten missed the final score is therefore 0.43, not 0.
    total += (best - m / kColorScale + 1) * 0.5f;
  }
  return (total / kRegions + 1) * 0.5;
}

unsigned int CombineRegions(const uint8_t* base, uint32_t baseKey, unsigned int exampleCount,
                            const FeatureArray* examples, uint8_t* out) {
  const uint16_t keys = WriteKeyTable(out, FEATURE_REGIONS, baseKey, exampleCount, examples);
  // `out` must have room for the header, the key table, 30 prefix bytes and up to 30 x 10 records
  // of 522 bytes, which is 156600 bytes for the records alone.
  uint8_t* prefix = out + kHeaderSize + size_t{keys} * kKeyEntrySize;
  uint8_t* records = prefix + kPrefixSize;

  // At most 30 pictures: the base and the first 29 examples.
  std::vector<std::array<Candidate, kRegions>> pictures;
  pictures.push_back(Candidates(base));
  for (unsigned int e = 0; e < exampleCount && pictures.size() < size_t{kMaxCombinedPictures}; ++e) {
    pictures.push_back(Candidates(examples[e].feature));
  }

  uint16_t length = 0;
  if (pictures.size() == 1) {
    prefix[0] = kBaseAlonePrefix;
    // All ten regions are written, empty ones included; an empty one later counts as fully
    // matched, with the smallest weight.
    for (int r = 0; r < kRegions; ++r) WritePrototype(records + r * kProtoRecordSize, 0, pictures[0][r]);
    length = kRegions;
  } else {
    // The reference: the picture with the largest first region (then second).
    size_t ref = 0;
    for (size_t p = 1; p < pictures.size(); ++p) {
      const Region& a = pictures[p][0].region;
      const Region& b = pictures[ref][0].region;
      if (a.size > b.size || (a.size == b.size && pictures[p][1].region.size > pictures[ref][1].region.size)) ref = p;
    }
    // A group per region of the reference, joined by one corresponding
    // region of each other picture.
    std::array<std::vector<std::pair<size_t, int>>, kRegions> groups;
    for (int r = 0; r < kRegions; ++r) {
      if (pictures[ref][r].region.size > 0) groups[r].emplace_back(ref, r);
    }
    for (size_t p = 0; p < pictures.size(); ++p) {
      if (p == ref) continue;
      for (const Pair& pair : Correspondences(pictures[ref], pictures[p])) {
        auto& group = groups[pair.first];
        if (group.empty()) continue;
        // A picture joins a group once, so a group's size is the number of pictures it spans.
        const bool has = std::any_of(group.begin(), group.end(), [&](const auto& m) { return m.first == p; });
        if (!has) group.emplace_back(p, pair.second);
      }
    }
    size_t most = 0;
    for (const auto& g : groups) most = std::max(most, g.size());
    std::vector<std::array<bool, kRegions>> marked(pictures.size(), std::array<bool, kRegions>{});
    for (const auto& g : groups) {
      // Only the groups that span the most pictures survive: with sizes 3, 3 and 2 the last is
      // dropped. If nothing corresponded, each non-empty group has one member and all of them are
      // kept.
      if (most == 0 || g.size() != most) continue;
      // One region can belong to two groups; marking it first means that it is still written once.
      for (const auto& [p, r] : g) marked[p][r] = true;
    }
    for (size_t p = 0; p < pictures.size(); ++p) {
      int written = 0;
      for (int r = 0; r < kRegions; ++r) {
        if (!marked[p][r]) continue;
        WritePrototype(records + size_t{length} * kProtoRecordSize, static_cast<int>(p), pictures[p][r]);
        ++length;
        ++written;
      }
      // The count is capped at 5, so readers must take the number of records from L, not from the
      // prefix.
      prefix[p] = static_cast<uint8_t>(std::min(written, kMaxPrefixCount));
    }
  }
  platform::StoreLE16(out + kHeaderLength, length);
  return static_cast<unsigned int>(kHeaderSize + size_t{keys} * kKeyEntrySize + kPrefixSize +
                                   size_t{length} * kProtoRecordSize);
}

double CombinedMatchRegions(const uint8_t* feature, uint32_t key, const uint8_t* combined, unsigned int size) {
  CombinedHeader h;
  if (!ReadCombinedHeader(combined, size, h) || h.method != FEATURE_REGIONS) return 0.0;
  // When the size is unknown, dataSize is SIZE_MAX and this test passes, so the caller must then
  // vouch for the record's length.
  if (h.dataSize < kPrefixSize + size_t{h.length} * kProtoRecordSize) return 0.0;
  const RegionSet query = LoadRegions(feature);
  double weighted = 0, weights = 0;
  for (int p = 0; p < h.length; ++p) {
    const uint8_t* rec = h.data + kPrefixSize + size_t(p) * kProtoRecordSize;
    const int s = platform::LoadLE16(rec + kProtoSize);
    const int total = platform::LoadLE16(rec + kProtoWeight);
    const std::array<int, 3> color = {rec[kProtoColor], rec[kProtoColor + 1], rec[kProtoColor + 2]};
    // A prototype of 100 pixels weighs 2 and one of 10000 weighs 101, so large regions dominate
    // the mean.
    const double w = 1 + 0.01 * s;
    // Very large prototypes are stricter: one of 40000 pixels accepts only query regions of at
    // least 24000.
    const double ratioLimit = s <= kLargeProtoSize ? kMinSizeRatio : kLargeProtoRatio;
    const float threshold = kThresholdBase - kThresholdPerPixel * s;
    float best = 1, m = 0;
    if (s != 0) {
      best = 0;
      m = kMissPenalty;
      for (const Region& q : query) {
        int sum = 0;
        if (!ColorsCompatible(q.color, color, threshold, sum) || SizeRatio(q.size, s) < ratioLimit) continue;
        double common = 0, sq = 0;
        for (int i = 0; i < kRegionBins; ++i) {
          const int bin = q.bins[i];
          const int hw = bin >= 0 && bin < kBins ? rec[kProtoHistogram + bin] : 0;
          common += std::min(q.weights[i], hw);
          sq += q.weights[i];
        }
        const float score = static_cast<float>(Ratio(common, sq + total - common));
        if (score > best) {
          best = score;
          m = static_cast<float>(sum);
        }
      }
    }
    weighted += w * (best - m / kColorScale);
    weights += w;
  }
  // The mean lies between -1 (all missed) and 1, and is 0 without records. It becomes a distance
  // because ApplyKeyWeight divides distances: r = 0.2 gives x = 0.4, and one entry for `key` with
  // count 3 makes that 0.4 / 2.05 = 0.195, a score of 0.805.
  const double r = Ratio(weighted, weights);
  double x = 1 - (r + 1) * 0.5;
  x = ApplyKeyWeight(x, key, combined, h.keys);
  return 1 - x;
}

}  // namespace lookalike
