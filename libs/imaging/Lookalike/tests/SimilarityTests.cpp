// Similarity on photo-like scenes: a picture matches itself best, and an
// edited copy (resized, recompressed, brightened, cropped) still finds its
// original among unrelated pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Lookalike/Lookalike.h"
#include "testing/TestPictures.h"

namespace {

using vmbtest::Picture;
using Bytes = std::vector<unsigned char>;

// Twenty scenes mean each copy is ranked against its own original and nineteen others.
constexpr int kScenes = 20;
constexpr int kWidth = 240;
constexpr int kHeight = 180;

// A sky-to-ground gradient with a few coloured shapes and a little noise.
Picture Scene(int seed) {
  // A fixed seed per scene makes the draws repeatable, so a failure names a scene that can be
  // built again. The order of the rng calls is part of the picture: one draw added or moved
  // changes everything after it.
  std::mt19937 rng(seed * 7919 + 1);
  auto colour = [&] { return std::array<int, 3>{int(rng() % 256), int(rng() % 256), int(rng() % 256)}; };
  const auto top = colour(), bottom = colour();
  Picture p{kWidth, kHeight, 3, std::vector<uint8_t>(kWidth * kHeight * 3)};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The blend stays between the two end colours, so it fits a byte. The last row is y = 179 of
      // 180 and stops just short of the bottom colour.
      for (int c = 0; c < 3; ++c) p.Row(y)[3 * x + c] = uint8_t(top[c] + (bottom[c] - top[c]) * y / kHeight);
    }
  }
  for (int s = 0; s < 6; ++s) {
    const auto fill = colour();
    const int cx = rng() % kWidth, cy = rng() % kHeight;
    // Half-widths run from 24 to 83 and half-heights from 18 to 62, so the divisions below never
    // meet a zero radius.
    const int rx = kWidth / 10 + rng() % (kWidth / 4), ry = kHeight / 10 + rng() % (kHeight / 4);
    const bool round = rng() % 2;
    for (int y = std::max(0, cy - ry); y < std::min(kHeight, cy + ry); ++y) {
      for (int x = std::max(0, cx - rx); x < std::min(kWidth, cx + rx); ++x) {
        const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
        // Skipping the points outside the unit circle leaves an ellipse; without it the whole
        // rectangle is filled.
        if (round && dx * dx + dy * dy > 1) continue;
        for (int c = 0; c < 3; ++c) p.Row(y)[3 * x + c] = uint8_t(fill[c]);
      }
    }
  }
  // Noise of -4 to 4 is added as int and clamped before the cast, because a byte would wrap from
  // 255 to a dark value.
  for (auto& v : p.pixels) v = uint8_t(std::clamp(int(v) + int(rng() % 9) - 4, 0, 255));
  return p;
}

// Averages the box of source pixels under each output pixel. From 240 to 160 columns, output 0
// takes column 0 and output 1 takes columns 1 and 2. The max keeps a box at least one pixel wide
// when enlarging, so the divisor is never zero.
Picture Resized(const Picture& p, int w, int h) {
  Picture out{w, h, 3, std::vector<uint8_t>(size_t(w) * h * 3)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int x0 = x * p.width / w, x1 = std::max(x0 + 1, (x + 1) * p.width / w);
      const int y0 = y * p.height / h, y1 = std::max(y0 + 1, (y + 1) * p.height / h);
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int yy = y0; yy < y1; ++yy) {
          for (int xx = x0; xx < x1; ++xx) sum += p.Row(yy)[3 * xx + c];
        }
        out.Row(y)[3 * x + c] = uint8_t(sum / ((x1 - x0) * (y1 - y0)));
      }
    }
  }
  return out;
}

Picture Recompressed(const Picture& p) { return vmbtest::DecodeJpeg(vmbtest::EncodeJpeg(p, 40)); }

