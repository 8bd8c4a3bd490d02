// The image view's arithmetic and display cache, without a display.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CxView.h"
#include "k32Base/k32Base.h"

namespace {

using xv::CxView;

// A 24-bit buffer whose pixel (x, y) is (x, y, x + y) in its low bytes.
HBUF32 MakeRamp(int w, int h) {
  // Each byte keeps the low eight bits, so in a 300-pixel ramp column 256 reads as 0 again. The
  // caller owns the buffer and releases it with buf32Free.
  HBUF32 b = nullptr;
  // EXPECT and not ASSERT, because gtest's ASSERT returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_TRUE(buf32Alloc(&b, 24, w, h, BUF32_KIND_PLAIN, nullptr));
  std::vector<BYTE> row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      row[static_cast<size_t>(x) * 3] = static_cast<BYTE>(x);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<BYTE>(y);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<BYTE>(x + y);
    }
    buf32Line(b, y, BUF32_LINE_WRITE, row.data());
  }
  return b;
}

// Bars are fixed at 16 pixels so that layouts can be worked out by hand: 400 x 300 with both bars
// leaves 384 x 284. The default image address 1 is non-null but leads to no buffer, so a test that
// renders must pass a real one.
struct View {
  explicit View(int w = 400, int h = 300) {
    view.SetBarMetrics(16, 16);
    view.SetWindowSize(w, h);
  }
  void SetImage(int w, int h, void* image = reinterpret_cast<void*>(1), int keep = 0) {
    _XVImageInfo info{40, w, h, 2, image, nullptr, {}};
    // A failing ASSERT leaves only SetImage; the calling test goes on.
    ASSERT_EQ(1, view.Action(XVA_SETIMAGE, &info, keep));
  }
  CxView view{nullptr};
};

TEST(XViewZoom, LimitsFollowTheImageSize) {
  // A zoom of 10000 is 100 %. Two maxima fit a longer side of 32767 zoomed pixels: 32767 * 10000 /
  // 4000 gives 81917 and / 40000 gives 8191, fractions dropped; 50 x 50 stops at 160000 instead.
  // Its minimum of 200 is the zoom at which 50 pixels shrink to one. A zero width gives 100 for
  // both limits.
  struct Case { int w, h, max, min; } cases[] = {
      {100, 40000, 8191, 100}, {50, 50, 160000, 200}, {4000, 3000, 81917, 100}, {0, 10, 100, 100}};
  for (const Case& c : cases) {
    View v;
    v.SetImage(c.w, c.h);
    EXPECT_EQ(c.max, v.view.MaxZoom()) << c.w << "x" << c.h;
    EXPECT_EQ(c.min, v.view.MinZoom()) << c.w << "x" << c.h;
  }
}

TEST(XViewZoom, StepsFollowTheTableAndStopAtTheLimits) {
  // Stepping out from 3334, just above a table entry, lands on that entry, while stepping in from
  // 3333 goes on to the next. From 80000 the next entry would pass the 81917 limit of this image,
  // so the answer is 0 and the zoom stays.
  struct Case { int from; bool in; int result; int zoom; } cases[] = {
      {3333, true, 1, 5000},   {3334, false, 1, 3333}, {80000, true, 0, 80000},
      {100, false, 0, 100},    {10000, true, 1, 20000}, {500000, true, 0, 500000},
  };
  for (const Case& c : cases) {
    View v;
    v.SetImage(4000, 3000);
    v.view.Action(XVA_SETZOOM, nullptr, c.from);
    // XVA_SETZOOM does not hold the value to MaxZoom: 500000 is kept although the limit here is
    // 81917.
    EXPECT_EQ(c.from, v.view.Zoom());
    EXPECT_EQ(c.result, v.view.Action(c.in ? XVA_ZOOMIN : XVA_ZOOMOUT, nullptr, 0)) << c.from;
    EXPECT_EQ(c.zoom, v.view.Zoom()) << c.from;
  }
  View v;
  EXPECT_EQ(17, v.view.Action(XVA_GETZOOMSTEPCOUNT, nullptr, 0));
  for (int cmd : {0, 37, 38, 39, 58}) EXPECT_EQ(0, v.view.Action(cmd, nullptr, 0)) << cmd;
}

