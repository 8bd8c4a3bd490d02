/*
 * Draws a month of day cells and turns mouse and key events into day selections, while a
 * CCalendarGrid holds the date, the counts and the cell geometry. Clicks, moves and keys go
 * through ClickAt, MoveTo and PressKey, which ask the grid what lies at a point or what a key
 * means. Selections end in SelectCell, which repaints the two cells concerned and, if asked, posts
 * the grid's select message to the owner. OnPaint reads the grid again each time, so code that
 * changes a shared grid directly must refresh the window itself.
 */
#include "searchui/CalendarCtrl.h"

#include <wx/dcbuffer.h>
#include <wx/datetime.h>

#include "appcommon/AppText.h"
#include "platform/ui/WindowSystem.h"

namespace {

constexpr unsigned kWeekdayTexts = 24719;  // Sunday .. Saturday

const wxColour kWhite(255, 255, 255);
const wxColour kGrey(0x80, 0x80, 0x80);
const wxColour kGreen(0, 255, 0);
const wxColour kRed(255, 0, 0);

wxRect ToRect(const CalendarRect& r) { return wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

}  // namespace

// wxWANTS_CHARS is needed for the arrow keys to arrive at OnKeyDown instead of being used to move
// between controls.
CCalendarCtrl::CCalendarCtrl(wxWindow* parent, wxWindowID id, CCalendarGrid* grid)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxTAB_TRAVERSAL | wxBORDER_NONE),
      m_grid(grid),
      m_timer(this, kHighlightTimer) {
  if (!m_grid) {
    // Only a grid made here is deleted with the control; one passed in stays the caller's.
    m_own = std::make_unique<CCalendarGrid>();
    m_grid = m_own.get();
  }
  SetBackgroundStyle(wxBG_STYLE_PAINT);  // painting covers everything
  Bind(wxEVT_PAINT, &CCalendarCtrl::OnPaint, this);
  Bind(wxEVT_SIZE, &CCalendarCtrl::OnSize, this);
  Bind(wxEVT_KEY_DOWN, &CCalendarCtrl::OnKeyDown, this);
  Bind(wxEVT_TIMER, &CCalendarCtrl::OnTimer, this, kHighlightTimer);
  // Taking the focus first means the arrow keys work right after a click.
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
    SetFocus();
    ClickAt(e.GetX(), e.GetY());
  });
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { MoveTo(e.GetX(), e.GetY()); });
  Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { Post(m_grid->GetDoubleClickMessage()); });
}

CCalendarCtrl::~CCalendarCtrl() { m_timer.Stop(); }

// The call is queued, so the owner runs after the current event and may change the grid without
// disturbing the method that posted. Message 0 means that nothing is sent. The notify function is
// tested again because it can be replaced before the queued call runs.
void CCalendarCtrl::Post(int message) {
  if (message == 0 || !m_notify) return;
  CallAfter([this, message] {
    if (m_notify) m_notify(message);
  });
}

void CCalendarCtrl::InvalidateCell(CalendarCell cell) {
  if (cell.IsNone()) return;
  // The extra pixel covers the outermost hover frame, which OnPaint draws one pixel outside the
  // cell; without it red lines would stay behind.
  RefreshRect(ToRect(m_grid->CellRect(cell)).Inflate(1), false);
}

void CCalendarCtrl::SetDate(int year, int month, int day) {
  if (m_grid->SetDate(year, month, day)) Refresh(false);
}

int CCalendarCtrl::SetDayCount(int day, int value) { return m_grid->SetDayCount(day, value); }

// Stores the picture by day number without repainting, and SetDate leaves the pictures alone. The
// owner therefore replaces them when the month changes and then refreshes the control.
void CCalendarCtrl::SetDayPicture(int day, const wxImage& picture) {
  if (day < 1 || day > CCalendarGrid::kMaxDays) return;
  m_pictures[day - 1] = picture.IsOk() ? wxBitmap(picture) : wxBitmap();
}

