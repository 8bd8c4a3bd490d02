// The engine's entry points: descriptions, every effect on every type it
// takes with and without a mask, masks, progress and refusals.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TestPictures.h"
#include "k32Base/k32Base.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Fe/k32Fe.h"

namespace {

using fetest::Buffer;
using fetest::DiscMask;
using fetest::Pattern;
using fetest::Pixels;

// Frees its buffer when the scope ends, also when a failed ASSERT returns early. The handle is a
// void* because the engine writes its results through a void** argument. Keep each handle in one
// Owned only, as a copy would free it again.
struct Owned {
  void* b = nullptr;
  ~Owned() {
    if (b) buf32Free(static_cast<HBUF32>(b));
  }
};

// A regular 5 x 5 mesh over a picture with its middle point moved.
struct Mesh {
  // The mesh points into these two vectors, so they must live as long as it is used and must not
  // grow after the constructor.
  std::vector<WarpPoint> home, current;
  WarpMesh mesh{};
  Mesh(int w, int h) {
    const int n = 5;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) home.push_back({float(i * (w - 1) / (n - 1.0)), float(j * (h - 1) / (n - 1.0))});
    current = home;
    // Points are stored column by column, so 12 = 2 * 5 + 2 is the middle one. For 61 x 47 it
    // moves from (30, 23) to (36, 19), while the border points stay.
    current[12].x += 6;
    current[12].y -= 4;
    mesh.nWidth = w;
    mesh.nHeight = h;
    mesh.nColumns = mesh.nRows = n;
    mesh.pHome = home.data();
    mesh.pCurrent = current.data();
  }
};

// Asks twice: first for the size alone, then for the default options into a block of that size.
// Null skips an answer that is not wanted.
std::vector<unsigned char> Defaults(int index) {
  int size = 0;
  k32FeGetInfo(index, &size, nullptr, nullptr, nullptr, nullptr);
  std::vector<unsigned char> block(static_cast<size_t>(size));
  k32FeGetInfo(index, nullptr, block.data(), nullptr, nullptr, nullptr);
  return block;
}

