// Red-eye removal on a drawn face: a skin-toned face with two eyes whose
// pupils glow red from the flash (a catchlight in each), red lips below.
// Measures: redness inside the pupils falls, nothing outside the marked
// boxes moves, iris, white of the eye and catchlight keep their colour.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "redeye/RedEyeFix.h"

namespace {

// The test picture and the geometry it was drawn from, so checks can ask where a pupil is without
// searching for it. The pupil and iris values are radii in pixels.
struct Face {
  int w = 320, h = 240;
  std::vector<uint8_t> rgb;
  struct Eye {
    int cx, cy, pupil, iris;
  } eyes[2] = {{110, 100, 9, 17}, {210, 100, 9, 17}};
  uint8_t* At(int x, int y) { return rgb.data() + (size_t(y) * size_t(w) + size_t(x)) * 3; }
  // A positive grow widens the discs, which lets a test leave out the ring round each pupil.
  bool InPupil(int x, int y, int grow = 0) const {
    for (const Eye& e : eyes)
      if (std::hypot(x - e.cx, y - e.cy) <= e.pupil + grow) return true;
    return false;
  }
};

uint32_t g_seed = 12345;
int Noise(int amount) {
  // Unsigned arithmetic wraps by definition, so the sequence is the same everywhere. The high bits
  // are used because the low bits of such a generator repeat quickly.
  g_seed = g_seed * 1664525u + 1013904223u;
  return int((g_seed >> 16) % uint32_t(2 * amount + 1)) - amount;
}

void Put(uint8_t* p, int r, int g, int b) {
  // One noise value shifts all three channels, so brightness varies while the difference between
  // channels, and with it the hue, stays put.
  const int n = Noise(3);
  p[0] = uint8_t(std::clamp(r + n, 0, 255));
  p[1] = uint8_t(std::clamp(g + n, 0, 255));
  p[2] = uint8_t(std::clamp(b + n, 0, 255));
}

Face DrawFace() {
  Face f;
  f.rgb.resize(size_t(f.w) * size_t(f.h) * 3);
  // Restarting the seed makes each drawn face identical, noise included.
  g_seed = 12345;
  for (int y = 0; y < f.h; ++y)
    for (int x = 0; x < f.w; ++x) {
      // Skin with soft light from the left.
      const double light = 0.85 + 0.15 * (1 - double(x) / f.w);
      // Later shapes paint over earlier ones: skin, lips, white of the eye, iris, pupil,
      // catchlight. The order has to stay, or the larger shapes would cover the smaller.
      int r = int(225 * light), g = int(172 * light), b = int(140 * light);
      // Lips.
      if (std::pow((x - 160) / 45.0, 2) + std::pow((y - 190) / 12.0, 2) <= 1) r = 196, g = 78, b = 84;
      for (const Face::Eye& e : f.eyes) {
        const double d = std::hypot(x - e.cx, y - e.cy);
        if (std::pow((x - e.cx) / 30.0, 2) + std::pow((y - e.cy) / 16.0, 2) <= 1) r = 235, g = 232, b = 228;
        if (d <= e.iris) r = 96, g = 70, b = 48;
        if (d <= e.pupil) {
          // The flash's glow, brighter in the middle.
          const double glow = 1 - 0.35 * d / e.pupil;
          r = int(215 * glow), g = int(38 * glow), b = int(44 * glow);
        }
        // The catchlight lies wholly inside the pupil, leaving an enclosed hole in the red that
        // the correction has to step over.
        if (std::hypot(x - (e.cx + 3), y - (e.cy - 3)) <= 2) r = 250, g = 250, b = 250;
      }
      Put(f.At(x, y), r, g, b);
    }
  return f;
}

// Mean of max(0, red - (green + blue) / 2) over the pupils.
double PupilRedness(Face& f) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < f.h; ++y)
    for (int x = 0; x < f.w; ++x)
      if (f.InPupil(x, y)) {
        const uint8_t* p = f.At(x, y);
        // Catchlight pixels are neutral and add nothing, but they still count in the mean, equally
        // before and after a correction.
        sum += std::max(0.0, p[0] - (p[1] + p[2]) / 2.0);
        ++n;
      }
  return sum / n;
}

