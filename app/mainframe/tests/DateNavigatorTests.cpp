// The month popup's rules without a window: where it opens, what the keys
// and jumps do over an album's dates, and when the album's filter is
// applied again.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "mainframe/DateNavigator.h"

using namespace popup_key;
using Result = CDateNavigator::KeyResult;

namespace {

// An album whose photos were taken on the given days.
class FakeAlbum : public IPhotoDateSource {
 public:
  // The days are year, month, day. They may come in any order and may repeat, since Pick scans the
  // whole list each time.
  explicit FakeAlbum(std::vector<std::array<int, 3>> days) : days_(std::move(days)) {}
  bool FindPreviousDate(int y, int m, int d, int& oy, int& om, int& od) override {
    // Tuples compare year first, then month, then day, and strictly, so the date asked about is
    // never its own answer. From 15 April 2008 the previous date is the 2nd, although the 15th is
    // listed twice.
    const bool found = Pick([&](const auto& t) { return std::tie(t[0], t[1], t[2]) < std::tie(y, m, d); }, true);
    // On a miss the caller's three values stay as they were, so only the return value tells
    // whether they hold a date.
    if (found) oy = picked_[0], om = picked_[1], od = picked_[2];
    return found;
  }
  bool FindNextDate(int y, int m, int d, int& oy, int& om, int& od) override {
    const bool found = Pick([&](const auto& t) { return std::tie(t[0], t[1], t[2]) > std::tie(y, m, d); }, false);
    if (found) oy = picked_[0], om = picked_[1], od = picked_[2];
    return found;
  }
  void GetDayCounts(int y, int m, int (&counts)[31]) override {
    // Days count from 1 and the array from 0: two photos on 15 April make counts[14] grow by 2.
    // The counts are added to what the caller passed in, so the array has to arrive zeroed.
    for (const auto& t : days_)
      if (t[0] == y && t[1] == m) ++counts[t[2] - 1];
  }
  void SetDateFilter(int y, int m, int first, int last) override { filters.push_back({y, m, first, last}); }
  std::vector<std::array<int, 4>> filters;

 private:
  // Scans every day that matches and leaves the greatest (latest) or the smallest in picked_.
  // After a false return picked_ still holds an earlier call's date and must not be read.
  template <class F>
  bool Pick(F matches, bool latest) {
    bool found = false;
    for (const auto& t : days_) {
      if (!matches(t)) continue;
      // The first match is taken without comparing, because picked_ may be left over from the call
      // before.
      if (!found || (latest ? t > picked_ : t < picked_)) picked_ = t;
      found = true;
    }
    return found;
  }
  std::vector<std::array<int, 3>> days_;
  std::array<int, 3> picked_{};
};

// Two dates in one month, one of them with two photos, and a gap of years before them: enough to
// step within a month, over a repeated day and across years.
const std::vector<std::array<int, 3>> kAlbum{{2004, 11, 21}, {2008, 4, 2}, {2008, 4, 15}, {2008, 4, 15}};

}  // namespace

