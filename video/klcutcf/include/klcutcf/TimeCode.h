#pragma once
// Time code arithmetic of the trim module: frame counts split into hours,
// minutes, seconds and frames at 30, 29.97 drop-frame, 25 and 24 frames a
// second, their text forms, and the conversion of frame counts between
// rates.

#include <string>

namespace klcutcf {

// Time base codes as the host passes them: 1 = 29.97 (drop-frame numbering),
// 2 = 25, 3 = 24, anything else 30 frames a second.
constexpr int kTimeBase30 = 0;
constexpr int kTimeBase2997 = 1;
constexpr int kTimeBase25 = 2;
constexpr int kTimeBase24 = 3;

// Frames a second of a time base code (30.0, 29.97, 25.0 or 24.0).
double TimeBaseRate(int timeBase);
// Whole frames a second of a time base code (29.97 counts as 30).
int TimeBaseFrames(int timeBase);

// Rounded conversion of a frame number from one rate to another: the integer
// part of (to / from) x n + 0.5.
int ConvertFrame(int n, double fromRate, double toRate);

struct TimeCode {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int frames = 0;
};

// Splits a frame count; at 29.97 the two frame numbers dropped at the start
// of every minute but each tenth are skipped.
TimeCode FramesToTimeCode(int frames, int timeBase);
// Splits at a rate: 29.97 exactly is drop-frame, any other rate counts
// (int)(rate + 0.999) frames a second.
TimeCode SplitFrames(int frames, double rate);
// The frame count of a time code (the inverse of FramesToTimeCode).
int TimeCodeToFrames(const TimeCode& tc, int timeBase);

// "h:mm:ss:ff" ("hh:" with two-digit hours); at 29.97 the frames follow a
// '.' instead of a ':'.
std::string FormatTimeCode(int frames, int timeBase, bool twoDigitHours);

// Rate conversions of frame counts and time units (samples, milliseconds);
// every result is truncated toward zero after a nudge of 1e-6 away from it.
int RescaleFrameCount(int count, double oldRate, double newRate);
int RescaleFrameCountKeepOne(int count, double oldRate, double newRate);
int FramesToTimeUnits(int count, int unitsPerSecond, double rate);
int TimeUnitsToFrames(int units, int unitsPerSecond, double rate);
int TimeUnitsToFramesKeepOne(int units, int unitsPerSecond, double rate);

}  // namespace klcutcf
