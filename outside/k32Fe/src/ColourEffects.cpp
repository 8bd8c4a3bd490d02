// Effects that change each pixel's colour on its own: colour casts, the
// custom curve, television-safe colours, duotone and monochrome.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>

#include "Effects.h"

namespace k32fe {

namespace {

// Maps red, green and blue through their own table (grey through the red's).
void MapChannels(const cv::Mat& source, cv::Mat& result, const std::array<int, 3>& add) {
  // The table has as many channels as the source, so cv::LUT gives each channel its own column.
  // `add` has three entries, which limits the source to three channels.
  cv::Mat lut(1, 256, CV_8UC(source.channels()));
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < source.channels(); ++c)
      lut.ptr<uint8_t>(0)[i * source.channels() + c] = cv::saturate_cast<uint8_t>(i + add[size_t(c)]);
  cv::LUT(source, lut, result);
}

// Keeps colours inside what a television signal carries: luminance between
// black and white level, and luminance plus chroma amplitude below `peak`.
void TelevisionSafe(const cv::Mat& source, cv::Mat& result, double peak, Progress& progress) {
  // Works on packed three-channel pixels, red first; the pointers move on by 3 whatever the source
  // type.
  result.create(source.size(), source.type());
  for (int y = 0; y < source.rows; ++y) {
    const uint8_t* s = source.ptr<uint8_t>(y);
    uint8_t* r = result.ptr<uint8_t>(y);
    for (int x = 0; x < source.cols; ++x, s += 3, r += 3) {
      double luma = 0.299 * s[0] + 0.587 * s[1] + 0.114 * s[2];
      // The colour differences are taken before the luminance is clamped, so the clamp shifts
      // brightness and leaves the hue to the scaling below.
      const double cr = s[0] - luma, cg = s[1] - luma, cb = s[2] - luma;
      const double amp = std::sqrt((cr * cr + cg * cg + cb * cb) / 2.0);
      luma = std::clamp(luma, 16.0, 235.0);
      double k = 1.0;
      // Picks the largest scale that keeps luma + k * amp at or below the peak and luma - k * amp
      // at or above 4. Pure red has luma 76.2 and amp 147.6, so the lower limit decides: k = 72.2
      // / 147.6 = 0.49, giving about (164, 39, 39). Greys have no amplitude and skip the division.
      if (amp > 0) k = std::min({1.0, (peak - luma) / amp, (luma - 4.0) / amp});
      k = std::max(k, 0.0);
      r[0] = cv::saturate_cast<uint8_t>(luma + k * cr);
      r[1] = cv::saturate_cast<uint8_t>(luma + k * cg);
      r[2] = cv::saturate_cast<uint8_t>(luma + k * cb);
    }
    if ((y & 255) == 0 && !progress.Step(double(y) / source.rows)) return;
  }
}

struct Rgb {
  double r, g, b;
};
// Red sits in the lowest byte, so 0x204080 reads as red 128, green 64, blue 32.
Rgb RgbOf(int32_t colour) { return {double(colour & 0xFF), double((colour >> 8) & 0xFF), double((colour >> 16) & 0xFF)}; }
Rgb Mix(const Rgb& a, const Rgb& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

}  // namespace

bool Cool(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const auto o = Block<CoolOptions>(call.options);
  const int l = std::clamp(o.nLevel, 1, 20);
  if (o.nColor == K32FE_COOL_CYAN) {
    MapChannels(source, result, {-3 * l, 3 * l, 3 * l});
  } else {
    // Any colour choice other than cyan lands here. Level 6 takes 12 from red and adds 24 to blue;
    // the table saturates, so a red of 5 becomes 0.
    MapChannels(source, result, {-2 * l, 0, 4 * l});
  }
  return true;
}

bool Warm(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const auto o = Block<WarmOptions>(call.options);
  const int l = std::clamp(o.nLevel, 1, 20);
  if (o.nColor == K32FE_WARM_YELLOW) {
    MapChannels(source, result, {3 * l, 3 * l, -3 * l});
  } else {
    // The mirror of the blue cast in Cool: at level 6 red gains 24 and blue loses 12.
    MapChannels(source, result, {4 * l, 0, -2 * l});
  }
  return true;
}

bool CustomMapper(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const auto* o = static_cast<const CustomEffectOptions*>(call.options);
  cv::Mat lut(1, 256, CV_8U);
  // Only the finished curve is used, not the points in the block. All 256 entries must be filled
  // in, since each possible pixel value looks one up.
  std::copy(o->curve, o->curve + 256, lut.ptr<uint8_t>(0));
  // A one-channel table makes cv::LUT apply the same curve to every channel.
  cv::LUT(source, lut, result);
  return true;
}

bool Ntsc(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  TelevisionSafe(source, result, 240.0, *call.progress);
  return true;
}

bool Pal(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  // The higher peak leaves bright colours more chroma than Ntsc does: at luma 200 and amplitude
  // 100 the scale is 0.5 here and 0.4 there.
  TelevisionSafe(source, result, 250.0, *call.progress);
  return true;
}

// Turns each pixel into a luminance, looks up its tint in a table of 256 colours, then mixes back
// some of the original. In ramp mode the filter and the original colour are both left out.
bool TwoColor(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const auto o = Block<DuotoneOptions>(call.options);
  const bool ramp = call.actionParam == K32FE_PARAM_RAMP;
  int l1 = std::clamp(o.level1, 0, 255), l2 = std::clamp(o.level2, 0, 255);
  // Forces the levels apart so that the middle range never divides by zero. With level 1 at 255,
  // level 2 becomes 256, and the branch for values above it is never reached.
  if (l2 <= l1) l2 = std::min(l1 + 1, 256);
  const Rgb c1 = RgbOf(o.nColor1), c2 = RgbOf(o.nColor2);
  // The tint of each luminance: from black to colour 1 below level 1, colour
  // 1 to colour 2 across the range, colour 2 to white above level 2.
  std::array<Rgb, 256> tint{};
  for (int v = 0; v < 256; ++v) {
    if (!o.bEnableTwoColor) {
      tint[size_t(v)] = {double(v), double(v), double(v)};
    } else if (v < l1) {
      // Reached only when l1 is above 0, so the division holds. With levels 50 and 200, value 25
      // is halfway from black to colour 1, and 125 halfway between the two colours.
      tint[size_t(v)] = Mix({0, 0, 0}, c1, double(v) / l1);
    } else if (v <= l2) {
      tint[size_t(v)] = Mix(c1, c2, double(v - l1) / (l2 - l1));
    } else {
      tint[size_t(v)] = Mix(c2, {255, 255, 255}, double(v - l2) / (255 - l2));
    }
  }
  const double filter = (!ramp && o.bEnableYellowFilter) ? std::clamp(o.nYellowFilterValue, 0, 100) / 100.0 : 0.0;
  const double keep = ramp ? 0.0 : std::clamp(o.nOriginalColorValue, 0, 100) / 100.0;
  // A red-orange filter passes red and holds back blue.
  const double wr = 0.299 + 0.25 * filter, wg = 0.587, wb = 0.114 * (1.0 - filter);
  // Brings the weights back to a sum of 1. At full filter they add up to 1.136, and without this
  // white would come to about 290 and light tones would merge at 255.
  const double norm = 1.0 / (wr + wg + wb);
  const int ch = source.channels();
  result.create(source.size(), source.type());
  for (int y = 0; y < source.rows; ++y) {
    const uint8_t* s = source.ptr<uint8_t>(y);
    uint8_t* r = result.ptr<uint8_t>(y);
    for (int x = 0; x < source.cols; ++x, s += ch, r += ch) {
      const int luma = ch == 1 ? s[0] : std::clamp(int(std::lround((wr * s[0] + wg * s[1] + wb * s[2]) * norm)), 0, 255);
      const Rgb& t = tint[size_t(luma)];
      if (ch == 1) {
        // A grey result has no room for colour, so the tint is reduced to its own luminance and
        // only the tones change.
        const double g = 0.299 * t.r + 0.587 * t.g + 0.114 * t.b;
        r[0] = cv::saturate_cast<uint8_t>(g + (s[0] - g) * keep);
      } else {
        // keep 0 gives the pure tint and keep 1 the untouched source pixel.
        r[0] = cv::saturate_cast<uint8_t>(t.r + (s[0] - t.r) * keep);
        r[1] = cv::saturate_cast<uint8_t>(t.g + (s[1] - t.g) * keep);
        r[2] = cv::saturate_cast<uint8_t>(t.b + (s[2] - t.b) * keep);
      }
    }
    if ((y & 255) == 0 && !call.progress->Step(double(y) / source.rows)) return false;
  }
  return true;
}

bool Monochrome(const cv::Mat& source, cv::Mat& result, const EffectCall&) {
  if (source.channels() == 1) {
    // Cloning gives the result its own pixels; plain assignment would share the source's buffer.
    result = source.clone();
    return true;
  }
  cv::Mat grey;
  cv::cvtColor(source, grey, cv::COLOR_RGB2GRAY);
  // Expanded back to three equal channels so that the result keeps the source's type.
  cv::cvtColor(grey, result, cv::COLOR_GRAY2RGB);
  return true;
}

}  // namespace k32fe
