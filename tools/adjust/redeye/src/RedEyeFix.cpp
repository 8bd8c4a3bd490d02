/*
 * Finds the red pupil in a marked box and blends it towards a dark grey. FixRedEyes clamps a copy
 * of the options, asks PupilWeights for a weight per pixel of each box, and moves the pixels by
 * those weights. PupilWeights scores pixels with PupilLikeness, keeps the largest connected group,
 * fills its holes and softens its edge. EyeBoxAround turns a click into a box with the same score
 * and threshold, so both agree on what counts as red.
 */
#include "redeye/RedEyeFix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kDefaultStrength = 90;
constexpr int kDefaultTolerance = 30;
constexpr int kDefaultDarken = 60;
constexpr int kDefaultSoftEdge = 30;
// This red has a hue of about 358 degrees, just below the wrap at 360, so hues must be compared
// with HueDistance.
constexpr uint8_t kDefaultSource[3] = {190, 30, 35};
constexpr uint8_t kDefaultPupil[3] = {24, 24, 26};
// A pixel counts as pupil when its likeness is at least this.
constexpr double kPupilThreshold = 0.5;

double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

double SmoothStep(double from, double to, double v) {
  // An empty or reversed range becomes a hard step, which also avoids dividing by zero.
  if (to <= from) return v >= to ? 1 : 0;
  const double t = Clamp01((v - from) / (to - from));
  return t * t * (3 - 2 * t);
}

// Hue in degrees, 0 to 360; saturation 0 to 1.
void HueSaturation(int r, int g, int b, double* hue, double* sat) {
  const int mx = std::max({r, g, b});
  const int mn = std::min({r, g, b});
  *sat = mx > 0 ? double(mx - mn) / mx : 0;
  // Greys have no hue; the 0 stored here means nothing by itself, and the saturation of 0 is what
  // rules them out in PupilLikeness.
  if (mx == mn) {
    *hue = 0;
    return;
  }
  const double d = mx - mn;
  double h;
  // Adding 6 before the fmod keeps reds with more blue than green positive: (190, 30, 35) gives
  // 358.1 instead of -1.9.
  if (mx == r)
    h = 60 * std::fmod((g - b) / d + 6, 6.0);
  else if (mx == g)
    h = 60 * ((b - r) / d + 2);
  else
    h = 60 * ((r - g) / d + 4);
  *hue = h;
}

double HueDistance(double a, double b) {
  const double d = std::fabs(a - b);
  // Takes the shorter way round the circle: 358 and 4 are 6 degrees apart, not 354.
  return d > 180 ? 360 - d : d;
}

// Puts reversed edges in order, then clamps them. A box wholly outside collapses to an empty one:
// 500 to 600 in a width of 100 becomes 100 to 100. Width and height must not be negative, since
// std::clamp needs ordered limits.
REDEYERECT Clip(REDEYERECT r, int width, int height) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  r.left = std::clamp(r.left, 0, width);
  r.right = std::clamp(r.right, 0, width);
  r.top = std::clamp(r.top, 0, height);
  r.bottom = std::clamp(r.bottom, 0, height);
  return r;
}

bool Empty(const REDEYERECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The largest 4-connected group of set cells of a w x h grid; its cells
// set to 1, all others 0. Answers its size.
size_t KeepLargestGroup(std::vector<uint8_t>& cells, int w, int h, double cx, double cy) {
  // Each group is flood-filled with an explicit stack, so a large pupil can't exhaust the call
  // stack. The label doubles as the visited mark and is set when a cell is pushed, so no cell is
  // pushed twice.
  std::vector<int32_t> label(cells.size(), -1);
  std::vector<int32_t> stack;
  size_t bestSize = 0;
  double bestDistance = 0;
  int32_t best = -1, next = 0;
  for (int start = 0; start < w * h; ++start) {
    if (!cells[size_t(start)] || label[size_t(start)] >= 0) continue;
    size_t size = 0;
    double sx = 0, sy = 0;
    stack.push_back(start);
    label[size_t(start)] = next;
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      ++size;
      const int x = at % w, y = at / w;
      sx += x;
      sy += y;
      const int around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& n : around) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
        const size_t i = size_t(n[1]) * size_t(w) + size_t(n[0]);
        if (cells[i] && label[i] < 0) {
          label[i] = next;
          stack.push_back(int(i));
        }
      }
    }
    // The largest group wins; of two as large, the one nearer the centre.
    const double distance = std::hypot(sx / double(size) - cx, sy / double(size) - cy);
    if (size > bestSize || (size == bestSize && distance < bestDistance)) {
      bestSize = size;
      bestDistance = distance;
      best = next;
    }
    ++next;
  }
  // The test of best matters when no cell is set: unset cells carry label -1, which would equal
  // best and turn the whole grid on.
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = label[i] == best && best >= 0 ? 1 : 0;
  return bestSize;
}

