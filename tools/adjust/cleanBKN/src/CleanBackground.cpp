/*
 * Divides each channel by an estimate of its paper brightness, so uneven light drops out.
 * CleanBackground brings the options into range through ReadCleanOption, then fixes a grid of
 * areas and one tone curve that all channels share. For each channel PaperLevels builds the light
 * grid before that channel's pixels are overwritten; the pixel loop interpolates in the grid,
 * looks the quotient up in the curve and writes back in place.
 */
#include "cleanBKN/CleanBackground.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kDefaultStrength = 100;
constexpr int kDefaultScale = 5;
constexpr int kDefaultWhite = 88;
constexpr int kDefaultInk = 25;
// The share of an area's pixels taken as paper: the brightest tenth.
constexpr int kPaperPercentile = 90;
constexpr int kSmallestArea = 8;

// The lighting of one channel on a grid of areas.
std::vector<float> PaperLevels(const uint8_t* pixels, int width, int height, int channels, int channel, int cell,
                               int gw, int gh) {
  // gw and gh must be rounded up from the picture's size without excess, so that each area holds
  // at least one pixel; the last column and row may be cut short.
  std::vector<float> level(size_t(gw) * size_t(gh));
  std::array<int, 256> histogram{};
  for (int gy = 0; gy < gh; ++gy)
    for (int gx = 0; gx < gw; ++gx) {
      histogram.fill(0);
      const int x0 = gx * cell, y0 = gy * cell;
      const int x1 = std::min(width, x0 + cell), y1 = std::min(height, y0 + cell);
      for (int y = y0; y < y1; ++y) {
        const uint8_t* row = pixels + (size_t(y) * size_t(width) + size_t(x0)) * size_t(channels) + size_t(channel);
        for (int x = x0; x < x1; ++x, row += channels) ++histogram[*row];
      }
      const int count = (x1 - x0) * (y1 - y0);
      // In a full 8 by 8 area 64 * 90 / 100 = 57, so the loop stops at the value of the 58th
      // darkest pixel.
      const int wanted = count * kPaperPercentile / 100;
      int seen = 0, value = 0;
      for (; value < 255; ++value) {
        seen += histogram[size_t(value)];
        if (seen > wanted) break;
      }
      level[size_t(gy) * size_t(gw) + size_t(gx)] = float(value);
    }
  // Areas that ink fills take the paper of their neighbours, then the
  // lighting is smoothed so that no area's edge shows.
  std::vector<float> grown(level.size());
  for (int gy = 0; gy < gh; ++gy)
    for (int gx = 0; gx < gw; ++gx) {
      float best = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          // Clamping repeats the border areas. The reach is one area, so the middle of an ink
          // block three areas wide and high keeps its own dark level.
          const int x = std::clamp(gx + dx, 0, gw - 1), y = std::clamp(gy + dy, 0, gh - 1);
          best = std::max(best, level[size_t(y) * size_t(gw) + size_t(x)]);
        }
      grown[size_t(gy) * size_t(gw) + size_t(gx)] = best;
    }
  for (int round = 0; round < 2; ++round) {
    for (int gy = 0; gy < gh; ++gy)
      for (int gx = 0; gx < gw; ++gx) {
        float sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int x = std::clamp(gx + dx, 0, gw - 1), y = std::clamp(gy + dy, 0, gh - 1);
            sum += grown[size_t(y) * size_t(gw) + size_t(x)];
          }
        level[size_t(gy) * size_t(gw) + size_t(gx)] = sum / 9;
      }
    // The next round must read finished averages; smoothing within a single grid would mix old and
    // new values.
    grown = level;
  }
  return level;
}

}  // namespace

void SetDefaultCleanOption(CLEANBKNOPTION* option) {
  if (!option) return;
  *option = CLEANBKNOPTION{CLEANBKNOPTION_SIZE, kDefaultStrength, kDefaultScale, kDefaultWhite, kDefaultInk};
}