TEST(XViewZoom, AZoomBelowOneIsClampedInsteadOfDividingByZero) {
  View v;
  v.SetImage(200, 100);
  v.view.Action(XVA_SETZOOM, nullptr, 0);
  EXPECT_EQ(1, v.view.Zoom());
  POINT in{10, 10}, out{};
  EXPECT_EQ(1, v.view.Action(XVA_VIEWTOIMAGEPOINT, &in, reinterpret_cast<INT_PTR>(&out)));
  // Pointer commands refuse a null record instead of writing through it.
  EXPECT_EQ(0, v.view.Action(XVA_VIEWTOIMAGEPOINT, &in, 0));
  EXPECT_EQ(0, v.view.Action(XVA_GETIMAGE, nullptr, 0));
  EXPECT_EQ(0, v.view.Action(XVA_ZOOMINAT, &in, 0));
}

TEST(XViewLayout, SmallImageIsCentredWithoutBars) {
  View v(400, 300);
  v.SetImage(100, 50);
  v.view.Action(XVA_SETZOOM, nullptr, 10000);
  EXPECT_EQ(0, v.view.ScrollNeed());
  // The image is placed at (400 - 100) / 2 = 150 and (300 - 50) / 2 = 125; right and bottom lie
  // one past the last pixel.
  const RECT d = v.view.DisplayRect();
  EXPECT_EQ((RECT{150, 125, 250, 175}.left), d.left);
  EXPECT_EQ(125, d.top);
  EXPECT_EQ(250, d.right);
  EXPECT_EQ(175, d.bottom);
  EXPECT_FALSE(v.view.HBar().shown);
  EXPECT_FALSE(v.view.VBar().shown);
  // The image's far corner maps to the last pixel shown.
  POINT corner{100, 50}, out{};
  v.view.Action(XVA_IMAGETOVIEWPOINT, &corner, reinterpret_cast<INT_PTR>(&out));
  EXPECT_EQ(d.left + 100 - 1, out.x);
  EXPECT_EQ(d.top + 50 - 1, out.y);
}

// ScrollNeed answers 2 for the horizontal bar alone and 3 for both. In the first case the image is
// centred in the 284 rows left: (284 - 100) / 2 = 92. In the second, 390 fits in 400 columns but
// not in the 384 beside the vertical bar.
TEST(XViewLayout, BarsAppearWhenTheImageIsLarger) {
  struct Case { int w, h, bits; RECT display; } cases[] = {
      {1000, 100, 2, {0, 92, 400, 192}},  // wider: the bar takes 16 from the height
      {390, 1000, 3, {0, 0, 384, 284}},    // taller: the vertical bar makes it wider too
      {1000, 1000, 3, {0, 0, 384, 284}},
  };
  for (const Case& c : cases) {
    View v(400, 300);
    v.SetImage(c.w, c.h);
    v.view.Action(XVA_SETZOOM, nullptr, 10000);
    EXPECT_EQ(c.bits, v.view.ScrollNeed()) << c.w << "x" << c.h;
    const RECT d = v.view.DisplayRect();
    EXPECT_EQ(c.display.left, d.left);
    EXPECT_EQ(c.display.top, d.top);
    EXPECT_EQ(c.display.right, d.right);
    EXPECT_EQ(c.display.bottom, d.bottom);
  }
}

TEST(XViewMapping, PointsAndRectanglesRoundAsTheViewDraws) {
  View v(400, 300);
  v.SetImage(2000, 2000);
  v.view.Action(XVA_SETZOOM, nullptr, 5000);  // 1000 x 1000 zoomed, both bars
  int32_t pos[2] = {100, 60};
  v.view.Action(XVA_SETSCROLLPOS, pos, 0);
  int32_t got[2] = {};
  v.view.Action(XVA_GETSCROLLPOS, got, 0);
  EXPECT_EQ(100, got[0]);
  EXPECT_EQ(60, got[1]);
  struct Case { POINT client; int mode; POINT image; } cases[] = {
      {{0, 0}, 0, {200, 120}}, {{1, 1}, 0, {202, 122}}, {{1, 1}, 1, {202, 122}},
  };
  for (const Case& c : cases) {
    // The scroll position counts zoomed pixels, so it is added before dividing by the zoom: client
    // (1, 1) is zoomed (101, 61), which at 50 % is image (202, 122).
    const POINT p = v.view.ClientToImage(c.client, c.mode);
    EXPECT_EQ(c.image.x, p.x);
    EXPECT_EQ(c.image.y, p.y);
  }
  // Image to client rounds up, client to image truncates.
  const POINT back = v.view.ImageToClient(POINT{201, 121});
  EXPECT_EQ(1, back.x);
  EXPECT_EQ(1, back.y);
  // Below 100 % a rectangle's far edge grows by the pixels one screen pixel covers.
  const RECT c = v.view.ImageRectToClient(RECT{200, 120, 210, 130});
  EXPECT_EQ(0, c.left);
  EXPECT_EQ(6, c.right);
  // The last client column, 4, shows image column (100 + 4) * 2 = 208, so the exclusive right edge
  // is 209.
  const RECT i = v.view.ClientRectToImage(RECT{0, 0, 5, 5});
  EXPECT_EQ(200, i.left);
  EXPECT_EQ(209, i.right);
  // A rectangle without width answers 0 and not a mapped coordinate.
  EXPECT_EQ(0, v.view.ClientRectToImage(RECT{5, 5, 5, 9}).right);
  // Scroll-to beyond the zoomed width keeps the horizontal position.
  int32_t far[2] = {1000 - 384 + 1, 10};
  v.view.Action(XVA_SETSCROLLPOS, far, 0);
  v.view.Action(XVA_GETSCROLLPOS, got, 0);
  EXPECT_EQ(100, got[0]);
  EXPECT_EQ(10, got[1]);
}

