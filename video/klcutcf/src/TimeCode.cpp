/*
 * Converts between frame counts, hours:minutes:seconds:frames, other frame rates and time units.
 * Split does the work for FramesToTimeCode and SplitFrames, and FormatTimeCode prints its result;
 * TimeCodeToFrames is the way back. At 29.97 the time codes are drop frame: two numbers are
 * skipped at the start of each minute except every tenth, while no actual frame is lost.
 */
#include "klcutcf/TimeCode.h"

#include <cstdio>

namespace klcutcf {

namespace {

// One full minute and nine short ones: 1800 + 9 * 1798 = 17982.
constexpr int kDropBlock = 17982;   // frames of ten minutes at 29.97
constexpr int kDropMinute = 1798;   // frames of a minute that drops two numbers
constexpr int kFirstMinute = 1800;  // frames of the tenth minute, which drops none

// The small push away from zero keeps a result such as 2.9999999, meant to be 3, from being cut to
// 2.
int Truncate(double v) { return static_cast<int>(v < 0 ? v - 1e-6 : v + 1e-6); }

TimeCode Split(int frames, int perSecond, bool drop) {
  if (drop) {
    const int blocks = frames / kDropBlock;
    const int rest = frames % kDropBlock;
    int minutes = 10 * blocks;
    // Counts the minute starts passed in this block, so the skipped numbers can be added back.
    // Frame 1799 is still 0:00:59.29; frame 1800 gives one minute, becomes 1802 and reads
    // 0:01:00.02.
    if (rest >= kFirstMinute) minutes += (rest - kFirstMinute) / kDropMinute + 1;
    frames += 2 * minutes - 2 * (minutes / 10);
  }
  TimeCode tc;
  tc.frames = frames % perSecond;
  tc.seconds = frames / perSecond % 60;
  tc.minutes = frames / perSecond / 60 % 60;
  tc.hours = frames / perSecond / 3600;
  return tc;
}

}  // namespace

double TimeBaseRate(int timeBase) {
  switch (timeBase) {
    case kTimeBase2997: return 29.97;
    case kTimeBase25: return 25.0;
    case kTimeBase24: return 24.0;
    default: return 30.0;
  }
}

// Rounds a rate up to the whole number of frames counted in a second: 29.97 gives 30, while 25
// stays 25.
int TimeBaseFrames(int timeBase) { return static_cast<int>(TimeBaseRate(timeBase) + 0.999); }

int ConvertFrame(int n, double fromRate, double toRate) {
  if (!(fromRate > 0)) return n;
  return static_cast<int>(toRate / fromRate * n + 0.5);
}

TimeCode FramesToTimeCode(int frames, int timeBase) {
  return Split(frames < 0 ? 0 : frames, TimeBaseFrames(timeBase), timeBase == kTimeBase2997);
}

TimeCode SplitFrames(int frames, double rate) {
  return Split(frames < 0 ? 0 : frames, static_cast<int>(rate + 0.999), rate == 29.97);
}

int TimeCodeToFrames(const TimeCode& tc, int timeBase) {
  const int r = TimeBaseFrames(timeBase);
  const int m = tc.hours * 60 + tc.minutes;
  int frames = (m * 60 + tc.seconds) * r + tc.frames;
  // Takes the skipped numbers out again: 0:01:00.02 is 1802 - 2 = 1800. The skipped number
  // 0:01:00.00 is not refused and gives 1798, the same as 0:00:59.28.
  if (timeBase == kTimeBase2997) frames -= 2 * m - 2 * (m / 10);
  return frames;
}

std::string FormatTimeCode(int frames, int timeBase, bool twoDigitHours) {
  const TimeCode tc = FramesToTimeCode(frames, timeBase);
  const bool drop = timeBase == kTimeBase2997;
  const char* format = drop ? (twoDigitHours ? "%02d:%02d:%02d.%02d" : "%01d:%02d:%02d.%02d")
                            : (twoDigitHours ? "%02d:%02d:%02d:%02d" : "%01d:%02d:%02d:%02d");
  char text[48];
  std::snprintf(text, sizeof text, format, tc.hours, tc.minutes, tc.seconds, tc.frames);
  return text;
}

int RescaleFrameCount(int count, double oldRate, double newRate) {
  if (count <= 0 || oldRate == newRate || !(oldRate > 0)) return count;
  const double f = newRate / oldRate - 1;
  // When shrinking, the loss is taken from count + 1: 12 frames from 30 to 25 lose 13 / 6, cut to
  // 2, and leave 10. One frame from 30 to 15 loses 1 and leaves 0, which RescaleFrameCountKeepOne
  // turns into 1.
  const int base = f < 0 ? count + 1 : count;
  return count + Truncate(f * base);
}

int RescaleFrameCountKeepOne(int count, double oldRate, double newRate) {
  const int n = RescaleFrameCount(count, oldRate, newRate);
  return count > 0 && n <= 0 ? 1 : n;
}

int FramesToTimeUnits(int count, int unitsPerSecond, double rate) {
  if (!(rate > 0)) return 0;
  return Truncate(count / rate * unitsPerSecond);
}

int TimeUnitsToFrames(int units, int unitsPerSecond, double rate) {
  if (unitsPerSecond <= 0) return 0;
  // Adding almost one unit undoes the cut made by FramesToTimeUnits: at 30 a second one frame is
  // 33 thousandths, and 33.999998 * 30 / 1000 is just above 1, where 33 alone would give 0.
  return Truncate((units + 0.999998) * rate / unitsPerSecond);
}

int TimeUnitsToFramesKeepOne(int units, int unitsPerSecond, double rate) {
  const int n = TimeUnitsToFrames(units, unitsPerSecond, rate);
  return units != 0 && n == 0 ? 1 : n;
}

}  // namespace klcutcf
