// The Duotone dialog's percent fields and level markers.

#include <gtest/gtest.h>

#include "k32FeUI_s/DuotoneModel.h"

namespace {

using namespace k32feui;

TEST(Duotone, PercentFieldsClamp) {
  struct Case {
    int typed, used;
  } cases[] = {{150, 100}, {-5, 0}, {0, 0}, {1, 1}, {99, 99}, {100, 100}};
  for (const auto& c : cases) EXPECT_EQ(ClampPercent(c.typed), c.used) << c.typed;
}

TEST(Duotone, MarkersFollowTheLevelsAndNeverMeet) {
  DuotoneMarkers m;
  m.SetGradient(10, 265);  // 255 pixels wide
  m.Place(64, 192);
  EXPECT_EQ(m.Edge1(), 74);
  EXPECT_EQ(m.Edge2(), 202);
  m.Place(100, 100);  // equal edges: level2's moves right
  EXPECT_EQ(m.Edge2(), m.Edge1() + 1);
  m.Place(255, 255);  // at the right end level1's moves left
  EXPECT_EQ(m.Edge1(), 264);
  EXPECT_EQ(m.Edge2(), 265);
}

TEST(Duotone, DraggingPushesTheOtherMarkerAndKeepsTheLevelsApart) {
  DuotoneMarkers m;
  m.SetGradient(10, 265);
  m.Place(64, 192);
  ASSERT_EQ(m.BeginDrag(m.Edge1() - 3), 1);
  int l1 = -1, l2 = -1;
  EXPECT_FALSE(m.DragTo(m.Edge1() - 3, l1, l2));  // no move, no change
  ASSERT_TRUE(m.DragTo(200, l1, l2));             // past level2: pushed along
  EXPECT_EQ(l1, 203 - 10);
  EXPECT_EQ(l2, l1 + 1);
  ASSERT_TRUE(m.DragTo(10000, l1, l2));  // clamped to the strip
  EXPECT_EQ(l1, 254);
  EXPECT_EQ(l2, 255);
  m.EndDrag();
  EXPECT_EQ(m.BeginDrag(-100), 0);
  DuotoneMarkers empty;  // a ramp of no width never divides by zero
  empty.SetGradient(5, 5);
  empty.Place(10, 20);
  empty.BeginDrag(empty.Edge2() + 1);
  EXPECT_FALSE(empty.DragTo(0, l1, l2));
}

}  // namespace

namespace {

using namespace k32feui;

uint32_t FieldAt(const std::vector<uint8_t>& field, int width, int x, int y) {
  const uint8_t* p = field.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

TEST(DuotoneColorField, HueFieldGreyFieldAndTheConversion) {
  struct Case {
    int hue, s, v;
    uint32_t colour;
  } cases[] = {{0, 255, 255, 0x0000FF},   {120, 255, 255, 0x00FF00}, {240, 255, 255, 0xFF0000},
               {360, 255, 255, 0x0000FF}, {-60, 255, 255, 0xFF00FF}, {32767, 200, 90, 0x5A5A5A},
               {30, 0, 77, 0x4D4D4D},     {60, 255, 255, 0x00FFFF}};
  for (const Case& c : cases) EXPECT_EQ(HsvToColor(c.hue, c.s, c.v), c.colour) << c.hue << " " << c.s << " " << c.v;

  const std::vector<uint8_t> hues = ColorFieldPixels(200, 100, true);
  EXPECT_EQ(FieldAt(hues, 200, 0, 0), 0xFFFFFFu);   // the top row is white
  EXPECT_EQ(FieldAt(hues, 200, 0, 50), 0x0000FFu);  // the bottom half starts at full red
  EXPECT_LT(FieldAt(hues, 200, 0, 99) & 0xFF, 8u);  // towards black
  const std::vector<uint8_t> greys = ColorFieldPixels(200, 100, false);
  EXPECT_EQ(FieldAt(greys, 200, 0, 30), 0u);
  EXPECT_EQ(FieldAt(greys, 200, 199, 70), 0xFFFFFFu);

  const std::vector<uint8_t> ramp = DuotoneRampRow(3, 3);
  EXPECT_EQ(ramp, (std::vector<uint8_t>{0, 0, 0, 128, 128, 128, 255, 255, 255}));  // 127.5 rounds up
}

}  // namespace
