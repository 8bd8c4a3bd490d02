#pragma once
// Laying a calendar style out on a page and drawing it: every rectangle in
// pixels of the target, the picture fitted, the month grid of the chosen
// year and month, every font at the largest size that fits its box; then the
// background (plain or gradient), the picture (tinted), the texts, the day
// numbers with their grid and the adjacent-month boxes, drawn through a
// wxGraphicsContext (cairo and pango) onto an image, a window or a printer.
// Needs the toolkit, not a display.

#include <array>
#include <string>

#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include "calendar/CalMonth.h"
#include "calendar/CalStyle.h"

// What the page says: texts of the option block and of the resource library.
struct CalTexts {
  std::string year = "2000";
  std::string month = "January";
  std::string caption;
  int monthNumber = 1;
  bool sundayFirst = true;
  std::array<std::string, 7> longNames;   // Sunday first
  std::array<std::string, 7> shortNames;
  std::array<std::string, 12> monthNames;
  // English names, for callers without a resource library.
  static CalTexts English();
};

enum class CalTarget { Preview, Output };

// A style laid out on a page.
struct CalLaidOut {
  CALSTYLE style{};      // rectangles in pixels of the target
  RECT page{};           // the printable rectangle the percentages refer to
  std::array<MONTHLAYOUT, 3> months{};  // grid, previous box, next box
  std::array<std::string, 7> headers;
  std::array<wxFont, CAL_ITEM_COUNT> fonts;
  wxFont gridSmall, prevFont, prevSmall, nextFont, nextSmall;
};

// COLORREF to a toolkit colour.
wxColour CalColour(COLORREF c);
// The font of an item at a character height in pixels.
wxFont MakeCalFont(const CALITEM& item, int pixelHeight);

// Year, month and line styles of the three month layouts.
void SetLayoutMonths(std::array<MONTHLAYOUT, 3>& months, const CALSTYLE& style, const CalTexts& texts);
// Lays out a stored style (percentages) on `page`.
CalLaidOut LayoutCalendarStyle(const CALSTYLE& stored, const RECT& page, const CalTexts& texts,
                               const wxSize& picture, CalTarget target);
// Lays out again a style already in pixels (after an edit): the picture
// frame, the month grids, the header row and every font.
void RelayoutCalendar(CalLaidOut& lay, const CalTexts& texts, const wxSize& picture, CalTarget target);

// The texts, day numbers, grids and boxes.
void DrawCalendarTexts(wxGraphicsContext* gc, const CalLaidOut& lay, const CalTexts& texts);
// Everything: background over the page rectangle (the gradient rendered at
// 1/`gradientScale` of the size and stretched), the picture, the texts.
void DrawCalendarPage(wxGraphicsContext* gc, const CalLaidOut& lay, const CalTexts& texts,
                      const wxImage& picture, int gradientScale = 1);
// The background gradient of a style over a size; an invalid image when the
// gradient cannot be drawn.
wxImage RenderGradientImage(const CALGRADIENT& gradient, int preset, int width, int height);
// The picture stretched to a size and tinted as the style says.
wxImage FitPictureImage(const wxImage& picture, const CALSTYLE& style, int width, int height);

// A page rendered into a new image of the laid-out page's size; with a
// border, a one-pixel black frame (style thumbnails with a plain background).
wxImage RenderCalendarImage(const CalLaidOut& lay, const CalTexts& texts, const wxImage& picture,
                            bool border = false);
