/*
 * Lays a calendar style out on a page and paints it. LayoutCalendarStyle copies the stored style,
 * maps its percentages to page pixels and lets RelayoutCalendar fit the picture frame, the fonts
 * and the month cells. DrawCalendarPage then paints background, picture and texts from that
 * result, and RenderCalendarImage does the same into a bitmap. The drawing functions use the fonts
 * and cells found by the layout, so the layout must come first. Text is measured during layout in
 * one shared context.
 */
#include "calendar/CalRender.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <wx/dcmemory.h>

#include "calendar/CalGradient.h"
#include "calendar/CalPicture.h"

namespace {

constexpr COLORREF kRed = 0x000000FF;

// A context for measuring texts, shared by every layout.
wxGraphicsContext* MeasureContext() {
  // The image is declared before the context drawn on it, so at exit it is destroyed after the
  // context.
  static wxImage image(8, 8);
  static std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
  return gc.get();
}

bool Measure(const CALITEM& item, int height, const std::string& text, int& cx, int& cy) {
  wxGraphicsContext* gc = MeasureContext();
  if (!gc) return false;
  const wxFont font = MakeCalFont(item, height);
  if (!font.IsOk()) return false;
  // The context is shared, so the font left by an earlier measurement must be replaced before each
  // new one.
  gc->SetFont(font, *wxBLACK);
  wxDouble w = 0, h = 0;
  gc->GetTextExtent(wxString::FromUTF8(text), &w, &h);
  cx = static_cast<int>(w + 0.5);
  cy = static_cast<int>(h + 0.5);
  return true;
}

// The font of `item` fitted to the text and box.
wxFont FitFont(const CALITEM& item, const std::string& text, int maxWidth, int maxHeight) {
  // An empty text has nothing to fit and comes back with the height passed as current, here the
  // height of the box.
  const int height = FitFontToBox(
      [&](int h, int& cx, int& cy) { return Measure(item, h, text, cx, cy); }, std::max(maxHeight, 1),
      text, maxWidth, maxHeight);
  return MakeCalFont(item, height);
}

int TextWidth(const CALITEM& item, const wxFont& font, const std::string& text) {
  wxGraphicsContext* gc = MeasureContext();
  // Zero tells RelayoutCalendar that nothing was measured, and it then leaves the item's box as it
  // is.
  if (!gc || !font.IsOk()) return 0;
  gc->SetFont(font, *wxBLACK);
  wxDouble w = 0, h = 0;
  gc->GetTextExtent(wxString::FromUTF8(text), &w, &h);
  (void)item;
  return static_cast<int>(w + 0.5);
}

RECT R(const int32_t rc[4]) { return RECT{rc[0], rc[1], rc[2], rc[3]}; }
int W(const RECT& r) { return r.right - r.left; }
int H(const RECT& r) { return r.bottom - r.top; }

// Index 1 is the previous month, drawn in item 4, and index 2 the next month in item 5.
// DrawMonthBox repeats this mapping, so both must change together.
void LayoutBox(CalLaidOut& lay, int index, const CalTexts& texts) {
  CALITEM& item = CalItem(lay.style, index == 1 ? 4 : 5);
  MONTHLAYOUT& m = lay.months[static_cast<size_t>(index)];
  const RECT r = R(item.rc);
  LayoutMonthCells(m, texts.sundayFirst, 2, W(r), H(r));
  // The samples stand for the longest texts a cell can hold: two digits for a single day and two
  // days with a slash for a folded cell. An eighth of the cell stays free, so a cell 40 wide
  // leaves 35 for the text.
  wxFont font = FitFont(item, "29", m.nCellWidth * 7 / 8, m.nRowHeight * 7 / 8);
  wxFont small = FitFont(item, "29/29", m.nCellWidth * 7 / 8, m.nRowHeight * 7 / 8);
  if (index == 1) {
    lay.prevFont = font;
    lay.prevSmall = small;
  } else {
    lay.nextFont = font;
    lay.nextSmall = small;
  }
}

// With centred set, x is the middle of the text, otherwise its left edge; y is the top edge in
// both cases.
void DrawText(wxGraphicsContext* gc, const wxFont& font, COLORREF color, const std::string& text,
              double x, double y, bool centred) {
  if (!font.IsOk() || text.empty()) return;
  gc->SetFont(font, CalColour(color));
  const wxString s = wxString::FromUTF8(text);
  if (centred) {
    wxDouble w = 0, h = 0;
    gc->GetTextExtent(s, &w, &h);
    x -= w / 2;
  }
  gc->DrawText(s, x, y);
}

void DrawRules(wxGraphicsContext* gc, const RECT& r, const MONTHLAYOUT& m, bool box) {
  const int w = GridPenWidth(r);
  for (const CALRULE& rule : GridRules(r, m, box)) {
    gc->SetPen(wxPen(*wxBLACK, rule.thick ? w : 1));
    gc->StrokeLine(rule.x1, rule.y1, rule.x2, rule.y2);
  }
}

void DrawDayGrid(wxGraphicsContext* gc, const CALITEM& item, const MONTHLAYOUT& m, const wxFont& font,
                 const wxFont& small, bool centred, bool box, bool sundayFirst) {
  const RECT r = R(item.rc);
  // The days start below the weekday row, and in a small month box below the title row as well.
  const int headerRows = box ? 2 : 1;
  for (const CALDAYCELL& cell : MonthDayCells(m, sundayFirst)) {
    // Centred texts get the middle of the cell, others start an eighth of its width in: 40 or 10
    // for a cell 80 wide. Vertically, row 0 of a month box with rows of 24 starts at 2 * 24 + 3 =
    // 51 below the top.
    const double x = r.left + cell.column * m.nCellWidth + (centred ? m.nCellWidth / 2 : m.nCellWidth / 8);
    const double y = r.top + (cell.row + headerRows) * m.nRowHeight + m.nRowHeight / 8;
    DrawText(gc, cell.folded ? small : font, cell.weekend ? kRed : item.crColor, cell.text, x, y, centred);
  }
  // Drawn after the numbers, so the lines stay unbroken where a text touches them.
  DrawRules(gc, r, m, box);
}

void DrawMonthBox(wxGraphicsContext* gc, const CalLaidOut& lay, const CalTexts& texts, int index) {
  const CALITEM& item = CalItem(lay.style, index == 1 ? 4 : 5);
  const MONTHLAYOUT& m = lay.months[static_cast<size_t>(index)];
  const wxFont& font = index == 1 ? lay.prevFont : lay.nextFont;
  const wxFont& small = index == 1 ? lay.prevSmall : lay.nextSmall;
  const RECT r = R(item.rc);
  if (!font.IsOk()) return;
  gc->SetFont(font, *wxBLACK);
  wxDouble tw = 0, th = 0;
  // One height, taken from a weekday name, centres the title and all the initials vertically, so
  // the initials share one line.
  gc->GetTextExtent(wxString::FromUTF8(texts.longNames[0]), &tw, &th);
  gc->SetPen(*wxTRANSPARENT_PEN);
  gc->SetBrush(*wxBLACK_BRUSH);
  // The black title band stops a twentieth short of the row, which leaves a gap above the weekday
  // initials.
  gc->DrawRectangle(r.left, r.top, W(r), m.nRowHeight * 19 / 20);
  // The clamp keeps the table lookup in range; the number in front of the name is printed as it
  // is.
  const std::string title =
      std::to_string(m.nMonth) + " " + texts.monthNames[static_cast<size_t>(std::clamp(m.nMonth, 1, 12) - 1)];
  DrawText(gc, font, 0x00FFFFFF, title, r.left + W(r) / 2.0, r.top + (m.nRowHeight - th) / 2, true);
  for (int i = 0; i < 7; ++i) {
    // Columns depend on the first day of the week, but the name tables start with Sunday. Index 0
    // is therefore Sunday in either order, and that is the one drawn in red.
    const int index7 = HeaderIndexOfColumn(i, texts.sundayFirst);
    const std::string& name = texts.longNames[static_cast<size_t>(index7)];
    // The first character (whole, for texts beyond ASCII).
    const wxString full = wxString::FromUTF8(name);
    const std::string initial = full.empty() ? std::string() : std::string(full.Left(1).utf8_str());
    DrawText(gc, font, index7 == 0 ? kRed : lay.style.weekday.crColor, initial,
             r.left + i * m.nCellWidth + m.nCellWidth / 2.0, r.top + m.nRowHeight + (m.nRowHeight - th) / 2, true);
  }
  DrawDayGrid(gc, item, m, font, small, true, true, texts.sundayFirst);
}

}  // namespace

