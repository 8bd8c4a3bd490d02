// Times the similarity library on photo-sized input: feature extraction of
// one 12-megapixel picture (4000 x 3000, three bytes a pixel) by methods 0,
// 1 and 2, and the method-1 combine of 30 example pictures against 30
// counter-examples (750 minimisations over 60 bags). Prints each time; the
// extraction target is under 50 ms a picture.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "Lookalike/Lookalike.h"

namespace {

// Synthetic pictures are drawn from a seed and handed to the library as raw interleaved bytes, so
// no image files are needed and each run times the same input. One benchmark extracts features
// from a shared large picture. The other extracts features from sixty small ones before its timed
// loop, then times only the combine over them.
constexpr unsigned kWidth = 4000;
constexpr unsigned kHeight = 3000;

// A gradient sky over coloured shapes with a little noise.
std::vector<unsigned char> Scene(unsigned width, unsigned height, int seed) {
  std::mt19937 rng(seed);
  auto colour = [&] { return std::array<int, 3>{int(rng() % 256), int(rng() % 256), int(rng() % 256)}; };
  const auto top = colour(), bottom = colour();
  std::vector<unsigned char> p(size_t(width) * height * 3);
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) {
        // The int casts keep a falling gradient signed: from 200 to 100 at row 1500 of 3000 this
        // gives 200 + (-100 * 1500) / 3000 = 150, where unsigned arithmetic would wrap.
        p[(size_t(y) * width + x) * 3 + c] = uint8_t(top[c] + (bottom[c] - top[c]) * int(y) / int(height));
      }
    }
  }
  for (int s = 0; s < 8; ++s) {
    const auto fill = colour();
    const unsigned x0 = rng() % width, y0 = rng() % height;
    // Clipped at the picture's edge: at width 4000, x0 = 3900 gives x1 = 4000, not 4700.
    const unsigned x1 = std::min(width, x0 + width / 5), y1 = std::min(height, y0 + height / 5);
    for (unsigned y = y0; y < y1; ++y) {
      for (unsigned x = x0; x < x1; ++x) {
        for (int c = 0; c < 3; ++c) p[(size_t(y) * width + x) * 3 + c] = uint8_t(fill[c]);
      }
    }
  }
  // As 97 leaves 1 when divided by 3, successive hits move through the three channels; the XOR
  // alters only the low three bits.
  for (size_t i = 0; i < p.size(); i += 97) p[i] = uint8_t(p[i] ^ (rng() & 7));
  return p;
}

std::vector<unsigned char>& Large() {
  // Built on the first call, which Extraction makes before its timed loop.
  static std::vector<unsigned char> picture = Scene(kWidth, kHeight, 1);
  return picture;
}

void Extraction(benchmark::State& state) {
  const auto method = static_cast<FEATURE_METHOD>(state.range(0));
  std::vector<unsigned char> out(1024);
  auto& picture = Large();
  for (auto _ : state) {
    benchmark::DoNotOptimize(FeatureExtraction(method, picture.data(), kWidth, kHeight, IMAGE_COLOR, out.data()));
  }
}
BENCHMARK(Extraction)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrototypeOf30Against30(benchmark::State& state) {
  std::vector<std::vector<unsigned char>> features;
  for (int i = 0; i < 60; ++i) {
    std::vector<unsigned char> pic = Scene(320, 240, 100 + i);
    std::vector<unsigned char> f(700);
    FeatureExtraction(FEATURE_BLOBS, pic.data(), 320, 240, IMAGE_COLOR, f.data());
    features.push_back(std::move(f));
  }
  std::vector<FeatureArray> examples;
  // Starts at 1 because features[0] is passed separately, making 30 examples in all. These
  // pointers borrow from features, which must stay unchanged while they are used.
  for (int i = 1; i < 30; ++i) examples.push_back({0, features[i].data()});
  std::vector<unsigned char*> counters;
  for (int i = 30; i < 60; ++i) counters.push_back(features[i].data());
  std::vector<unsigned char> out(1024);
  for (auto _ : state) {
    benchmark::DoNotOptimize(FeatureCombine(FEATURE_BLOBS, features[0].data(), 0, unsigned(examples.size()),
                                            examples.data(), unsigned(counters.size()), counters.data(),
                                            out.data()));
  }
}
BENCHMARK(PrototypeOf30Against30)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
