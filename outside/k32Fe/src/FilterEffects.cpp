// Effects made of neighbourhood filters: noise, blurs, sharpening, edges,
// emboss and watercolour.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Effects.h"

namespace k32fe {

namespace {

// Windows reaching past the picture repeat its outermost pixels, so a blur does not darken the
// rim.
constexpr int kBorder = cv::BORDER_REPLICATE;

// Luminance of a picture (a copy of a grey one).
cv::Mat Luma(const cv::Mat& source) {
  // This returns a header that shares the source's pixels, so callers must only read it.
  if (source.channels() == 1) return source;
  cv::Mat grey;
  cv::cvtColor(source, grey, cv::COLOR_RGB2GRAY);
  return grey;
}

// result = source + gain * (source - blurred), where |2 (source - blurred)|
// reaches threshold; elsewhere the source.
void SharpenAgainst(const cv::Mat& source, const cv::Mat& blurred, cv::Mat& result, double gain,
                    int threshold, Progress& progress) {
  result.create(source.size(), source.type());
  const int n = source.cols * source.channels();
  for (int y = 0; y < source.rows; ++y) {
    const uint8_t* s = source.ptr<uint8_t>(y);
    const uint8_t* b = blurred.ptr<uint8_t>(y);
    uint8_t* r = result.ptr<uint8_t>(y);
    for (int i = 0; i < n; ++i) {
      const int d = s[i] - b[i];
      // The threshold is compared with twice the difference: 10 lets differences of 5 and more
      // through, and 0 lets everything through.
      if (2 * std::abs(d) < threshold) {
        r[i] = s[i];
      } else {
        // With s = 100, b = 90 and a gain of 0.4 the pixel becomes 104; the cast holds overshoots
        // within 0..255.
        r[i] = cv::saturate_cast<uint8_t>(s[i] + gain * d);
      }
    }
    // Callers have already reported the first half. A stop leaves the remaining rows unwritten and
    // is seen only through Progress::Stopped, which the engine checks before using the result.
    if ((y & 255) == 0 && !progress.Step(0.5 + 0.5 * y / source.rows)) return;
  }
}

// The kernel of a motion blur of `length` pixels at `angle` degrees
// (counter-clockwise from the right, image rows going down): weights along
// the line from the centre, split between neighbouring cells.
cv::Mat MotionKernel(const MotionBlurOptions& o) {
  const int length = std::clamp(o.nOffset, 1, 999);
  const double a = (o.nAngle % 360) * std::numbers::pi / 180.0;
  // The sine is negated because image rows count downward.
  const double dx = std::cos(a), dy = -std::sin(a);
  const int half = length;
  // The square leaves room for the full length in each direction from the centre cell, as a trail
  // may run either way: a length of 5 gives 11 by 11.
  cv::Mat k = cv::Mat::zeros(2 * half + 1, 2 * half + 1, CV_32F);
  auto splat = [&](double t, double w) {
    const double x = half + t * dx, y = half + t * dy;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    auto add = [&](int xx, int yy, double ww) {
      if (xx >= 0 && yy >= 0 && xx < k.cols && yy < k.rows) k.at<float>(yy, xx) += float(ww);
    };
    // The four shares add up to w. A point at x = 5.25 on a whole row puts 0.75 w in column 5 and
    // 0.25 w in column 6.
    add(x0, y0, w * (1 - fx) * (1 - fy));
    add(x0 + 1, y0, w * fx * (1 - fy));
    add(x0, y0 + 1, w * (1 - fx) * fy);
    add(x0 + 1, y0 + 1, w * fx * fy);
  };
  switch (o.nKind) {
    case K32FE_MOTION_NATURAL: {  // a trail that fades: gaussian weights ahead
      const double sigma = std::max(length / 3.0, 0.5);
      // filter2D does not flip the kernel, so weights ahead of the centre make each pixel gather
      // from pixels lying ahead of it. For a length of 9 sigma is 3, and the weight at i = 3 is
      // about 0.61.
      for (int i = 0; i < length; ++i) splat(i, std::exp(-(i * i) / (2 * sigma * sigma)));
      break;
    }
    case K32FE_MOTION_OBJECT:  // an object moving: an even trail behind
      for (int i = 0; i < length; ++i) splat(-i, 1.0);
      break;
    case K32FE_MOTION_VIBRATION:  // two images, at both ends
      splat(-length / 2.0, 1.0);
      splat(length / 2.0, 1.0);
      break;
    default:  // camera shake: even, both ways
      // The division drops the fraction on both sides, so lengths 4 and 5 both run from -2 to 2,
      // and a length of 1 leaves the picture as it is.
      for (int i = -length / 2; i <= length / 2; ++i) splat(i, 1.0);
      break;
  }
  const double sum = cv::sum(k)[0];
  // Weights that sum to 1 keep the overall brightness, whatever the kind and length.
  if (sum > 0) k /= sum;
  return k;
}

// The radius option counts tenths of a pixel: 25 means a sigma of 2.5, and the range is 0.1 to
// 300.
double GaussianSigma(const GaussianBlurOptions& o) { return std::clamp(o.nRadius, 1, 3000) / 10.0; }

// A gaussian blur of any size. Small ones are exact; from a sigma of 8 on,
// three box blurs of matched widths stand in for it (their cost does not
// grow with the radius, and the difference stays below one level in most
// pixels), since a 300-pixel gaussian on a 12-megapixel photo would
// otherwise take a minute.
void SmoothGaussian(const cv::Mat& source, cv::Mat& result, double sigma) {
  if (sigma < 8.0) {
    cv::GaussianBlur(source, result, cv::Size(0, 0), sigma, sigma, kBorder);
    return;
  }
  constexpr int passes = 3;
  // A box of width w has variance (w * w - 1) / 12, and the variances of successive passes add up.
  // Solving for three equal passes gives the ideal width, about 20.02 for a sigma of 10.
  const double ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
  int lower = int(std::floor(ideal));
  // Widths must be odd, or each pass would shift the picture by half a pixel.
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  // The number of passes that take the narrower box so that the total variance comes closest to
  // sigma squared. A sigma of 10 gives lower = 19 and mIdeal = 1.5, so two passes of 19 and one of
  // 21.
  const double mIdeal = (12.0 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes) /
                        (-4.0 * lower - 4.0);
  const int m = int(std::lround(mIdeal));
  cv::Mat work = source;
  for (int i = 0; i < passes; ++i) {
    const int width = i < m ? lower : upper;
    cv::blur(work, result, cv::Size(width, width), cv::Point(-1, -1), kBorder);
    // The assignment shares the pixels rather than copying them, so later passes read and write
    // result itself; source is only read.
    work = result;
  }
}

}  // namespace

bool AddNoise(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const auto o = Block<AddNoiseOptions>(call.options);
  const int variance = std::clamp(o.nVariance, 1, 100);
  const bool mono = o.bMonochromatic != 0 || source.channels() == 1;
  // The seed depends only on the variance, so repeating the effect with the same options gives the
  // same grain.
  cv::RNG rng(0x5EED0000u + uint32_t(variance));
  // Noise goes below zero, hence the signed type.
  cv::Mat noise(source.size(), CV_16SC(mono ? 1 : source.channels()));
  if (o.nDistribution == 0) {
    // The upper bound is exclusive, hence the + 1: a variance of 100 gives values from -128 to
    // 128.
    const double a = variance * 1.28;
    rng.fill(noise, cv::RNG::UNIFORM, cv::Scalar::all(-a), cv::Scalar::all(a + 1));
  } else {
    rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(variance * 0.75));
  }
  if (!call.progress->Step(0.5)) return false;
  if (mono && source.channels() > 1) {
    // Equal noise in all three channels changes brightness without adding coloured specks. These
    // headers keep the single plane alive while merge gives noise new storage.
    cv::Mat planes[3] = {noise, noise, noise};
    cv::merge(planes, 3, noise);
  }
  // Naming the source's type makes the sum saturate to 8 bits instead of wrapping round.
  cv::add(source, noise, result, cv::noArray(), source.type());
  return true;
}

