// Burning a text block into pictures of 1, 4, 8 and 24 bits a pixel.

#include <gtest/gtest.h>

#include "platform/ui/Dib.h"
#include "stamper/StampBurn.h"

using namespace stamper;

namespace {

// A picture of one colour (24 bits) or palette index (1, 4, 8 bits).
std::vector<uint8_t> Picture(int w, int h, int bits, const std::vector<RGBQUAD>& palette, int fill) {
  platform::ui::DibEncodeOptions o;
  o.bitCount = bits;
  platform::ui::DibInfo info;
  EXPECT_TRUE(platform::ui::LayOutPackedDib(w, h, o, palette.size(), info));
  std::vector<uint8_t> dib(info.totalSize);
  EXPECT_TRUE(platform::ui::WritePackedDibHeader(info, palette, dib));
  platform::ui::DibPixels px;
  for (int y = 0; y < h; ++y) {
    auto row = platform::ui::DibRow(std::span<uint8_t>(dib), info, y);
    for (int x = 0; x < w; ++x) {
      if (bits == 24) {
        row[size_t(x) * 3] = row[size_t(x) * 3 + 1] = row[size_t(x) * 3 + 2] = uint8_t(fill);
      } else if (bits == 8) {
        row[size_t(x)] = uint8_t(fill);
      } else if (bits == 4) {
        row[size_t(x) / 2] = uint8_t(fill * 0x11);
      } else if (fill) {
        row[size_t(x) / 8] = 0xFF;
      }
    }
  }
  return dib;
}

// The colour of picture pixel (x, y), top row 0.
Rgb PixelAt(const std::vector<uint8_t>& dib, int x, int y) {
  platform::ui::DibPixels px;
  EXPECT_TRUE(platform::ui::DecodePackedDib(dib, px));
  const size_t i = (size_t(y) * size_t(px.width) + size_t(x)) * 4;
  return {px.rgba[i], px.rgba[i + 1], px.rgba[i + 2]};
}

// A block whose left half is the text colour and right half the background,
// with one edge pixel 19 and one 20 levels off the text colour.
TextBlock Block(int w, int h, Rgb text, Rgb back) {
  TextBlock b;
  b.width = w;
  b.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgb c = x < w / 2 ? text : back;
      b.rgb.insert(b.rgb.end(), {c.r, c.g, c.b});
    }
  return b;
}

const Rgb kRed{255, 0, 0}, kCyan{0, 255, 255}, kGrey{128, 128, 128};

TEST(StampBurn, TransparentCopiesOnlyPixelsNearTheTextColour) {
  auto dib = Picture(8, 4, 24, {}, 128);
  TextBlock b = Block(4, 2, kRed, kCyan);
  // Edge pixels: 19 levels off passes, 20 levels off does not.
  b.rgb[3] = 236;                            // (1, 0): red 236
  b.rgb[size_t(b.width) * 3 + 3 + 1] = 20;  // (1, 1): green 20
  ASSERT_TRUE(BurnTextBlock(dib, b, 2, 1, true, kRed));
  EXPECT_EQ(PixelAt(dib, 2, 1), kRed);
  EXPECT_EQ(PixelAt(dib, 3, 1), (Rgb{236, 0, 0}));
  EXPECT_EQ(PixelAt(dib, 3, 2), kGrey);  // 20 off: the picture shows through
  EXPECT_EQ(PixelAt(dib, 4, 1), kGrey);  // background: not copied
  EXPECT_EQ(PixelAt(dib, 1, 1), kGrey);
  // Opaque: the whole block, background included.
  ASSERT_TRUE(BurnTextBlock(dib, Block(4, 2, kRed, kCyan), 2, 1, false, kRed));
  EXPECT_EQ(PixelAt(dib, 4, 2), kCyan);
  EXPECT_EQ(PixelAt(dib, 6, 2), kGrey);
}

