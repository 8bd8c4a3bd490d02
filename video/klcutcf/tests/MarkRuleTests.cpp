/*
 * Checks how mark-in and mark-out calls become a flat, ascending list of clip boundaries, which
 * CCutMarks holds and CMarkEditor edits. In that list an even index holds a clip's first frame and
 * the odd index after it the last frame, both inclusive. The tests set a range with Reset, build
 * an editor on the marks, feed it positions and read the list back with Marks(). The same two
 * calls add clips in normal mode and remove frames in cut-out mode, while scene cuts come in
 * through their own calls.
 */
#include <gtest/gtest.h>

#include <vector>

#include "klcutcf/CutMarks.h"

using namespace klcutcf;

namespace {

using Marks = std::vector<int>;

// Marks of a range after the given clips were made by hand, in order.
Marks AfterClips(int start, int end, const std::vector<std::pair<int, int>>& clips) {
  CCutMarks marks;
  marks.Reset(start, end);
  // One editor serves the whole list, so a later pair meets the marks that the earlier pairs left.
  CMarkEditor editor(marks);
  for (auto [in, out] : clips) {
    editor.MarkIn(in);
    editor.MarkOut(out);
  }
  return marks.Marks();
}

// Records what the windows are told.
struct Recorder : CCutMarksListener, CMarkEditorListener {
  std::vector<int> inserted, deleted, selected;
  // Starts at -2 because -1 is what the editor sends to take the marker away; an expected -1 thus
  // proves that a call came.
  int marker = -2;
  bool normalEnabled = true, cutOutEnabled = true;
  int movedTo = -1;
  void OnClipInserted(int k) override { inserted.push_back(k); }
  void OnClipDeleted(int k) override { deleted.push_back(k); }
  void OnClipSelected(int k) override { selected.push_back(k); }
  void ShowPendingMarker(int p) override { marker = p; }
  void EnableNormalMode(bool on) override { normalEnabled = on; }
  void EnableCutOutMode(bool on) override { cutOutEnabled = on; }
  void MoveTo(int p) override { movedTo = p; }
};

}  // namespace

// Touching and overlapping are different cases: 21..30 after 10..20 extends it to 10..30, but
// 15..30 starts inside it and takes its place, so frames 10 to 14 are lost.
TEST(MarkRules, ClipRuleTable) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> clips;
    Marks expected;
  } cases[] = {
      {"one frame widens forward", {{100, 100}}, {100, 101}},
      {"one frame at the range end widens back", {{1000, 1000}}, {999, 1000}},
      {"a reversed pair collapses, then widens", {{300, 200}}, {300, 301}},
      {"a clip directly after joins", {{10, 20}, {21, 30}}, {10, 30}},
      {"a clip directly before joins", {{10, 20}, {0, 9}}, {0, 20}},
      {"a shared boundary joins", {{10, 20}, {20, 30}}, {10, 30}},
      {"an overlap replaces, no union", {{10, 20}, {15, 30}}, {15, 30}},
      {"an overlap of two leaves one", {{10, 20}, {30, 40}, {15, 35}}, {15, 35}},
      {"an overlap of three leaves one", {{10, 20}, {30, 40}, {50, 60}, {5, 70}}, {5, 70}},
      {"inside replaces", {{10, 20}, {12, 18}}, {12, 18}},
      {"after goes second", {{10, 20}, {50, 60}}, {10, 20, 50, 60}},
      {"before goes first", {{50, 60}, {10, 20}}, {10, 20, 50, 60}},
      {"between goes between", {{10, 20}, {50, 60}, {30, 40}}, {10, 20, 30, 40, 50, 60}},
  };
  for (const Case& c : cases) EXPECT_EQ(AfterClips(0, 1000, c.clips), c.expected) << c.what;
}

TEST(MarkRules, PendingMarkOutThenMarkIn) {
  CCutMarks marks;
  marks.Reset(0, 500);
  Recorder rec;
  marks.SetListener(&rec);
  // The recorder is attached twice: the marks report clips inserted and selected, the editor
  // reports the pending marker.
  CMarkEditor editor(marks, &rec);
  editor.MarkOut(80);
  EXPECT_EQ(editor.PendingState(), 2);
  EXPECT_EQ(rec.marker, 80);
  editor.MarkIn(40);
  EXPECT_EQ(editor.PendingState(), 0);
  EXPECT_EQ(rec.marker, -1);
  EXPECT_EQ(marks.Marks(), (Marks{40, 80}));
  EXPECT_EQ(rec.inserted, (std::vector<int>{0}));
  EXPECT_EQ(rec.selected, (std::vector<int>{0}));
  // Both ends count: 80 - 40 + 1 = 41.
  EXPECT_EQ(marks.GetTotalLength(), 41);
  // With no mark further out, the search ends at the range itself, 0 below and 500 above. FindMark
  // answers an index into the flat list, so 80, the clip's end, is 1.
  EXPECT_EQ(marks.PrevMark(40), 0);
  EXPECT_EQ(marks.NextMark(80), 500);
  EXPECT_EQ(marks.FindMark(80), 1);
}