// Works on its own copy, so the scene stays unchanged for the next edit; sums above 255 stop at
// 255.
Picture Brighter(Picture p) {
  for (auto& v : p.pixels) v = uint8_t(std::min(255, v + 20));
  return p;
}

// Keeps the middle nine tenths of each side: 240 x 180 becomes 216 x 162, starting at column 12
// and row 9.
Picture Cropped(const Picture& p) {
  const int w = p.width * 9 / 10, h = p.height * 9 / 10, x0 = (p.width - w) / 2, y0 = (p.height - h) / 2;
  Picture out{w, h, 3, std::vector<uint8_t>(size_t(w) * h * 3)};
  for (int y = 0; y < h; ++y) std::copy_n(p.Row(y0 + y) + 3 * x0, 3 * w, out.Row(y));
  return out;
}

Bytes Feature(FEATURE_METHOD m, Picture p) {
  Bytes out(1024);
  // The extraction writes into the 1024-byte buffer and its return value becomes the length of the
  // feature.
  out.resize(FeatureExtraction(m, p.pixels.data(), p.width, p.height, IMAGE_COLOR, out.data()));
  return out;
}

struct Edit {
  const char* name;
  Picture (*apply)(const Picture&);
  std::vector<FEATURE_METHOD> finders;  // the methods that claim to see through it
};

// Scales to two thirds, 160 x 120 here.
Picture Half(const Picture& p) { return Resized(p, p.width * 2 / 3, p.height * 2 / 3); }
// Brighter takes its picture by value and so does not fit the function pointer in Edit; this
// wrapper does.
Picture Brighten(const Picture& p) { return Brighter(p); }

TEST(LookalikeSimilarity, EditedCopiesFindTheirOriginals) {
  const FEATURE_METHOD methods[] = {FEATURE_HISTOGRAM, FEATURE_BLOBS, FEATURE_REGIONS};
  std::vector<Picture> scenes;
  for (int s = 0; s < kScenes; ++s) scenes.push_back(Scene(s));
  const Edit edits[] = {
      {"resized", Half, {FEATURE_HISTOGRAM, FEATURE_BLOBS, FEATURE_REGIONS}},
      {"recompressed", Recompressed, {FEATURE_HISTOGRAM, FEATURE_BLOBS, FEATURE_REGIONS}},
      {"brighter", Brighten, {FEATURE_BLOBS, FEATURE_REGIONS}},
      {"cropped", Cropped, {FEATURE_HISTOGRAM, FEATURE_BLOBS, FEATURE_REGIONS}},
  };
  for (FEATURE_METHOD m : methods) {
    std::vector<Bytes> originals;
    for (const Picture& p : scenes) originals.push_back(Feature(m, p));
    // Each picture matches itself at least as well as any other.
    for (int s = 0; s < kScenes; ++s) {
      const double self = FeatureMatch(m, originals[s].data(), originals[s].data());
      for (int o = 0; o < kScenes; ++o) {
        EXPECT_GE(self, FeatureMatch(m, originals[s].data(), originals[o].data())) << "method " << m << " scene " << s;
      }
    }
    for (const Edit& e : edits) {
      // A method is tested just on the edits that list it, so the histogram method skips the
      // brighter copies.
      if (std::find(e.finders.begin(), e.finders.end(), m) == e.finders.end()) continue;
      for (int s = 0; s < kScenes; ++s) {
        Bytes copy = Feature(m, e.apply(scenes[s]));
        const double own = FeatureMatch(m, copy.data(), originals[s].data());
        int better = 0;
        for (int o = 0; o < kScenes; ++o) {
          // Ties do not count against the original, since only a strictly higher score does.
          if (o != s && FeatureMatch(m, copy.data(), originals[o].data()) > own) ++better;
        }
        // Up to two other scenes may score higher, so the original has to land among the best
        // three, not first.
        EXPECT_LT(better, 3) << "method " << m << ", " << e.name << " scene " << s;
      }
    }
  }
}

}  // namespace