// Sets the cells that the set cells enclose (a catchlight inside the pupil).
void FillHoles(std::vector<uint8_t>& cells, int w, int h) {
  // Floods the unset cells inwards from the four sides. What the flood can't reach is either set
  // already or enclosed, so a gap that touches the grid's border stays open.
  std::vector<uint8_t> outside(cells.size(), 0);
  std::vector<int32_t> stack;
  auto seed = [&](int x, int y) {
    const size_t i = size_t(y) * size_t(w) + size_t(x);
    if (!cells[i] && !outside[i]) {
      outside[i] = 1;
      stack.push_back(int(i));
    }
  };
  for (int x = 0; x < w; ++x) {
    seed(x, 0);
    seed(x, h - 1);
  }
  for (int y = 0; y < h; ++y) {
    seed(0, y);
    seed(w - 1, y);
  }
  while (!stack.empty()) {
    const int at = stack.back();
    stack.pop_back();
    const int x = at % w, y = at / w;
    if (x > 0) seed(x - 1, y);
    if (x + 1 < w) seed(x + 1, y);
    if (y > 0) seed(x, y - 1);
    if (y + 1 < h) seed(x, y + 1);
  }
  for (size_t i = 0; i < cells.size(); ++i)
    if (!outside[i]) cells[i] = 1;
}

// A box blur of radius r along rows, then columns.
void BoxBlur(std::vector<float>& v, int w, int h, int r) {
  if (r <= 0) return;
  std::vector<float> line(size_t(std::max(w, h)));
  auto pass = [&](int count, int length, auto at) {
    for (int k = 0; k < count; ++k) {
      // The line is copied first because results overwrite the cells that later windows still have
      // to subtract.
      for (int i = 0; i < length; ++i) line[size_t(i)] = at(k, i);
      double sum = 0;
      int n = 0;
      for (int i = 0; i < std::min(r, length); ++i) {
        sum += line[size_t(i)];
        ++n;
      }
      for (int i = 0; i < length; ++i) {
        if (i + r < length) {
          sum += line[size_t(i + r)];
          ++n;
        }
        if (i - r - 1 >= 0) {
          sum -= line[size_t(i - r - 1)];
          --n;
        }
        at(k, i) = float(sum / n);
      }
    }
  };
  pass(h, w, [&](int y, int x) -> float& { return v[size_t(y) * size_t(w) + size_t(x)]; });
  pass(w, h, [&](int x, int y) -> float& { return v[size_t(y) * size_t(w) + size_t(x)]; });
}

}  // namespace

void SetDefaultRedEyeOption(REDEYEOPTION* option) {
  if (!option) return;
  // Clears the marks and the reserved fields too, so a fresh block has no eyes marked.
  std::memset(option, 0, sizeof *option);
  option->nStrength = kDefaultStrength;
  option->nTolerance = kDefaultTolerance;
  option->nDarken = kDefaultDarken;
  option->nSoftEdge = kDefaultSoftEdge;
  option->srcRed = kDefaultSource[0];
  option->srcGreen = kDefaultSource[1];
  option->srcBlue = kDefaultSource[2];
  option->dstRed = kDefaultPupil[0];
  option->dstGreen = kDefaultPupil[1];
  option->dstBlue = kDefaultPupil[2];
}

void ClampRedEyeOption(REDEYEOPTION& option, int width, int height) {
  option.nStrength = std::clamp(option.nStrength, 0, 100);
  option.nTolerance = std::clamp(option.nTolerance, 5, 90);
  option.nDarken = std::clamp(option.nDarken, 0, 100);
  option.nSoftEdge = std::clamp(option.nSoftEdge, 0, 100);
  int kept = 0;
  const int eyes = std::clamp(option.nEyes, 0, REDEYE_MAX_EYES);
  for (int i = 0; i < eyes; ++i) {
    const REDEYERECT r = Clip(option.eye[i], std::max(width, 0), std::max(height, 0));
    // Kept boxes move forward: if the first is dropped, the second takes its slot. The write index
    // never passes the read index, so no unread box is overwritten.
    if (!Empty(r)) option.eye[kept++] = r;
  }
  for (int i = kept; i < REDEYE_MAX_EYES; ++i) option.eye[i] = REDEYERECT{};
  option.nEyes = kept;
}