TEST(k32FeInfo, EveryEffectDescribesItself) {
  for (int i = 0; i < K32FE_EFFECT_COUNT; ++i) {
    // The start values are wrong on purpose: a size or mask left unwritten fails below, and so do
    // flags left at -1 for any effect but the two blurs.
    int size = 0, mask = 0, param = -1, flags = -1;
    ASSERT_EQ(k32FeGetInfo(i, &size, nullptr, &mask, &param, &flags), 1) << i;
    EXPECT_GE(size, 4) << i;
    EXPECT_NE(mask & (IMGTYPE_RGB24 | IMGTYPE_GREY8), 0) << i;
    EXPECT_EQ(flags != 0, i == K32FE_GAUSSIAN_BLUR || i == K32FE_MOTION_BLUR) << i;
  }
  int size = 0;
  k32FeGetInfo(K32FE_CUSTOM_MAPPER, &size, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(size, 340);
  const auto noise = Defaults(K32FE_ADD_NOISE);
  int32_t tag = 0;
  std::memcpy(&tag, noise.data(), 4);
  EXPECT_EQ(tag, K32FE_TAG_ADD_NOISE);
  // Clears the error record, so that the 3200 read below can only come from the two refused
  // indexes.
  c32ResetDLLErrInfo();
  EXPECT_EQ(k32FeGetInfo(36, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(k32FeGetInfo(-1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), 3200);
}

// A source of each image type: 24-bit colour, 8-bit grey, palette indexes
// (256 and 16 entries) and 1 bit.
struct Source {
  int type;
  int channels;
  std::vector<uint8_t> pixels;  // one byte a pixel for all but colour
  Owned buffer;
  Source(int t, int w, int h) : type(t), channels(t == IMGTYPE_RGB24 ? 3 : 1) {
    pixels = Pattern(w, h, channels);
    // Sixteen entries need indexes 0 to 15, so 200 becomes 12. They still take one byte each here
    // and in the buffer.
    if (t == IMGTYPE_INDEX4 || t == IMGTYPE_INDEX8)
      for (auto& p : pixels) p = uint8_t(t == IMGTYPE_INDEX4 ? p / 16 : p);
    // Cuts at 128 as BitBuffer does and keeps 0 or 255, the values BitPixels gives back, so source
    // and result compare directly.
    if (t == IMGTYPE_BILEVEL) {
      for (auto& p : pixels) p = p >= 128 ? 255 : 0;
      buffer.b = fetest::BitBuffer(pixels, w, h);
    } else {
      buffer.b = Buffer(pixels, w, h, channels);
    }
  }
  std::vector<uint8_t> Read(void* result, int w, int h) const {
    return type == IMGTYPE_BILEVEL ? fetest::BitPixels(result, w, h) : Pixels(result);
  }
};

// Every effect on each type it takes, whole and through a mask, on an odd
// size: the result has the source's size and depth, differs from the source
// (but where an effect may keep a pattern as it is), keeps the source
// exactly where the mask is 0, and on palette and 1-bit pictures holds only
// values the source has. Types it does not take are refused.
TEST(k32FeAction, EveryEffectOnEveryTypeItTakes) {
  // A 1-bit row of 61 pixels fills 8 bytes with 3 bits to spare, so mistakes in row padding show
  // up.
  const int w = 61, h = 47;
  // The mask is 255 within about 11 pixels of the centre, falls off over the rim and is 0 from
  // about 20 pixels on, so the corners must stay untouched.
  const auto maskPixels = DiscMask(w, h);
  Owned mask{Buffer(maskPixels, w, h, 1)};
  int palettePictures = 0;
  for (int index = 0; index < K32FE_EFFECT_COUNT; ++index) {
    int types = 0;
    k32FeGetInfo(index, nullptr, nullptr, &types, nullptr, nullptr);
    Mesh mesh(w, h);
    // Null options mean the effect's defaults. Warping has no mesh of its own to fall back on and
    // is refused without one.
    void* options = index == K32FE_WARPING ? static_cast<void*>(&mesh.mesh) : nullptr;
    for (const int type : {IMGTYPE_RGB24, IMGTYPE_GREY8, IMGTYPE_INDEX8, IMGTYPE_INDEX4, IMGTYPE_BILEVEL}) {
      const Source source(type, w, h);
      const auto& pixels = source.pixels;
      Owned whole, masked, resultMask;
      if (!(types & type)) {
        EXPECT_EQ(k32FeAction(index, 0, options, type, source.buffer.b, nullptr, &whole.b, nullptr), 0) << index;
        EXPECT_EQ(whole.b, nullptr);
        continue;
      }
      ASSERT_EQ(k32FeAction(index, 0, options, type, source.buffer.b, nullptr, &whole.b, nullptr), 1)
          << index << " type " << type;
      const auto out = source.Read(whole.b, w, h);
      // Must come before the comparison: a failed read gives an empty vector, which would count as
      // "differs from the source".
      ASSERT_EQ(out.size(), pixels.size()) << index;
      // Monochrome keeps grey, the default curve and the television limits
      // may keep the pattern as it is.
      const bool mayKeep = (index == K32FE_MONOCHROME && source.channels == 1) || index == K32FE_NTSC ||
                           index == K32FE_PAL || index == K32FE_CUSTOM_MAPPER;
      if (!mayKeep) {
        EXPECT_NE(out, pixels) << index << " type " << type;
      }
      if (type == IMGTYPE_INDEX8 || type == IMGTYPE_INDEX4 || type == IMGTYPE_BILEVEL) {
        ++palettePictures;
        // Palette indexes are names, not shades: a blend of indexes 3 and 9 would give 6, an
        // unrelated colour. Each value in the result must therefore occur in the source.
        std::vector<bool> present(256, false);
        for (uint8_t p : pixels) present[p] = true;
        for (uint8_t p : out) ASSERT_TRUE(present[p]) << index << " made value " << int(p);
      }
      ASSERT_EQ(k32FeActionEx(index, 0, options, type, source.buffer.b, mask.b, &masked.b, &resultMask.b, 0, 0,
                              nullptr),
                1)
          << index;
      const auto through = source.Read(masked.b, w, h);
      ASSERT_EQ(through.size(), pixels.size());
      for (size_t p = 0; p < maskPixels.size(); ++p) {
        // Where the mask is not 0, even at the soft rim, the effect may show, so nothing is asked
        // of those pixels.
        if (maskPixels[p] != 0) continue;
        for (int c = 0; c < source.channels; ++c)
          ASSERT_EQ(through[p * size_t(source.channels) + size_t(c)], pixels[p * size_t(source.channels) + size_t(c)])
              << index << " at " << p;
      }
      EXPECT_EQ(resultMask.b, nullptr) << index;  // the defaults never expand
    }
  }
  // Guards the loop itself: if the effects stopped naming palette and 1-bit types, those passes
  // would all take the refusal branch and still succeed.
  EXPECT_GT(palettePictures, 10);
}

TEST(k32FeAction, ExpandingBlurHandsBackAWiderMask) {
  const int w = 40, h = 30;
  const auto maskPixels = DiscMask(w, h);
  Owned source{Buffer(Pattern(w, h, 3), w, h, 3)}, mask{Buffer(maskPixels, w, h, 1)};
  // The 30 is a sigma of 3.0 in tenths, as the ImageMagick comparison pairs 20 with "0x2".
  GaussianBlurOptions gauss{K32FE_TAG_GAUSSIAN, 30, 1, 0};
  MotionBlurOptions motion{9, 45, K32FE_MOTION_OBJECT, 1};
  for (void* options : {static_cast<void*>(&gauss), static_cast<void*>(&motion)}) {
    // The address tells which options block this pass uses, and so which effect it belongs to.
    const int index = options == &gauss ? K32FE_GAUSSIAN_BLUR : K32FE_MOTION_BLUR;
    Owned result, resultMask;
    ASSERT_EQ(k32FeActionEx(index, 0, options, IMGTYPE_RGB24, source.b, mask.b, &result.b, &resultMask.b, 0, 0,
                            nullptr),
              1);
    ASSERT_NE(resultMask.b, nullptr) << index;
    const auto spread = Pixels(resultMask.b);
    size_t wider = 0;
    for (size_t p = 0; p < spread.size(); ++p) {
      // Spreading may only add to the mask. Each pixel that gained counts as 1 in `wider`, and
      // more than 20 are required so that a few rounding differences do not pass.
      ASSERT_GE(spread[p], maskPixels[p]);
      wider += spread[p] > maskPixels[p];
    }
    EXPECT_GT(wider, 20u) << index;
  }
}

struct Calls {
  std::vector<std::pair<int, int>> seen;
  // The count of calls never equals -1, so by default nothing is stopped.
  int stopAt = -1;
};
// Progress callback: notes the code and first value, then returns 0 to stop the engine or non-zero
// to go on. The call is counted before the test, so stopAt = 2 stops at the second call.
int Record(int code, INT_PTR p1, INT_PTR, void* data) {
  auto* calls = static_cast<Calls*>(data);
  calls->seen.emplace_back(code, int(p1));
  return int(calls->seen.size()) != calls->stopAt;
}

TEST(k32FeAction, ReportsProgressWithinItsRangeAndStopsWhenAsked) {
  const int w = 300, h = 600;
  Owned source{Buffer(Pattern(w, h, 3), w, h, 3)};
  Calls calls;
  DSAIK32PCB pcb{0, Record, &calls, 30, 60};
  Owned result;
  ASSERT_EQ(k32FeAction(K32FE_WHIRLPOOL, 0, nullptr, IMGTYPE_RGB24, source.b, nullptr, &result.b, &pcb), 1);
  // Needed before front() and back(), and it ensures at least one report between start and end for
  // the loop below.
  ASSERT_GE(calls.seen.size(), 3u);
  EXPECT_EQ(calls.seen.front(), std::make_pair(1, 30));
  EXPECT_EQ(calls.seen.back(), std::make_pair(4, 60));
  for (size_t i = 1; i + 1 < calls.seen.size(); ++i) {
    EXPECT_EQ(calls.seen[i].first, 2);
    EXPECT_GE(calls.seen[i].second, 30);
    EXPECT_LE(calls.seen[i].second, 60);
  }
  Calls stop;
  // Lets the start report pass and refuses the next one, so the effect is stopped after it has
  // begun. It must leave no result, and record 5200 instead of the 3200 of a refused argument.
  stop.stopAt = 2;
  DSAIK32PCB stopping{1, Record, &stop, 0, 100};
  Owned none;
  c32ResetDLLErrInfo();
  EXPECT_EQ(k32FeAction(K32FE_WHIRLPOOL, 0, nullptr, IMGTYPE_RGB24, source.b, nullptr, &none.b, &stopping), 0);
  EXPECT_EQ(none.b, nullptr);
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), 5200);
}

TEST(k32FeAction, RefusesWhatItCannotDo) {
  const int w = 20, h = 10;
  Owned rgb{Buffer(Pattern(w, h, 3), w, h, 3)}, grey{Buffer(Pattern(w, h, 1), w, h, 1)};
  // All 50 mask bytes are 255, so only the size can be the reason for the refusal.
  Owned smallMask{Buffer(std::vector<uint8_t>(50, 255), 10, 5, 1)};
  CustomFilterOptions zero{};
  struct Case {
    int index;
    void* options;
    int type;
    void* source;
    void* mask;
  } cases[] = {
      {36, nullptr, IMGTYPE_RGB24, rgb.b, nullptr},                         // no such effect
      {K32FE_COOL, nullptr, IMGTYPE_GREY8, grey.b, nullptr},                // a colour cast needs colour
      {K32FE_BLUR, nullptr, IMGTYPE_GREY8, rgb.b, nullptr},                 // the type is not the buffer's
      {K32FE_BLUR, nullptr, IMGTYPE_RGB24 | IMGTYPE_GREY8, rgb.b, nullptr},  // one type only
      {K32FE_BLUR, nullptr, IMGTYPE_RGB24, rgb.b, smallMask.b},             // a mask of another size
      {K32FE_CUSTOM_FILTER, &zero, IMGTYPE_RGB24, rgb.b, nullptr},          // divisor 0
      {K32FE_WARPING, nullptr, IMGTYPE_RGB24, rgb.b, nullptr},              // no mesh
      {K32FE_BLUR, nullptr, IMGTYPE_RGB24, nullptr, nullptr},               // no source
  };
  for (const Case& c : cases) {
    Owned result;
    // Reset for each case, or the 3200 of the one before would satisfy the check.
    c32ResetDLLErrInfo();
    EXPECT_EQ(k32FeAction(c.index, 0, c.options, c.type, c.source, c.mask, &result.b, nullptr), 0) << c.index;
    EXPECT_EQ(result.b, nullptr);
    EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), 3200) << c.index;
  }
}