bool Average(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const int n = std::clamp(Block<AverageOptions>(call.options).nSquareSize, 2, 8);
  // An even window has no middle pixel, and OpenCV anchors it at n / 2: a size of 2 averages a
  // pixel with its left, upper and upper-left neighbours.
  cv::blur(source, result, cv::Size(n, n), cv::Point(-1, -1), kBorder);
  return true;
}

bool Blur(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const int level = std::clamp(Block<BlurOptions>(call.options).nLevel, 1, 3);
  cv::GaussianBlur(source, result, cv::Size(2 * level + 1, 2 * level + 1), 0.6 * level, 0.6 * level,
                   kBorder);
  return true;
}

bool CustomFilter(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const auto o = Block<CustomFilterOptions>(call.options);
  // A zero divisor is refused, which the engine records as a bad call.
  if (o.nDivisor == 0) return false;
  cv::Mat k(5, 5, CV_32F);
  for (int i = 0; i < K32FE_KERNEL_CELLS; ++i) k.at<float>(i / 5, i % 5) = float(o.nKernel[i]) / float(o.nDivisor);
  // The offset is added before the result is clamped to 0..255, and the inversion below works on
  // the clamped values.
  cv::filter2D(source, result, -1, k, cv::Point(-1, -1), double(o.nOffset), kBorder);
  if (o.bInvert) cv::bitwise_not(result, result);
  return true;
}

