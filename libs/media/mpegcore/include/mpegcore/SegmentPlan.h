#pragma once
// The segment planner of a re-using write: the timeline is cut into spans
// that are copied unchanged from a source MPEG file and spans that are
// encoded again, by asking the caller which source span lies under each
// position.

#include <functional>
#include <string>
#include <vector>

namespace kvmpeg2 {

enum class SegmentType { VideoEncode = 6, AudioEncode = 7, VideoCopy = 8, AudioCopy = 9 };

struct Segment {
  long start = 0;   // timeline position
  long markIn = 0;  // source position of a copy
  long length = 0;
  std::string name;  // empty for a span to encode
  SegmentType type = SegmentType::VideoEncode;
};

struct SourceSpan {
  std::string name;
  long in = 0;
  long out = 0;  // exclusive
};

struct PlanInput {
  bool video = true;
  bool audio = true;
  long totalFrames = 0;
  long totalSamples = 0;
  int sampleRate = 48000;
  int audioLayer = 2;       // of the output: gives the sound frame size
  double threshold = 0.05;  // the switch: copied / encoded frames must reach threshold x 0.01
};

// The caller's answer for the source under a timeline position (video or
// sound); an answer below 1 stops the plan.
using SpanQuery = std::function<long(bool video, long position, SourceSpan& span)>;
// Whether a source span may be copied into the output.
using CopyCheck = std::function<bool(bool video, const SourceSpan& span)>;

struct SegmentPlan {
  std::vector<Segment> video;
  std::vector<Segment> audio;
  long copiedFrames = 0;
  long encodedFrames = 0;
};

inline constexpr std::size_t kMaxSegments = 299;
inline constexpr long kMinVideoCopy = 20;

// False when re-use is not possible or not worth it: a stopped query, an
// empty or reversed span, too many segments, too little copied, or nothing
// copied at all. The plain encoder then writes the whole timeline.
bool PlanSegments(const PlanInput& in, const SpanQuery& query, const CopyCheck& check, SegmentPlan& plan);

}  // namespace kvmpeg2
