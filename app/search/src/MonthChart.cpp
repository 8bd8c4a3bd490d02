/*
 * Computes the scale, bar heights, layout and hit testing for a chart of twelve monthly bars,
 * without drawing anything.
 */
#include "search/MonthChart.h"

#include <algorithm>

namespace {
constexpr int kSmallYear = 450;     // busiest month below this: fixed scale
constexpr int kSmallYearTop = 400;  // ... from 0 to this
constexpr int kAreaTop = 10;        // bars start this far below the top
constexpr int kBelowArea = 22;      // base line and month numbers
}  // namespace

MonthChartScale ComputeMonthChartScale(const std::array<int, 12>& counts) {
  const auto [least, most] = std::minmax_element(counts.begin(), counts.end());
  // Counts from 400 to 449 lie above this fixed top and are drawn at full height.
  if (*most < kSmallYear) return {0, kSmallYearTop};
  return {*least, *most};
}

int MonthBarHeight(int count, MonthChartScale scale, int areaHeight) {
  const int full = std::max(0, areaHeight);
  // Testing the top first also covers a scale whose ends are equal, which would otherwise divide
  // by zero below.
  if (count >= scale.top) return full;
  if (count <= scale.bottom) return count > 0 ? std::min(2, full) : 0;
  const double fraction = static_cast<double>(count - scale.bottom) * full / (scale.top - scale.bottom);
  // On a scale of 0 to 400 and 100 pixels, a count of 200 gives 50, while 1 gives 0.25 and is
  // raised to 2 to stay visible.
  return std::min(std::max(static_cast<int>(fraction), 2), full);
}

MonthChartLayout ComputeMonthChartLayout(int clientWidth, int clientHeight) {
  MonthChartLayout layout;
  const int width = std::max(0, clientWidth);
  layout.barWidth = width / 12;
  layout.leftMargin = (width % 12) / 2;
  layout.areaHeight = std::max(0, clientHeight - kBelowArea);
  return layout;
}

int MonthChartHitTest(const MonthChartLayout& layout, int x, int y) {
  if (layout.barWidth <= 0 || y < kAreaTop || y > layout.areaHeight + kAreaTop) return -1;
  const int offset = x - layout.leftMargin;
  // Must precede the division, which rounds towards zero and would turn a small negative offset
  // into month 0.
  if (offset < 0) return -1;
  const int month = offset / layout.barWidth;
  return month < 12 ? month : -1;
}