// Each box is 44 x 40 round an iris of radius 17, so it also holds iris and white of the eye that
// must survive.
REDEYEOPTION Marked(const Face& f) {
  REDEYEOPTION o;
  SetDefaultRedEyeOption(&o);
  o.nEyes = 2;
  for (int i = 0; i < 2; ++i)
    o.eye[i] = REDEYERECT{f.eyes[i].cx - 22, f.eyes[i].cy - 20, f.eyes[i].cx + 22, f.eyes[i].cy + 20};
  return o;
}

bool InBox(const REDEYEOPTION& o, int x, int y) {
  for (int i = 0; i < o.nEyes; ++i)
    if (x >= o.eye[i].left && x < o.eye[i].right && y >= o.eye[i].top && y < o.eye[i].bottom) return true;
  return false;
}

}  // namespace

TEST(RedEyeFix, PupilsLoseTheirRedAndNothingElseChanges) {
  Face before = DrawFace();
  Face after = before;
  const REDEYEOPTION o = Marked(before);
  // A disc of radius 9 holds about 250 pixels, so more than 300 takes both pupils.
  EXPECT_GT(FixRedEyes(o, after.rgb.data(), after.w, after.h), 300u);

  const double red0 = PupilRedness(before), red1 = PupilRedness(after);
  EXPECT_GT(red0, 100);
  EXPECT_LT(red1, red0 * 0.15) << red0 << " -> " << red1;
  // Darker too.
  double lum0 = 0, lum1 = 0;
  // Changes are sorted by place: outside the boxes none is allowed, inside them but away from the
  // pupil only a trace. The ring of 2 pixels round each pupil belongs to neither, since the soft
  // edge acts there.
  int worstOutside = 0, worstNear = 0;
  for (int y = 0; y < before.h; ++y)
    for (int x = 0; x < before.w; ++x) {
      const uint8_t* a = before.At(x, y);
      const uint8_t* b = after.At(x, y);
      int change = 0;
      for (int c = 0; c < 3; ++c) change = std::max(change, std::abs(a[c] - b[c]));
      if (before.InPupil(x, y)) {
        lum0 += a[0] + a[1] + a[2];
        lum1 += b[0] + b[1] + b[2];
      } else if (!InBox(o, x, y)) {
        worstOutside = std::max(worstOutside, change);
      } else if (!before.InPupil(x, y, 2)) {
        // Iris, white of the eye, skin inside the box.
        worstNear = std::max(worstNear, change);
      }
    }
  EXPECT_LT(lum1, lum0 * 0.6);
  EXPECT_EQ(worstOutside, 0) << "the lips and the skin outside the boxes";
  EXPECT_LE(worstNear, 4);
  // The catchlight stays bright.
  const uint8_t* spark = after.At(before.eyes[0].cx + 3, before.eyes[0].cy - 3);
  // The catchlight is drawn at 250 per channel, give or take 3, so its sum starts at 741 or more.
  EXPECT_GT(spark[0] + spark[1] + spark[2], 700);
}

TEST(RedEyeFix, StrengthAndMarksDecide) {
  const Face face = DrawFace();
  struct Case {
    const char* what;
    int strength;
    int eyes;
    bool changes;
  } cases[] = {{"no strength", 0, 2, false}, {"no eye marked", 90, 0, false}, {"one eye", 90, 1, true}};
  for (const Case& c : cases) {
    Face f = face;
    REDEYEOPTION o = Marked(f);
    o.nStrength = c.strength;
    o.nEyes = c.eyes;
    EXPECT_EQ(FixRedEyes(o, f.rgb.data(), f.w, f.h) > 0, c.changes) << c.what;
    if (c.eyes == 1) {
      // Only the marked eye.
      Face g = face;
      // The centre of the second pupil lies outside its catchlight, so it is plain red and would
      // move if that eye were corrected.
      const double other0 = std::abs(g.At(face.eyes[1].cx, face.eyes[1].cy)[0] - f.At(face.eyes[1].cx, face.eyes[1].cy)[0]);
      EXPECT_EQ(other0, 0) << c.what;
    }
  }
  // Half the strength, half the way.
  Face full = face, half = face;
  REDEYEOPTION o = Marked(face);
  FixRedEyes(o, full.rgb.data(), full.w, full.h);
  // From 90 to 45 percent. The blend is linear in strength, so the redness left should fall near
  // the midpoint; the limits of 0.3 and 0.7 leave room for rounding.
  o.nStrength /= 2;
  FixRedEyes(o, half.rgb.data(), half.w, half.h);
  Face orig = face;
  const double r0 = PupilRedness(orig), rf = PupilRedness(full), rh = PupilRedness(half);
  EXPECT_GT(rh, rf + (r0 - rf) * 0.3);
  EXPECT_LT(rh, rf + (r0 - rf) * 0.7);
}

