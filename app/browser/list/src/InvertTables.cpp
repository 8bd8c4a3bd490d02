/*
 * Darkens bright and brightens dark pixels through one fixed 256-entry curve per colour channel.
 * Build makes each curve from a few points, and each table accessor builds its table once, on
 * first call, and hands out the same one after that. InvertRgb then replaces each byte by a
 * lookup. The curves are not their own inverse: 50 becomes 255, which becomes 0, so a second pass
 * does not restore the picture.
 */
#include "browserlist/InvertTables.h"

#include <initializer_list>
#include <utility>

namespace browserui {

namespace {

// 255 up to `plateau`, then straight lines between the given points, 0 from `zero` on.
InvertTable Build(int plateau, std::initializer_list<std::pair<int, int>> points, int zero) {
  InvertTable t{};
  for (int i = 0; i <= plateau; ++i) t[i] = 255;
  int x0 = plateau, y0 = 255;
  for (const auto& [x1, y1] : points) {
    // Integer division cuts toward zero. In the blue table, between {65, 249} and {72, 216}, entry
    // 68 is 249 - 33 * 3 / 7 = 235.
    for (int i = x0 + 1; i <= x1; ++i) t[i] = static_cast<uint8_t>(y0 + (y1 - y0) * (i - x0) / (x1 - x0));
    x0 = x1;
    y0 = y1;
  }
  // Joins the last point to zero; it does nothing when that point lies directly below zero, as in
  // the three tables here.
  for (int i = x0 + 1; i < zero; ++i) t[i] = static_cast<uint8_t>(y0 - y0 * (i - x0) / (zero - x0));
  for (int i = zero; i < 256; ++i) t[i] = 0;
  return t;
}

}  // namespace

const InvertTable& InvertBlueTable() {
  static const InvertTable t = Build(63,
                                     {{64, 254}, {65, 249}, {72, 216}, {80, 181}, {88, 150}, {96, 123}, {104, 99},
                                      {112, 78}, {120, 60}, {128, 44}, {136, 32}, {144, 21}, {152, 13}, {160, 8},
                                      {168, 4}, {176, 1}, {180, 1}},
                                     181);
  return t;
}

const InvertTable& InvertGreenTable() {
  // The first point is 9, which makes the line fall by exactly 2 a step: entry 100 is 255 - 2 * 36
  // = 183.
  static const InvertTable t = Build(64, {{187, 255 - 2 * (187 - 64)}, {188, 6}, {189, 4}, {190, 2}}, 191);
  return t;
}

const InvertTable& InvertRedTable() {
  static const InvertTable t = Build(64,
                                     {{65, 254}, {72, 247}, {80, 238}, {88, 229}, {96, 220}, {104, 211}, {112, 201},
                                      {120, 191}, {128, 180}, {136, 168}, {144, 155}, {152, 141}, {160, 126},
                                      {168, 109}, {176, 88}, {184, 61}, {188, 41}, {190, 25}, {191, 11}},
                                     192);
  return t;
}

void InvertRgb(std::span<uint8_t> rgb) {
  const InvertTable& r = InvertRedTable();
  const InvertTable& g = InvertGreenTable();
  const InvertTable& b = InvertBlueTable();
  // Adding to i avoids the wrap that size() - 2 would give on an empty span. Bytes of an
  // incomplete last pixel stay as they are.
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    rgb[i] = r[rgb[i]];
    rgb[i + 1] = g[rgb[i + 1]];
    rgb[i + 2] = b[rgb[i + 2]];
  }
}

}  // namespace browserui
