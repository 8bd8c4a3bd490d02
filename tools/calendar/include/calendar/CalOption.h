#pragma once
// The calendar's 180-byte option block, kept by the host between runs, and
// the text of the plug-in's item. Display-free.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct CALENDAROPTION {
  char szYear[6];        // 0: decimal text
  char szMonth[20];      // 6: month name
  char szCaption[100];   // 26: at most 99 characters
  uint8_t reserved126[2];
  int32_t nMonth;        // 128: 1..12
  int32_t reserved132;
  int32_t nStyle;        // 136: 0..23 (24 or more reads as 0)
  int32_t nWallOption1;  // 140: wallpaper option value
  uint32_t hWallMemory;  // 144: a handle in the Windows program; 0 here
  int32_t bPortrait;     // 148: 1 portrait set (styles 0..11), 0 landscape set
  int32_t reserved152;
  int32_t bSundayFirst;  // 156
  int32_t reserved160;
  int32_t bSideBySide;   // 164: the adjacent-month boxes share their top
  int32_t bStacked;      // 168: they share their left edge
  int32_t bFree;         // 172
  int32_t nWallOption2;  // 176
};
#pragma pack(pop)
static_assert(sizeof(CALENDAROPTION) == 180);
static_assert(offsetof(CALENDAROPTION, nMonth) == 128 && offsetof(CALENDAROPTION, nStyle) == 136 &&
              offsetof(CALENDAROPTION, bSundayFirst) == 156 && offsetof(CALENDAROPTION, nWallOption2) == 176);

constexpr int CALENDAR_ERROR_MODULE = 80000;
constexpr int CALENDAR_DESIGNER_MODULE = 80001;
constexpr int CALENDAR_PICTURE_MODULE = 80003;
constexpr int CALENDAR_TEXTS_MODULE = 80011;
constexpr int CALENDAR_DESKTOP_MODULE = 8008;
constexpr int CALENDAR_PRINT_MODULE = 8111;
