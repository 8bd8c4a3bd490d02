// The gradient fill: linear blends and bands, mirroring, painting outside,
// grey buffers, the HSV models, the rectangular and elliptical shapes and
// the fill's refusals; the tint and the font fitting.

#include <gtest/gtest.h>

#include <vector>

#include "calendar/CalGradient.h"
#include "calendar/CalPicture.h"

namespace {

struct Pixels {
  int w, h, ch;
  std::vector<uint8_t> data;
  Pixels(int w_, int h_, int ch_, uint8_t fill = 7) : w(w_), h(h_), ch(ch_), data(static_cast<size_t>(w_ * h_ * ch_), fill) {}
  const uint8_t* at(int x, int y) const { return &data[static_cast<size_t>((y * w + x) * ch)]; }
  bool Fill(const CALGRADIENT& g) { return FillGradientPixels(data.data(), w, h, w * ch, ch, g); }
};

CALGRADIENT BlueToWhite(int preset, int w, int h) {
  CALGRADIENT g = CalDefaultGradient();
  SetGradientDirection(g, preset, RECT{0, 0, w, h});
  return g;
}

}  // namespace

TEST(CalGradient, LinearTopToBottom) {
  Pixels p(10, 100, 3);
  ASSERT_TRUE(p.Fill(BlueToWhite(1, 10, 100)));
  EXPECT_EQ(p.at(0, 0)[0], 0);  // blue
  EXPECT_EQ(p.at(0, 0)[2], 255);
  EXPECT_EQ(p.at(5, 50)[0], 128);  // the middle colour (0 + 255 + 1) / 2
  EXPECT_EQ(p.at(5, 50)[2], 255);
  EXPECT_GE(p.at(9, 99)[0], 250);  // nearly white
  for (int y = 1; y < 100; ++y) EXPECT_GE(p.at(0, y)[0], p.at(0, y - 1)[0]);
}

TEST(CalGradient, HardBandsMirrorAndOutside) {
  CALGRADIENT g = BlueToWhite(1, 10, 100);
  g.bHardBands = 1;
  Pixels hard(10, 100, 3);
  ASSERT_TRUE(hard.Fill(g));
  EXPECT_EQ(hard.at(0, 49)[0], 0);
  EXPECT_EQ(hard.at(0, 51)[0], 255);

  g = BlueToWhite(1, 10, 100);
  g.bMirror = 1;
  Pixels mirror(10, 100, 3);
  ASSERT_TRUE(mirror.Fill(g));
  EXPECT_EQ(mirror.at(0, 2)[0], mirror.at(0, 98)[0]);  // A to B to A
  EXPECT_GE(mirror.at(0, 50)[0], 250);
  EXPECT_LT(mirror.at(0, 5)[0], 40);

  // The span starts at row 40; rows above keep their pixels when outside is off.
  g = CalDefaultGradient();
  g.x1 = 0, g.y1 = 40, g.x2 = 0, g.y2 = 90;
  g.bPaintOutside = 0;
  Pixels outside(4, 100, 3, 7);
  ASSERT_TRUE(outside.Fill(g));
  EXPECT_EQ(outside.at(0, 10)[0], 7);
  EXPECT_EQ(outside.at(0, 95)[0], 7);
  g.bPaintOutside = 1;
  ASSERT_TRUE(outside.Fill(g));
  EXPECT_EQ(outside.at(0, 10)[0], 0);    // before the span: A
  EXPECT_EQ(outside.at(0, 95)[0], 255);  // after it: B
}

TEST(CalGradient, GreyBuffersTakeTheLuminance) {
  Pixels p(4, 100, 1);
  ASSERT_TRUE(p.Fill(BlueToWhite(1, 4, 100)));
  EXPECT_EQ(p.at(0, 0)[0], ColorLuminance(0xFF0000));  // 29
  EXPECT_EQ(p.at(0, 50)[0], (29 + 255 + 1) / 2);
  EXPECT_EQ(ColorLuminance(RGB(255, 255, 255)), 255);
}

TEST(CalGradient, HsvModelsTakeTheTwoWaysRoundTheHueCircle) {
  // Red to blue, left to right.
  CALGRADIENT g = CalDefaultGradient();
  g.crFirst = RGB(255, 0, 0);
  g.crSecond = RGB(0, 0, 255);
  SetGradientDirection(g, 2, RECT{0, 0, 240, 1});
  auto hueAt = [&](int model, int x) {
    g.nModel = model;
    Pixels p(240, 1, 3);
    EXPECT_TRUE(p.Fill(g));
    int h, s, v;
    RgbToHsv(p.at(x, 0)[0], p.at(x, 0)[1], p.at(x, 0)[2], h, s, v);
    return h;
  };
  // Rising hue: yellow (60), green (120), cyan (180) on the way.
  EXPECT_NEAR(hueAt(1, 120), 120, 4);
  EXPECT_NEAR(hueAt(1, 60), 60, 4);
  EXPECT_NEAR(hueAt(1, 180), 180, 4);
  // Falling hue: through magenta (300).
  EXPECT_NEAR(hueAt(2, 120), 300, 4);

  int h, s, v;
  RgbToHsv(128, 128, 128, h, s, v);
  EXPECT_EQ(h, 0x7FFF);
  int r, gg, b;
  HsvToRgb(240, 255, 255, r, gg, b);
  EXPECT_EQ(r * 65536 + gg * 256 + b, 255);
}