// Start picks the month and Refresh follows it; together they must apply one filter, not two. With
// today in December 2026 the latest earlier photo is 15 April 2008, so that month opens with days
// 1 to 15. A month without photos gets 1 to 1.
TEST(DateNavigator, OpensOnTheLatestMonthWithPhotosOnce) {
  struct {
    const char* what;
    std::vector<std::array<int, 3>> album;
    int year, month;  // today
    int wantYear, wantMonth;
    std::array<int, 4> wantFilter;
  } const cases[] = {
      {"the latest month before today", kAlbum, 2026, 12, 2008, 4, {2008, 4, 1, 15}},
      {"photos only after today: today's month", kAlbum, 2001, 5, 2001, 5, {2001, 5, 1, 1}},
      {"no photos", {}, 2026, 12, 2026, 12, {2026, 12, 1, 1}},
      {"a photo before 1980 is out of reach", {{1975, 3, 3}}, 2026, 12, 2026, 12, {2026, 12, 1, 1}},
  };
  for (const auto& c : cases) {
    // The navigator is given a plain pointer, so the album is declared first and outlives it.
    FakeAlbum album(c.album);
    CDateNavigator nav(c.year, c.month);
    nav.SetSource(&album);
    int applied = 0;
    nav.m_onFilterApplied = [&] { ++applied; };
    nav.Start();
    nav.Refresh();
    EXPECT_EQ(nav.Model().Year(), c.wantYear) << c.what;
    EXPECT_EQ(nav.Model().Month(), c.wantMonth) << c.what;
    // Stops here if the count is wrong, since back() on an empty list is undefined.
    ASSERT_EQ(album.filters.size(), 1u) << c.what;
    EXPECT_EQ(album.filters.back(), c.wantFilter) << c.what;
    EXPECT_EQ(applied, 1) << c.what;
    // A later run stays where the user left it.
    EXPECT_EQ(nav.OnKey(kEnd), Result::Handled) << c.what;
    // End has moved one month on, for example from April to May 2008, and a second Start must not
    // jump back. Each case ends up before December 2037, where End would have nowhere to go and
    // this check would fail.
    nav.Start();
    EXPECT_NE(std::make_pair(nav.Model().Year(), nav.Model().Month()), std::make_pair(c.wantYear, c.wantMonth))
        << c.what;
  }
}

// Each case starts with a month shown and no day selected. Right then finds the month's own first
// photo day, while Left goes straight to a date before the month: from April 2008 to 21 November
// 2004, not to the 2nd or 15th.
TEST(DateNavigator, KeysStepThroughTheAlbumsDates) {
  struct {
    const char* what;
    int year, month;      // shown before the keys
    std::vector<UINT> keys;
    Result lastResult;
    int wantYear, wantMonth, wantSelected;
    std::array<int, 4> wantFilter;  // the last one applied
  } const cases[] = {
      {"right: the first day with photos", 2008, 4, {kRight}, Result::Handled, 2008, 4, 2, {2008, 4, 2, 2}},
      {"right twice: the next day with photos", 2008, 4, {kRight, kRight}, Result::Handled, 2008, 4, 15,
       {2008, 4, 15, 15}},
      {"right past the last date: nothing", 2008, 4, {kRight, kRight, kRight}, Result::Ineffective, 2008, 4, 15,
       {2008, 4, 15, 15}},
      {"left before the first day: the previous date", 2008, 4, {kLeft}, Result::Handled, 2004, 11, 21,
       {2004, 11, 21, 21}},
      {"up is left, down is right", 2008, 4, {kDown, kDown, kUp}, Result::Handled, 2008, 4, 2, {2008, 4, 2, 2}},
      {"right after the last day: the next date", 2004, 11, {kRight, kRight}, Result::Handled, 2008, 4, 2,
       {2008, 4, 2, 2}},
      {"end: the next month, selection cleared, day 1 to 1 without photos", 2004, 11, {kRight, kEnd},
       Result::Handled, 2004, 12, 0, {2004, 12, 1, 1}},
      {"end over a year", 2007, 12, {kEnd}, Result::Handled, 2008, 1, 0, {2008, 1, 1, 1}},
      {"home: the previous month up to its last photo", 2008, 5, {kHome}, Result::Handled, 2008, 4, 0,
       {2008, 4, 1, 15}},
      {"home at January 1980 does nothing", 1980, 1, {kHome}, Result::Handled, 1980, 1, 0, {1980, 1, 1, 1}},
      {"end at December 2037 does nothing", 2037, 12, {kEnd}, Result::Handled, 2037, 12, 0, {2037, 12, 1, 1}},
      {"return closes with OK", 2008, 4, {kReturn}, Result::CloseOk, 2008, 4, 0, {2008, 4, 1, 15}},
      {"escape cancels", 2008, 4, {kEscape}, Result::CloseCancel, 2008, 4, 0, {2008, 4, 1, 15}},
      {"other keys are not the popup's", 2008, 4, {'A'}, Result::None, 2008, 4, 0, {2008, 4, 1, 15}},
  };
  for (const auto& c : cases) {
    FakeAlbum album(kAlbum);
    CDateNavigator nav(c.year, c.month);
    nav.SetSource(&album);
    // Applies the shown month's filter before any key. Keys that change nothing, such as Return or
    // Escape, are expected to leave this one as the last filter.
    nav.Refresh();
    Result last = Result::None;
    // Only the last key's result is kept: with three Rights in April 2008 the first two select the
    // 2nd and the 15th, and the third is the one checked as Ineffective.
    for (UINT key : c.keys) last = nav.OnKey(key);
    EXPECT_EQ(last, c.lastResult) << c.what;
    EXPECT_EQ(nav.Model().Year(), c.wantYear) << c.what;
    EXPECT_EQ(nav.Model().Month(), c.wantMonth) << c.what;
    EXPECT_EQ(nav.SelectedDay(), c.wantSelected) << c.what;
    ASSERT_FALSE(album.filters.empty()) << c.what;
    EXPECT_EQ(album.filters.back(), c.wantFilter) << c.what;
  }
}

