/*
 * Stateless arithmetic behind the answers a save job gives the video library; video rates are x
 * 1000, sound rates are plain samples a second.
 */
#include "vmbvideo/SaveRules.h"

#include <cmath>

#include "K32VIDEO/K32Video.h"
#include "klcutcf/TimeCode.h"

namespace vmbvideo {

namespace {
int64_t TruncateNudged(double value) {
  // The nudge away from zero keeps a quotient such as 2.9999999999 from being cut to 2.
  return static_cast<int64_t>(value < 0 ? value - 1e-6 : value + 1e-6);
}
}  // namespace

bool CanCopyVideo(const VideoStreamShape& source, const VideoStreamShape& output) {
  // The rates are unsigned, so the smaller is taken from the larger to avoid wrapping.
  const uint32_t gap = source.rate > output.rate ? source.rate - output.rate : output.rate - source.rate;
  return source.width == output.width && source.height == output.height && source.bits == output.bits &&
         source.formatIndex == output.formatIndex &&
         KVideoFoldFourCC(source.compression) == KVideoFoldFourCC(output.compression) &&
         gap <= kCopyRateTolerance;
}

int OutputFrameCount(int count, uint32_t sourceRate, uint32_t outputRate) {
  return klcutcf::RescaleFrameCountKeepOne(count, sourceRate * 0.001, outputRate * 0.001);
}

int64_t OutputSampleCount(int frames, uint32_t sourceRate, uint32_t sampleRate) {
  if (sourceRate == 0) return 0;
  // 50 frames at rate 25000 last 2 seconds, which is 88200 samples at 44100.
  return TruncateNudged(double(frames) / (sourceRate * 0.001) * sampleRate);
}

Segment CopySegment(int64_t rangeStart, int64_t rangeEnd, int64_t requested) {
  return Segment{rangeStart + requested, rangeEnd};
}

SoundSpan SourceSoundSpan(int64_t firstRangeSample, int64_t position, int64_t count, uint32_t sourceRate,
                          uint32_t outputRate) {
  if (outputRate == 0) return {firstRangeSample, 0};
  // Multiplying before dividing keeps precision: 1000 output samples at 44100 from a 22050 source
  // need 500 + 2.
  return SoundSpan{firstRangeSample + position * sourceRate / outputRate, count * sourceRate / outputRate + 2};
}

}  // namespace vmbvideo
