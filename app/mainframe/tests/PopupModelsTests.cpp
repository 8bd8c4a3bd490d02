/*
 * Exercises the models behind the popup windows, and the text and layout helpers beside them, with
 * plain numbers and no display. Most tests keep one model and step it through a sequence, so an
 * expectation often depends on the calls above it. The list model must be started before its
 * geometry and keys are used, the date filter remembers what was last applied, and the media
 * layout hands back on leaving what it stored on entering.
 */
#include <gtest/gtest.h>

#include "mainframe/CameraInfoText.h"
#include "mainframe/MediaLayoutState.h"
#include "mainframe/PopupModels.h"

using namespace popup_key;

TEST(PopupList, BoundsAndPlaces) {
  CPopupListModel m;
  m.m_texts = {"a", "b", "c"};
  ASSERT_TRUE(m.Start());
  EXPECT_EQ(m.WindowSize().cx, 200);
  EXPECT_EQ(m.WindowSize().cy, 3 * 50 + 40);
  // Rows are 50 high below a margin of 20, so row 1 starts at 20 + 50 = 70.
  const RECT r = m.RowRect(1);
  EXPECT_EQ(r.top, 70);
  EXPECT_EQ(r.bottom, 120);
  struct {
    int x, y, wantX, wantY;
  } const cases[] = {
      {-1, 100, 412, 289},  // centred on 1024x768 (-1 in either)
      {100, 100, 100, 100},
      {900, 100, 824, 100},  // moved left into the screen
      {100, 700, 100, 578},  // moved up
      {2000, 2000, 824, 578},
  };
  // The window is 200 by 190, so centring gives (1024 - 200) / 2 = 412 and (768 - 190) / 2 = 289.
  // The furthest it may sit is 1024 - 200 = 824 and 768 - 190 = 578.
  for (const auto& c : cases) {
    m.m_x = c.x;
    m.m_y = c.y;
    const POINT p = m.WindowPlace(1024, 768);
    EXPECT_EQ(p.x, c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(p.y, c.wantY) << c.x << "," << c.y;
  }
  // The margins belong to no row, and the right edge is exclusive: x = 199 hits a row while x =
  // 200 misses.
  EXPECT_EQ(m.RowAt(10, 19), -1);
  EXPECT_EQ(m.RowAt(10, 20), 0);
  EXPECT_EQ(m.RowAt(199, 169), 2);
  EXPECT_EQ(m.RowAt(200, 100), -1);
}

TEST(PopupList, RunsKeysMouseAndMeasure) {
  CPopupListModel m;
  EXPECT_FALSE(m.Start());  // no texts: no window
  m.m_texts = {"a", "b", "c"};
  // A starting row beyond the last one falls back to row 0.
  m.m_initialRow = 5;
  ASSERT_TRUE(m.Start());
  EXPECT_EQ(m.CurrentRow(), 0);
  // Movement wraps at both ends: up from row 0 lands on row 2, and right, which steps forward like
  // down, returns to row 0.
  EXPECT_EQ(m.OnKey(kUp, false, false), PopupKeyResult::Moved);
  EXPECT_EQ(m.CurrentRow(), 2);
  EXPECT_EQ(m.OnKey(kRight, false, false), PopupKeyResult::Moved);
  EXPECT_EQ(m.CurrentRow(), 0);
  EXPECT_EQ(m.OnKey(kM, false, true), PopupKeyResult::None);
  EXPECT_EQ(m.OnKey(kM, true, true), PopupKeyResult::CloseCancel);
  EXPECT_EQ(m.OnKey(kReturn, false, false), PopupKeyResult::CloseOk);
  // The mouse resting over a row at the start does not move the highlight.
  EXPECT_FALSE(m.OnMouseMove(10, 130));
  EXPECT_EQ(m.CurrentRow(), 0);
  EXPECT_TRUE(m.OnMouseMove(11, 130));
  EXPECT_EQ(m.CurrentRow(), 2);
  EXPECT_EQ(m.OnClick(10, 5), -1);
  EXPECT_EQ(m.CurrentRow(), 2);
  // A wide text widens every row once.
  m.Measure(300);
  EXPECT_EQ(m.WindowSize().cx, 340);
  EXPECT_EQ(m.RowRect(2).right, 340);
  m.Measure(500);
  EXPECT_EQ(m.WindowSize().cx, 340);
  struct {
    int t, alpha;
  } const alphas[] = {{0, 200}, {50, 100}, {100, 0}, {101, 200}};
  // Alpha is twice the remaining percentage, (100 - 50) * 2 = 100. A value above 100 is treated
  // like 0 and gives 200.
  for (const auto& a : alphas) {
    m.m_transparency = a.t;
    EXPECT_EQ(m.Alpha(), a.alpha) << a.t;
  }
}

TEST(DateNavigator, MonthsStayInTheirRange) {
  // January 1980 and December 2037 are the limits. A step past either answers false and leaves the
  // month unchanged.
  CDateNavigatorModel m(1980, 1);
  EXPECT_FALSE(m.PreviousMonth());
  EXPECT_EQ(m.Year(), 1980);
  EXPECT_TRUE(m.NextMonth());
  EXPECT_EQ(m.Month(), 2);
  m.SetMonth(2037, 12);
  EXPECT_FALSE(m.NextMonth());
  EXPECT_TRUE(m.PreviousMonth());
  m.SetMonth(2000, 12);
  EXPECT_TRUE(m.NextMonth());
  EXPECT_EQ(m.Year(), 2001);
  EXPECT_EQ(m.Month(), 1);
  EXPECT_EQ(CDateNavigatorModel::DaysInMonth(2000, 2), 29);
  EXPECT_EQ(CDateNavigatorModel::DaysInMonth(1900, 2), 28);
  EXPECT_EQ(CDateNavigatorModel::OnKey(kHome), PopupKeyResult::PreviousMonth);
  EXPECT_EQ(CDateNavigatorModel::OnKey(kDown), PopupKeyResult::ToCalendar);
}

TEST(DateNavigator, FilterOnlyWhenSomethingChanged) {
  int counts[31] = {};
  EXPECT_EQ(CDateNavigatorModel::LastMarkedDay(counts), 1);
  AppliedDateFilter applied;
  int first = 0, last = 0;
  AppliedDateFilter now{2020, 5, CDateNavigatorModel::LastMarkedDay(counts), 0};
  // NeedsFilter copies the new state into applied when it answers true, which is why the identical
  // call below answers false. With selectedDay 0 the range runs from day 1 to the last marked day;
  // a chosen day narrows it to that day alone.
  ASSERT_TRUE(CDateNavigatorModel::NeedsFilter(now, applied, first, last));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 1);  // a month without photos: day 1 to day 1
  EXPECT_FALSE(CDateNavigatorModel::NeedsFilter(now, applied, first, last));
  // The counts start at index 0 for day 1, so index 19 marks day 20.
  counts[19] = 4;
  now.lastMarkedDay = CDateNavigatorModel::LastMarkedDay(counts);
  ASSERT_TRUE(CDateNavigatorModel::NeedsFilter(now, applied, first, last));
  EXPECT_EQ(last, 20);
  now.selectedDay = 7;
  ASSERT_TRUE(CDateNavigatorModel::NeedsFilter(now, applied, first, last));
  EXPECT_EQ(first, 7);
  EXPECT_EQ(last, 7);
  EXPECT_FALSE(CDateNavigatorModel::NeedsFilter(now, applied, first, last));
}