TEST(StampBurn, PlacementIsCutToThePicture) {
  struct Case {
    const char* what;
    int blockWidth, blockHeight, x, y;
    int firstColumn, topRow;  // where the block's top-left text pixel lands
  } cases[] = {
      {"inside", 4, 2, 1, 1, 1, 1},
      {"past the right edge moves left", 4, 2, 6, 0, 4, 0},
      {"wider than the picture starts at 0", 12, 2, 3, 0, 0, 0},
      {"below the last row starts at the bottom", 2, 2, 0, 3, 0, 2},
      {"taller than the picture loses its top rows", 2, 6, 0, 0, 0, -2},
  };
  for (const Case& c : cases) {
    auto dib = Picture(8, 4, 24, {}, 128);
    TextBlock b;
    b.width = c.blockWidth;
    b.height = c.blockHeight;
    for (int y = 0; y < b.height; ++y)
      for (int x = 0; x < b.width; ++x) b.rgb.insert(b.rgb.end(), {uint8_t(x * 10), uint8_t(y * 10), 7});
    ASSERT_TRUE(BurnTextBlock(dib, b, c.x, c.y, false, kRed)) << c.what;
    // The block's bottom-left pixel is where the cases say.
    const int bottomRow = c.topRow + c.blockHeight - 1;
    EXPECT_EQ(PixelAt(dib, c.firstColumn, bottomRow), (Rgb{0, uint8_t((c.blockHeight - 1) * 10), 7})) << c.what;
    if (c.blockWidth > 8) {
      EXPECT_EQ(PixelAt(dib, 7, bottomRow), (Rgb{70, uint8_t((c.blockHeight - 1) * 10), 7}));
    }
  }
}

TEST(StampBurn, PalettePicturesTakeTheNearestEntryAndKeepNeighbours) {
  const std::vector<RGBQUAD> two = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  std::vector<RGBQUAD> sixteen(16, RGBQUAD{0, 0, 0, 0});
  sixteen[3] = {0, 0, 200, 0};  // dark red
  sixteen[9] = {200, 200, 200, 0};
  std::vector<RGBQUAD> many(256, RGBQUAD{50, 50, 50, 0});
  many[77] = {10, 10, 250, 0};
  struct Case {
    int bits;
    std::vector<RGBQUAD> palette;
    int fill;
    Rgb expected;
  } cases[] = {
      {1, two, 1, {0, 0, 0}},  // red is nearer black than white
      {4, sixteen, 9, {200, 0, 0}},
      {8, many, 0, {250, 10, 10}},
  };
  for (const Case& c : cases) {
    auto dib = Picture(9, 3, c.bits, c.palette, c.fill);
    const Rgb before = PixelAt(dib, 0, 0);
    ASSERT_TRUE(BurnTextBlock(dib, Block(2, 1, kRed, kRed), 3, 1, false, kRed)) << c.bits;
    EXPECT_EQ(PixelAt(dib, 3, 1), c.expected) << c.bits;
    EXPECT_EQ(PixelAt(dib, 4, 1), c.expected) << c.bits;
    // The pixels sharing their bytes keep their colours.
    EXPECT_EQ(PixelAt(dib, 2, 1), before) << c.bits;
    EXPECT_EQ(PixelAt(dib, 5, 1), before) << c.bits;
    EXPECT_EQ(PixelAt(dib, 3, 0), before) << c.bits;
  }
}

TEST(StampBurn, RefusesWhatItCannotWrite) {
  auto deep = Picture(4, 4, 24, {}, 0);
  EXPECT_FALSE(BurnTextBlock(deep, TextBlock{}, 0, 0, false, kRed));
  std::vector<uint8_t> junk(10, 0);
  EXPECT_FALSE(BurnTextBlock(junk, Block(2, 2, kRed, kRed), 0, 0, false, kRed));
  platform::ui::DibPixels px;
  px.width = px.height = 2;
  px.rgba.assign(16, 9);
  platform::ui::DibEncodeOptions o;
  o.bitCount = 32;
  std::vector<uint8_t> dib32;
  ASSERT_TRUE(platform::ui::EncodePackedDib(px, o, dib32));
  EXPECT_FALSE(BurnTextBlock(dib32, Block(2, 2, kRed, kRed), 0, 0, false, kRed));
}

TEST(StampBurn, TextBlockWidthLeavesRoomForTheSlant) {
  EXPECT_EQ(TextBlockWidth(100, 30, false, 1000), 103);
  EXPECT_EQ(TextBlockWidth(100, -30, true, 1000), 112);
  EXPECT_EQ(TextBlockWidth(100, 25, false, 1000), 103);  // 2.5 rounds up
  EXPECT_EQ(TextBlockWidth(900, 30, true, 640), 640);
}

}  // namespace