CalTexts CalTexts::English() {
  CalTexts t;
  t.longNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  t.shortNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  t.monthNames = {"January", "February", "March",     "April",   "May",      "June",
                  "July",    "August",   "September", "October", "November", "December"};
  return t;
}

wxColour CalColour(COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); }

wxFont MakeCalFont(const CALITEM& item, int pixelHeight) {
  // The face name is a fixed array that may be filled to its last byte, so the length is bounded
  // instead of relying on a terminator.
  const std::string face(item.lfFaceName, strnlen(item.lfFaceName, sizeof item.lfFaceName));
  // A width of 0 leaves the proportions to the font, and the height is kept at one pixel or more.
  wxFontInfo info(wxSize(0, std::max(pixelHeight, 1)));
  info.FaceName(wxString::FromUTF8(face.empty() ? std::string("DejaVu Sans") : face));
  if (item.lfWeight >= 700) info.Bold();
  if (item.lfItalic) info.Italic();
  return wxFont(info);
}

void SetLayoutMonths(std::array<MONTHLAYOUT, 3>& months, const CALSTYLE& style, const CalTexts& texts) {
  int year = ParseCalYear(texts.year);
  // A year that cannot be used, such as one still being typed, keeps the year already in the
  // layout, so months[0] must hold an earlier value.
  if (!CalYearValid(year)) year = months[0].nYear;
  int month = std::clamp(texts.monthNumber, 1, 12);
  months[0].nYear = year;
  months[0].nMonth = month;
  months[0].nLineStyle = style.nGridLine;
  // PreviousMonth and NextMonth change year and month in place, so each works on its own copy of
  // the main month.
  int py = year, pm = month, ny = year, nm = month;
  PreviousMonth(py, pm);
  NextMonth(ny, nm);
  months[1].nYear = py, months[1].nMonth = pm, months[1].nLineStyle = style.nPrevLine;
  months[2].nYear = ny, months[2].nMonth = nm, months[2].nLineStyle = style.nNextLine;
  for (MONTHLAYOUT& m : months) m.bSixWeeks = 0;
}