bool Despeckle(const cv::Mat& source, cv::Mat& result, const EffectCall&) {
  // A median drops single odd pixels yet keeps edges sharp, which an average would not.
  cv::medianBlur(source, result, 3);
  return true;
}

bool EmphasizeEdge(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const int level = std::clamp(Block<EmphasizeEdgeOptions>(call.options).nLevel, 1, 5);
  cv::Mat blurred;
  cv::blur(source, blurred, cv::Size(3, 3), cv::Point(-1, -1), kBorder);
  if (!call.progress->Step(0.5)) return false;
  // The threshold of 0 sharpens everything. A stop inside still ends in true here; the engine
  // notices it through Progress.
  SharpenAgainst(source, blurred, result, 0.4 * level, 0, *call.progress);
  return true;
}

bool Emboss(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const auto o = Block<EmbossOptions>(call.options);
  const int depth = std::clamp(o.nDepth, 1, 5);
  // Directions are steps of 45 degrees, and the double remainder wraps negative ones: -1 becomes
  // 7, which is 315 degrees.
  const double a = (((o.nDirection % 8) + 8) % 8) * std::numbers::pi / 4.0;
  // Light from direction a: a surface rising toward the light is bright.
  const double dx = std::cos(a), dy = -std::sin(a);
  cv::Mat grey = Luma(source), lit;
  grey.convertTo(lit, CV_32F);
  cv::Mat k = cv::Mat::zeros(2 * depth + 1, 2 * depth + 1, CV_32F);
  // The +1 cell lies toward the light and the -1 cell opposite it. Direction 1 with depth 2 puts
  // them at column 3, row 1 and column 1, row 3. The weights cancel on flat areas, which therefore
  // show the plain coat colour.
  const int cx = depth + int(std::lround(dx * depth)), cy = depth + int(std::lround(dy * depth));
  k.at<float>(cy, cx) += 1.0f;
  k.at<float>(2 * depth - cy, 2 * depth - cx) -= 1.0f;
  cv::Mat relief;
  cv::filter2D(lit, relief, CV_32F, k, cv::Point(-1, -1), 0, kBorder);
  if (!call.progress->Step(0.5)) return false;
  const cv::Scalar coat = ColourOf(o.nColor, source);
  result.create(source.size(), source.type());
  const int ch = source.channels();
  for (int y = 0; y < source.rows; ++y) {
    const float* r = relief.ptr<float>(y);
    uint8_t* out = result.ptr<uint8_t>(y);
    for (int x = 0; x < source.cols; ++x)
      for (int c = 0; c < ch; ++c) out[x * ch + c] = cv::saturate_cast<uint8_t>(coat[c] + r[x]);
  }
  return true;
}

bool FindEdge(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  cv::Mat gx, gy, mag;
  // A 3x3 Sobel of 8-bit pixels reaches 1020 either way, so it needs a signed 16-bit result.
  cv::Sobel(source, gx, CV_16S, 1, 0, 3, 1, 0, kBorder);
  cv::Sobel(source, gy, CV_16S, 0, 1, 3, 1, 0, kBorder);
  if (!call.progress->Step(0.5)) return false;
  // Halving before the 8-bit clamp keeps more of the strong edges apart: 300 becomes 150. The
  // inversion below draws edges dark on white.
  cv::convertScaleAbs(gx, gx, 0.5);
  cv::convertScaleAbs(gy, gy, 0.5);
  cv::add(gx, gy, mag);
  cv::bitwise_not(mag, result);
  return true;
}

