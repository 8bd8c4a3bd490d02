#pragma once
// Photo-like test frames made in memory: a sky-to-ground gradient, soft
// shapes, hard edges, fine texture and sensor noise, different for each seed.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace kdvdrec_test {

// 24-bit B, G, R rows, top row first, width * 3 bytes each.
inline std::vector<std::uint8_t> GeneratedPhoto(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  std::vector<double> img(static_cast<std::size_t>(width) * height * 3);
  const double top[3] = {uniform(120, 255), uniform(80, 220), uniform(40, 200)};
  const double bottom[3] = {uniform(0, 120), uniform(20, 160), uniform(0, 140)};
  std::vector<double> wave(static_cast<std::size_t>(width) * 3);
  for (int x = 0; x < width; ++x)
    for (int c = 0; c < 3; ++c) wave[static_cast<std::size_t>(x) * 3 + c] = 20 * std::sin(x * 0.01 * (c + 1));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        const double t = static_cast<double>(y) / height;
        img[(static_cast<std::size_t>(y) * width + x) * 3 + c] = top[c] * (1 - t) + bottom[c] * t + wave[static_cast<std::size_t>(x) * 3 + c];
      }
  const int shapes = 4 + static_cast<int>(random() % 12);
  for (int s = 0; s < shapes; ++s) {
    const double cx = uniform(0, width), cy = uniform(0, height), r = uniform(10, height / 3.0);
    const double colour[3] = {uniform(0, 255), uniform(0, 255), uniform(0, 255)};
    const bool hard = random() % 2 == 0;
    const double freq = uniform(0.05, 0.6);
    for (int y = std::max(0, static_cast<int>(cy - r)); y < std::min(height, static_cast<int>(cy + r)); ++y)
      for (int x = std::max(0, static_cast<int>(cx - r)); x < std::min(width, static_cast<int>(cx + r)); ++x) {
        const double d = std::hypot(x - cx, y - cy) / r;
        if (d >= 1) continue;
        const double a = hard ? 1.0 : (1 - d) * (1 - d);
        const double texture = 12 * std::sin(x * freq) * std::cos(y * freq);  // fine detail
        for (int c = 0; c < 3; ++c) {
          double& p = img[(static_cast<std::size_t>(y) * width + x) * 3 + c];
          p = p * (1 - a) + (colour[c] + texture) * a;
        }
      }
  }
  // Sensor noise: a cheap triangular spread of the chosen strength.
  const int strength = 1 + static_cast<int>(random() % 8);
  std::uint32_t state = seed * 2654435761u + 1;
  std::vector<std::uint8_t> out(img.size());
  for (std::size_t i = 0; i < img.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    const int n = static_cast<int>((state >> 24) % (strength + 1)) - static_cast<int>((state >> 12) % (strength + 1));
    out[i] = static_cast<std::uint8_t>(std::clamp(img[i] + n, 0.0, 255.0));
  }
  return out;
}

}  // namespace kdvdrec_test
