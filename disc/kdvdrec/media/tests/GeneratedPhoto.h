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
//
// Made one row at a time: a whole picture of doubles is 24 bytes a pixel,
// and a sanitized test program pays for every fresh page of it. The row
// takes the shapes in the order they were drawn, so each pixel sees the same
// arithmetic as painting the shapes one after the other over the picture.
inline std::vector<std::uint8_t> GeneratedPhoto(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  const double top[3] = {uniform(120, 255), uniform(80, 220), uniform(40, 200)};
  const double bottom[3] = {uniform(0, 120), uniform(20, 160), uniform(0, 140)};
  std::vector<double> wave(static_cast<std::size_t>(width) * 3);
  for (int x = 0; x < width; ++x)
    for (int c = 0; c < 3; ++c) wave[static_cast<std::size_t>(x) * 3 + c] = 20 * std::sin(x * 0.01 * (c + 1));
  struct Shape {
    double cx, cy, r;
    double colour[3];
    bool hard;
    double freq;
  };
  std::vector<Shape> shapes(4 + static_cast<std::size_t>(random() % 12));
  for (Shape& s : shapes) {
    s.cx = uniform(0, width);
    s.cy = uniform(0, height);
    s.r = uniform(10, height / 3.0);
    for (double& c : s.colour) c = uniform(0, 255);
    s.hard = random() % 2 == 0;
    s.freq = uniform(0.05, 0.6);
  }
  // Sensor noise: a cheap triangular spread of the chosen strength.
  const int strength = 1 + static_cast<int>(random() % 8);
  std::uint32_t state = seed * 2654435761u + 1;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 3);
  std::vector<double> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    const double t = static_cast<double>(y) / height;
    // Plain pointers: the tests build this without optimisation, where every
    // vector index is a call.
    double* const r = row.data();
    const double* const w = wave.data();
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) r[x * 3 + c] = top[c] * (1 - t) + bottom[c] * t + w[x * 3 + c];
    for (const Shape& s : shapes) {
      if (y < std::max(0, static_cast<int>(s.cy - s.r)) || y >= std::min(height, static_cast<int>(s.cy + s.r))) continue;
      const int x1 = std::min(width, static_cast<int>(s.cx + s.r));
      const double across = std::cos(y * s.freq);
      for (int x = std::max(0, static_cast<int>(s.cx - s.r)); x < x1; ++x) {
        const double d = std::hypot(x - s.cx, y - s.cy) / s.r;
        if (d >= 1) continue;
        const double a = s.hard ? 1.0 : (1 - d) * (1 - d);
        const double texture = 12 * std::sin(x * s.freq) * across;  // fine detail
        for (int c = 0; c < 3; ++c) {
          double& p = r[x * 3 + c];
          p = p * (1 - a) + (s.colour[c] + texture) * a;
        }
      }
    }
    std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * width * 3;
    for (std::size_t i = 0, n3 = row.size(); i < n3; ++i) {
      state = state * 1664525u + 1013904223u;
      const int n = static_cast<int>((state >> 24) % (strength + 1)) - static_cast<int>((state >> 12) % (strength + 1));
      const double v = r[i] + n;
      dst[i] = static_cast<std::uint8_t>(v < 0.0 ? 0.0 : v > 255.0 ? 255.0 : v);
    }
  }
  return out;
}

}  // namespace kdvdrec_test
