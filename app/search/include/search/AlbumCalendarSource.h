#pragma once
// What the calendar pane asks of the album database: photos per day, the
// date filter that narrows the album's listing, the files of a day and the
// dates with photos before and after a month. The album source answers
// these; the pane holds only this interface, so it builds and is tested
// without the album's files.

#include <string>
#include <vector>

class IAlbumCalendarSource {
 public:
  virtual ~IAlbumCalendarSource() = default;

  // Photos of each day of the month into counts[0..size-1] (day 1 first);
  // answers the month's total. `counts` may be null for the total alone.
  virtual int GetDayCounts(int year, int month, int* counts, int size) = 0;
  // Narrows the album's listing to the days from the first to the last,
  // both included; all 0 clears the filter.
  virtual void SetDateFilter(int year1, int month1, int day1, int year2, int month2, int day2) = 0;
  // The album's display names of the photos taken in the range, in date order.
  virtual std::vector<std::string> GetFilesByDateRange(int year1, int month1, int day1, int year2, int month2,
                                                       int day2) = 0;
  // The latest date with photos before (year, month, day), the earliest
  // after it; false when there is none.
  virtual bool FindPreviousDate(int year, int month, int day, int& y, int& m, int& d) = 0;
  virtual bool FindNextDate(int year, int month, int day, int& y, int& m, int& d) = 0;
  // The album's root ("" when it has none).
  virtual std::string GetRoot() = 0;
};
