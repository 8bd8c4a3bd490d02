/*
 * Checks photo detection, the 3 x 3 filters and region cutting on pages made in memory. The
 * detection tests draw tilted photos with MakePage, wrap the pixels with PageBuffer, run Detect
 * and match the known photos to the found quadrilaterals by overlap. The filter test compares the
 * filters with a plain sort, and the extraction tests read the cut image back with ReadAll and
 * compare its bytes. Buffers are freed by hand, in the detection tests before the results are
 * asserted, because a failing ASSERT returns from the test at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "DetectInternal.h"
#include "SlicingTestPages.h"
#include "scan/PhotoRegions.h"
#include "scan/RegionExtraction.h"

namespace {

using scantest::MakePage;
using scantest::PageBuffer;
using scantest::QuadIoU;
using scantest::TestPhoto;

struct Detected {
  std::vector<scan::PHOTOQUAD> quads;
  BYTE background[3] = {};
};

// DetectPhotoRegions fills an array of the caller's, so the vector is first sized for the largest
// count and then cut to the count returned. The call is checked with EXPECT because ASSERT cannot
// be used in a function that returns a value; the tests stop on the size of quads instead.
Detected Detect(HBUF32 page, int backColor, int autoCount = 1, int imgNumber = 48, int tolerance = 5) {
  scan::DETECTPARAMS params{24, autoCount, imgNumber, tolerance, 0, backColor};
  std::vector<scan::PHOTOQUAD> regions(scan::kMaxPhotoRegions);
  int count = 0;
  Detected d;
  EXPECT_TRUE(scan::DetectPhotoRegions(page, &params, regions.data(), &count, d.background));
  regions.resize(count);
  d.quads = regions;
  return d;
}

// The third and fourth numbers multiply to 294400, 235200 and 350000, so the order by size is
// index 2, 0, 1. The tests for "largest first" rely on these areas staying clearly apart.
const std::vector<TestPhoto> kThreePhotos = {
    {450, 420, 640, 460, 4}, {1150, 500, 560, 420, -6}, {780, 1400, 700, 500, 8}};

TEST(PhotoRegions, FindsEveryTiltedPhotoOnLightAndDarkLids) {
  const int w = 1500, h = 1900;
  struct Lid {
    int grey, backColor, tolerance;
  };
  // Both lid greys run with backColor 0 and 1, and the dark one also with 2. The last case gives
  // the dark lid the same backColor 1 as the light lid in the third case, and all three photos
  // must still be found.
  for (Lid lid : {Lid{232, 0, 0}, Lid{24, 0, 5}, Lid{232, 1, 10}, Lid{24, 2, 0}, Lid{24, 1, 5}}) {
    const auto px = MakePage(w, h, lid.grey, 8, kThreePhotos);
    HBUF32 page = PageBuffer(px, w, h);
    ASSERT_NE(page, nullptr);
    const Detected d = Detect(page, lid.backColor, 1, 48, lid.tolerance);
    buf32Free(page);
    ASSERT_EQ(d.quads.size(), kThreePhotos.size()) << lid.grey << " " << lid.backColor << " " << lid.tolerance;
    EXPECT_NEAR(d.background[0], lid.grey, 3);
    for (const TestPhoto& photo : kThreePhotos) {
      // Takes the best overlap over all found regions, so this check does not depend on their
      // order.
      double best = 0;
      for (const auto& q : d.quads) best = std::max(best, QuadIoU(q, photo.Corners()));
      EXPECT_GE(best, 0.95) << "lid " << lid.grey << " photo at " << photo.cx << "," << photo.cy;
    }
    // Largest first.
    EXPECT_GE(QuadIoU(d.quads[0], kThreePhotos[2].Corners()), 0.95);
  }
}

TEST(PhotoRegions, LimitsTheCountToTheLargest) {
  const int w = 1500, h = 1900;
  const auto px = MakePage(w, h, 232, 6, kThreePhotos);
  HBUF32 page = PageBuffer(px, w, h);
  // Automatic counting is off and two photos are asked for, so the smallest of the three, index 1,
  // has to be left out.
  const Detected d = Detect(page, 0, 0, 2);
  buf32Free(page);
  ASSERT_EQ(d.quads.size(), 2u);
  EXPECT_GE(QuadIoU(d.quads[0], kThreePhotos[2].Corners()), 0.95);
  EXPECT_GE(QuadIoU(d.quads[1], kThreePhotos[0].Corners()), 0.95);
}

TEST(PhotoRegions, SmallOrLidlessPagesAreOnePhoto) {
  struct Small {
    int w, h, lid;
    scan::PHOTOQUAD expected;
  };
  // The expected corners run from the top left by way of the top right, and use the full width and
  // height (19, not 18) as the far coordinates. The comparison below is by memory, so both the
  // order and the exact numbers count.
  const Small cases[] = {
      {19, 1000, 232, {{{0, 0}, {19, 0}, {19, 1000}, {0, 1000}}}},
      {20, 9, 232, {{{0, 0}, {20, 0}, {20, 9}, {0, 9}}}},
  };
  for (const Small& c : cases) {
    const auto px = MakePage(c.w, c.h, c.lid, 0, {});
    HBUF32 page = PageBuffer(px, c.w, c.h);
    const Detected d = Detect(page, 0);
    buf32Free(page);
    ASSERT_EQ(d.quads.size(), 1u);
    EXPECT_EQ(std::memcmp(&d.quads[0], &c.expected, sizeof c.expected), 0) << c.w << "x" << c.h;
  }
  // Saturated edges give no lid sample: the whole page.
  std::vector<uint8_t> red(200 * 200 * 3);
  // Only the first of each pixel's three bytes is set, which gives one strong colour and no grey
  // anywhere on the page.
  for (size_t i = 0; i < red.size(); i += 3) red[i] = 220;
  HBUF32 page = PageBuffer(red, 200, 200);
  const Detected d = Detect(page, 0);
  buf32Free(page);
  ASSERT_EQ(d.quads.size(), 1u);
  EXPECT_EQ(d.quads[0].corner[2].x, 200);
}

TEST(PhotoRegions, GreyAndTwoLevelPages) {
  const int w = 1500, h = 1900;
  const auto rgb = MakePage(w, h, 232, 6, kThreePhotos);
  // A two-level row is rounded up to whole bytes: 1500 pixels need (1500 + 7) / 8 = 188 bytes.
  std::vector<uint8_t> grey(static_cast<size_t>(w) * h), bits(static_cast<size_t>((w + 7) / 8) * h, 0);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>((rgb[i * 3] + rgb[i * 3 + 1] + rgb[i * 3 + 2]) / 3);
  // The leftmost pixel is the highest bit of its byte: x = 10 goes to byte 1 with the mask 0x80 >>
  // 2 = 0x20. The lid's grey of 232 is above the limit of 200, so the lid becomes set bits.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (grey[static_cast<size_t>(y) * w + x] > 200) bits[static_cast<size_t>(y) * ((w + 7) / 8) + x / 8] |= 0x80 >> (x % 8);
  for (int bitsPerPixel : {8, 1}) {
    HBUF32 page = PageBuffer(bitsPerPixel == 8 ? grey : bits, w, h, bitsPerPixel);
    const Detected d = Detect(page, 0);
    buf32Free(page);
    ASSERT_EQ(d.quads.size(), kThreePhotos.size()) << bitsPerPixel;
    for (const TestPhoto& photo : kThreePhotos) {
      double best = 0;
      for (const auto& q : d.quads) best = std::max(best, QuadIoU(q, photo.Corners()));
      EXPECT_GE(best, 0.95) << bitsPerPixel;
    }
  }
}

// The 3 x 3 window filters beside a plain sort of each window, on small
// planes of few levels (many equal samples) with the edges repeated.
TEST(WindowFilters, MedianAndExtremesOfEveryWindow) {
  std::mt19937 rng(3);
  for (int round = 0; round < 40; ++round) {
    scan::detect::Plane plane;
    // Widths and heights start at 1, so some planes are smaller than the window itself.
    plane.width = 1 + static_cast<int>(rng() % 17);
    plane.height = 1 + static_cast<int>(rng() % 9);
    plane.channels = round % 2 ? 3 : 1;
    // With 3 levels the step is 256 / 3 = 85, so the samples are 0, 85 or 170; with 256 levels the
    // step is 1 and every byte value can occur.
    const int levels = round < 20 ? 3 : 256;
    plane.pixels.resize(static_cast<size_t>(plane.width) * plane.height * plane.channels);
    for (uint8_t& v : plane.pixels) v = static_cast<uint8_t>(rng() % levels * (256 / levels));
    const int w = plane.width, h = plane.height, ch = plane.channels;
    // Returns the nine samples of one channel in rising order: [0] is the least, [4] the median
    // and [8] the greatest. Clamping repeats the edges, so in the corner of a plane at least 2 x 2
    // in size the corner sample counts four times.
    auto window = [&](int x, int y, int c) {
      std::vector<uint8_t> v;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int sx = std::clamp(x + dx, 0, w - 1), sy = std::clamp(y + dy, 0, h - 1);
          v.push_back(plane.pixels[(static_cast<size_t>(sy) * w + sx) * ch + c]);
        }
      std::sort(v.begin(), v.end());
      return v;
    };
    // The filters change the plane they are given, so each gets its own copy and the window above
    // keeps reading the untouched samples.
    scan::detect::Plane median = plane, dilated = plane, eroded = plane;
    scan::detect::MedianFilter3(median);
    // The comma keeps both calls under the one condition; the mask filters are tried on
    // single-channel planes only.
    if (ch == 1) scan::detect::MorphMask3(dilated, true), scan::detect::MorphMask3(eroded, false);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < ch; ++c) {
          const std::vector<uint8_t> v = window(x, y, c);
          const size_t at = (static_cast<size_t>(y) * w + x) * ch + c;
          ASSERT_EQ(median.pixels[at], v[4]) << w << "x" << h << "x" << ch << " at " << x << "," << y;
          if (ch == 1) {
            ASSERT_EQ(dilated.pixels[at], v[8]) << w << "x" << h << " at " << x << "," << y;
            ASSERT_EQ(eroded.pixels[at], v[0]) << w << "x" << h << " at " << x << "," << y;
          }
        }
  }
}

// ---- extraction ----

std::vector<uint8_t> ReadAll(HBUF32 b, int bytesPerRow, int h) {
  // The rows in out lie close together, so bytesPerRow must be the image's own row size: width * 3
  // for colour, or 3 bytes for 20 two-level pixels.
  std::vector<uint8_t> out(static_cast<size_t>(bytesPerRow) * h);
  int w = 0;
  buf32GetWHU(b, &w, nullptr, nullptr);
  EXPECT_TRUE(buf32GetMem(b, 0, 0, w, h, out.data()));
  return out;
}

TEST(RegionExtraction, RectangleIsAnExactPageCopy) {
  const int w = 64, h = 48;
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
  // Neighbouring pixels differ by 39 and neighbouring rows by 192 (192 bytes * 13, modulo 256), so
  // a copy that is off by one pixel or one row does not match.
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 13 + 5);
  HBUF32 page = PageBuffer(px, w, h);
  const BYTE colour[4] = {1, 2, 3, 0};
  struct Rect {
    scan::PHOTOQUAD q;
    int x0, y0, x1, y1;  // the part on the page, inclusive
  };
  // Corners are inclusive here: 10 to 40 gives 31 columns. The part off the page is cut away, so
  // -5 to 20 gives the 21 columns 0 to 20.
  const Rect rects[] = {
      {{{{10, 5}, {40, 5}, {40, 30}, {10, 30}}}, 10, 5, 40, 30},
      {{{{50, 40}, {63, 40}, {63, 47}, {50, 47}}}, 50, 40, 63, 47},  // reaches the right and bottom edges
      {{{{-5, -3}, {20, -3}, {20, 10}, {-5, 10}}}, 0, 0, 20, 10},    // starts off the page
      {{{{7, 9}, {7, 9}, {7, 9}, {7, 9}}}, 7, 9, 7, 9},              // one pixel
  };
  for (const Rect& r : rects) {
    HBUF32 out = nullptr;
    ASSERT_TRUE(scan::ExtractRegionImage(page, colour, &r.q, &out));
    int ow = 0, oh = 0;
    buf32GetWHU(out, &ow, &oh, nullptr);
    ASSERT_EQ(ow, r.x1 - r.x0 + 1);
    ASSERT_EQ(oh, r.y1 - r.y0 + 1);
    const auto got = ReadAll(out, ow * 3, oh);
    for (int y = 0; y < oh; ++y)
      ASSERT_EQ(std::memcmp(&got[static_cast<size_t>(y) * ow * 3], &px[(static_cast<size_t>(r.y0 + y) * w + r.x0) * 3], ow * 3), 0)
          << "row " << y;
    buf32Free(out);
  }
  buf32Free(page);
}

TEST(RegionExtraction, OutsideTheQuadrilateralIsTheColour) {
  const int w = 120, h = 120;
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3, 200);
  HBUF32 page = PageBuffer(px, w, h);
  const scan::PHOTOQUAD diamond{{{60, 10}, {110, 60}, {60, 110}, {10, 60}}};
  const BYTE colour[4] = {9, 8, 7, 0};
  HBUF32 out = nullptr;
  ASSERT_TRUE(scan::ExtractRegionImage(page, colour, &diamond, &out));
  // The diamond spans 10 to 110 both ways, hence 101 x 101 pixels. Positions below count from the
  // box, so (50, 0) is the page's (60, 10), the top corner.
  const auto got = ReadAll(out, 101 * 3, 101);
  auto at = [&](int x, int y) { return &got[(static_cast<size_t>(y) * 101 + x) * 3]; };
  EXPECT_EQ(at(0, 0)[0], 9);      // a corner of the box lies outside
  EXPECT_EQ(at(100, 100)[2], 7);
  EXPECT_EQ(at(50, 50)[0], 200);  // the middle is the page
  EXPECT_EQ(at(50, 0)[0], 200);   // the outline belongs to the photo
  EXPECT_EQ(at(0, 50)[0], 200);
  // Every row is one span: outside pixels only before and after it.
  for (int y = 0; y < 101; ++y) {
    int changes = 0;
    // Adds one for each switch between page and colour along the row; outside, inside, outside
    // makes two.
    for (int x = 1; x < 101; ++x) changes += (at(x, y)[0] == 200) != (at(x - 1, y)[0] == 200);
    EXPECT_LE(changes, 2) << y;
  }
  buf32Free(out);
  buf32Free(page);
}

TEST(RegionExtraction, TwoLevelPageKeepsItsBits) {
  const int w = 40, h = 20;
  std::vector<uint8_t> bits(static_cast<size_t>((w + 7) / 8) * h, 0xAA);
  HBUF32 page = PageBuffer(bits, w, h, 1);
  // The last corner repeats the third, which makes the quadrilateral a triangle in a 20 x 20 box.
  const scan::PHOTOQUAD tri{{{0, 0}, {19, 0}, {0, 19}, {0, 19}}};
  const BYTE white[4] = {255, 255, 255, 0};
  HBUF32 out = nullptr;
  ASSERT_TRUE(scan::ExtractRegionImage(page, white, &tri, &out));
  BUFINFO info{};
  ASSERT_TRUE(buf32GetInfo(out, &info));
  EXPECT_EQ(info.bitsPerPixel, 1u);
  const auto got = ReadAll(out, 3, 20);
  EXPECT_EQ(got[0], 0xAA);               // inside: the page's bits
  // Byte 2 of row 19 holds pixels 16 to 19, and 0x10 is pixel 19. The page's 0xAA has that bit
  // clear, so a set bit can only come from the colour.
  EXPECT_EQ(got[19 * 3 + 2] & 0x10, 0x10);  // outside, bottom right: the colour's set bit
  buf32Free(out);
  buf32Free(page);
}

}  // namespace
