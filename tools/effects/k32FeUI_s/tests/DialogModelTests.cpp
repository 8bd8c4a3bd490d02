// The parameter dialogs without their windows: ranges, defaults, the
// values that sync or are refused, the refresh rule and the Stylebox titles;
// and the decimal entry's text filter.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "k32FeUI_s/EffectDialogModel.h"
#include "k32FeUI_s/PictureFit.h"

namespace {

using k32feui::EffectDialogModel;
using k32feui::FindDialogSpec;
using Fields = std::vector<int32_t>;

Fields BlockOf(EffectDialogModel& m) {
  Fields f(static_cast<size_t>(m.BlockSize() / 4));
  for (size_t i = 0; i < f.size(); ++i) f[i] = m.Field(static_cast<int>(i));
  return f;
}

TEST(DialogModel, EveryDialogOpensOnValuesInsideItsRanges) {
  ASSERT_EQ(k32feui::DialogSpecs().size(), 26u);  // 25 parameter dialogs and Unsharp Mask
  for (const k32feui::EffectDialogSpec* spec : k32feui::DialogSpecs()) {
    EffectDialogModel m(*spec, nullptr);
    for (int v = 0; v < spec->valueCount; ++v) {
      const auto& value = spec->values[v];
      EXPECT_GE(m.Pending(v), value.min) << spec->index;
      EXPECT_LE(m.Pending(v), value.max) << spec->index;
      // Both ends are taken, one past either end is refused.
      std::vector<std::string> texts;
      for (int w = 0; w < spec->valueCount; ++w) texts.push_back(m.ValueText(w));
      auto text = [&](int n) { return value.tenths ? k32feui::FormatTenths(n) : std::to_string(n); };
      texts[static_cast<size_t>(v)] = text(value.max);
      EXPECT_EQ(m.Validate(texts), -1) << spec->index;
      texts[static_cast<size_t>(v)] = text(value.max + 1);
      EXPECT_EQ(m.Validate(texts), v) << spec->index;
      if (value.min > 0) {
        texts[static_cast<size_t>(v)] = text(value.min - 1);
        EXPECT_EQ(m.Validate(texts), v) << spec->index;
      }
    }
  }
}

TEST(DialogModel, RefusedAndAcceptedValuesByTable) {
  struct Case {
    int effect;
    int value;
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {21, 0, "4", false},  {21, 0, "5", true},    {21, 1, "0", true},   // Tile
      {25, 0, "0", false},  {25, 0, "720", true},  {24, 0, "0", true},   // Whirlpool, Watercolor
      {26, 0, "61", false}, {26, 0, "-3", false},  {26, 0, "2", true},   // Blast
      {11, 0, "0.1", true}, {11, 0, "300", true},  {11, 0, "300.1", false}, {11, 0, "0", false},
      {33, 0, "250", true}, {33, 0, "250.1", false}, {33, 2, "0", true}, {33, 1, "0", false},
      {18, 1, "11", false}, {12, 0, "x", false},   {1, 0, "9", false},
  };
  for (const Case& c : cases) {
    EffectDialogModel m(*FindDialogSpec(c.effect), nullptr);
    EXPECT_EQ(m.TypeValue(c.value, c.text), c.accepted) << c.effect << " " << c.text;
    std::vector<std::string> texts;
    for (int w = 0; w < m.Spec().valueCount; ++w) texts.push_back(m.ValueText(w));
    texts[static_cast<size_t>(c.value)] = c.text;
    EXPECT_EQ(m.Validate(texts) == -1, c.accepted) << c.effect << " " << c.text;
  }
}

TEST(DialogModel, OpeningRulesOfSingleDialogs) {
  // Ripple opens on its own defaults without a caller block.
  EffectDialogModel ripple(*FindDialogSpec(17), nullptr);
  EXPECT_EQ(BlockOf(ripple), (Fields{100, 1, 0}));
  EXPECT_EQ(ripple.ChoiceButton(0), 311);  // centre
  EXPECT_EQ(ripple.ChoiceButton(1), 314);  // medium
  // Motion Blur's -30 degrees is 330, in the caller's block too.
  Fields motion{10, -30, 1, 0};
  EffectDialogModel blur(*FindDialogSpec(13), motion.data());
  EXPECT_EQ(blur.Pending(1), 330);
  EXPECT_EQ(motion[1], 330);
  // Stagger keeps a direction of 0 or 1.
  Fields stagger{2999, 0, 5, 7, 0};
  EXPECT_EQ(EffectDialogModel(*FindDialogSpec(27), stagger.data()).Field(2), 1);
  stagger[2] = -3;
  EXPECT_EQ(EffectDialogModel(*FindDialogSpec(27), stagger.data()).Field(2), 0);
  // Warm: colour 2 is the first button ("Red").
  Fields warm{2, 5};
  EffectDialogModel w(*FindDialogSpec(29), warm.data());
  EXPECT_EQ(w.ChoiceButton(0), 311);
  EXPECT_EQ(w.StyleboxTitle(), "Warm-Red-5");
}

TEST(DialogModel, SquareMosaicCellsFollowEachOther) {
  Fields block{3, 8, 1};
  EffectDialogModel m(*FindDialogSpec(12), block.data());
  int mirrored = -1;
  ASSERT_TRUE(m.TypeValue(1, "20", &mirrored));
  EXPECT_EQ(mirrored, 0);
  EXPECT_EQ(m.Pending(0), 20);
  ASSERT_TRUE(m.Tick());
  EXPECT_EQ(m.StyleboxTitle(), "Mosaic Blur-20-20");
  // Not square: only the one typed.
  m.SetCheck(false);
  ASSERT_TRUE(m.TypeValue(0, "7", &mirrored));
  EXPECT_EQ(mirrored, -1);
  EXPECT_EQ(m.Pending(1), 20);
}

TEST(DialogModel, PendingValuesRenderOnceOnTheNextTick) {
  Fields block{10, 0};
  EffectDialogModel m(*FindDialogSpec(14), block.data());
  EXPECT_FALSE(m.Tick());
  ASSERT_TRUE(m.TypeValue(0, "12"));
  EXPECT_EQ(m.Field(0), 10);  // nothing rendered before the tick
  EXPECT_TRUE(m.Tick());
  EXPECT_EQ(m.Field(0), 12);
  EXPECT_FALSE(m.Tick());  // once
  // A drag holds typed values back; its end takes the slider's position.
  m.SetDragging(true);
  EXPECT_FALSE(m.TypeValue(0, "30"));
  m.SlideValue(0, 40);
  EXPECT_FALSE(m.Dragging());
  EXPECT_TRUE(m.Tick());
  EXPECT_EQ(m.Field(0), 40);
  // The second word of Pinch is handed back as received.
  EXPECT_EQ(m.Field(1), 0);
}

TEST(DialogModel, LastPreviewDecidesWhetherOkAppliesAgain) {
  Fields block{16, 20, 0, 3};
  EffectDialogModel m(*FindDialogSpec(18), block.data());
  EXPECT_FALSE(m.MatchesPreviewed());  // nothing previewed yet
  m.MarkPreviewed();
  EXPECT_TRUE(m.MatchesPreviewed());
  m.SetCheck(true);  // only the noise reduction changes
  m.Tick();
  EXPECT_FALSE(m.MatchesPreviewed());
}

TEST(DialogModel, StyleboxTitles) {
  struct Case {
    int effect;
    Fields block;
    const char* title;
  };
  const Case cases[] = {
      {0, {0x8010, 1, 25, 0}, "AddNoise-Varied-25"},
      {2, {1}, "Blur-Min"},
      {7, {2, 3, 0x808080}, "Emboss-2-0x808080-3"},
      {11, {3999, 25, 0, 0}, "GaussianBlur-2.5"},
      {13, {10, 230, 3, 0}, "MotionBlur-Object-10-230"},
      {17, {100, 2, 1}, "Ripple-Edge-High-100"},
      {19, {2}, "Sphere-Boundary"},
      {28, {2999, 0, 1, 20, 0}, "Wind-Right-20"},
      {33, {2999, 30, 100, 4}, "UnsharpMask-3-100-4"},
  };
  for (const Case& c : cases) {
    Fields block = c.block;
    EXPECT_EQ(EffectDialogModel(*FindDialogSpec(c.effect), block.data()).StyleboxTitle(), c.title);
  }
}

TEST(DecimalEntry, FilterWhileTyping) {
  struct Case {
    const char* typed;
    double low, high;
    std::optional<std::string> shown;  // nullopt: left as typed
  };
  const Case cases[] = {
      {"0.05", 0.1, 300, "0.1"},  {"2.55", 0.1, 300, "2.5"},  {"250.1", 0.1, 250, "250"},
      {"299.99", 0.1, 300, "299.9"}, {"301", 0.1, 300, "300"}, {"0.0", 0.1, 300, "0.1"},
      {"0.", 0.1, 300, std::nullopt}, {"0", 0.1, 300, std::nullopt}, {"-1", 0.1, 300, "0.1"},
      {"2..", 0.1, 300, "2."},     {"12", 1, 500, std::nullopt}, {"", 0.1, 300, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(k32feui::FilterDecimalText(c.typed, c.low, c.high), c.shown) << c.typed;
}

TEST(DecimalEntry, StepsInTenthsStayInBounds) {
  EXPECT_DOUBLE_EQ(k32feui::StepTenths(25, 1, 0.1, 300), 2.6);
  EXPECT_DOUBLE_EQ(k32feui::StepTenths(1, -1, 0.1, 300), 0.1);
  EXPECT_DOUBLE_EQ(k32feui::StepTenths(3000, 1, 0.1, 300), 300);
  EXPECT_EQ(k32feui::FormatTenths(30), "3");
  EXPECT_EQ(k32feui::FormatTenths(25), "2.5");
}

}  // namespace

namespace {

TEST(PictureFit, PicturesInAFramedBox) {
  // 112 x 112 leaves 100 x 100: a larger picture shrinks with its aspect,
  // a smaller one keeps its size.
  const k32feui::FitResult big = k32feui::FitPictureToBox(112, 112, 400, 300);
  EXPECT_EQ(big.width, 100);
  EXPECT_EQ(big.height, 75);
  EXPECT_DOUBLE_EQ(big.scale, 4.0);
  const k32feui::FitResult small = k32feui::FitPictureToBox(112, 112, 50, 20);
  EXPECT_EQ(small.width, 50);
  EXPECT_EQ(small.height, 20);
  EXPECT_EQ(k32feui::FitSizeKeepAspect(112, 112, 1000, 1).height, 1);  // never 0
}

TEST(PictureFit, DirectionRing) {
  // Button 1 of 8 is at the top, button 3 at the right, button 5 at the bottom.
  const k32feui::DirPoint top = k32feui::DirButtonCentre(1, 8, 30, 30);
  EXPECT_EQ(top.x, 30);
  EXPECT_LT(top.y, 30);
  EXPECT_GT(k32feui::DirButtonCentre(3, 8, 30, 30).x, 30);
  EXPECT_EQ(k32feui::ButtonOfDirection(2, 8), 3);  // value 2 shows the right-hand button
  EXPECT_EQ(k32feui::DirectionOfButton(5), 4);     // the bottom button stores 4
}

}  // namespace