TEST(XViewMapping, ZoomAtAPointNearTheTopChangesOnlyWhatItCan) {
  View v(400, 300);
  v.SetImage(2000, 2000);
  // The point is brought to the middle of the 384 x 284 area. Horizontally that is 1000 - 192 =
  // 808; vertically 5 - 142 would be negative, so the position is 0.
  POINT p{1000, 5};
  v.view.SetZoom(10000, &p, nullptr);
  int32_t got[2] = {};
  v.view.Action(XVA_GETSCROLLPOS, got, 0);
  EXPECT_EQ(1000 - 384 / 2, got[0]);
  EXPECT_EQ(0, got[1]);
}

TEST(XViewScroll, RequestsMoveByLineAndPageWithinTheRange) {
  View v(400, 300);
  v.SetImage(1000, 1000);
  v.view.Action(XVA_SETZOOM, nullptr, 10000);
  v.view.Action(XVA_CENTER, nullptr, 0);
  int32_t got[2] = {};
  v.view.Action(XVA_GETSCROLLPOS, got, 0);
  EXPECT_EQ((1000 - 384) / 2, got[0]);
  // The steps build on each other, so their order matters. A line is 16 and a page the visible 284
  // rows (16 + 284 = 300); the end is 1000 - 284 = 716, where a further page changes nothing.
  struct Step { int code; int thumb; int v; } steps[] = {
      {6, 0, 0}, {1, 0, 16}, {3, 0, 300}, {5, 500, 500}, {7, 0, 716}, {3, 0, 716}, {0, 0, 700},
  };
  for (const Step& s : steps) {
    // The code sits in the low word and the thumb position in the high word. The non-null second
    // argument picks the vertical bar here, as got[1] shows.
    v.view.Action(XVA_SCROLL, reinterpret_cast<void*>(1), s.code | (s.thumb << 16));
    v.view.Action(XVA_GETSCROLLPOS, got, 0);
    EXPECT_EQ(s.v, got[1]) << s.code;
  }
}

