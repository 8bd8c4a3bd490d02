/*
 * Checks the main window's pane arithmetic and state without creating a window. The first tests
 * drive one pane model through toggles and mode changes, where each call builds on the state left
 * by the one before, so their order matters. The alternate-line and height tests feed tables of
 * plain numbers to free functions and compare the computed sizes, with -1 standing for a pane that
 * gets no size. The last test covers how refresh requests merge while they wait to be taken.
 */
#include <gtest/gtest.h>

#include "mainframe/PaneLayout.h"

TEST(PaneModel, HidingBothPanesOfTheLeftColumnHidesTheColumn) {
  CPaneModel m;
  BOOL T = 1, P = 1, L = 1;
  // The three flags go in by reference and the model writes them, so the same variables must be
  // carried from one toggle to the next. L follows the left column: it drops to 0 once both panes
  // are off and returns to 1 when either comes back.
  m.ToggleTabContainer(T, P, L);  // tab container off
  EXPECT_FALSE(m.IsTabContainerVisible());
  EXPECT_TRUE(m.IsPreviewVisible());
  m.TogglePreview(T, P, L);  // preview off too: the whole column goes
  EXPECT_TRUE(m.UpperColumnHidden(0));
  EXPECT_EQ(L, 0);
  EXPECT_FALSE(m.IsPreviewVisible());
  // Showing the preview again brings the column back at 200 with only it.
  m.TogglePreview(T, P, L);
  EXPECT_FALSE(m.UpperColumnHidden(0));
  EXPECT_EQ(m.Column0Width(), CPaneModel::kLeftColumnWidth);
  EXPECT_TRUE(m.IsPreviewVisible());
  EXPECT_FALSE(m.IsTabContainerVisible());
  EXPECT_TRUE(m.UpperColumnHidden(1)) << "the middle column stays hidden in mode 0";
  EXPECT_EQ(L, 1);
}

TEST(PaneModel, ShowingTheTabContainerBringsTheColumnBackWithItAlone) {
  CPaneModel m;
  BOOL T = 1, P = 1, L = 1;
  m.TogglePreview(T, P, L);
  // The panes go off in the opposite order to the test above. The toggle that reopens the column
  // must show just its own pane, so the preview stays hidden and P stays 0.
  m.ToggleTabContainer(T, P, L);
  EXPECT_TRUE(m.UpperColumnHidden(0));
  m.ToggleTabContainer(T, P, L);
  EXPECT_TRUE(m.IsTabContainerVisible());
  EXPECT_FALSE(m.IsPreviewVisible());
  EXPECT_EQ(P, 0);
}

TEST(PaneModel, MiddleColumnMode) {
  CPaneModel m;
  m.SetMode(1);
  EXPECT_TRUE(m.IsPreviewVisible());
  BOOL T = 1, P = 1, L = 1;
  // In mode 1 the preview sits in the middle column, leaving the tab container alone on the left.
  // One toggle is therefore enough to hide the left column, where mode 0 needs two.
  m.ToggleTabContainer(T, P, L);  // left column goes
  EXPECT_TRUE(m.UpperColumnHidden(0));
  EXPECT_EQ(L, 0);
  m.TogglePreview(T, P, L);  // preview off: the middle column goes
  EXPECT_TRUE(m.UpperColumnHidden(1));
  m.TogglePreview(T, P, L);  // back on: the left column stays away
  EXPECT_TRUE(m.IsPreviewVisible());
  EXPECT_TRUE(m.UpperColumnHidden(0));
  EXPECT_FALSE(m.IsTabContainerVisible());
}

