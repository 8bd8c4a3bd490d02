#pragma once
// The logic of the month chart beside the calendar: the scale of the
// twelve monthly photo counts, each bar's height and the column each month
// takes, apart from the window that draws them.

#include <array>

struct MonthChartScale {
  int bottom = 0;
  int top = 400;
  bool operator==(const MonthChartScale&) const = default;
};

// Small years (busiest month below 450) are drawn against 0-400, so a few
// photos do not fill a column; larger ones from their least to their
// busiest month.
MonthChartScale ComputeMonthChartScale(const std::array<int, 12>& counts);

// Height of a bar in a bar area `areaHeight` high: full at or above the
// top, nothing for an empty month, at least 2 pixels for any photos.
int MonthBarHeight(int count, MonthChartScale scale, int areaHeight);

struct MonthChartLayout {
  int barWidth = 0;
  int leftMargin = 0;
  int areaHeight = 0;  // bar area; never below 0
};

MonthChartLayout ComputeMonthChartLayout(int clientWidth, int clientHeight);
// The month (0-11) whose bar column holds x, -1 outside every column.
int MonthChartHitTest(const MonthChartLayout& layout, int x, int y);
