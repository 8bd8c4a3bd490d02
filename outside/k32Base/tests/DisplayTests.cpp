/*
 * Takes display runs from start to finish: disp32ShowInit opens a run for an area, disp32ShowData
 * adds rows, and disp32ShowEnd hands the finished picture to the registered drawing procedure.
 * Capture plays that procedure and leaves what it received in g_drawn, which the tests then
 * compare. The procedure and the screen gamma outlive a single run, so the fixture sets or
 * restores them around each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "k32Base/k32Display.h"
#include "k32Base/k32Palette.h"
#include "k32common/PackedDib.h"
#include "platform/LastError.h"

namespace {

// What the drawing procedure received last.
struct Drawn {
  HDC dc = nullptr;
  RECT area{};
  int width = 0, height = 0;
  std::vector<BYTE> rgb;  // top first
  int calls = 0;
};
Drawn g_drawn;

BOOL Capture(HDC dc, const RECT* area, const BYTE* dib, size_t length) {
  const std::span<const BYTE> bytes(dib, length);
  k32common::DibInfo l;
  // Only 24-bit pictures are accepted, so runs of the other depths pass only if their rows were
  // converted beforehand.
  if (!k32common::ReadLayout(bytes, l) || l.bitCount != 24) return FALSE;
  g_drawn.dc = dc;
  g_drawn.area = *area;
  g_drawn.width = l.width;
  g_drawn.height = l.height;
  // Rows are packed without padding: a 2 x 2 picture takes 12 bytes and row 1 starts at byte 6.
  g_drawn.rgb.assign(size_t(l.width) * l.height * 3, 0);
  for (int y = 0; y < l.height; ++y)
    k32common::ReadRow(bytes, l, y, g_drawn.rgb.data() + size_t(y) * l.width * 3);
  ++g_drawn.calls;
  return TRUE;
}

class K32Display : public ::testing::Test {
 protected:
  void SetUp() override {
    g_drawn = {};
    disp32SetDrawProc(&Capture);
  }
  // Without this a later test would inherit the gamma of 220 or the procedure left by an earlier
  // one.
  void TearDown() override {
    disp32SetDrawProc(nullptr);
    disp32NewScreenGamma(180, 180, 180);
  }
  HDC dc_ = reinterpret_cast<HDC>(0x55);
};

TEST_F(K32Display, RowsOfEveryKindReachTheDeviceContext) {
  const COLORREF colours[2] = {RGB(0, 0, 255), RGB(255, 0, 0)};
  HPALETTE pal = pal32Create(colours, 2);
  struct Case {
    int bits;
    HPALETTE palette;
    // Source bytes in the layout of the depth: 0x40 holds the bits 0 and 1, so black then white;
    // the 16-bit word 0x7C00 is full red; the 48-bit channel bytes 0, 10 come out as their high
    // byte, 10.
    std::vector<BYTE> row;  // two pixels
    std::vector<BYTE> rgb;
  } cases[] = {
      {24, nullptr, {10, 20, 30, 40, 50, 60}, {10, 20, 30, 40, 50, 60}},
      {32, nullptr, {10, 20, 30, 99, 40, 50, 60, 99}, {10, 20, 30, 40, 50, 60}},
      {8, nullptr, {7, 200}, {7, 7, 7, 200, 200, 200}},
      {8, pal, {1, 0}, {255, 0, 0, 0, 0, 255}},
      {1, nullptr, {0x40}, {0, 0, 0, 255, 255, 255}},
      {16, nullptr, {0x00, 0x7C, 0x1F, 0x00}, {255, 0, 0, 0, 0, 255}},
      {48, nullptr, {0, 10, 0, 20, 0, 30, 0, 40, 0, 50, 0, 60}, {10, 20, 30, 40, 50, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    HANDLE d = nullptr;
    ASSERT_TRUE(disp32ShowInit(&d, dc_, c.bits, 3, 4, 5, 6, c.palette, 0, nullptr));
    // One row at a time, each continuing below the last.
    ASSERT_TRUE(disp32ShowData(d, c.row.data(), 0, 0, 1, int(c.row.size())));
    // The position arguments are the same again, yet this row must land in row 1.
    ASSERT_TRUE(disp32ShowData(d, c.row.data(), 0, 0, 1, int(c.row.size())));
    ASSERT_TRUE(disp32ShowEnd(d));
    EXPECT_EQ(g_drawn.dc, dc_);
    EXPECT_EQ(g_drawn.area.left, 3);
    EXPECT_EQ(g_drawn.area.top, 4);
    EXPECT_EQ(g_drawn.area.bottom, 6);
    ASSERT_EQ(g_drawn.width, 2);
    ASSERT_EQ(g_drawn.height, 2);
    EXPECT_EQ(std::vector<BYTE>(g_drawn.rgb.begin(), g_drawn.rgb.begin() + 6), c.rgb);
    EXPECT_EQ(std::vector<BYTE>(g_drawn.rgb.begin() + 6, g_drawn.rgb.end()), c.rgb);
    EXPECT_FALSE(disp32ShowEnd(d));  // the run is over
  }
  pal32Delete(pal);
}

TEST_F(K32Display, ScreenGammaBrightensMidTonesOnly) {
  const BYTE grey[3] = {128, 128, 128};
  // EXPECT is used here because gtest's ASSERT macros need a function returning void, and this one
  // returns a value.
  auto show = [&] {
    HANDLE d = nullptr;
    EXPECT_TRUE(disp32ShowInit(&d, dc_, 24, 0, 0, 1, 1, nullptr, 0, nullptr));
    EXPECT_TRUE(disp32ShowData(d, grey, 0, 0, 1, 3));
    EXPECT_TRUE(disp32ShowEnd(d));
    return g_drawn.rgb[0];
  };
  EXPECT_EQ(show(), 128);  // 180 is neutral
  ASSERT_TRUE(disp32NewScreenGamma(220, 220, 220));
  const BYTE bright = show();
  EXPECT_GT(bright, 128);
  EXPECT_FALSE(disp32NewScreenGamma(0, 180, 180));

  const COLORREF colours[3] = {RGB(0, 0, 0), RGB(128, 128, 128), RGB(255, 255, 255)};
  HPALETTE pal = pal32Create(colours, 3);
  HPALETTE gp = disp32GammaColorPalette(pal);
  ASSERT_TRUE(gp);
  COLORREF got[3];
  ASSERT_EQ(pal32GetEntries(gp, 0, 3, got), 3);
  EXPECT_EQ(got[0], RGB(0, 0, 0));
  // The palette goes through the same curve as the pixels, and the refused zero gamma has left 220
  // in force.
  EXPECT_EQ(GetRValue(got[1]), bright);
  EXPECT_EQ(got[2], RGB(255, 255, 255));
  pal32Delete(gp);
  pal32Delete(pal);
  EXPECT_EQ(disp32GammaColorPalette(pal), nullptr);
}

TEST_F(K32Display, BadRunsAreRefused) {
  HANDLE d = nullptr;
  EXPECT_FALSE(disp32ShowInit(&d, dc_, 12, 0, 0, 4, 4, nullptr, 0, nullptr));
  // Left and right are both 4, so the area has no width.
  EXPECT_FALSE(disp32ShowInit(&d, dc_, 24, 4, 0, 4, 4, nullptr, 0, nullptr));
  EXPECT_FALSE(disp32ShowInit(nullptr, dc_, 24, 0, 0, 4, 4, nullptr, 0, nullptr));
  BYTE rows[64] = {};
  EXPECT_FALSE(disp32ShowData(reinterpret_cast<HANDLE>(0x1234), rows, 0, 0, 1, 12));
  ASSERT_TRUE(disp32ShowInit(&d, dc_, 24, 0, 0, 4, 4, nullptr, 0, nullptr));
  EXPECT_FALSE(disp32ShowData(d, rows, 0, 0, 1, 11));  // rows shorter than the area
  EXPECT_FALSE(disp32ShowData(d, nullptr, 0, 0, 1, 12));
  ASSERT_TRUE(disp32ShowData(d, rows, 0, 3, 5, 12));  // clipped to the last row
  // Valid rows are already in the run, so the missing procedure is what makes the end fail.
  disp32SetDrawProc(nullptr);
  EXPECT_FALSE(disp32ShowEnd(d));
  EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
  EXPECT_EQ(g_drawn.calls, 0);
}

}  // namespace
