// Writes the calendar's 24 shipped styles, "Calendar.dat": 12 for portrait
// pages and 12 for landscape pages. Run by the build; the file ships beside
// the plug-in.

#include <cstdio>
#include <cstring>

#include "calendar/CalStyle.h"

namespace {

// Clears the item first, so fields not set here, the font handle among them, are zero. The edges
// are percentages of the page, as the mapping to pixels expects.
void Item(CALITEM& item, int l, int t, int r, int b, const char* face, int weight, bool italic,
          COLORREF color) {
  item = CALITEM{};
  item.rc[0] = l, item.rc[1] = t, item.rc[2] = r, item.rc[3] = b;
  item.lfWeight = weight;
  item.lfItalic = italic ? 1 : 0;
  item.lfPitchAndFamily = 0x22;  // variable pitch, Swiss
  std::snprintf(item.lfFaceName, sizeof item.lfFaceName, "%s", face);
  item.crColor = color;
}

// What a portrait style and its landscape twin share; MakeStyle adds the positions.
struct Look {
  const char* face;
  COLORREF back;
  COLORREF text;
  int gradient;  // preset, 0 plain
  int shape;
  int tint;
  int line;
  uint32_t flags;
};

// Colours are COLORREF values, 0x00BBGGRR: 0x800000 is a dark blue, not a red. Rows are picked by
// index, so their order decides which style gets which look and which layout variant.
const Look kLooks[12] = {
    {"DejaVu Sans", 0xFFFFFF, 0x000000, 0, 0, 0, 0, CALSTYLE_CENTRED_DAYS | CALSTYLE_KEEP_ASPECT},
    {"DejaVu Serif", 0xE0F0FF, 0x203060, 1, 0, 0, 1, CALSTYLE_CENTRED_DAYS | CALSTYLE_BOXES},
    {"DejaVu Sans", 0x303030, 0xFFFFFF, 0, 0, 20, 2, CALSTYLE_KEEP_ASPECT | CALSTYLE_CAPTION},
    {"DejaVu Sans Mono", 0xFFF0E0, 0x604020, 2, 0, 0, 3, CALSTYLE_CENTRED_DAYS | CALSTYLE_SHORT_NAMES},
    {"DejaVu Serif", 0xFFFFFF, 0x800000, 3, 2, 0, 4, CALSTYLE_CENTRED_DAYS | CALSTYLE_BOXES},
    {"DejaVu Sans", 0xC0FFC0, 0x004000, 0, 0, 36, 5, CALSTYLE_CENTRED_DAYS},
    {"DejaVu Sans", 0xFFFFFF, 0x000080, 4, 1, 0, 0, CALSTYLE_KEEP_ASPECT | CALSTYLE_BOXES},
    {"DejaVu Serif", 0xF0F0F0, 0x404040, 0, 0, 52, 1, CALSTYLE_CENTRED_DAYS | CALSTYLE_CAPTION},
    {"DejaVu Sans Mono", 0xFFFFE0, 0x006060, 1, 2, 0, 2, CALSTYLE_SHORT_NAMES | CALSTYLE_KEEP_ASPECT},
    {"DejaVu Sans", 0x000040, 0xFFFFFF, 2, 0, 0, 3, CALSTYLE_CENTRED_DAYS},
    {"DejaVu Serif", 0xFFFFFF, 0x000000, 0, 0, 0, 0, CALSTYLE_CENTRED_DAYS | CALSTYLE_BOXES | CALSTYLE_KEEP_ASPECT},
    {"DejaVu Sans", 0xE0E0FF, 0x400040, 3, 1, 0, 4, CALSTYLE_CENTRED_DAYS | CALSTYLE_SHORT_NAMES},
};

// Index 0..11 gives portrait and 12..23 landscape: 13 takes kLooks[1] and is named "Landscape 2".
CALSTYLE MakeStyle(int index) {
  const bool portrait = index < CAL_SET_SIZE;
  const Look& look = kLooks[index % CAL_SET_SIZE];
  CALSTYLE s{};
  s.nGridLine = static_cast<uint8_t>(look.line);
  // Both boxes use the line style after the grid's, wrapped to stay in 0..5: a grid style of 5
  // gives (5 + 1) % 6 = 0.
  s.nPrevLine = static_cast<uint8_t>((look.line + 1) % 6);
  s.nNextLine = static_cast<uint8_t>((look.line + 1) % 6);
  s.nTint = static_cast<uint8_t>(look.tint);
  s.nGradient = static_cast<uint8_t>(look.gradient);
  s.dwFlags = look.flags;
  s.crBack = look.back;
  std::snprintf(s.szName, sizeof s.szName, "%s %d", portrait ? "Portrait" : "Landscape", index % 12 + 1);
  // Odd styles get the other arrangement. As 12 is even, a portrait style and its landscape twin
  // agree here.
  const bool alt = (index % 2) == 1;
  if (portrait) {
    // Picture above, month grid below.
    s.rcPicture[0] = 6, s.rcPicture[1] = alt ? 12 : 4, s.rcPicture[2] = 94, s.rcPicture[3] = alt ? 58 : 52;
    Item(s.year, alt ? 70 : 6, alt ? 2 : 54, alt ? 94 : 30, alt ? 10 : 60, look.face, 700, false, look.text);
    Item(s.month, alt ? 6 : 34, alt ? 2 : 54, alt ? 50 : 80, alt ? 10 : 60, look.face, 700, false, look.text);
    Item(s.days, 6, 62, 94, 92, look.face, 400, false, look.text);
    Item(s.prevBox, 6, 93, 24, 99, look.face, 400, false, look.text);
    Item(s.nextBox, 76, 93, 94, 99, look.face, 400, false, look.text);
    // In the even variant the caption shares the band below the grid with the previous box (6..24
    // across). No even row of kLooks sets both CALSTYLE_BOXES and CALSTYLE_CAPTION; a new row that
    // did would make the two overlap.
    Item(s.caption, 6, alt ? 59 : 93, 60, alt ? 62 : 98, look.face, 400, true, look.text);
  } else {
    // Picture on one side, month grid on the other.
    const int pl = alt ? 52 : 4, gl = alt ? 4 : 52;
    // Two columns 44 wide, at 4..48 and 52..96, change places with alt.
    s.rcPicture[0] = pl, s.rcPicture[1] = 6, s.rcPicture[2] = pl + 44, s.rcPicture[3] = 80;
    Item(s.year, gl, 5, gl + 14, 12, look.face, 700, false, look.text);
    Item(s.month, gl + 18, 5, gl + 44, 12, look.face, 700, false, look.text);
    Item(s.days, gl, 18, gl + 44, 80, look.face, 400, false, look.text);
    Item(s.prevBox, gl, 82, gl + 20, 98, look.face, 400, false, look.text);
    Item(s.nextBox, gl + 24, 82, gl + 44, 98, look.face, 400, false, look.text);
    Item(s.caption, pl, 84, pl + 44, 94, look.face, 400, true, look.text);
  }
  // The header row is derived from the grid at layout time.
  s.weekday = s.days;
  s.weekday.lfWeight = 700;
  s.gradient = CalDefaultGradient();
  s.gradient.nShape = look.shape;
  s.gradient.crFirst = look.back;
  s.gradient.crSecond = 0xFFFFFF;
  // Over a white background a second colour of white would give a gradient with no visible change,
  // so a light blue (red 128, green 192, blue 255) takes its place.
  if (look.back == 0xFFFFFF) s.gradient.crSecond = 0xFFC080;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 for wrong usage and 1 for a failed write let the build notice either.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s Calendar.dat\n", argv[0]);
    return 2;
  }
  CalStyleArray styles{};
  // The array position becomes the record number in the file, so portrait styles fill records
  // 0..11.
  for (int i = 0; i < CAL_STYLE_COUNT; ++i) styles[static_cast<size_t>(i)] = MakeStyle(i);
  if (!WriteCalendarStyles(argv[1], styles)) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