TEST(XViewCache, OffsetMovesPixelsAndRequestsTheUncoveredStrips) {
  // Notes the rectangle of each fill request and supplies no pixels, so the test sees what the
  // cache asks for and what it moved itself.
  struct Recorder : CxView {
    Recorder() : CxView(nullptr) {}
    std::vector<RECT> requests;
    int cbGetCacheMem(void* request) override {
      requests.push_back(static_cast<_XVUpdateCache*>(request)->dest);
      return 0;
    }
    void Start(RECT area) { Create(nullptr, 3, area, 10000, 2, nullptr, 0, 0); }
  };
  Recorder c;
  c.Start(RECT{0, 0, 10, 10});
  ASSERT_EQ(1u, c.requests.size());
  BYTE* mem = c.GetCacheMem();
  // Marks the first pixel of each row with its row number; rows are 10 pixels of 3 bytes without
  // padding.
  for (int y = 0; y < 10; ++y) mem[(y * 10) * 3] = static_cast<BYTE>(y);
  c.requests.clear();
  // Moving the content down by 5 shifts the area from rows 0..10 to -5..5. Old rows 0 to 4 land in
  // buffer rows 5 to 9, and only the top strip has to be filled.
  c.Offset(POINT{0, 5});
  ASSERT_EQ(1u, c.requests.size());
  EXPECT_EQ(-5, c.requests[0].top);
  EXPECT_EQ(0, c.requests[0].bottom);
  EXPECT_EQ(0, c.GetCacheMem()[(5 * 10) * 3]);  // row 0 moved down by 5
  EXPECT_EQ(4, c.GetCacheMem()[(9 * 10) * 3]);

  c.requests.clear();
  // A diagonal move uncovers two strips, requested in this order: the bottom one, then the right
  // one.
  c.Offset(POINT{-3, -4});
  ASSERT_EQ(2u, c.requests.size());
  const RECT a = c.GetArea();
  EXPECT_EQ(a.bottom - 4, c.requests[0].top);
  EXPECT_EQ(a.right - 3, c.requests[1].left);
  EXPECT_EQ(a.top, c.requests[1].top);

  uint32_t colour = 0;
  // The right edge is exclusive, so this point is the first one outside.
  POINT outside{a.right, a.top};
  EXPECT_EQ(0, c.GetColor(&outside, &colour));
  POINT inside{a.left, a.top};
  EXPECT_EQ(1, c.GetColor(&inside, &colour));
}

TEST(XViewCache, FillsFromTheImageAndCopiesOutPartially) {
  HBUF32 ramp = MakeRamp(64, 64);
  struct Cache : CxCache {
    using CxCache::Create;
  } c;
  c.Create(ramp, 3, RECT{10, 10, 30, 30}, 10000, 2, nullptr, 0, 0);
  uint32_t colour = 0;
  // Points are given in zoomed image coordinates, not relative to the area's corner at (10, 10).
  POINT p{12, 15};
  ASSERT_EQ(1, c.GetColor(&p, &colour));
  EXPECT_EQ(12u | (15u << 8) | (27u << 16), colour);
  // Half the rectangle lies left of the area: only the inside half is written.
  std::vector<BYTE> out(20 * 2 * 3, 0xEE);
  RECT r{0, 10, 20, 12};
  // The output is laid out for the whole requested rectangle, 20 pixels a row, so column 10 of the
  // image lands at out[10 * 3].
  c.GetDispMem(&r, out.data());
  EXPECT_EQ(0xEE, out[0]);
  EXPECT_EQ(0xEE, out[9 * 3]);
  EXPECT_EQ(10, out[10 * 3]);
  EXPECT_EQ(19, out[19 * 3]);
  // A source of negative left is refused.
  _XVUpdateCache bad{c.GetCacheMem(), 10000, 3, 60, {10, 10, 12, 12}, {-1, 0, 1, 2}, 10, 10};
  EXPECT_EQ(0, c.ResampleBuffer(&bad, -1));
  buf32Free(ramp);
}

TEST(XViewCache, DeepCacheGivesHighBytes) {
  HBUF32 deep = nullptr;
  ASSERT_TRUE(buf32Alloc(&deep, 48, 4, 4, BUF32_KIND_PLAIN, nullptr));
  // 0x00FF tells cutting from rounding: its high byte is 0x00, while rounding would give 0x01.
  const uint16_t px[3] = {0x1234, 0xABCD, 0x00FF};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) std::memcpy(buf32PointAddr(deep, x, y), px, 6);
  struct Cache : CxCache {
    using CxCache::Create;
  } c;
  // The cache holds 6 bytes a pixel, but GetDispMem still writes 3, which sets the size of `out`.
  c.Create(deep, 6, RECT{0, 0, 4, 4}, 10000, 8192, nullptr, 0, 0);
  std::vector<BYTE> out(4 * 4 * 3);
  RECT r{0, 0, 4, 4};
  c.GetDispMem(&r, out.data());
  EXPECT_EQ(0x12, out[0]);
  EXPECT_EQ(0xAB, out[1]);
  EXPECT_EQ(0x00, out[2]);
  uint32_t colour = 0;
  POINT p{1, 1};
  ASSERT_EQ(1, c.GetColor(&p, &colour));
  EXPECT_EQ(0x00AB12u, colour);
  buf32Free(deep);
}