TEST(CameraInfo, PlacesFactorsAndText) {
  using namespace camera_info;
  struct {
    int x, y, wantX, wantY;
  } const places[] = {{-20, 100, 0, 0}, {100, -1, 0, 0}, {1025, 10, 0, 0}, {10, 769, 0, 0}, {1024, 768, 1024, 768},
                      {300, 200, 300, 200}};
  // One coordinate outside the screen resets both to 0, and the screen size itself still counts as
  // inside.
  for (const auto& p : places) {
    const POINT got = ClampStoredPosition(p.x, p.y, 1024, 768);
    EXPECT_EQ(got.x, p.wantX) << p.x << "," << p.y;
    EXPECT_EQ(got.y, p.wantY) << p.x << "," << p.y;
  }
  EXPECT_FALSE(MostlyOffDesktop(RECT{100, 100, 400, 500}, 1024, 768));
  // Just a strip remains visible in these three: 10 and 24 of 300 pixels across, then 68 of 400
  // down.
  EXPECT_TRUE(MostlyOffDesktop(RECT{-290, 100, 10, 500}, 1024, 768));
  EXPECT_TRUE(MostlyOffDesktop(RECT{1000, 100, 1300, 500}, 1024, 768));
  EXPECT_TRUE(MostlyOffDesktop(RECT{100, 700, 400, 1100}, 1024, 768));
  // A zero divisor yields the full 200; otherwise the division drops the fraction, 200 / 28 = 7.
  EXPECT_EQ(ZoomFactor(0, 200), 200);
  EXPECT_EQ(ZoomFactor(28, 200), 7);
  // An empty value also drops the space after its label.
  EXPECT_EQ(CopyText({"Make", "Model"}, {"Acme", ""}), "Make Acme\r\nModel\r\n");
  EXPECT_EQ(FormatNumbers("%dx %d mm", 3, 105), "3x 105 mm");
}

