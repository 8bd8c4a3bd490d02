#include <gtest/gtest.h>

#include <string>

#include "klcutcf/TimeCode.h"
#include "klcutcf/TimeCodeModel.h"

using namespace klcutcf;

namespace {

std::string Shown(const CTimeCodeModel& m) {
  return std::to_string(m.FieldValue(0)) + ":" + std::to_string(m.FieldValue(1)) + ":" +
         std::to_string(m.FieldValue(2)) + ":" + std::to_string(m.FieldValue(3));
}

}  // namespace

TEST(TimeCodeModel, TypingClampsAndMovesOn) {
  struct Case {
    int timeBase;
    int start;       // shown before typing
    int field;       // where typing starts
    const char* keys;
    const char* shown;
    int current;     // the field after the keys
  } cases[] = {
      {kTimeBase30, 0, 2, "75", "0:0:59:0", 2},   // clamped: stays in the seconds
      {kTimeBase30, 0, 2, "30", "0:0:30:0", 3},   // complete: on to the frames
      {kTimeBase30, 0, 3, "45", "0:0:0:29", 3},   // frames stop at the rate
      {kTimeBase25, 0, 3, "12", "0:0:0:12", 0},   // after the frames back to the hours
      {kTimeBase30, 0, 1, "1234", "0:12:34:0", 3},
      {kTimeBase2997, 0, 1, "0100", "0:1:0:2", 3},  // a dropped frame number becomes 2
  };
  for (const Case& c : cases) {
    CTimeCodeModel m;
    m.SetTimeBase(c.timeBase);
    m.SetValue(c.start);
    m.SetCurrentField(c.field);
    for (const char* k = c.keys; *k; ++k) m.TypeDigit(*k - '0');
    EXPECT_EQ(Shown(m), c.shown) << c.keys;
    EXPECT_EQ(m.CurrentField(), c.current) << c.keys;
  }
}

TEST(TimeCodeModel, TypingStaysWithinTheRange) {
  // 0:00:10:00 to 0:00:59:29 at 30, typing into the field given.
  const auto typed = [](int field, const char* keys) {
    CTimeCodeModel m;
    m.SetLimits(300, 1799);
    m.SetValue(300);
    m.SetCurrentField(field);
    for (const char* k = keys; *k; ++k) m.TypeDigit(*k - '0');
    return m;
  };
  // 50 minutes is past the end: the most the range allows.
  CTimeCodeModel past = typed(CTimeCodeModel::kMinutes, "50");
  EXPECT_EQ(past.FieldValue(CTimeCodeModel::kMinutes), 0);
  EXPECT_EQ(past.CurrentField(), CTimeCodeModel::kMinutes);
  EXPECT_LE(past.GetValue(), 1799);
  // A first digit below the range waits for its partner...
  CTimeCodeModel half = typed(CTimeCodeModel::kSeconds, "2");
  EXPECT_EQ(half.TypedDigit(), 2);
  EXPECT_GE(half.GetValue(), 300);
  EXPECT_TRUE(half.TypeDigit(5));
  EXPECT_EQ(half.GetValue(), 750);
  // ...and a lone 0 below it is taken back at once.
  CTimeCodeModel low = typed(CTimeCodeModel::kSeconds, "0");
  EXPECT_EQ(low.GetValue(), 300);
  EXPECT_EQ(low.TypedDigit(), -1);
}

TEST(TimeCodeModel, StepsCarryAndStopAtTheLimits) {
  struct Case {
    int start;
    int field;
    bool up;
    int steps;
    int value;
  } cases[] = {
      {59 * 30, CTimeCodeModel::kSeconds, true, 1, 60 * 30},     // 0:00:59 up: the next minute
      {60 * 30, CTimeCodeModel::kSeconds, false, 1, 59 * 30},    // and back
      {29, CTimeCodeModel::kFrames, true, 1, 30},                // frames roll into a second
      {3599 * 30, CTimeCodeModel::kMinutes, true, 1, 3659 * 30},  // 0:59:59 up: 1:00:59
      {0, CTimeCodeModel::kSeconds, false, 3, 0},                // nothing below the minimum
  };
  for (const Case& c : cases) {
    CTimeCodeModel m;
    m.SetValue(c.start);
    m.SetCurrentField(c.field);
    for (int i = 0; i < c.steps; ++i) m.Step(c.up);
    EXPECT_EQ(m.GetValue(), c.value) << c.start << (c.up ? " up" : " down");
  }
  // A step that would leave the range moves to a finer field.
  CTimeCodeModel m;
  m.SetLimits(0, 95);
  m.SetValue(70);
  m.SetCurrentField(CTimeCodeModel::kSeconds);
  m.Step(true);
  EXPECT_EQ(m.GetValue(), 71);
  EXPECT_EQ(m.CurrentField(), CTimeCodeModel::kFrames);
  // A value beyond the limits widens them.
  m.SetValue(500);
  EXPECT_EQ(m.Maximum(), 500);
}

TEST(TimeCodeModel, HeldSpinRepeatsOnTheFourthEighthAndEveryTickFromTheNinth) {
  SpinRepeat spin;
  spin.tick = 1;  // the press itself stepped
  std::string steps;
  bool fast = false;
  for (int i = 0; i < 12; ++i) steps += spin.OnTick(&fast) ? 'x' : '.';
  EXPECT_EQ(steps, "..x...xxxxxx");
  EXPECT_TRUE(fast);
  SpinRepeat idle;
  EXPECT_FALSE(idle.OnTick(&fast));
}