TEST(RedEyeFix, AClickFindsThePupilAndABoxWithoutRedChangesNothing) {
  Face f = DrawFace();
  REDEYEOPTION o;
  SetDefaultRedEyeOption(&o);
  const Face::Eye& e = f.eyes[0];
  // The click is off centre but still on red. The pupil spans 19 pixels and gets a margin of 9 on
  // each side, so the box is about 37 wide, under the limit of 54.
  const REDEYERECT box = EyeBoxAround(o, f.rgb.data(), f.w, f.h, e.cx + 2, e.cy + 1);
  EXPECT_LE(box.left, e.cx - e.pupil);
  EXPECT_GE(box.right, e.cx + e.pupil);
  EXPECT_LE(box.top, e.cy - e.pupil);
  EXPECT_GE(box.bottom, e.cy + e.pupil);
  EXPECT_LT(box.right - box.left, 6 * e.pupil) << "the box stays round the eye";

  // A click on the cheek: a small box, and nothing there is pupil.
  const REDEYERECT cheek = EyeBoxAround(o, f.rgb.data(), f.w, f.h, 60, 170);
  // Without red the fallback box is 13 pixels wide in this picture.
  EXPECT_LT(cheek.right - cheek.left, 30);
  o.nEyes = 1;
  o.eye[0] = cheek;
  Face g = f;
  EXPECT_EQ(FixRedEyes(o, g.rgb.data(), g.w, g.h), 0u);
  EXPECT_EQ(g.rgb, f.rgb);
}

TEST(RedEyeFix, StoredBlocksAreBroughtIntoRange) {
  REDEYEOPTION o;
  SetDefaultRedEyeOption(&o);
  o.nStrength = 400;
  o.nTolerance = -3;
  // The count is first cut to 2, then the second box is dropped as empty, which leaves 1.
  o.nEyes = 7;
  o.eye[0] = REDEYERECT{50, 40, 10, 5};       // reversed
  o.eye[1] = REDEYERECT{500, 500, 600, 600};  // outside the picture
  ClampRedEyeOption(o, 100, 80);
  EXPECT_EQ(o.nStrength, 100);
  EXPECT_EQ(o.nTolerance, 5);
  ASSERT_EQ(o.nEyes, 1);
  EXPECT_EQ(o.eye[0].left, 10);
  EXPECT_EQ(o.eye[0].top, 5);
  EXPECT_EQ(o.eye[0].right, 50);
  EXPECT_EQ(o.eye[0].bottom, 40);
  EXPECT_EQ(o.eye[1].right, 0);
  // A run on such a block stays inside the picture.
  std::vector<uint8_t> red(size_t(100) * 80 * 3, 0);
  // Pure red has hue 0, about 1.9 degrees from the default red. Even at the clamped tolerance of 5
  // that is within the 3 degrees that score fully.
  for (size_t i = 0; i < red.size(); i += 3) red[i] = 200;
  o.nEyes = 2;
  // Far larger than the picture on each side, so the run depends on FixRedEyes clipping the box
  // itself.
  o.eye[1] = REDEYERECT{-20, -20, 3000, 3000};
  EXPECT_GT(FixRedEyes(o, red.data(), 100, 80), 0u);
}
