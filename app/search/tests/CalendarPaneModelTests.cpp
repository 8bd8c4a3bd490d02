// The calendar pane's logic over an album held in memory: the filter it
// puts on the album in each browse mode, what it asks of the main window,
// the jumps between dates with photos and the year field's limits.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "search/CalendarPaneModel.h"

namespace {

using Date = std::tuple<int, int, int>;

// Stands in for the album with a map sorted by date, which lets the date searches walk it in
// order. It records the last filter and the number of filter calls, so a test can also tell when
// none was made.
class FakeAlbum : public IAlbumCalendarSource {
 public:
  std::map<Date, std::vector<std::string>> photos;  // date -> display names
  // Six zeros mean that no date filter is set.
  std::vector<int> filter{0, 0, 0, 0, 0, 0};
  int filterCalls = 0;

  // Returns the month's total and, if counts is given, writes each day's count at index day - 1.
  // Days without photos are not written, so the caller has to clear the array first.
  int GetDayCounts(int year, int month, int* counts, int size) override {
    int total = 0;
    for (const auto& [date, names] : photos) {
      const auto [y, m, d] = date;
      if (y != year || m != month) continue;
      total += static_cast<int>(names.size());
      if (counts && d <= size) counts[d - 1] = static_cast<int>(names.size());
    }
    return total;
  }
  void SetDateFilter(int y1, int m1, int d1, int y2, int m2, int d2) override {
    filter = {y1, m1, d1, y2, m2, d2};
    ++filterCalls;
  }
  // Tuples compare by year, then month, then day, so these two comparisons cover a range across
  // months and years. Both end dates are included.
  std::vector<std::string> GetFilesByDateRange(int y1, int m1, int d1, int y2, int m2, int d2) override {
    std::vector<std::string> out;
    for (const auto& [date, names] : photos)
      if (date >= Date{y1, m1, d1} && date <= Date{y2, m2, d2}) out.insert(out.end(), names.begin(), names.end());
    return out;
  }
  bool FindPreviousDate(int year, int month, int day, int& y, int& m, int& d) override {
    // Walking from the latest date back makes the first strictly earlier one the nearest. Before 2
    // November 2004 that is 17 August 2004.
    for (auto it = photos.rbegin(); it != photos.rend(); ++it) {
      if (it->first < Date{year, month, day}) {
        std::tie(y, m, d) = it->first;
        return true;
      }
    }
    return false;
  }
  bool FindNextDate(int year, int month, int day, int& y, int& m, int& d) override {
    // The map is in ascending order, so the first strictly later date is the nearest.
    for (const auto& [date, names] : photos) {
      if (date > Date{year, month, day}) {
        std::tie(y, m, d) = date;
        return true;
      }
    }
    return false;
  }
  std::string GetRoot() override { return "Album"; }
};

// Collects what the model asks of its host as text lines, so one comparison checks both the calls
// and their order. The other members are the answers the host gives back.
struct Recorder {
  std::vector<std::string> calls;
  int beeps = 0;
  int notices = 0;
  // The saved sort key; the model adds it to 1225, so 3 leads to command 1228.
  int sort = 3;
  std::vector<std::string> list{"a.jpg", "b.jpg", "c.jpg"};
  std::string selectedName = "b.jpg";
};

// The callbacks hold the recorder by reference, so it must outlive the model. album may be null,
// which plays the case of no album.
CalendarPaneHost MakeHost(FakeAlbum* album, Recorder& r) {
  CalendarPaneHost h;
  h.album = [album]() -> IAlbumCalendarSource* { return album; };
  // Sent and posted messages are written differently, so a test notices when one is used in place
  // of the other.
  h.sendMessage = [&r](unsigned msg, unsigned long w) {
    r.calls.push_back("send " + std::to_string(msg) + "," + std::to_string(w));
  };
  h.postMessage = [&r](unsigned msg, unsigned long w) {
    r.calls.push_back("post " + std::to_string(msg) + "," + std::to_string(w));
  };
  h.sendCommand = [&r](unsigned id) { r.calls.push_back("send cmd " + std::to_string(id)); };
  h.postCommand = [&r](unsigned id) { r.calls.push_back("post cmd " + std::to_string(id)); };
  h.getSortType = [&r] { return r.sort; };
  h.selectedOrFirstName = [&r] { return r.selectedName; };
  h.findItem = [&r](const std::string& name) {
    for (size_t i = 0; i < r.list.size(); ++i)
      if (r.list[i] == name) return static_cast<int>(i);
    return -1;
  };
  h.selectListItem = [&r](int index, bool select, bool focus) {
    r.calls.push_back("select " + std::to_string(index) + (select ? " on" : " off") + (focus ? " focus" : ""));
  };
  h.beep = [&r] { ++r.beeps; };
  h.selectionNotice = [&r] { ++r.notices; };
  // A fixed date, March 2005, keeps the tests independent of the clock. The fixture has no photos
  // in that month.
  h.today = [](int& y, int& m) {
    y = 2005;
    m = 3;
  };
  return h;
}

class CalendarPaneModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // August 2004 holds three photos on two days, November 2004 one and May 2001 one. The gaps let
    // the tests tell a jump between months from a step between days.
    album_.photos[{2004, 8, 3}] = {"a.jpg"};
    album_.photos[{2004, 8, 17}] = {"b.jpg", "c.jpg"};
    album_.photos[{2004, 11, 2}] = {"d.jpg"};
    album_.photos[{2001, 5, 9}] = {"e.jpg"};
  }
  FakeAlbum album_;
  Recorder rec_;
};

}  // namespace