TEST(MarkRules, SceneDetectionKeepsTouchingClipsApart) {
  CCutMarks marks;
  marks.Reset(0, 499);
  CMarkEditor editor(marks);
  marks.SetScanning(true);
  // Cuts at 0, 120 and 300 as the worker sends them: each later cut first
  // closes the open clip one frame before it.
  for (int p : {0, 119, 120, 299, 300}) editor.SceneCut(p);
  // The cut at 300 left a clip open; the end of the scan closes it at 499. Made by hand, 0..119
  // and 120..299 would have joined.
  editor.SceneDone(499);
  marks.SetScanning(false);
  EXPECT_EQ(marks.Marks(), (Marks{0, 119, 120, 299, 300, 499}));
  EXPECT_TRUE(editor.SceneNextIsMarkIn());
  EXPECT_EQ(editor.PendingState(), 0);
}

// With no clips, a removal works on the whole range: taking 30..45 out of 0..100 leaves 0..29 and
// 46..100.
TEST(MarkRules, CutOutTable) {
  struct Case {
    const char* what;
    Marks before;
    std::vector<std::pair<int, int>> removals;
    Marks expected;
  } cases[] = {
      {"from no clips", {}, {{30, 45}}, {0, 29, 46, 100}},
      {"twice", {}, {{30, 45}, {60, 70}}, {0, 29, 46, 59, 71, 100}},
      {"everything", {}, {{0, 100}}, {}},
      {"everything of existing clips", {10, 20, 40, 50}, {{0, 100}}, {}},
      {"the start", {}, {{0, 9}}, {10, 100}},
      {"the end", {}, {{91, 100}}, {0, 90}},
      {"across two clips", {10, 40, 60, 90}, {{30, 70}}, {10, 29, 71, 90}},
      {"inside one clip", {10, 40, 60, 90}, {{20, 30}}, {10, 19, 31, 40, 60, 90}},
      // Frames outside the clips are not kept: removing them changes nothing.
      {"before every clip", {40, 60}, {{10, 20}}, {40, 60}},
      {"after every clip", {40, 60}, {{80, 90}}, {40, 60}},
      {"inside a gap", {10, 20, 40, 50}, {{25, 35}}, {10, 20, 40, 50}},
      {"into an earlier removal", {}, {{30, 45}, {35, 40}}, {0, 29, 46, 100}},
      {"a whole clip", {10, 20, 40, 50}, {{10, 20}}, {40, 50}},
      {"the start of a clip", {10, 20, 40, 50}, {{5, 44}}, {45, 50}},
  };
  for (const Case& c : cases) {
    CCutMarks marks;
    marks.Reset(0, 100);
    CMarkEditor editor(marks);
    for (size_t i = 0; i < c.before.size(); i += 2) {
      editor.MarkIn(c.before[i]);
      editor.MarkOut(c.before[i + 1]);
    }
    // Stops here if the starting clips were not stored as written, for instance because two of
    // them touch and join.
    ASSERT_EQ(marks.Marks(), c.before) << c.what;
    // Switched on only after the starting clips exist, since from here on the same calls remove
    // frames.
    editor.SetCutOutMode(true);
    for (auto [in, out] : c.removals) {
      editor.MarkIn(in);
      editor.MarkOut(out);
    }
    EXPECT_EQ(marks.Marks(), c.expected) << c.what;
    EXPECT_TRUE(editor.IsCutOutMode());
  }
}

TEST(MarkRules, CutOutTellsTheWindows) {
  CCutMarks marks;
  marks.Reset(0, 100);
  Recorder rec;
  CMarkEditor editor(marks, &rec);
  editor.SetCutOutMode(true);
  editor.MarkIn(30);
  EXPECT_FALSE(rec.normalEnabled);
  EXPECT_EQ(rec.marker, 30);
  editor.MarkOut(45);
  EXPECT_TRUE(rec.normalEnabled);
  // 46 is the first frame after the removed 30..45.
  EXPECT_EQ(rec.movedTo, 46);
  // A reversed removal is dropped.
  editor.MarkIn(80);
  // In normal mode a reversed pair would collapse to a short clip; here it leaves the marks alone
  // and only clears the pending marker.
  editor.MarkOut(60);
  EXPECT_EQ(marks.Marks(), (Marks{0, 29, 46, 100}));
  EXPECT_EQ(rec.marker, -1);
  // A mark-out with no mark-in before it removes nothing.
  editor.MarkOut(50);
  EXPECT_EQ(marks.Marks(), (Marks{0, 29, 46, 100}));
}
