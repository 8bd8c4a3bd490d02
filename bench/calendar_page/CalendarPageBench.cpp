// One calendar page at print size: the layout of a shipped style on the
// printable area of A4 at 360 dpi (2889 x 3959 pixels), its fonts fitted by
// measuring, and the rendering of background (an elliptical gradient from
// the top left corner), a 3000 x 2000 picture scaled and tinted into its
// frame, the texts and the grids into an off-screen image. Prints the time
// a page, layout and rendering apart.
//
//   calendar_page_bench [rounds=5]
//
// Target: under 1.5 s a page. Needs a display for the toolkit's fonts (run
// it under xvfb-run when there is none).

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/image.h>

#include "calendar/CalRender.h"

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "the toolkit cannot start (no display?)\n");
    return 1;
  }
  CalStyleArray styles{};
  if (LoadCalendarStyles(CALENDAR_STYLE_FILE, styles, 2) != CAL_STYLE_COUNT) {
    std::fprintf(stderr, "cannot read %s\n", CALENDAR_STYLE_FILE);
    return 1;
  }
  CALSTYLE style = styles[4];
  style.nGradient = 3;
  style.gradient.nShape = 2;
  style.nTint = 20;
  style.dwFlags |= CALSTYLE_BOXES | CALSTYLE_CAPTION;
  CalTexts texts = CalTexts::English();
  texts.year = "2025";
  texts.month = "March";
  texts.monthNumber = 3;
  texts.caption = "Spring in the hills";
  wxImage picture(3000, 2000);
  unsigned char* p = picture.GetData();
  for (int y = 0; y < 2000; ++y)
    for (int x = 0; x < 3000; ++x, p += 3) {
      p[0] = static_cast<unsigned char>(x / 12);
      p[1] = static_cast<unsigned char>(y / 8);
      p[2] = static_cast<unsigned char>((x ^ y) & 255);
    }
  const RECT page{0, 0, 2889, 3959};
  using clock = std::chrono::steady_clock;
  double layoutSeconds = 0, renderSeconds = 0;
  for (int i = 0; i < rounds; ++i) {
    const auto t0 = clock::now();
    const CalLaidOut lay = LayoutCalendarStyle(style, page, texts, picture.GetSize(), CalTarget::Output);
    const auto t1 = clock::now();
    const wxImage image = RenderCalendarImage(lay, texts, picture);
    const auto t2 = clock::now();
    if (!image.IsOk()) {
      std::fprintf(stderr, "the page could not be rendered\n");
      wxEntryCleanup();
      return 1;
    }
    layoutSeconds += std::chrono::duration<double>(t1 - t0).count();
    renderSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  layoutSeconds /= rounds;
  renderSeconds /= rounds;
  std::printf("page 2889 x 3959, elliptical gradient, %d rounds\n", rounds);
  std::printf("layout           %.3f s\n", layoutSeconds);
  std::printf("render           %.3f s\n", renderSeconds);
  std::printf("time a page      %.3f s   (target under 1.5 s)\n", layoutSeconds + renderSeconds);
  wxEntryCleanup();
  return 0;
}