double PupilLikeness(const REDEYEOPTION& option, uint8_t r, uint8_t g, uint8_t b) {
  double hue = 0, sat = 0, refHue = 0, refSat = 0;
  HueSaturation(r, g, b, &hue, &sat);
  HueSaturation(option.srcRed, option.srcGreen, option.srcBlue, &refHue, &refSat);
  // Clamped again here because callers may pass a block that hasn't been through
  // ClampRedEyeOption. With a tolerance of 30, hues up to 18 degrees away score fully, 24 degrees
  // scores half and 30 scores nothing.
  const double tolerance = std::clamp(option.nTolerance, 5, 90);
  const double byHue = 1 - SmoothStep(tolerance * 0.6, tolerance, HueDistance(hue, refHue));
  // Skin is red too, but far less saturated than a pupil lit by the flash.
  const double bySaturation = SmoothStep(0.38, 0.55, sat);
  // Very dark pixels can have extreme saturation, as (6, 0, 0) has 1.0, so red below 35 scores
  // nothing. The three factors are multiplied, so a zero in one rules the pixel out.
  const double byLight = SmoothStep(35, 70, r);
  return byHue * bySaturation * byLight;
}

std::vector<float> PupilWeights(const REDEYEOPTION& option, const uint8_t* rgb, int width, int height,
                                const REDEYERECT& box) {
  const REDEYERECT b = Clip(box, width, height);
  const int bw = box.right - box.left, bh = box.bottom - box.top;
  std::vector<float> weights(bw > 0 && bh > 0 ? size_t(bw) * size_t(bh) : 0, 0.0f);
  // A box that clipping would alter is reversed or reaches outside the picture; it gets zero
  // weights instead of reads beyond the buffer.
  if (!rgb || Empty(b) || b.left != box.left || b.top != box.top || b.right != box.right ||
      b.bottom != box.bottom)
    return weights;
  std::vector<float> likeness(weights.size());
  std::vector<uint8_t> pupil(weights.size());
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      const uint8_t* p = rgb + (size_t(b.top + y) * size_t(width) + size_t(b.left + x)) * 3;
      const size_t i = size_t(y) * size_t(bw) + size_t(x);
      likeness[i] = float(PupilLikeness(option, p[0], p[1], p[2]));
      pupil[i] = likeness[i] >= kPupilThreshold ? 1 : 0;
    }
  // The box centre only breaks ties between groups of equal size.
  const size_t area = KeepLargestGroup(pupil, bw, bh, bw / 2.0, bh / 2.0);
  if (area == 0) return weights;
  FillHoles(pupil, bw, bh);
  // The soft edge: the pupil grown by the edge width, then blurred by it, so
  // that the pupil itself keeps the full weight and the weight falls off
  // outside it.
  const double radius = std::sqrt(double(area) / 3.14159265358979);
  // The area was taken before the holes were filled. For 254 red pixels the radius is about 9, and
  // a soft edge of 30 percent gives 3 pixels.
  const int edge = int(std::lround(radius * std::clamp(option.nSoftEdge, 0, 100) / 100.0));
  std::vector<float> mask(pupil.begin(), pupil.end());
  if (edge > 0) {
    BoxBlur(mask, bw, bh, edge);
    // The blur is above zero wherever a pupil cell lies within edge columns and rows, so this
    // grows the mask by that much. After the second blur, with an edge of 3, the weight beside a
    // straight side falls from 6/7 at the first pixel outside to 1/7 at the sixth.
    for (float& m : mask) m = m > 0.0f ? 1.0f : 0.0f;
    BoxBlur(mask, bw, bh, edge);
  }
  // Only what looks like pupil is touched, in proportion to how much.
  for (size_t i = 0; i < weights.size(); ++i) {
    // A filled catchlight has a full mask but a likeness near zero, so it ends with no weight and
    // stays bright.
    const float soft = float(SmoothStep(0.15, kPupilThreshold, likeness[i]));
    weights[i] = std::clamp(mask[i], 0.0f, 1.0f) * soft;
  }
  return weights;
}

