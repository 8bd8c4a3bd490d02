#include <gtest/gtest.h>

#include "mainframe/PaneLayout.h"

TEST(PaneModel, HidingBothPanesOfTheLeftColumnHidesTheColumn) {
  CPaneModel m;
  BOOL T = 1, P = 1, L = 1;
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
  m.TogglePreview(T, P, L);
  EXPECT_TRUE(m.RightRowHidden(0));
  EXPECT_TRUE(m.IsTabContainerVisible()) << "the left column does not depend on the preview here";
  m.ToggleTabContainer(T, P, L);
  m.ToggleTabContainer(T, P, L);
  EXPECT_TRUE(m.IsTabContainerVisible());
  EXPECT_TRUE(m.UpperColumnHidden(1));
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
  EXPECT_TRUE(r.Add(0x1));
  EXPECT_FALSE(r.Add(0x2));
  EXPECT_EQ(r.Take(), 0x3u);
  EXPECT_FALSE(r.Pending());
  // A waiting partial refresh does not absorb a later "everything", and the
  // other way round.
  r.Add(0x1);
  r.Add(0);
  EXPECT_EQ(r.Take(), 0u);
  r.Add(0);
  r.Add(0x2);
  EXPECT_EQ(r.Take(), 0u);
}