TEST(CameraInfo, OnlyWebAddressesOpen) {
  // The scheme is compared without regard to case, something must follow it, and text with spaces
  // is refused.
  EXPECT_TRUE(IsOpenableWebLink("http://example.org/"));
  EXPECT_TRUE(IsOpenableWebLink("HTTPS://example.org/a?b=c"));
  EXPECT_FALSE(IsOpenableWebLink(""));
  EXPECT_FALSE(IsOpenableWebLink("https://"));
  EXPECT_FALSE(IsOpenableWebLink("file:///etc/passwd"));
  EXPECT_FALSE(IsOpenableWebLink("javascript:alert(1)"));
  EXPECT_FALSE(IsOpenableWebLink("http://a b; rm -rf ~"));
  EXPECT_FALSE(IsOpenableWebLink("--help"));
}

TEST(MediaLayout, SwitchingOnAndOffRestoresExactly) {
  FrameViewState normal;
  normal.maximized = false;
  normal.barFlags = 3;
  normal.addressBar = true;
  normal.descBar = true;
  normal.tabContainer = true;
  normal.preview = true;
  normal.alternate1PreviewWidth = 222;
  normal.displayGoUp = 0;
  normal.dispname = 1;
  normal.sortKey = 4;
  normal.shownKinds = 0x5;
  normal.thumbWidth = 96;
  normal.thumbHeight = 72;
  normal.column0 = 250;
  normal.column1 = 300;
  normal.iconView = false;
  normal.orderPane = true;
  normal.tab = 1;
  CMediaLayoutState s;
  FrameViewState media = s.Enter(normal);
  EXPECT_TRUE(media.maximized);
  EXPECT_EQ(media.barFlags, 0);
  EXPECT_EQ(media.shownKinds, -1);
  EXPECT_EQ(media.thumbWidth, kMediaThumbSide);
  EXPECT_EQ(media.dispname, 0);
  EXPECT_EQ(media.displayGoUp, 1);
  EXPECT_TRUE(media.iconView);
  EXPECT_FALSE(media.orderPane || media.tabContainer || media.preview);
  media.column1 = 800;  // the file view fills the window meanwhile
  // The width of 800 set meanwhile is discarded, because Leave restores the stored 300.
  EXPECT_EQ(s.Leave(media), normal);

  // Without a second column before, the one there now stays as it is.
  normal.column1 = -1;
  // The same object is entered again, so this call replaces the stored state. A stored column1 of
  // -1 is the exception to exact restoring: there is no width to return to.
  media = s.Enter(normal);
  media.column1 = 640;
  const FrameViewState back = s.Leave(media);
  EXPECT_EQ(back.column1, 640);
  EXPECT_EQ(back.sortKey, 4);
}