// The count goes up once per real change: 1 for the two Refresh calls, 2 after the 15th is clicked
// twice, 3 after the 3rd, and still 3 after the refused 31st.
TEST(DateNavigator, FilterIsAppliedOnlyOnChange) {
  FakeAlbum album(kAlbum);
  CDateNavigator nav(2008, 4);
  nav.SetSource(&album);
  int applied = 0;
  nav.m_onFilterApplied = [&] { ++applied; };
  nav.Refresh();
  nav.Refresh();
  EXPECT_EQ(applied, 1);
  nav.ClickDay(15);
  nav.ClickDay(15);  // the same day again
  EXPECT_EQ(applied, 2);
  EXPECT_EQ(album.filters.back(), (std::array<int, 4>{2008, 4, 15, 15}));
  nav.ClickDay(3);  // a day without photos can be chosen too
  EXPECT_EQ(album.filters.back(), (std::array<int, 4>{2008, 4, 3, 3}));
  nav.ClickDay(31);  // April has no 31st
  EXPECT_EQ(nav.SelectedDay(), 3);
  EXPECT_EQ(applied, 3);
  // Jumps from the buttons: false when there is nothing further.
  EXPECT_TRUE(nav.JumpToPreviousDate());
  // The jump passes over 2 April, which has a photo and lies before the selected 3rd, and lands on
  // 21 November 2004. The arrow keys differ: from the 15th, Up stops at the 2nd.
  EXPECT_EQ(nav.SelectedDay(), 21);
  EXPECT_FALSE(nav.JumpToPreviousDate());
  EXPECT_EQ(nav.Model().Month(), 11);
  // A date before 1980 or after 2037 is out of reach.
  FakeAlbum far({{1975, 3, 3}, {1981, 2, 2}, {2040, 1, 1}});
  CDateNavigator edge(1981, 2);
  edge.SetSource(&far);
  edge.Refresh();
  EXPECT_EQ(edge.OnKey(kLeft), Result::Ineffective);
  EXPECT_EQ(edge.OnKey(kRight), Result::Handled);  // the 2nd
  EXPECT_EQ(edge.OnKey(kRight), Result::Ineffective);
  // A refused key leaves both the month and the selected day alone.
  EXPECT_EQ(edge.Model().Year(), 1981);
  EXPECT_EQ(edge.SelectedDay(), 2);
  // Without a source nothing is found and nothing breaks.
  CDateNavigator alone(2010, 6);
  alone.Refresh();
  EXPECT_FALSE(alone.JumpToNextDate());
  EXPECT_EQ(alone.OnKey(kLeft), Result::Ineffective);
}

TEST(DateNavigator, TitleNamesTheMonth) {
  CDateNavigator nav(2004, 11);
  const std::string title = nav.Title();
  // rfind with position 0 can match only at the start, so this is a prefix test. The prefix is 5
  // characters long, and the size check below asks for some text after it.
  EXPECT_EQ(title.rfind("2004 ", 0), 0u) << title;
  EXPECT_GT(title.size(), 5u) << title;
}
