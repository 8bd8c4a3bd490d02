/*
 * Checks how PlanSegments splits a timeline into copied and encoded segments, with no media file
 * opened. A PieceTimeline answers the planner's position queries, PlanTimeline passes it in with
 * the totals, the threshold and a copy check, and DescribeSegments turns the plan into a short
 * string to compare. The remaining cases call the planner directly with queries that a list of
 * pieces cannot express.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mpegcore/SegmentPlan.h"

using namespace kvmpeg2;

namespace {

// A timeline of pieces: each plays `length` frames of `name` from `in`.
struct Piece {
  // Empty for a piece that has no source file and so has to be encoded.
  std::string name;
  long in;
  long length;
};

struct PieceTimeline {
  std::vector<Piece> pieces;
  long samplesPerFrame = 1920;  // 48 kHz at 25 frames a second

  // Positions are frames for video and samples for sound, so piece bounds are scaled before
  // comparing. With pieces {a, 0, 200} and {a, 300, 200}, frame 250 falls in the second: in is 300
  // + 50 = 350 and out is 500. A position past the last piece returns 0.
  long Answer(bool video, long position, SourceSpan& span) const {
    const long scale = video ? 1 : samplesPerFrame;
    long start = 0;
    for (const Piece& p : pieces) {
      if (position < (start + p.length) * scale) {
        span.name = p.name;
        span.in = p.in * scale + (position - start * scale);
        span.out = (p.in + p.length) * scale;
        return 1;
      }
      start += p.length;
    }
    return 0;
  }
  long Frames() const {
    long n = 0;
    for (const Piece& p : pieces) n += p.length;
    return n;
  }
};

// "C:a@300+200 " is 200 frames copied from frame 300 of a, "E+50 " is 50 encoded ones. The space
// after each segment belongs to the expected strings.
std::string DescribeSegments(const std::vector<Segment>& s) {
  std::string out;
  for (const Segment& g : s)
    out += (g.name.empty() ? "E" : "C:" + g.name + "@" + std::to_string(g.markIn)) + "+" + std::to_string(g.length) + " ";
  return out;
}

bool PlanTimeline(const PieceTimeline& t, SegmentPlan& plan, bool audio = false, double threshold = 0.05,
          const CopyCheck& check = [](bool, const SourceSpan&) { return true; }) {
  PlanInput in;
  in.video = true;
  in.audio = audio;
  in.totalFrames = t.Frames();
  in.totalSamples = t.Frames() * t.samplesPerFrame;
  in.threshold = threshold;
  return PlanSegments(in, [&](bool v, long pos, SourceSpan& s) { return t.Answer(v, pos, s); }, check, plan);
}

}  // namespace

TEST(SegmentPlan, SpansOfTimelines) {
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    bool ok;
    const char* video;
  };
  // A false result still leaves a plan to inspect: three 19-frame pieces merge into one encoded
  // run of 57.
  const Case cases[] = {
      {"an unchanged file is one copy", {{"a", 0, 500}}, true, "C:a@0+500 "},
      {"a cut joins two copies", {{"a", 0, 200}, {"a", 300, 200}}, true, "C:a@0+200 C:a@300+200 "},
      {"a title between copies is encoded", {{"a", 0, 200}, {"", 0, 50}, {"a", 200, 300}}, true,
       "C:a@0+200 E+50 C:a@200+300 "},
      {"19-frame pieces are encoded", {{"a", 0, 19}, {"a", 40, 19}, {"a", 80, 19}}, false, "E+57 "},
      {"a 19-frame piece that continues a copy is kept", {{"a", 0, 100}, {"a", 100, 19}}, true, "C:a@0+119 "},
      {"a short piece of another file is encoded", {{"a", 0, 100}, {"b", 100, 19}, {"a", 119, 100}}, true,
       "C:a@0+100 E+19 C:a@119+100 "},
  };
  for (const Case& c : cases) {
    PieceTimeline t{c.pieces};
    SegmentPlan plan;
    EXPECT_EQ(PlanTimeline(t, plan), c.ok) << c.what;
    EXPECT_EQ(DescribeSegments(plan.video), c.video) << c.what;
  }
}

TEST(SegmentPlan, ThresholdChecksAndBadSpans) {
  // 100 frames copied against 9900 encoded: enough at the default threshold,
  // too little at 5.
  PieceTimeline mostlyNew{{{"a", 0, 100}, {"", 0, 9900}}};
  SegmentPlan plan;
  // As a percentage, 100 against 9900 is about 1, which lies between the two thresholds; as a
  // fraction, 0.01 would already miss 0.05.
  EXPECT_TRUE(PlanTimeline(mostlyNew, plan, false, 0.05));
  EXPECT_EQ(plan.copiedFrames, 100);
  EXPECT_EQ(plan.encodedFrames, 9900);
  EXPECT_FALSE(PlanTimeline(mostlyNew, plan, false, 5));

  // A source the check refuses is encoded, and then nothing is copied.
  PieceTimeline one{{{"a", 0, 300}}};
  EXPECT_FALSE(PlanTimeline(one, plan, false, 0.05, [](bool, const SourceSpan&) { return false; }));
  // The plan object was filled by the calls above, so the exact match also shows that old segments
  // do not stay in it.
  EXPECT_EQ(DescribeSegments(plan.video), "E+300 ");

  // Empty or reversed spans and a stopped query end the attempt.
  for (auto bad : {std::pair<long, long>{10, 10}, {10, 5}, {-1, -1}}) {
    PlanInput in;
    in.audio = false;
    in.totalFrames = 100;
    auto query = [&](bool, long, SourceSpan& s) {
      s = {"a", bad.first, bad.second};
      // The negative pair plays the stopped query by returning 0; the other two return 1 with an
      // end that is not after the start.
      return bad.first < 0 ? 0L : 1L;
    };
    EXPECT_FALSE(PlanSegments(in, query, [](bool, const SourceSpan&) { return true; }, plan));
  }
}

TEST(SegmentPlan, SoundFollowsWithItsFrameSize) {
  PieceTimeline t{{{"a", 0, 500}}};
  SegmentPlan plan;
  ASSERT_TRUE(PlanTimeline(t, plan, true));
  ASSERT_EQ(plan.audio.size(), 1u);
  EXPECT_EQ(plan.audio[0].type, SegmentType::AudioCopy);
  EXPECT_EQ(plan.audio[0].length, 500 * 1920 + 1152);  // one more sound frame

  // A span longer than the timeline is cut to it.
  PlanInput in;
  in.audio = false;
  in.totalFrames = 100;
  auto query = [](bool, long pos, SourceSpan& s) {
    // Every answer reaches 1000 frames past the asked position, while the timeline has only 100.
    s = {"a", pos, pos + 1000};
    return 1L;
  };
  ASSERT_TRUE(PlanSegments(in, query, [](bool, const SourceSpan&) { return true; }, plan));
  EXPECT_EQ(DescribeSegments(plan.video), "C:a@0+100 ");
}