REDEYERECT EyeBoxAround(const REDEYEOPTION& option, const uint8_t* rgb, int width, int height, int x, int y) {
  const int side = std::max(1, std::min(width, height));
  // For a 320 x 240 picture small is 6, giving a 13 x 13 box, and the limit below is 40.
  const int small = std::max(4, side / 40);
  auto centred = [&](int half) {
    return Clip(REDEYERECT{x - half, y - half, x + half + 1, y + half + 1}, width, height);
  };
  if (!rgb || x < 0 || y < 0 || x >= width || y >= height) return centred(small);
  // The box grows until its border holds no pupil-red, up to a sixth of the
  // picture's short side.
  const int limit = std::max(small, side / 6);
  auto red = [&](int px, int py) {
    const uint8_t* p = rgb + (size_t(py) * size_t(width) + size_t(px)) * 3;
    return PupilLikeness(option, p[0], p[1], p[2]) >= kPupilThreshold;
  };
  int half = 2;
  bool any = false;
  // The half size runs 2, 3, 4 and so on to 8, then 10, 12, 15, growing by a quarter so that large
  // pupils take few rounds.
  for (; half <= limit; half += std::max(1, half / 4)) {
    const REDEYERECT r = centred(half);
    bool border = false;
    for (int px = r.left; px < r.right && !border; ++px)
      border = red(px, r.top) || red(px, r.bottom - 1);
    for (int py = r.top; py < r.bottom && !border; ++py)
      border = red(r.left, py) || red(r.right - 1, py);
    if (border) {
      any = true;
      continue;
    }
    // Red was met earlier and this border is free of it, so the box now encloses it.
    if (any) break;
    // Nothing red on the border yet: red inside means the pupil is enclosed.
    for (int py = r.top; py < r.bottom && !any; ++py)
      for (int px = r.left; px < r.right && !any; ++px) any = red(px, py);
    if (any) break;
    // A click with no red nearby gives up here, so that it doesn't reach for a distant red such as
    // the lips.
    if (half >= small * 2) break;
  }
  if (!any) return centred(small);
  // The red found, with half its size again as margin.
  const REDEYERECT r = centred(std::min(half, limit));
  // The edges start inside out, so the first red pixel found sets all four.
  int left = r.right, top = r.bottom, right = r.left, bottom = r.top;
  for (int py = r.top; py < r.bottom; ++py)
    for (int px = r.left; px < r.right; ++px)
      if (red(px, py)) {
        left = std::min(left, px);
        right = std::max(right, px + 1);
        top = std::min(top, py);
        bottom = std::max(bottom, py + 1);
      }
  const int margin = std::max(2, std::max(right - left, bottom - top) / 2);
  return Clip(REDEYERECT{left - margin, top - margin, right + margin, bottom + margin}, width, height);
}

size_t FixRedEyes(const REDEYEOPTION& given, uint8_t* rgb, int width, int height) {
  if (!rgb || width <= 0 || height <= 0) return 0;
  // Working on a copy leaves the caller's block as it was and guarantees that the boxes lie inside
  // the picture.
  REDEYEOPTION option = given;
  ClampRedEyeOption(option, width, height);
  const double strength = option.nStrength / 100.0;
  const double darken = option.nDarken / 100.0;
  const double pupil[3] = {double(option.dstRed), double(option.dstGreen), double(option.dstBlue)};
  size_t changed = 0;
  for (int e = 0; e < option.nEyes; ++e) {
    const REDEYERECT& box = option.eye[e];
    // The weights for a box are complete before its pixels change. The second eye is searched in
    // the picture as the first left it.
    const std::vector<float> weights = PupilWeights(option, rgb, width, height, box);
    const int bw = box.right - box.left;
    for (size_t i = 0; i < weights.size(); ++i) {
      const double w = weights[i] * strength;
      if (w <= 0) continue;
      uint8_t* p = rgb + (size_t(box.top) + i / size_t(bw)) * size_t(width) * 3 + (size_t(box.left) + i % size_t(bw)) * 3;
      // The red channel carries the flash's glow; the other two keep the
      // pupil's shading. Darkening moves that grey towards the pupil colour.
      const double grey = (p[1] + p[2]) / 2.0;
      bool moved = false;
      // With the defaults and full weight, (200, 40, 44) has a grey of 42 and a red target of
      // 31.2; at 90 percent strength the pixel becomes (48, 32, 34).
      for (int c = 0; c < 3; ++c) {
        const double target = grey + (pupil[c] - grey) * darken;
        const auto v = static_cast<uint8_t>(std::clamp(std::lround(p[c] + (target - p[c]) * w), 0L, 255L));
        moved = moved || v != p[c];
        p[c] = v;
      }
      // Counts a pixel only if a byte really changed after rounding; the plug-in takes a total of
      // zero as no result.
      if (moved) ++changed;
    }
  }
  return changed;
}