// Works in page pixels and changes lay.style in place, so the style must have been through
// MapStyleToPage. It can run again on the same layout after an edit, without mapping the style a
// second time.
void RelayoutCalendar(CalLaidOut& lay, const CalTexts& texts, const wxSize& picture, CalTarget target) {
  CALSTYLE& s = lay.style;
  // Picture: with the aspect kept, the frame snaps to the picture's shape.
  if ((s.dwFlags & CALSTYLE_KEEP_ASPECT) && picture.x > 0 && picture.y > 0) {
    const RECT fitted = FitAspect(R(s.rcPicture), picture.x, picture.y);
    s.rcPicture[0] = fitted.left, s.rcPicture[1] = fitted.top;
    s.rcPicture[2] = fitted.right, s.rcPicture[3] = fitted.bottom;
  }
  // Year, month and caption.
  const bool output = target == CalTarget::Output;
  struct TextItem {
    int index;
    const std::string* text;
  } textItems[] = {{0, &texts.year}, {1, &texts.month}, {6, &texts.caption}};
  for (const TextItem& t : textItems) {
    CALITEM& item = CalItem(s, t.index);
    // Texts may grow up to the right edge of the page. For output, year and month are held to
    // their own boxes, because their boxes are not widened there; the caption keeps the wider
    // limit.
    int maxWidth = lay.page.right - item.rc[0];
    if (output && t.index != 6) maxWidth = item.rc[2] - item.rc[0];
    wxFont font = FitFont(item, *t.text, maxWidth, item.rc[3] - item.rc[1]);
    if (!output && !t.text->empty()) {
      // The item is as wide as its text.
      const int width = TextWidth(item, font, *t.text);
      // On screen the box follows its text: a left edge of 100 and a width of 240 put the right
      // edge at 340.
      if (width > 0) item.rc[2] = item.rc[0] + width;
    }
    lay.fonts[static_cast<size_t>(t.index)] = font;
  }
  // Month grid, its header row and fonts.
  SetLayoutMonths(lay.months, s, texts);
  MONTHLAYOUT& grid = lay.months[0];
  const RECT days = R(s.days.rc);
  LayoutMonthCells(grid, texts.sundayFirst, 1, W(days), H(days));
  const bool shortNames = (s.dwFlags & CALSTYLE_SHORT_NAMES) != 0;
  size_t widest = 0;
  for (size_t i = 0; i < 7; ++i) {
    lay.headers[i] = shortNames ? texts.shortNames[i] : texts.longNames[i];
    // The longest name stands for the widest. Length is counted in bytes and the first of equals
    // wins; for the English names this picks Wednesday.
    if (texts.longNames[i].size() > texts.longNames[widest].size()) widest = i;
  }
  const int cw = grid.nCellWidth, rh = grid.nRowHeight;
  // The header has no place of its own: its box is overwritten with the first row of the day grid,
  // so the two move together.
  s.weekday.rc[0] = days.left, s.weekday.rc[1] = days.top;
  s.weekday.rc[2] = days.right, s.weekday.rc[3] = days.top + rh;
  // For cells 84 wide, short names get 84 - 14 = 70 and long ones 84 - 10 = 74. Short names are
  // fitted to a single sample, long ones to the longest name, so one font serves the whole row.
  lay.fonts[2] = shortNames ? FitFont(s.weekday, lay.headers[1], cw - cw / 6, rh * 9 / 10)
                            : FitFont(s.weekday, lay.headers[widest], cw - cw / 8, rh * 2 / 3);
  // Centred numbers fill most of the row, others leave room in the cell: 45 or 20 for a row of 60.
  const int dayHeight = (s.dwFlags & CALSTYLE_CENTRED_DAYS) ? rh * 3 / 4 : rh / 3;
  lay.fonts[3] = FitFont(s.days, "29", cw * 7 / 8, dayHeight);
  lay.gridSmall = FitFont(s.days, "29/29", cw * 7 / 8, dayHeight);
  // Without this flag the box fonts are not set; DrawCalendarTexts tests the same flag before it
  // draws the boxes.
  if (s.dwFlags & CALSTYLE_BOXES) {
    LayoutBox(lay, 1, texts);
    LayoutBox(lay, 2, texts);
  }
}