TEST(PaneModel, PreviewAboveTheFileView) {
  CPaneModel m;
  m.SetMode(2);
  BOOL T = 1, P = 1, L = 1;
  EXPECT_TRUE(m.IsPreviewVisible());
  // In mode 2 the preview is the top row of the right frame, so hiding it hides that row and no
  // column.
  m.TogglePreview(T, P, L);
  EXPECT_TRUE(m.RightRowHidden(0));
  EXPECT_TRUE(m.IsTabContainerVisible()) << "the left column does not depend on the preview here";
  m.ToggleTabContainer(T, P, L);
  m.ToggleTabContainer(T, P, L);
  EXPECT_TRUE(m.IsTabContainerVisible());
  EXPECT_TRUE(m.UpperColumnHidden(1));
}

TEST(PaneModel, SwitchingModesWhileRunning) {
  CPaneModel m;
  m.EnterAlternateMode(true);
  EXPECT_EQ(m.Mode(), 1);
  EXPECT_FALSE(m.UpperColumnHidden(1));
  EXPECT_TRUE(m.LeftRowHidden(1)) << "the left frame holds the placeholder";
  EXPECT_TRUE(m.IsPreviewVisible());
  // From mode 1 straight to mode 2: the middle column goes again.
  m.EnterAlternateMode(false);
  EXPECT_EQ(m.Mode(), 2);
  EXPECT_TRUE(m.UpperColumnHidden(1));
  EXPECT_FALSE(m.RightRowHidden(0));
  EXPECT_TRUE(m.IsPreviewVisible());
  // Back to mode 0: the right frame's top row hides, the left frame gets
  // its preview back.
  m.LeaveAlternateMode();
  // Called after leaving the alternate mode, when the model is back in mode 0 and the preview
  // belongs to the left frame again.
  m.ShowPreviewInLeftFrame();
  EXPECT_EQ(m.Mode(), 0);
  EXPECT_TRUE(m.RightRowHidden(0));
  EXPECT_TRUE(m.UpperColumnHidden(1));
  EXPECT_TRUE(m.IsPreviewVisible());
  EXPECT_TRUE(m.IsTabContainerVisible());
}

TEST(AlternateLines, EnteringSizesThePreviewAndTheFileView) {
  struct Case {
    const char* what;
    AlternateEntry e;
    AlternateLines want;
  } cases[] = {
      {"mode 1, nothing kept", {1, 1000, 1200, false, 200, 80, 1, -1, -1}, {678, -1}},
      {"mode 1, kept sizes", {1, 1000, 1200, false, 200, 80, 1, 300, 400}, {400, 400}},
      {"mode 1, first time: the window rectangle", {1, 160, 1200, true, 200, 80, 1, 300, 400}, {600, 400}},
      {"mode 1, no room left", {1, 500, 500, false, 200, 80, 1, 300, 400}, {20, 400}},
      {"mode 1, preview kept without its file view", {1, 1000, 1200, false, 200, 80, 1, 300, -1}, {678, -1}},
      {"mode 1, tiny window", {1, 50, 50, false, 20, 80, 1, -1, -1}, {1, -1}},
      {"mode 2, nothing kept", {2, 700, 900, false, 200, 80, 1, -1, -1}, {538, -1}},
      {"mode 2, kept sizes", {2, 700, 900, false, 200, 80, 1, 200, 300}, {400, 300}},
      {"mode 2, first time", {2, 100, 900, true, 200, 80, 1, 200, 300}, {600, 300}},
      {"mode 2, kept file view 0", {2, 700, 900, false, 200, 80, 1, 0, 0}, {700, 1}},
  };
  // With a kept file view, the preview gets what remains: mode 1 also subtracts the left column,
  // 1000 - 200 - 400 = 400, while mode 2 gives 700 - 300 = 400. The first-time flag swaps in the
  // second total, so 1200 - 200 - 400 = 600. The kept preview size never comes back itself: 300
  // goes in and 400 comes out. Without room, 500 - 200 - 400 is negative and the result is 20, and
  // a kept file view of 0 is raised to 1.
  for (const Case& c : cases) {
    const AlternateLines got = EnterAlternateLines(c.e);
    EXPECT_EQ(got.preview, c.want.preview) << c.what;
    EXPECT_EQ(got.fileView, c.want.fileView) << c.what;
  }
}

