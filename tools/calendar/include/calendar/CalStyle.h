#pragma once
// The calendar's style records and its style file "Calendar.dat". A style
// says where each part of a page lies (whole percentages of the page's
// printable rectangle), in which font and colour it is written, how the
// month grid is ruled, how the background is filled and how the picture is
// placed and tinted. The file holds 24 records, 12 for portrait pages and
// 12 for landscape pages, with no header. Display-free.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/WinTypes.h"

// One text item: its rectangle, font attributes and colour (64 bytes).
#pragma pack(push, 1)
struct CALITEM {
  int32_t rc[4];        // 0: left, top, right, bottom
  uint32_t hFont;       // 16: a run-time handle in the Windows program; always 0 here
  int32_t lfWeight;     // 20: 400 normal, 700 bold
  uint8_t lfItalic;     // 24
  uint8_t lfPitchAndFamily;  // 25
  char lfFaceName[34];  // 26: NUL-terminated, at most 31 characters
  uint32_t crColor;     // 60: COLORREF 0x00BBGGRR
};
static_assert(sizeof(CALITEM) == 64);
static_assert(offsetof(CALITEM, crColor) == 60 && offsetof(CALITEM, lfFaceName) == 26);

// The page background gradient (64 bytes).
struct CALGRADIENT {
  uint32_t crFirst;    // 0
  uint32_t crSecond;   // 4
  int32_t x1, y1;      // 8, 12: start point
  int32_t x2, y2;      // 16, 20: end point
  int32_t nShape;      // 24: 0 linear, 1 rectangular, 2 elliptical
  int32_t nModel;      // 28: 0 RGB, 1 HSV with rising hue, 2 HSV with falling hue
  int32_t nReserved;   // 32
  int32_t nStart;      // 36: percentages of the span
  int32_t nMiddle;     // 40
  int32_t nEnd;        // 44
  int32_t nRepeat;     // 48
  int32_t bPaintOutside;  // 52
  int32_t bMirror;     // 56
  int32_t bHardBands;  // 60
};
static_assert(sizeof(CALGRADIENT) == 64);

// One calendar style (564 bytes), the file's record and the designer's
// working form.
struct CALSTYLE {
  uint8_t nGridLine;      // 0: line style of the month grid, 0..5
  uint8_t nPrevLine;      // 1: of the previous-month box
  uint8_t nNextLine;      // 2: of the next-month box
  uint8_t nTint;          // 3: picture tint in percent
  uint8_t nGradient;      // 4: 0 plain background, 1..4 gradient direction
  uint8_t reserved5[3];   // 5
  uint32_t dwFlags;       // 8: CALSTYLE_* below
  uint32_t crBack;        // 12: background colour, also the picture's tint colour
  int32_t rcPicture[4];   // 16: picture frame
  char szName[20];        // 32
  CALITEM year;           // 52
  CALITEM month;          // 116
  CALITEM weekday;        // 180
  CALITEM days;           // 244
  CALITEM prevBox;        // 308
  CALITEM nextBox;        // 372
  CALITEM caption;        // 436
  CALGRADIENT gradient;   // 500
};
#pragma pack(pop)
static_assert(sizeof(CALSTYLE) == 564);
static_assert(offsetof(CALSTYLE, year) == 52 && offsetof(CALSTYLE, caption) == 436 &&
              offsetof(CALSTYLE, gradient) == 500 && offsetof(CALSTYLE, rcPicture) == 16);

constexpr uint32_t CALSTYLE_CENTRED_DAYS = 1;  // days centred, three quarters of the row high
constexpr uint32_t CALSTYLE_SHORT_NAMES = 2;   // weekday header with short names
constexpr uint32_t CALSTYLE_KEEP_ASPECT = 4;   // the picture keeps its aspect in its frame
constexpr uint32_t CALSTYLE_BOXES = 8;         // previous- and next-month boxes shown
constexpr uint32_t CALSTYLE_CAPTION = 16;      // caption shown

constexpr int CAL_STYLE_COUNT = 24;
constexpr int CAL_SET_SIZE = 12;  // 0..11 portrait, 12..23 landscape
constexpr size_t CAL_STYLE_FILE_SIZE = CAL_STYLE_COUNT * sizeof(CALSTYLE);  // 13,536
inline constexpr char CAL_STYLE_FILE[] = "Calendar.dat";

using CalStyleArray = std::array<CALSTYLE, CAL_STYLE_COUNT>;

// The items of a style by number: 0 year, 1 month, 2 weekday header, 3 days,
// 4 previous box, 5 next box, 6 caption.
constexpr int CAL_ITEM_COUNT = 7;
CALITEM& CalItem(CALSTYLE& style, int index);
const CALITEM& CalItem(const CALSTYLE& style, int index);

// Image types that are never tinted (indexed and bi-level pictures).
bool CalNoTintType(int imageType);

// The built-in gradient used when a style has a plain background.
CALGRADIENT CalDefaultGradient();

// Reads the style file into `styles`: the number of whole records read (24
// for a good file), -1 when the file cannot be opened. Records the file does
// not hold keep their contents; a longer file is read for its first 24
// records only. Font handles are cleared and, for image types that are not
// tinted, so is the tint amount. The file comes from outside: rectangles
// are kept within 0..100 percent, texts end inside their fields and the
// tint is at most 100.
int LoadCalendarStyles(const std::filesystem::path& file, CalStyleArray& styles, int imageType);
// Reads record `index` again; false (slot unchanged) when it cannot.
bool ReloadCalendarStyle(const std::filesystem::path& file, int index, CALSTYLE& slot, int imageType);
// Writes all 24 records through a temporary file and a rename.
bool WriteCalendarStyles(const std::filesystem::path& file, const CalStyleArray& styles);

// MulDiv of the Windows API: a * b / c rounded to the nearest, -1 for c = 0.
int CalMulDiv(int a, int b, int c);

// A stored rectangle in percent onto a page rectangle (pixels), and back.
void StylePercentToPage(int32_t rc[4], const RECT& page);
void StylePageToPercent(int32_t rc[4], const RECT& page);
// Copies `in` to `out` and turns the picture frame and the seven items from
// pixels of `page` into percentages.
void StoreStylePercent(const RECT& page, CALSTYLE& out, const CALSTYLE& in);
// The reverse: percentages of the stored style into pixels of `page`.
void MapStyleToPage(const RECT& page, CALSTYLE& style);