CalLaidOut LayoutCalendarStyle(const CALSTYLE& stored, const RECT& page, const CalTexts& texts,
                               const wxSize& picture, CalTarget target) {
  CalLaidOut lay;
  lay.style = stored;
  lay.page = page;
  // The percentages must become pixels before RelayoutCalendar, which compares them with the page
  // and measures fonts against them.
  MapStyleToPage(page, lay.style);
  RelayoutCalendar(lay, texts, picture, target);
  return lay;
}

void DrawCalendarTexts(wxGraphicsContext* gc, const CalLaidOut& lay, const CalTexts& texts) {
  const CALSTYLE& s = lay.style;
  if (s.dwFlags & CALSTYLE_CAPTION)
    DrawText(gc, lay.fonts[6], s.caption.crColor, texts.caption, s.caption.rc[0], s.caption.rc[1], false);
  DrawText(gc, lay.fonts[1], s.month.crColor, texts.month, s.month.rc[0], s.month.rc[1], false);
  DrawText(gc, lay.fonts[0], s.year.crColor, texts.year, s.year.rc[0], s.year.rc[1], false);
  // The weekday header, centred in its cells.
  const MONTHLAYOUT& grid = lay.months[0];
  if (lay.fonts[2].IsOk()) {
    gc->SetFont(lay.fonts[2], *wxBLACK);
    wxDouble tw = 0, th = 0;
    // Measured once for the whole row, so all seven names start at the same height.
    gc->GetTextExtent(wxString::FromUTF8(lay.headers[0]), &tw, &th);
    for (int i = 0; i < 7; ++i) {
      const int index = HeaderIndexOfColumn(i, texts.sundayFirst);
      DrawText(gc, lay.fonts[2], index == 0 ? kRed : s.weekday.crColor, lay.headers[static_cast<size_t>(index)],
               s.days.rc[0] + i * grid.nCellWidth + grid.nCellWidth / 2.0,
               s.days.rc[1] + (grid.nRowHeight - th) / 2, true);
    }
  }
  DrawDayGrid(gc, s.days, grid, lay.fonts[3], lay.gridSmall, (s.dwFlags & CALSTYLE_CENTRED_DAYS) != 0, false,
              texts.sundayFirst);
  if (s.dwFlags & CALSTYLE_BOXES) {
    DrawMonthBox(gc, lay, texts, 1);
    DrawMonthBox(gc, lay, texts, 2);
  }
}