bool CCalendarCtrl::HasDayPicture(int day) const {
  return day >= 1 && day <= CCalendarGrid::kMaxDays && m_pictures[day - 1].IsOk();
}

void CCalendarCtrl::SelectCell(CalendarCell cell, bool notify) {
  // The old cell must be read before the grid changes it, or its highlight would not be repainted.
  const CalendarCell old = m_grid->GetSelectedCell();
  if (!m_grid->SelectCell(cell)) return;
  InvalidateCell(old);
  InvalidateCell(m_grid->GetSelectedCell());
  m_highlightEnded = false;
  // Starting the timer again restarts its 2000 ms, so a quick second selection gets the full time.
  // With m_noFade set, the highlight stays until EndHighlight is called.
  if (!m_noFade) m_timer.StartOnce(kHighlightMs);
  if (notify) Post(m_grid->GetSelectMessage());
}

void CCalendarCtrl::SelectDay(int day, bool notify) {
  // This goes to the grid directly, so it sends no notice and starts no timer. Day 0 or less stops
  // after this step and the repaint.
  m_grid->SelectCell({});
  if (day > 0) SelectCell(m_grid->CellOfDay(day), notify);
  Refresh(false);
  platform::ui::PaintNow(this);
}

void CCalendarCtrl::SetNotifyMessages(int select, int previousMonth, int up, int nextMonth, int down,
                                      int doubleClick) {
  m_grid->SetNotifyMessages(select, previousMonth, up, nextMonth, down, doubleClick);
}

void CCalendarCtrl::SetTrackHover(bool on) {
  m_trackHover = on;
  if (!on) {
    InvalidateCell(m_hover);
    m_hover = {};
  }
}

void CCalendarCtrl::SetNoFade(bool noFade) { m_noFade = noFade; }

void CCalendarCtrl::EndHighlight() {
  m_highlightEnded = true;
  m_timer.Stop();
  Refresh(false);
}

void CCalendarCtrl::OnTimer(wxTimerEvent&) { EndHighlight(); }

void CCalendarCtrl::MoveTo(int x, int y) {
  const CalendarCell cell = m_grid->HitTest(x, y);
  // Outside the cells the hover stays on the last day it had.
  if (cell.IsNone()) return;
  if (m_grid->HasPhotos(m_grid->DayAt(cell))) {
    if (!(cell == m_hover)) {
      InvalidateCell(m_hover);
      // With tracking off m_hover is never set here, so no frame is drawn.
      if (m_trackHover) {
        m_hover = cell;
        InvalidateCell(cell);
      }
    }
  } else {
    InvalidateCell(m_hover);
    m_hover = {};
  }
}

void CCalendarCtrl::ClickAt(int x, int y) {
  MoveTo(x, y);
  const CalendarCell cell = m_grid->HitTest(x, y);
  if (!cell.IsNone() && m_grid->HasPhotos(m_grid->DayAt(cell))) SelectCell(cell, true);
}

void CCalendarCtrl::PressKey(CalendarKey key) {
  const CalendarKeyAction action = m_grid->OnKey(key);
  // One key can give both a day and a message; the selection's notice is then queued ahead of the
  // message.
  if (action.selectDay) SelectCell(m_grid->CellOfDay(action.selectDay), true);
  if (action.postMessage) Post(action.postMessage);
}

void CCalendarCtrl::OnKeyDown(wxKeyEvent& e) {
  switch (e.GetKeyCode()) {
    case WXK_LEFT: PressKey(CalendarKey::Left); break;
    case WXK_UP: PressKey(CalendarKey::Up); break;
    case WXK_RIGHT: PressKey(CalendarKey::Right); break;
    case WXK_DOWN: PressKey(CalendarKey::Down); break;
    // Other keys are passed on so that normal handling still sees them.
    default: e.Skip(); break;
  }
}

void CCalendarCtrl::OnSize(wxSizeEvent& e) {
  const wxSize size = GetClientSize();
  m_grid->SetClientSize(size.x, size.y);
  Refresh(false);
  e.Skip();
}