TEST(CalGradient, RectangularAndEllipticalShapes) {
  CALGRADIENT g = CalDefaultGradient();
  g.x1 = 50, g.y1 = 50, g.x2 = 100, g.y2 = 100;  // around the centre
  g.nShape = 1;
  Pixels rect(101, 101, 3);
  ASSERT_TRUE(rect.Fill(g));
  EXPECT_EQ(rect.at(50, 50)[0], 0);                  // the centre is A
  EXPECT_EQ(rect.at(75, 50)[0], rect.at(50, 75)[0]);  // same ring
  EXPECT_EQ(rect.at(75, 60)[0], rect.at(75, 50)[0]);  // a rectangle, not a circle

  g.nShape = 2;
  Pixels ell(101, 101, 3);
  ASSERT_TRUE(ell.Fill(g));
  EXPECT_EQ(ell.at(50, 50)[0], 0);
  EXPECT_EQ(ell.at(80, 50)[0], ell.at(50, 80)[0]);
  EXPECT_GT(ell.at(75, 75)[0], ell.at(75, 50)[0]);  // a circle, not a rectangle

  // Refusals: zero spans, tables that would pass 64,000 bytes, a zero band.
  g.y2 = 50;
  EXPECT_FALSE(ell.Fill(g));
  g.nShape = 1;
  EXPECT_FALSE(rect.Fill(g));
  g = CalDefaultGradient();
  g.nShape = 2;
  g.x2 = 9200, g.y2 = 5;
  EXPECT_FALSE(ell.Fill(g));
  g.nShape = 0;
  g.x2 = 0, g.y2 = 0;
  EXPECT_FALSE(ell.Fill(g));
  g.y2 = 4000;  // a band longer than 9,000,000 projected
  EXPECT_FALSE(ell.Fill(g));
}

TEST(CalGradient, DirectionsAreSetAndRecognised) {
  const RECT r{10, 10, 210, 110};
  struct Case {
    int preset, x1, y1, x2, y2;
  } cases[] = {{1, 0, 0, 0, 100}, {2, 0, 0, 200, 0}, {3, 0, 0, 200, 100}, {4, 0, 100, 200, 0}};
  for (const Case& c : cases) {
    CALGRADIENT g{};
    SetGradientDirection(g, c.preset, r);
    EXPECT_EQ(g.x1, c.x1);
    EXPECT_EQ(g.y1, c.y1);
    EXPECT_EQ(g.x2, c.x2);
    EXPECT_EQ(g.y2, c.y2);
    EXPECT_EQ(RecogniseGradientDirection(g, 50, 40), c.preset);
  }
  CALGRADIENT g = CalDefaultGradient();  // (0, 0) to (0, 800)
  EXPECT_EQ(RecogniseGradientDirection(g, 60, 70), 1);
  EXPECT_EQ(g.y2, 70);
  EXPECT_EQ(LightenColor(RGB(0, 0, 0), 50), RGB(127, 127, 127));
}

TEST(CalPicture, TintBlendsTowardsTheColour) {
  uint8_t px[6] = {200, 100, 0, 10, 20, 30};
  TintPixels(px, 2, 1, 6, 3, RGB(0, 0, 255), 52);
  EXPECT_EQ(px[0], 96);
  EXPECT_EQ(px[1], 48);
  EXPECT_EQ(px[2], 132);
  uint8_t grey[1] = {100};
  TintPixels(grey, 1, 1, 1, 1, RGB(200, 0, 0), 50);
  EXPECT_EQ(grey[0], 150);
  uint8_t same[3] = {1, 2, 3};
  TintPixels(same, 1, 1, 3, 3, RGB(200, 0, 0), 0);
  EXPECT_EQ(same[0], 1);
}

TEST(CalPicture, FontFitIsTheLargestThatFitsInFewMeasures) {
  // A font whose text is 3/5 of the height wide per character and 1.2 times
  // the height high.
  int measures = 0;
  const std::string text = "September";
  CalMeasure measure = [&](int h, int& cx, int& cy) {
    ++measures;
    cx = static_cast<int>(text.size()) * h * 3 / 5;
    cy = h * 6 / 5;
    return true;
  };
  const int h = FitFontToBox(measure, 12, text, 500, 80);
  EXPECT_LT(static_cast<int>(text.size()) * h * 3 / 5, 500);
  EXPECT_LT(h * 6 / 5, 80);
  EXPECT_GE(h, 60);  // close to the largest
  EXPECT_LE(measures, 10);
  EXPECT_EQ(FitFontToBox(measure, 12, "", 500, 80), 12);  // empty text: unchanged
  measures = 0;
  EXPECT_GE(FitFontToBox(measure, 12, text, 1, 1), 1);
  EXPECT_LE(measures, 65);
  CalMeasure failing = [](int, int&, int&) { return false; };
  EXPECT_EQ(FitFontToBox(failing, 12, text, 100, 100), 12);
}