TEST(XViewTiles, TilesMatchTheImageAtAnyZoomAndDepth) {
  HBUF32 ramp = MakeRamp(300, 300);
  View v(256, 256);
  v.SetImage(300, 300, ramp);
  v.view.Action(XVA_SETZOOM, nullptr, 20000);  // 600 x 600, both bars
  int32_t origin[2] = {0, 0};
  // Scrolling to the corner makes tile pixel and zoomed pixel the same, so the expected bytes can
  // be counted from 0.
  v.view.Action(XVA_SETSCROLLPOS, origin, 0);
  std::vector<BYTE> out(128 * 128 * 3);
  ASSERT_TRUE(v.view.RenderTile(RECT{0, 0, 128, 128}, out.data()));
  EXPECT_EQ(0, out[0]);
  EXPECT_EQ(0, out[3]);  // doubled
  EXPECT_EQ(1, out[6]);
  // The second byte holds the row: zoomed row 127 comes from image row 127 / 2 = 63.
  EXPECT_EQ(63, out[(127 * 128 + 127) * 3 + 1]);
  // With the cache on the tile is copied from it and is the same.
  std::vector<BYTE> cached(out.size(), 0);
  v.view.Action(XVA_ENABLECACHE, nullptr, 1);
  ASSERT_TRUE(v.view.RenderTile(RECT{0, 0, 128, 128}, cached.data()));
  EXPECT_EQ(out, cached);
  buf32Free(ramp);

  // A 48-bit image drawn straight from the buffer becomes 24-bit colour.
  HBUF32 deep = nullptr;
  ASSERT_TRUE(buf32Alloc(&deep, 48, 8, 8, BUF32_KIND_PLAIN, nullptr));
  const uint16_t px[3] = {0xFF00, 0x8000, 0x0100};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) std::memcpy(buf32PointAddr(deep, x, y), px, 6);
  View d(64, 64);
  _XVImageInfo info{40, 8, 8, 8192, deep, nullptr, {}};
  d.view.Action(XVA_SETIMAGE, &info, 0);
  d.view.Action(XVA_SETZOOM, nullptr, 10000);
  // At 100 % the display rectangle is 8 x 8, centred at (64 - 8) / 2 = 28, so it matches the tile
  // buffer exactly and tile[0] is the image's first pixel.
  const RECT disp = d.view.DisplayRect();
  std::vector<BYTE> tile(8 * 8 * 3);
  ASSERT_TRUE(d.view.RenderTile(disp, tile.data()));
  EXPECT_EQ(0xFF, tile[0]);
  EXPECT_EQ(0x80, tile[1]);
  EXPECT_EQ(0x01, tile[2]);
  buf32Free(deep);
}

TEST(XViewTiles, MaskDisplayMixesImageAndPattern) {
  HBUF32 image = nullptr, mask = nullptr, pattern = nullptr;
  ASSERT_TRUE(buf32Alloc(&image, 24, 4, 1, BUF32_KIND_PLAIN, nullptr));
  ASSERT_TRUE(buf32Alloc(&mask, 8, 4, 1, BUF32_KIND_PLAIN, nullptr));
  // The pattern is never filled; the 0 expected below relies on buf32Alloc handing out zeroed
  // pixels.
  ASSERT_TRUE(buf32Alloc(&pattern, 24, 2, 2, BUF32_KIND_PLAIN, nullptr));
  const COLORREF white = RGB(255, 255, 255);
  buf32FillOneColor(image, &white);
  const BYTE m[4] = {255, 0, 255, 0};
  buf32MergeMem(mask, 0, 0, m, 4, 1);
  View v(64, 64);
  EXPECT_EQ(0, v.view.Action(XVA_SETMASKDISPLAY, nullptr, 1));  // no pattern yet
  _XVImageInfoEx info{40, 4, 1, 2, image, mask, pattern, nullptr, 0, 0};
  ASSERT_EQ(1, v.view.Action(XVA_SETIMAGEEX, &info, 0));
  v.view.Action(XVA_SETZOOM, nullptr, 10000);
  ASSERT_EQ(1, v.view.Action(XVA_SETMASKDISPLAY, nullptr, 1));
  // 0x55 is neither image nor pattern colour, so a pixel left unwritten fails the checks.
  std::vector<BYTE> tile(4 * 3, 0x55);
  ASSERT_TRUE(v.view.RenderTile(v.view.DisplayRect(), tile.data()));
  EXPECT_EQ(255, tile[0]);
  EXPECT_EQ(0, tile[3]);  // the pattern (black) where the mask is clear
  EXPECT_EQ(255, tile[6]);
  buf32Free(image);
  buf32Free(mask);
  buf32Free(pattern);
}

}  // namespace