TEST_F(CalendarPaneModelTest, ModeZeroFiltersTheMonthOrTheSelectedDay) {
  CCalendarPaneModel model(MakeHost(&album_, rec_));
  model.OnShow(false);  // today (March 2005) has no photos: the latest month with some
  EXPECT_EQ(model.GetAlbumYear(), 2004);
  EXPECT_EQ(model.GetAlbumMonth(), 11);
  // The month argument counts from 0, so 7 is August, while GetAlbumMonth counts from 1 and
  // returns 8.
  model.OnMonthChosen("2004", 7);
  EXPECT_EQ(model.GetAlbumMonth(), 8);
  EXPECT_TRUE(model.Grid().HasPhotos(3));
  EXPECT_TRUE(model.Grid().HasPhotos(17));
  EXPECT_FALSE(model.Grid().HasPhotos(4));
  // No day selected: from day 1 to the last day with photos.
  EXPECT_EQ(album_.filter, (std::vector<int>{2004, 8, 1, 2004, 8, 17}));
  EXPECT_EQ(rec_.calls.back(), "post cmd 1228") << "the list is re-read and sorted by the saved key";
  // Totals are also indexed from 0: one photo on the 3rd and two on the 17th make 3 for August.
  EXPECT_EQ(model.MonthTotals()[7], 3);
  EXPECT_EQ(model.MonthTotals()[10], 1);
  EXPECT_EQ(model.ChartMonth(), 7);

  model.Grid().SelectDay(3);
  model.OnDaySelected();
  EXPECT_EQ(album_.filter, (std::vector<int>{2004, 8, 3, 2004, 8, 3}));
  const int calls = album_.filterCalls;
  model.OnDaySelected();  // nothing changed: no new filter
  EXPECT_EQ(album_.filterCalls, calls);

  // Choosing a month clears the selection.
  model.OnMonthChosen("2004", 10);
  EXPECT_EQ(model.Grid().GetSelectedDay(), 0);
  EXPECT_EQ(album_.filter, (std::vector<int>{2004, 11, 1, 2004, 11, 2}));

  // Hiding the pane lifts the filter, so the album shows all its photos again.
  model.OnHide();
  EXPECT_EQ(album_.filter, (std::vector<int>(6, 0)));
}