CLEANBKNOPTION ReadCleanOption(const void* block) {
  CLEANBKNOPTION option;
  SetDefaultCleanOption(&option);
  if (block) {
    int32_t size = 0;
    // Only the size is read at first, so a block needs four readable bytes; the rest is copied
    // once the size matches.
    std::memcpy(&size, block, sizeof size);
    if (size == CLEANBKNOPTION_SIZE) std::memcpy(&option, block, sizeof option);
  }
  option.nSize = CLEANBKNOPTION_SIZE;
  option.nStrength = std::clamp(option.nStrength, 0, 100);
  option.nScale = std::clamp(option.nScale, 1, 50);
  // The lower bound also keeps the tone curve's divisor above zero.
  option.nWhite = std::clamp(option.nWhite, 50, 100);
  option.nInk = std::clamp(option.nInk, 0, 100);
  return option;
}

bool CleanBackground(const CLEANBKNOPTION& given, uint8_t* pixels, int width, int height, int channels) {
  if (!pixels || width <= 0 || height <= 0 || (channels != 1 && channels != 3)) return false;
  const CLEANBKNOPTION option = ReadCleanOption(&given);
  // A 480 by 360 picture at 5 percent gets 360 * 5 / 100 = 18 pixel areas, 27 by 20 of them after
  // rounding up.
  const int cell = std::max(kSmallestArea, std::min(width, height) * option.nScale / 100);
  const int gw = (width + cell - 1) / cell, gh = (height + cell - 1) / cell;
  const double strength = option.nStrength / 100.0;
  const double white = option.nWhite / 100.0;
  const double inkPower = 1 + option.nInk / 100.0;
  // The tone curve after the division: paper at `white` of its lighting or
  // brighter becomes white, darker tones are deepened by the ink power.
  std::array<double, 1025> curve{};
  for (size_t i = 0; i < curve.size(); ++i) {
    const double ratio = double(i) / 1024.0;
    // With the defaults a ratio of 0.44 gives 0.5 to the power 1.25, about 0.42, so 107 instead of
    // the 127 an ink setting of 0 would give.
    curve[i] = 255.0 * std::pow(std::min(1.0, ratio / white), inkPower);
  }
  for (int c = 0; c < channels; ++c) {
    const std::vector<float> level = PaperLevels(pixels, width, height, channels, c, cell, gw, gh);
    for (int y = 0; y < height; ++y) {
      // The lighting between the areas' centres, bilinear.
      const double fy = std::clamp((y + 0.5) / cell - 0.5, 0.0, double(gh - 1));
      const int y0 = int(fy), y1 = std::min(y0 + 1, gh - 1);
      const double ty = fy - y0;
      uint8_t* p = pixels + size_t(y) * size_t(width) * size_t(channels) + size_t(c);
      for (int x = 0; x < width; ++x, p += channels) {
        // With 18 pixel areas x = 30 gives 30.5 / 18 - 0.5 = 1.19: mostly area 1, with 0.19 of
        // area 2.
        const double fx = std::clamp((x + 0.5) / cell - 0.5, 0.0, double(gw - 1));
        const int x0 = int(fx), x1 = std::min(x0 + 1, gw - 1);
        const double tx = fx - x0;
        const auto at = [&](int gx, int gy) { return double(level[size_t(gy) * size_t(gw) + size_t(gx)]); };
        const double light = (at(x0, y0) * (1 - tx) + at(x1, y0) * tx) * (1 - ty) +
                             (at(x0, y1) * (1 - tx) + at(x1, y1) * tx) * ty;
        // The floor of 8 avoids a division by zero and keeps black areas dark: 2 under a light of
        // 2 gives 0.25, not white. The cap at 1 keeps the index within the curve's 1025 entries.
        const double ratio = std::min(1.0, *p / std::max(light, 8.0));
        const double cleaned = curve[size_t(std::lround(ratio * 1024))];
        *p = static_cast<uint8_t>(std::clamp(std::lround(*p + (cleaned - *p) * strength), 0L, 255L));
      }
    }
  }
  return true;
}