TEST(k32FeAction, DuotoneRampGoesFromColourToColour) {
  // The dialogs draw their gradient from a one-row grey ramp.
  std::vector<uint8_t> ramp(256);
  // Pixel x holds level x, so an output pixel's position is also its input level.
  for (int i = 0; i < 256; ++i) ramp[size_t(i)] = uint8_t(i);
  Owned source{Buffer(ramp, 256, 1, 1)};
  std::vector<uint8_t> rgbRamp(256 * 3);
  for (int i = 0; i < 256 * 3; ++i) rgbRamp[size_t(i)] = uint8_t(i / 3);
  Owned rgbSource{Buffer(rgbRamp, 256, 1, 3)};
  // Colours hold red in the lowest byte: 0x0000FF is red, placed at level 50, and 0xFF0000 is
  // blue, at level 200. Below and above these levels the ramp still runs from black to white.
  DuotoneOptions o{40, 0x0000FF, 50, 0xFF0000, 200, 1, 60, 1, 50, -1};
  Owned result;
  ASSERT_EQ(k32FeAction(K32FE_TWO_COLOR, K32FE_PARAM_RAMP, &o, IMGTYPE_RGB24, rgbSource.b, nullptr, &result.b, nullptr), 1);
  const auto out = Pixels(result.b);
  EXPECT_EQ(out[50 * 3 + 0], 255);  // colour 1 (red) at level 1
  EXPECT_EQ(out[50 * 3 + 2], 0);
  EXPECT_EQ(out[200 * 3 + 0], 0);   // colour 2 (blue) at level 2
  EXPECT_EQ(out[200 * 3 + 2], 255);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[255 * 3 + 1], 255);
  Owned grey;
  ASSERT_EQ(k32FeAction(K32FE_TWO_COLOR, K32FE_PARAM_RAMP, &o, IMGTYPE_GREY8, source.b, nullptr, &grey.b, nullptr), 1);
  // 255 * 299 / 1000 = 76.2, cut to 76. The grey result has one byte a pixel, so the index is the
  // level itself.
  EXPECT_EQ(Pixels(grey.b)[50], 76);  // red's luminance
}

}  // namespace
