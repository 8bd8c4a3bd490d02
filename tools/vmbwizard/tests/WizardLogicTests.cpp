// The task wizard's buttons against a recording host, and its life.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "vmbwizard/WizardLogic.h"

using namespace wizard;

namespace {

// The host's answers for one case, and the queries it was asked.
std::set<int> g_true;
std::vector<int> g_asked;
HWND g_viewer = reinterpret_cast<HWND>(0x1234);

BOOL Host(int query, int* out) {
  g_asked.push_back(query);
  if (query == kQueryViewer && g_true.count(query)) *reinterpret_cast<HWND*>(out) = g_viewer;
  return g_true.count(query) ? TRUE : FALSE;
}

Action Press(int page, int control, std::set<int> answers, bool enabled = true) {
  g_true = std::move(answers);
  g_asked.clear();
  const ButtonSpec* b = FindButton(page, control);
  EXPECT_NE(b, nullptr) << page << "/" << control;
  return b ? Decide(*b, enabled, &Host) : Action{};
}

}  // namespace

TEST(WizardLogic, TaskButtonsPostOrWarnByTheHostsAnswers) {
  const std::set<int> idle{kQueryNoPreview};
  struct Case {
    int page, control;
    std::set<int> answers;
    Action::Kind kind;
    UINT command;
    int warning;
    bool minimise;
  } cases[] = {
      {0, 1014, idle, Action::Post, 10005, 0, false},
      {1, 1017, idle, Action::Post, 10080, 0, false},
      {1, 1021, idle, Action::Warn, 0, kWarnNoFiles, false},
      {1, 1021, {256, 8}, Action::Post, 10081, 0, false},
      {2, 1018, idle, Action::Post, 10011, 0, false},
      {3, 1016, idle, Action::Post, 10726, 0, false},
      // Rotate: the viewer's command in the viewer, else the selection's.
      {4, 1017, {256, 128}, Action::PostToViewer, 11101, 0, false},
      {4, 1017, {256, 1}, Action::Post, 10401, 0, false},
      {4, 1023, idle, Action::Warn, 0, kWarnNoPictures, false},
      {4, 1015, {256, 128, 1}, Action::PostToViewer, 10454, 0, false},
      // Red-eye: a RAW file warns 104, not 100.
      {4, 1016, {256, 128}, Action::PostToViewer, 11113, 0, false},
      {4, 1016, {256, 517, 5}, Action::Warn, 0, kWarnRaw, false},
      {4, 1016, {256, 5}, Action::Post, 10508, 0, false},
      {4, 1016, idle, Action::Warn, 0, kWarnNoPictures, false},
      {5, 1021, idle, Action::Warn, 0, kWarnNoVideo, false},
      {5, 1021, {256, 6}, Action::Post, 10723, 0, false},
      // Printing minimises the wizard first.
      {6, 1023, {256, 1}, Action::Post, 10053, 0, true},
      {6, 1023, idle, Action::Warn, 0, kWarnNoPictures, false},
      {6, 1020, {256, 517}, Action::Warn, 0, kWarnRaw, false},
      {6, 1020, {256, 5}, Action::Post, 10504, 0, false},
      {7, 1021, {256, 3}, Action::Post, 10512, 0, false},
      {8, 1017, idle, Action::Warn, 0, kWarnNoFiles, false},
      {8, 1016, {256, 1}, Action::Post, 10612, 0, false},
      {9, 1021, idle, Action::Post, kMsgFindDuplicates, 0, true},
  };
  for (const Case& c : cases) {
    const Action a = Press(c.page, c.control, c.answers);
    SCOPED_TRACE(testing::Message() << "page " << c.page << " control " << c.control);
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(a.command, c.command);
    EXPECT_EQ(a.warning, c.warning);
    EXPECT_EQ(a.minimise, c.minimise);
    if (a.kind == Action::PostToViewer) {
      EXPECT_EQ(a.viewer, g_viewer);
    }
  }
  EXPECT_TRUE(Press(9, 1017, idle).message);
  EXPECT_FALSE(Press(8, 1017, {256, 8}).message);
}