TEST(AlternateLines, SharingKeepsTheFileViewSize) {
  struct Case {
    int total, kept;
    AlternateLines want;
  } cases[] = {{900, 400, {500, 400}}, {300, 400, {1, 400}}, {900, -1, {-1, -1}}, {0, 400, {-1, -1}}};
  // The file view keeps its size and the preview absorbs the change: 900 - 400 = 500. When 300 -
  // 400 goes negative the preview still gets 1. A total of 0 or a kept size of -1 yields -1 for
  // both.
  for (const Case& c : cases) {
    const AlternateLines got = ShareAlternateLines(c.total, c.kept);
    EXPECT_EQ(got.preview, c.want.preview) << c.total << " " << c.kept;
    EXPECT_EQ(got.fileView, c.want.fileView) << c.total << " " << c.kept;
  }
  // The check needs a changed right edge and three unchanged ones, so an identical rectangle does
  // not count as a move.
  const RECT r{10, 20, 300, 400};
  EXPECT_TRUE(OnlyRightEdgeMoved(r, RECT{10, 20, 350, 400}));
  EXPECT_FALSE(OnlyRightEdgeMoved(r, r));
  EXPECT_FALSE(OnlyRightEdgeMoved(r, RECT{15, 20, 350, 400})) << "the sash moved its left edge";
  EXPECT_FALSE(OnlyRightEdgeMoved(r, RECT{10, 20, 350, 450}));
}

TEST(PaneHeights, Table) {
  struct Case {
    int H;
    BOOL slide;
    int tray;
    BOOL preview, tab;
    int alt;
    PaneHeights want;
  } cases[] = {
      {600, 1, 400, 1, 1, 0, {300, 300, 150, 150}},  // the tray takes at most half
      {600, 1, 100, 1, 1, 0, {500, 100, 250, 250}},
      {600, 0, 100, 1, 1, 0, {600, -1, 300, 300}},
      {600, 0, 0, 1, 0, 0, {600, -1, -1, 600}},
      {600, 0, 0, 0, 1, 0, {600, -1, 600, -1}},
      {600, 0, 0, 1, 1, 1, {600, -1, 600, -1}},  // the preview is elsewhere
      {1, 0, 0, 1, 1, 0, {1, -1, 1, 1}},
  };
  // The tray is taken off first, and the rest is split between the visible rows: 600 - 100 = 500,
  // then 250 each. With slide 0 the tray height is ignored. A row without a partner takes the
  // whole upper part, and at height 1 both rows still get 1 instead of half of it.
  for (const Case& c : cases) {
    const PaneHeights h = ComputePaneHeights(c.H, c.slide, c.tray, c.preview, c.tab, c.alt);
    EXPECT_EQ(h.upper, c.want.upper);
    EXPECT_EQ(h.orderPane, c.want.orderPane);
    EXPECT_EQ(h.tabRow, c.want.tabRow);
    EXPECT_EQ(h.previewRow, c.want.previewRow);
  }
}

#include "mainframe/RefreshRequests.h"

TEST(RefreshRequests, WaitingRequestsMergeTheirBits) {
  CRefreshRequests r;
  // Add answers true just for the request that starts the waiting, and false when it joins one
  // already there. Take returns the merged bits and empties the queue.
  EXPECT_TRUE(r.Add(0x1));
  EXPECT_FALSE(r.Add(0x2));
  EXPECT_EQ(r.Take(), 0x3u);
  EXPECT_FALSE(r.Pending());
  // A waiting partial refresh does not absorb a later "everything", and the
  // other way round.
  r.Add(0x1);
  // Zero means "everything", so a plain OR would lose it: 0x1 | 0 is still 0x1. Since Take can
  // return 0 for a real request, Pending is what tells an empty queue apart.
  r.Add(0);
  EXPECT_EQ(r.Take(), 0u);
  r.Add(0);
  r.Add(0x2);
  EXPECT_EQ(r.Take(), 0u);
}
