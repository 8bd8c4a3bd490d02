#pragma once
// The arithmetic of writing a video: how many frames and sound samples the
// output gets, when a segment of the source can be copied as it stands, and
// which part of the source a request of the writer stands for.

#include <cstdint>

namespace vmbvideo {

// What the copy decision compares of a video stream.
struct VideoStreamShape {
  int width = 0, height = 0, bits = 0;
  int formatIndex = -1;
  uint32_t compression = 0;  // four-character code
  uint32_t rate = 0;         // frames a second x 1000
};

// Rates (x 1000) this close count as equal for copying.
constexpr uint32_t kCopyRateTolerance = 5;

// True when the source's pictures can go into the output unchanged: same
// size, depth, format and codec (its code compared without letter case) and
// rates within the tolerance.
bool CanCopyVideo(const VideoStreamShape& source, const VideoStreamShape& output);

// A frame count at another rate (x 1000); counts above 0 stay at least 1.
int OutputFrameCount(int count, uint32_t sourceRate, uint32_t outputRate);
// The output sound samples of `frames` source frames at `sourceRate`.
int64_t OutputSampleCount(int frames, uint32_t sourceRate, uint32_t sampleRate);

// The range of source items a copy request covers: from the range start plus
// the requested index up to the range end (exclusive). Empty when first >= end.
struct Segment {
  int64_t first = 0, end = 0;
  bool Empty() const { return first >= end; }
};
Segment CopySegment(int64_t rangeStart, int64_t rangeEnd, int64_t requested);

// The source samples read for `count` output samples starting at output
// sample `position`: position and count scaled by the rates, two more
// samples to feed the converter's filter.
struct SoundSpan {
  int64_t first = 0, count = 0;
};
SoundSpan SourceSoundSpan(int64_t firstRangeSample, int64_t position, int64_t count, uint32_t sourceRate,
                          uint32_t outputRate);

}  // namespace vmbvideo