wxImage RenderGradientImage(const CALGRADIENT& gradient, int preset, int width, int height) {
  if (width <= 0 || height <= 0) return wxImage();
  // The pixels are left uncleared because the gradient fill below covers them.
  wxImage image(width, height, false);
  CALGRADIENT g = gradient;
  // The direction depends on the size of the image, so it is set on a copy, and the caller's
  // gradient can be used again at another size.
  SetGradientDirection(g, preset, RECT{0, 0, width, height});
  if (!FillGradientPixels(image.GetData(), width, height, width * 3, 3, g)) return wxImage();
  return image;
}

wxImage FitPictureImage(const wxImage& picture, const CALSTYLE& style, int width, int height) {
  if (!picture.IsOk() || width <= 0 || height <= 0) return wxImage();
  // Scale returns a new image, so the tint below never reaches the caller's picture and does not
  // add up over repeated drawing.
  wxImage scaled = picture.Scale(width, height, wxIMAGE_QUALITY_BILINEAR);
  if (style.nTint) TintPixels(scaled.GetData(), width, height, width * 3, 3, style.crBack, style.nTint);
  return scaled;
}

void DrawCalendarPage(wxGraphicsContext* gc, const CalLaidOut& lay, const CalTexts& texts,
                      const wxImage& picture, int gradientScale) {
  const CALSTYLE& s = lay.style;
  const RECT& p = lay.page;
  gradientScale = std::max(gradientScale, 1);
  bool painted = false;
  if (s.nGradient) {
    // A gradient is smooth enough to be painted small and stretched: with a scale of 10, a page of
    // 2882 x 3966 needs an image of only 288 x 396.
    const wxImage back = RenderGradientImage(s.gradient, s.nGradient, std::max(W(p) / gradientScale, 1),
                                             std::max(H(p) / gradientScale, 1));
    if (back.IsOk()) {
      gc->DrawBitmap(gc->CreateBitmapFromImage(back), p.left, p.top, W(p), H(p));
      painted = true;
    }
  }
  if (!painted) {
    gc->SetPen(*wxTRANSPARENT_PEN);
    // Reached for a plain background, and also when a gradient could not be made; the latter gives
    // white instead of the plain colour.
    gc->SetBrush(wxBrush(s.nGradient ? *wxWHITE : CalColour(s.crBack)));
    gc->DrawRectangle(p.left, p.top, W(p), H(p));
  }
  const RECT frame = R(s.rcPicture);
  // The picture goes over the background and under the texts. Without a usable picture or frame,
  // the background simply shows through.
  const wxImage fitted = FitPictureImage(picture, s, W(frame), H(frame));
  if (fitted.IsOk()) gc->DrawBitmap(gc->CreateBitmapFromImage(fitted), frame.left, frame.top, W(frame), H(frame));
  DrawCalendarTexts(gc, lay, texts);
}

wxImage RenderCalendarImage(const CalLaidOut& lay, const CalTexts& texts, const wxImage& picture, bool border) {
  // Right and bottom are taken as the size, so the page must start at 0, 0.
  const int w = lay.page.right, h = lay.page.bottom;
  if (w <= 0 || h <= 0) return wxImage();
  wxImage image(w, h);
  {
    // The context writes its drawing back to the image when it is destroyed, so it has to go out
    // of scope before the image is returned.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    if (!gc) return wxImage();
    gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    DrawCalendarPage(gc.get(), lay, texts, picture);
    if (border && !lay.style.nGradient) {
      gc->SetPen(*wxBLACK_PEN);
      gc->SetBrush(*wxTRANSPARENT_BRUSH);
      // Half a pixel in, a line one pixel wide covers whole pixels instead of being smeared over
      // two: a width of 100 runs from 0.5 to 99.5.
      gc->DrawRectangle(0.5, 0.5, w - 1, h - 1);
    }
  }
  return image;
}