TEST(WizardLogic, BusyHostPreviewOrNoCallbackDoesNothing) {
  EXPECT_EQ(Press(2, 1017, {256}, false).kind, Action::Nothing);
  EXPECT_TRUE(g_asked.empty());
  EXPECT_EQ(Press(6, 1017, {1}).kind, Action::Nothing);
  EXPECT_EQ(g_asked, std::vector<int>{kQueryNoPreview});
  EXPECT_EQ(Decide(*FindButton(2, 1017), true, nullptr).kind, Action::Nothing);
  // Page buttons ask nothing.
  const Action page = Press(0, 1024, {});
  EXPECT_EQ(page.kind, Action::SwitchPage);
  EXPECT_EQ(page.page, 8);
  EXPECT_TRUE(g_asked.empty());
}

TEST(WizardLogic, AdjustImageButtonsCarryTheirTab) {
  EXPECT_EQ(Press(4, 1019, {256, 1}).startTab, 1);
  const Action viewer = Press(4, 1018, {256, 128});
  EXPECT_EQ(viewer.kind, Action::PostToViewer);
  EXPECT_EQ(viewer.command, 11106u);
  EXPECT_EQ(viewer.startTab, 8);
  EXPECT_EQ(Press(4, 1019, {256}).startTab, 0);  // a warning writes nothing
}

TEST(WizardLogic, EveryStartButtonOpensItsPageAndEveryPageHasButtons) {
  std::set<int> pages;
  for (const ButtonSpec& b : Buttons()) {
    if (b.page == 0 && b.rule == Rule::Page) {
      pages.insert(b.toPage);
      EXPECT_EQ(b.description, Pages()[b.toPage].header);
    }
  }
  EXPECT_EQ(pages, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(WarningText(kWarnShowAtStartOff), 200u);
  EXPECT_EQ(WarningText(kWarnRaw), 300u);
}

TEST(WizardLogic, Lifecycle) {
  using S = WizardLifecycle::Show;
  WizardLifecycle w;
  EXPECT_FALSE(w.Exists());
  EXPECT_EQ(w.Easy(), S::Create);
  EXPECT_EQ(w.Easy(), S::ShowAsIs);
  w.Hidden();
  EXPECT_EQ(w.Current(), WizardLifecycle::State::Hidden);
  EXPECT_TRUE(w.Exists());
  EXPECT_EQ(w.Easy(), S::Reshow);
  w.Hidden();
  w.Destroyed();  // destroying a hidden wizard forgets the re-show
  EXPECT_FALSE(w.Exists());
  EXPECT_EQ(w.Easy(), S::Create);
}

TEST(WizardLogic, ButtonFaceLayout) {
  const struct {
    int w, h, iw, ih, align;
    bool text;
    FaceRect icon, textArea;
  } cases[] = {
      // Above the text: top at a sixth of the free height, the text under
      // the icon's height, 5 pixels in.
      {180, 64, 32, 32, kIconAbove, true, {74, 5, 32, 32}, {5, 35, 170, 29}},
      // No text: centred both ways, whatever the alignment.
      {96, 32, 16, 16, kIconAbove, false, {40, 8, 16, 16}, {}},
      {96, 32, 16, 16, kIconLeft, false, {40, 8, 16, 16}, {}},
      // Beside the text, 3 pixels from its edge.
      {120, 40, 16, 16, kIconLeft, true, {3, 12, 16, 16}, {19, 0, 101, 40}},
      {120, 40, 16, 16, kIconRight, true, {101, 12, 16, 16}, {0, 0, 101, 40}},
      // No icon: the text takes the whole face.
      {120, 40, 0, 0, kIconAbove, true, {}, {0, 0, 120, 40}},
      // A face smaller than its icon keeps sizes from going negative.
      {20, 20, 32, 32, kIconAbove, true, {-6, 0, 32, 32}, {5, 35, 10, 0}},
  };
  for (const auto& c : cases) {
    const FaceLayout f = LayoutFace(c.w, c.h, c.iw, c.ih, c.align, c.text);
    EXPECT_EQ(f.icon, c.icon) << c.w << "x" << c.h << " align " << c.align;
    if (c.text) {
      EXPECT_EQ(f.text, c.textArea) << c.w << "x" << c.h << " align " << c.align;
    }
  }
}

TEST(WizardLogic, ButtonFaceState) {
  EXPECT_EQ(FaceState(false, false, false, false), 1);
  EXPECT_EQ(FaceState(false, false, true, false), 2);
  EXPECT_EQ(FaceState(false, true, true, false), 3);
  EXPECT_EQ(FaceState(true, true, true, true), 4);
  // A close or back button never looks merely normal.
  EXPECT_EQ(FaceState(false, false, false, true), 2);
  EXPECT_EQ(FaceState(false, true, false, true), 3);
}