void CCalendarCtrl::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  m_grid->SetClientSize(size.x, size.y);
  dc.SetBackground(wxBrush(kWhite));
  dc.Clear();
  dc.SetFont(GetFont());

  if (!m_weekdaysLoaded) {
    m_weekdaysLoaded = true;
    for (int column = 0; column < 7; ++column) {
      // Text numbers follow the column, Sunday first as in wxDateTime: column 6 reads 24719 + 6 =
      // 24725. An empty text falls back to the system's short name.
      const std::string text = appcommon::LoadAppText(kWeekdayTexts + static_cast<unsigned>(column));
      m_weekdays[column] = text.empty() ? wxDateTime::GetWeekDayName(static_cast<wxDateTime::WeekDay>(column),
                                                                     wxDateTime::Name_Abbr)
                                        : wxString::FromUTF8(text);
    }
  }
  dc.SetTextForeground(*wxBLACK);
  for (int column = 0; column < 7; ++column) {
    // A narrow control shows as many letters of each name as fit its column.
    wxString name = m_weekdays[column];
    while (name.length() > 1 && dc.GetTextExtent(name).x > m_grid->GetCellWidth()) name.RemoveLast();
    dc.DrawText(name, m_grid->CellRect({column, 0}).left, 0);
  }

  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const CalendarCell selected = m_grid->GetSelectedCell();
  for (int day = 1; day <= m_grid->GetDaysInShownMonth(); ++day) {
    const CalendarCell cell = m_grid->CellOfDay(day);
    const wxRect rect = ToRect(m_grid->CellRect(cell));
    const bool highlighted = cell == selected && !m_highlightEnded;
    const wxBitmap& picture = m_pictures[day - 1];
    const bool photos = m_grid->HasPhotos(day);
    if (photos || highlighted) {
      dc.SetPen(*wxTRANSPARENT_PEN);
      // Green fills the cell only when there is no picture to hide it; with a picture, the day
      // number is drawn green instead.
      dc.SetBrush(wxBrush(highlighted && !picture.IsOk() ? kGreen : kGrey));
      dc.DrawRectangle(rect);
      if (picture.IsOk() && rect.width > 2 && rect.height > 2) {
        // The largest size of the picture's shape that fits the cell, centred.
        const double scale = std::min(static_cast<double>(rect.width) / picture.GetWidth(),
                                      static_cast<double>(rect.height) / picture.GetHeight());
        // A 160 by 120 picture in a 40 by 40 cell gets scale 0.25, so it is drawn 40 by 30 and 5
        // pixels down. The minimum of 1 keeps a very thin picture from rounding to size 0, which
        // wxImage cannot scale to.
        const int w = std::max(1, static_cast<int>(picture.GetWidth() * scale));
        const int h = std::max(1, static_cast<int>(picture.GetHeight() * scale));
        const wxImage fitted = picture.ConvertToImage().Scale(w, h, wxIMAGE_QUALITY_BILINEAR);
        dc.DrawBitmap(wxBitmap(fitted), rect.x + (rect.width - w) / 2, rect.y + (rect.height - h) / 2);
      }
    }
    dc.SetTextForeground(highlighted && picture.IsOk() ? kGreen : *wxBLACK);
    dc.DrawText(wxString::Format("%i", day), rect.x + 2, rect.y + 1);
  }

  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  // The lines come after the fills, which would otherwise cover them.
  for (int row = 0; row < CCalendarGrid::kRows; ++row)
    for (int column = 0; column < CCalendarGrid::kColumns; ++column)
      dc.DrawRectangle(ToRect(m_grid->CellRect({column, row})));

  if (!m_hover.IsNone()) {
    dc.SetPen(wxPen(kRed));
    const wxRect r = ToRect(m_grid->CellRect(m_hover));
    // Three nested rectangles make a frame three pixels thick, drawn last so that the grid lines
    // don't cut it.
    dc.DrawRectangle(r);
    dc.DrawRectangle(wxRect(r).Inflate(1));
    dc.DrawRectangle(wxRect(r).Deflate(1));
  }
}