bool GaussianBlur(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  SmoothGaussian(source, result, GaussianSigma(Block<GaussianBlurOptions>(call.options)));
  return true;
}

bool MotionBlur(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  cv::filter2D(source, result, -1, MotionKernel(Block<MotionBlurOptions>(call.options)),
               cv::Point(-1, -1), 0, kBorder);
  return true;
}

bool Sharpen(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const auto o = Block<SharpenOptions>(call.options);
  const int level = std::clamp(o.nLevel, 1, 100);
  cv::Mat blurred;
  cv::GaussianBlur(source, blurred, cv::Size(5, 5), 1.0, 1.0, kBorder);
  if (!call.progress->Step(0.5)) return false;
  // Noise reduction leaves the small differences (grain) alone.
  const int threshold = o.bNoiseReduction ? 4 * std::clamp(o.nNoiseLevel, 1, 10) : 0;
  // A level of 25 gives a gain of 1. Noise level 10 makes the threshold 40, so differences below
  // 20 stay untouched.
  SharpenAgainst(source, blurred, result, level / 25.0, threshold, *call.progress);
  return true;
}

bool Watercolor(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const auto o = Block<WatercolorOptions>(call.options);
  cv::Mat strokes;
  cv::medianBlur(source, strokes, o.nStroke ? 7 : 3);
  if (!call.progress->Step(0.4)) return false;
  // Moisture runs the colours into each other.
  const double sigma = 0.3 + std::clamp(o.nMoisture, 0, 100) / 25.0;
  cv::Mat wet;
  // A zero size lets OpenCV derive the window from sigma, which runs from 0.3 to 4.3 with the
  // moisture.
  cv::GaussianBlur(strokes, wet, cv::Size(0, 0), sigma, sigma, kBorder);
  if (!call.progress->Step(0.8)) return false;
  // The pigment gathers at the strokes' edges: darken them a little.
  cv::Mat edges, edgesC;
  // The 8-bit result cuts negative values to 0, so only pixels darker than their surroundings
  // count and an edge is darkened on its dark side.
  cv::Laplacian(Luma(wet), edges, CV_8U, 3);
  // subtract needs equal channel counts, so the grey edges are repeated over the three channels.
  if (source.channels() == 3) {
    cv::cvtColor(edges, edgesC, cv::COLOR_GRAY2RGB);
  } else {
    edgesC = edges;
  }
  cv::subtract(wet, edgesC, result);
  return true;
}

bool RemoveMoire(const cv::Mat& source, cv::Mat& result, const EffectCall&) {
  cv::GaussianBlur(source, result, cv::Size(5, 5), 1.2, 1.2, kBorder);
  return true;
}

bool Unsharp(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const auto o = Block<UnsharpMaskOptions>(call.options);
  cv::Mat blurred;
  SmoothGaussian(source, blurred, std::clamp(o.nRadius, 1, 2500) / 10.0);
  if (!call.progress->Step(0.5)) return false;
  // The amount is a percentage: 150 gives a gain of 1.5.
  SharpenAgainst(source, blurred, result, std::clamp(o.nAmount, 1, 500) / 100.0,
                 std::clamp(o.nThreshold, 0, 255), *call.progress);
  return true;
}

bool SpreadMask(int index, const cv::Mat& mask, cv::Mat& spread, const void* options) {
  if (index == K32FE_GAUSSIAN_BLUR) {
    const auto o = Block<GaussianBlurOptions>(options);
    // Answering false makes the engine blend through the caller's mask unchanged.
    if (!o.bExpand) return false;
    // Using the effect's own sigma makes the mask spread just as the picture does.
    SmoothGaussian(mask, spread, GaussianSigma(o));
  } else if (index == K32FE_MOTION_BLUR) {
    const auto o = Block<MotionBlurOptions>(options);
    if (!o.bExpand) return false;
    cv::filter2D(mask, spread, -1, MotionKernel(o), cv::Point(-1, -1), 0, kBorder);
  } else {
    return false;
  }
  // Blurring also lowers the mask just inside its edge; the maximum keeps selected pixels at no
  // less than their original strength.
  cv::max(spread, mask, spread);
  return true;
}

}  // namespace k32fe
