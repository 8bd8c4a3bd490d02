/*
 * Checks how the window layout travels through the "Layout" section of the settings store, and
 * what Load makes of missing, broken or extreme values. Values enter the store through Save or
 * directly through Put; Load then reads them against a given screen size. The first test needs a
 * store that holds no layout yet.
 */
#include <gtest/gtest.h>

#include "mainframe/LayoutSettings.h"
#include "settings/SettingsStore.h"

namespace {
// The default rectangle follows from this size: 1600 * 2 / 3 is 1066 and 1200 * 2 / 3 is 800 in
// whole numbers, and centring gives (1600 - 1066) / 2 = 267 and (1200 - 800) / 2 = 200.
constexpr int kScreenW = 1600, kScreenH = 1200;
void Put(const char* name, const char* text) { CSettingsStore().WriteString("Layout", name, text); }
void Put(const char* name, int v) { CSettingsStore().WriteInt("Layout", name, v); }
}  // namespace

TEST(LayoutSettings, DefaultsWithoutAStoredLayout) {
  CLayoutSettings l;
  l.Load(kScreenW, kScreenH);
  EXPECT_EQ(l.ShowTabContainer, 1);
  EXPECT_EQ(l.DispType, 0xFFFF);
  EXPECT_EQ(l.ToolState, 4095);
  EXPECT_EQ(l.ThumbSize.cx, 80);
  // No stored rectangle: two thirds of the screen, centred, maximised.
  EXPECT_EQ(l.FrameRect.left, 267);
  EXPECT_EQ(l.FrameRect.top, 200);
  EXPECT_EQ(l.FrameRect.right, 267 + 1066);
  EXPECT_EQ(l.FrameRect.bottom, 200 + 800);
  EXPECT_EQ(l.Maximized, 1);
}

TEST(LayoutSettings, SaveAndLoadRoundTrip) {
  CLayoutSettings l;
  l.ShowPreview = 0;
  l.FrameRect = RECT{10, 20, 810, 620};
  l.Maximized = 0;
  l.ThumbSize = SIZE{120, 90};
  l.AlternateMode = 2;
  l.AlternateMode2_FileViewHeight = 333;
  l.ReportModeDescColumnWidth = -40;
  // Set to 0 so that the 1 read back can come from the default alone.
  l.LeftColumnShown = 0;
  l.Save();
  CLayoutSettings r;
  r.Load(kScreenW, kScreenH);
  EXPECT_EQ(r.ShowPreview, 0);
  EXPECT_EQ(r.FrameRect.left, 10);
  EXPECT_EQ(r.FrameRect.bottom, 620);
  EXPECT_EQ(r.Maximized, 0);
  EXPECT_EQ(r.ThumbSize.cx, 120);
  EXPECT_EQ(r.ThumbSize.cy, 90);
  EXPECT_EQ(r.AlternateMode, 2);
  EXPECT_EQ(r.AlternateMode2_FileViewHeight, 333);
  EXPECT_EQ(r.ReportModeDescColumnWidth, -40);
  EXPECT_EQ(r.LeftColumnShown, 1) << "the left-column flag is never stored";
  EXPECT_EQ(CSettingsStore().GetString("Layout", "FrameRect"), "10,20,810,620");
  EXPECT_EQ(CSettingsStore().GetString("Layout", "ThumbSize"), "120,90");
}

// The top left corner decides: 1599,1199 is the last point on the screen and stays, though most of
// that rectangle lies outside.
TEST(LayoutSettings, OffScreenRectanglesComeBack) {
  struct Case {
    const char* rect;
    bool replaced;
  } cases[] = {
      {"-50,10,700,500", true}, {"10,-1,700,500", true},   {"1600,10,1900,500", true},
      {"10,1200,700,1500", true}, {"1599,1199,2000,1600", false}, {"0,0,800,600", false},
      {"100,100,100,500", true},  // no width
      {"10,20", true},            // fewer than four numbers
      {"garbage", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rect);
    Put("FrameRect", c.rect);
    // Stored as 0, so a 1 after Load shows that the rectangle was replaced.
    Put("Maximized", 0);
    CLayoutSettings l;
    l.Load(kScreenW, kScreenH);
    EXPECT_EQ(l.Maximized, c.replaced ? 1 : 0);
    if (c.replaced) {
      EXPECT_EQ(l.FrameRect.left, 267);
      EXPECT_EQ(l.FrameRect.top, 200);
    }
  }
}

// A thumbnail width below 64 is raised to 64, while column and pane sizes out of range fall back
// to -1. The edges differ: a column keeps -10000, a pane refuses -5 but keeps 0.
TEST(LayoutSettings, Limits) {
  Put("ThumbSize", "40,200");
  Put("ReportModeNameColumnWidth", 20000);
  Put("IconModeColumnWidth", -10000);
  Put("AlternateMode1_PreviewWidth", -5);
  Put("AlternateMode1_FileViewWidth", 10001);
  Put("AlternateMode2_PreviewHeight", 0);
  CLayoutSettings l;
  l.Load(kScreenW, kScreenH);
  EXPECT_EQ(l.ThumbSize.cx, 64);
  EXPECT_EQ(l.ThumbSize.cy, 200);
  EXPECT_EQ(l.ReportModeNameColumnWidth, -1);
  EXPECT_EQ(l.IconModeColumnWidth, -10000);
  EXPECT_EQ(l.AlternateMode1_PreviewWidth, -1);
  EXPECT_EQ(l.AlternateMode1_FileViewWidth, -1);
  EXPECT_EQ(l.AlternateMode2_PreviewHeight, 0);
}
