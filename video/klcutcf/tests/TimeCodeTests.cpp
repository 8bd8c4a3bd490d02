/*
 * Checks the conversions between frame counts, time code fields, text and other rates. Drop-frame
 * numbering is compared with FFmpeg's strings, and the rest with small tables of fixed results.
 */
#include <gtest/gtest.h>

#include <cstdio>

extern "C" {
#include <libavutil/timecode.h>
}

#include "klcutcf/TimeCode.h"

using namespace klcutcf;

namespace {

// Laid out like FFmpeg's drop-frame string, two digits a field and a semicolon before the frames,
// so the two compare as text.
std::string Fields(const TimeCode& tc) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d;%02d", tc.hours, tc.minutes, tc.seconds, tc.frames);
  return text;
}

}  // namespace

// Drop-frame numbering agrees with FFmpeg's own over the first hour, around
// every minute and ten-minute boundary included, and reads back to the count.
TEST(TimeCode, DropFrameMatchesFfmpeg) {
  AVTimecode tc{};
  ASSERT_EQ(av_timecode_init(&tc, AVRational{30000, 1001}, AV_TIMECODE_FLAG_DROPFRAME, 0, nullptr), 0);
  // 107892 is six ten-minute blocks of 17982 frames. The step of 7 shares no factor with 17982, so
  // each block is sampled at different offsets.
  for (int frames = 0; frames < 107892; frames += 7) {
    char expected[AV_TIMECODE_STR_SIZE];
    av_timecode_make_string(&tc, expected, frames);
    const TimeCode ours = FramesToTimeCode(frames, kTimeBase2997);
    ASSERT_EQ(Fields(ours), expected) << frames;
    ASSERT_EQ(TimeCodeToFrames(ours, kTimeBase2997), frames) << frames;
  }
  // Both sides of the boundaries: 1799 is 00:00:59;29 and 1800 is 00:01:00;02, while 17982 is
  // 00:10:00;00 because a tenth minute drops no numbers.
  for (int frames : {1799, 1800, 17981, 17982, 17983, 19781, 19782}) {
    char expected[AV_TIMECODE_STR_SIZE];
    av_timecode_make_string(&tc, expected, frames);
    EXPECT_EQ(Fields(FramesToTimeCode(frames, kTimeBase2997)), expected) << frames;
  }
}

TEST(TimeCode, Formats) {
  struct Case {
    int frames, timeBase;
    bool twoDigits;
    const char* text;
  } cases[] = {
      {17982, kTimeBase2997, false, "0:10:00.00"},
      {1800, kTimeBase2997, false, "0:01:00.02"},
      {90000, kTimeBase25, false, "1:00:00:00"},
      {90000, kTimeBase25, true, "01:00:00:00"},
      {47, kTimeBase24, false, "0:00:01:23"},
      {59, 7, false, "0:00:01:29"},  // an unknown code counts 30 a second
      {-5, kTimeBase30, false, "0:00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTimeCode(c.frames, c.timeBase, c.twoDigits), c.text) << c.frames;
  EXPECT_EQ(TimeCodeToFrames({0, 1, 0, 2}, kTimeBase2997), 1800);
}

TEST(TimeCode, RateConversions) {
  // 100 * 25 / 30 is 83.33, which gives 83.
  EXPECT_EQ(ConvertFrame(100, 30.0, 25.0), 83);
  EXPECT_EQ(ConvertFrame(99, 29.97, 30.0), 99);
  EXPECT_EQ(RescaleFrameCount(300, 30.0, 25.0), 250);
  EXPECT_EQ(RescaleFrameCount(250, 25.0, 30.0), 300);
  EXPECT_EQ(RescaleFrameCount(0, 25.0, 30.0), 0);
  // A thirtieth of a frame would come to 0; the KeepOne variants hold a non-empty length at 1.
  EXPECT_EQ(RescaleFrameCountKeepOne(1, 30.0, 1.0), 1);
  EXPECT_EQ(FramesToTimeUnits(30, 1000, 30.0), 1000);
  EXPECT_EQ(TimeUnitsToFrames(44100, 44100, 25.0), 25);
  EXPECT_EQ(TimeUnitsToFramesKeepOne(1, 44100, 25.0), 1);
  EXPECT_EQ(TimeUnitsToFrames(0, 44100, 25.0), 0);
}
