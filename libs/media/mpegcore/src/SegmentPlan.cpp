// The segment planner of a re-using write.

#include "mpegcore/SegmentPlan.h"

namespace kvmpeg2 {
namespace {

// How far one stream's plan has come, in frames for video and samples for sound. previous keeps
// the last span as it was decided, with its name emptied when it is to be encoded.
struct StreamState {
  std::vector<Segment>* segments;
  SourceSpan previous;
  bool previousCopied = false;
  long position = 0;
  long sum = 0;
};

long Length(const std::vector<Segment>& s) {
  long n = 0;
  for (const Segment& g : s) n += g.length;
  return n;
}

// One span of one stream; false when the plan must stop.
bool Step(bool video, const PlanInput& in, const SpanQuery& query, const CopyCheck& check, StreamState& st) {
  SourceSpan span;
  if (query(video, st.position, span) < 1) return false;
  // An empty or reversed span would never move the timeline on.
  if (span.out <= span.in) return false;
  const long total = video ? in.totalFrames : in.totalSamples;
  const long sum = Length(*st.segments);
  // A span that overshoots the total by more than one unit is cut. With 100 frames in total, 90
  // planned and a span from 200 to 215, out becomes 210 and the plan ends at 100.
  if (static_cast<unsigned long>(sum + (span.out - span.in)) > static_cast<unsigned long>(total + 1))
    span.out = total + span.in - sum + (video ? 0 : 1);
  if (span.out <= span.in) return false;
  const long length = span.out - span.in;
  const long tolerance = video ? 0 : 1;
  // A copy goes on only when the same source resumes where it stopped; sound may be off by one
  // sample.
  auto continues = [&] {
    const long gap = span.in - st.previous.out;
    return st.previousCopied && st.previous.name == span.name && gap >= -tolerance && gap <= tolerance;
  };
  const bool small = video ? length < kMinVideoCopy : length <= in.sampleRate;
  // From here on an empty name means encode. Sound of up to one second is encoded unless it
  // carries on a copy.
  if (small && !continues()) span.name.clear();
  if (!span.name.empty() && !check(video, span)) span.name.clear();

  std::vector<Segment>& segs = *st.segments;
  const SegmentType copyType = video ? SegmentType::VideoCopy : SegmentType::AudioCopy;
  const SegmentType encodeType = video ? SegmentType::VideoEncode : SegmentType::AudioEncode;
  if (!span.name.empty()) {
    if (continues() && !segs.empty() && segs.back().type == copyType) segs.back().length += length;
    else segs.push_back({st.position, span.in, length, span.name, copyType});
  } else if (segs.empty() || st.previousCopied) {
    // Encoded segments name no source, so neighbouring ones merge even when their spans came from
    // different files.
    segs.push_back({st.position, 0, length, {}, encodeType});
  } else {
    segs.back().length += length;
  }
  st.previousCopied = !span.name.empty();
  st.previous = span;
  st.position += length;
  return true;
}

// Sound counts as finished up to 500 samples short of its total, so 47500 of 48000 will do; video
// needs every frame.
bool Complete(bool video, const PlanInput& in, const std::vector<Segment>& s) {
  if (s.empty()) return false;
  const unsigned long end = static_cast<unsigned long>(s.back().start + s.back().length);
  return video ? end >= static_cast<unsigned long>(in.totalFrames)
               : end + 500 >= static_cast<unsigned long>(in.totalSamples);
}

}  // namespace

// Takes one span per unfinished stream in turn. When it returns false, the plan may still hold the
// segments gathered so far.
bool PlanSegments(const PlanInput& in, const SpanQuery& query, const CopyCheck& check, SegmentPlan& plan) {
  plan = {};
  StreamState v{&plan.video}, a{&plan.audio};
  for (;;) {
    const bool videoDone = !in.video || Complete(true, in, plan.video);
    const bool audioDone = !in.audio || Complete(false, in, plan.audio);
    if (videoDone && audioDone) break;
    if (plan.video.size() >= kMaxSegments || plan.audio.size() >= kMaxSegments) return false;
    if (!videoDone && !Step(true, in, query, check, v)) return false;
    if (!audioDone && !Step(false, in, query, check, a)) return false;
  }
  for (const Segment& s : plan.video)
    (s.type == SegmentType::VideoCopy ? plan.copiedFrames : plan.encodedFrames) += s.length;
  if (!plan.video.empty()) {
    if (plan.copiedFrames == 0) return false;
    // The threshold is a percentage of copied to encoded frames, not to the total: at 50, 40
    // copied against 100 encoded is refused.
    if (plan.encodedFrames > 0 &&
        static_cast<double>(plan.copiedFrames) / plan.encodedFrames < in.threshold * 0.01)
      return false;
  }
  // A lone copied sound span from the same file as the lone picture span
  // takes one more sound frame; elsewhere the frames left over by each span
  // are gathered and given back one frame at a time.
  const long frame = in.audioLayer == 1 ? 384 : in.audioLayer == 0 ? 1536 : 1152;
  if (plan.video.size() == 1 && plan.audio.size() == 1 && !plan.video[0].name.empty() &&
      plan.video[0].name == plan.audio[0].name)
    plan.audio[0].length += frame;
  long remainder = 0;
  for (Segment& s : plan.audio) {
    remainder += s.length % frame;
    // With 1152-sample frames, two spans of 2000 leave 848 each; 1696 exceeds one frame, so the
    // second grows by 1152 and 544 is carried on. Later starts stay where they are.
    if (remainder > frame && plan.audio.size() > 1) {
      s.length += frame;
      remainder -= frame;
    }
  }
  // A plan with video has already shown a copied frame above, so this decides for plans of sound
  // alone.
  bool anyCopy = false;
  for (const Segment& s : plan.video) anyCopy |= s.type == SegmentType::VideoCopy;
  for (const Segment& s : plan.audio) anyCopy |= s.type == SegmentType::AudioCopy;
  return anyCopy;
}

}  // namespace kvmpeg2