TEST_F(CalendarPaneModelTest, ModeOneSortsByDateTakenAndScrollsToTheDay) {
  CCalendarPaneModel model(MakeHost(&album_, rec_));
  model.OnMonthChosen("2004", 7);
  // Drops the calls made by choosing the month, so the comparison below sees only those of the
  // mode change.
  rec_.calls.clear();
  rec_.sort = 4;
  model.OnToggleMode();
  EXPECT_EQ(model.GetBrowseMode(), 1);
  EXPECT_FALSE(model.NoFade());
  EXPECT_EQ(album_.filter, (std::vector<int>(6, 0))) << "the whole album";
  // The list is re-sorted by a sent command, which has finished before the item is looked up
  // again. b.jpg is at index 1, and "off" means that it is shown without being selected.
  EXPECT_EQ(rec_.calls, (std::vector<std::string>{"send 1127,0", "send cmd 1230", "select 1 off"}))
      << "the item that was selected stays in view";

  rec_.calls.clear();
  model.Grid().SelectDay(17);
  model.OnDaySelected();
  // Day 17 holds b.jpg and c.jpg; the first is at index 1 in the recorder's list. In this mode a
  // day scrolls the list and no command is issued.
  EXPECT_EQ(rec_.calls, std::vector<std::string>{"select 1 on"}) << "the day's first photo";

  rec_.calls.clear();
  model.OnToggleMode();
  EXPECT_EQ(model.GetBrowseMode(), 0);
  EXPECT_EQ(rec_.calls.back(), "post cmd 1229") << "the sort that was in effect before mode 1 (1225 + 4)";
  // Back in mode 0 the filter covers the month's range again, 1 to 17, although day 17 was picked
  // in mode 1.
  EXPECT_EQ(album_.filter, (std::vector<int>{2004, 8, 1, 2004, 8, 17}));
}

TEST_F(CalendarPaneModelTest, JumpsBetweenDatesWithPhotosAndYearLimits) {
  CCalendarPaneModel model(MakeHost(&album_, rec_));
  model.OnMonthChosen("2004", 7);
  // A jump leaves the shown month: from August 2004 it goes to 2 November and passes over the days
  // with photos in August itself.
  EXPECT_TRUE(model.GoToNextDate());
  EXPECT_EQ(model.GetAlbumMonth(), 11);
  EXPECT_EQ(model.Grid().GetSelectedDay(), 2);
  EXPECT_FALSE(model.GoToNextDate());
  EXPECT_EQ(rec_.beeps, 1);
  EXPECT_EQ(model.GetAlbumMonth(), 11) << "nothing changes without a later date";
  EXPECT_TRUE(model.GoToPreviousDate());
  EXPECT_EQ(model.GetAlbumMonth(), 8);
  EXPECT_EQ(model.Grid().GetSelectedDay(), 17);
  // Again the month is left: from 17 August the jump skips the 3rd and lands on 9 May 2001.
  EXPECT_TRUE(model.GoToPreviousDate());
  EXPECT_EQ(model.GetAlbumYear(), 2001);
  EXPECT_FALSE(model.GoToPreviousDate());
  EXPECT_EQ(rec_.beeps, 2);

  model.OnMonthChosen("1979", 0);
  EXPECT_EQ(model.GetAlbumYear(), 1980);
  // The spin step is added to the year in the text and the sum is limited: 2037 + 1 stays 2037,
  // while 2037 - 1 gives 2036.
  model.OnSpin("2037", 1);
  EXPECT_EQ(model.GetAlbumYear(), 2037);
  model.OnSpin("2037", -1);
  EXPECT_EQ(model.GetAlbumYear(), 2036);
  // The leading digits read as 20, which is below the range and is raised to 1980.
  model.OnMonthChosen("20x", 0);
  EXPECT_EQ(model.GetAlbumYear(), 1980) << "the digits before anything else";
  model.OnMonthChosen("", 0);
  EXPECT_EQ(model.GetAlbumYear(), 1980) << "an empty year keeps the shown one";
}

// The host returns a null album here. The year stays at its starting value of 2003, a jump fails
// with a beep as it does when no date is found, and hiding the pane must cope without an album to
// reset.
TEST_F(CalendarPaneModelTest, WithoutAnAlbumNothingIsReadOrFiltered) {
  CCalendarPaneModel model(MakeHost(nullptr, rec_));
  model.OnShow(false);
  EXPECT_EQ(model.GetAlbumYear(), 2003);
  model.OnMonthChosen("2004", 7);
  EXPECT_FALSE(model.Grid().HasPhotos(3));
  EXPECT_FALSE(model.GoToNextDate());
  EXPECT_EQ(rec_.beeps, 1);
  model.OnHide();
}
