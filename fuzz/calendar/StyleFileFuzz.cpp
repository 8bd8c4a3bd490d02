// Feeds arbitrary bytes to the style file reader as a whole file, then lays
// every record it read onto a page (rectangles, month grids and their
// rules) and fills a small picture with its gradient. Every rectangle of a
// read record must lie on the page.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "calendar/CalGradient.h"
#include "calendar/CalMonth.h"
#include "calendar/CalStyle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("calendar-fuzz-" + std::to_string(getpid()) + ".dat");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  CalStyleArray styles{};
  const int read = LoadCalendarStyles(file, styles, 2);
  if (read < 0 || read > CAL_STYLE_COUNT) std::abort();
  const RECT page{10, 20, 410, 620};
  std::vector<uint8_t> pixels(40 * 30 * 3);
  for (int i = 0; i < read; ++i) {
    CALSTYLE s = styles[static_cast<size_t>(i)];
    MapStyleToPage(page, s);
    for (int k = 0; k < CAL_ITEM_COUNT; ++k) {
      const CALITEM& item = CalItem(s, k);
      if (item.rc[0] < page.left || item.rc[2] > page.right || item.rc[1] < page.top || item.rc[3] > page.bottom ||
          item.rc[2] < item.rc[0] || item.rc[3] < item.rc[1])
        std::abort();
    }
    MONTHLAYOUT m;
    m.nYear = 1600 + (s.nTint * 37) % 8400;
    m.nMonth = 1 + s.nGradient % 12;
    m.nLineStyle = s.nGridLine;
    LayoutMonthCells(m, (s.dwFlags & 1) != 0, 1, s.days.rc[2] - s.days.rc[0], s.days.rc[3] - s.days.rc[1]);
    GridRules(RECT{s.days.rc[0], s.days.rc[1], s.days.rc[2], s.days.rc[3]}, m, false);
    MonthDayCells(m, true);
    FillGradientPixels(pixels.data(), 40, 30, 40 * 3, 3, s.gradient);
    FillGradientPixels(pixels.data(), 40, 30, 40, 1, s.gradient);
  }
  return 0;
}
