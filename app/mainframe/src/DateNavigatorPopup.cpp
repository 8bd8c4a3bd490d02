/*
 * Shows a month calendar in a modal, rounded window and narrows the source to the chosen dates.
 * CDateNavigatorPopup holds the month model, grid and source; CDateNavigatorWindow draws them and
 * turns keys, clicks and buttons into changes on its owner. After a change of month or day the
 * owner's Refresh must run before the window's Refresh(false): the first loads marks and filter,
 * the second only schedules a repaint. Run ties both together and keeps the window on its stack
 * for the modal loop.
 */
#include "mainframe/DateNavigatorPopup.h"

#include <ctime>

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/settings.h>

#include "appcore/AppResources.h"
#include "mainframe/PopupListDlg.h"

namespace {
const wxColour kMonthBackground(197, 177, 110);
const wxColour kTitleBand(180, 124, 26);
constexpr int kWidth = 340;
constexpr int kHeight = 330;
constexpr int kCell = 40;
constexpr int kGridLeft = 30;
constexpr int kGridTop = 100;
constexpr UINT kMonthNames = 24699;  // + month

std::tm Today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}
}  // namespace

CDateNavigatorPopup::CDateNavigatorPopup() : m_model(Today().tm_year + 1900, Today().tm_mon + 1) {}

std::string CDateNavigatorPopup::Title() const {
  std::string month = appcore::LoadAppString(kMonthNames + static_cast<UINT>(m_model.Month()));
  if (month.empty()) {
    std::tm tm{};
    tm.tm_mon = m_model.Month() - 1;
    tm.tm_year = m_model.Year() - 1900;
    tm.tm_mday = 1;
    char buf[64];
    month.assign(buf, std::strftime(buf, sizeof buf, "%B", &tm));
  }
  return std::to_string(m_model.Year()) + " " + month;
}

void CDateNavigatorPopup::Refresh() {
  static AppliedDateFilter s_applied;  // the album source is one for the process
  // The day is read before SetDate and selected again after it, so code that changes the month
  // clears the selection first.
  const int selected = m_grid.GetSelectedDay();
  m_grid.SetDate(m_model.Year(), m_model.Month(), 1);
  m_grid.SelectDay(selected);
  int counts[31] = {};
  if (m_source) m_source->GetDayCounts(m_model.Year(), m_model.Month(), counts);
  const int days = CDateNavigatorModel::DaysInMonth(m_model.Year(), m_model.Month());
  for (int d = 1; d <= 31; ++d) m_grid.SetDayCount(d, d <= days && counts[d - 1] > 0 ? 1 : 0);
  const AppliedDateFilter now{m_model.Year(), m_model.Month(), CDateNavigatorModel::LastMarkedDay(counts),
                              m_grid.GetSelectedDay()};
  int first = 0, last = 0;
  if (CDateNavigatorModel::NeedsFilter(now, s_applied, first, last)) {
    if (m_source) m_source->SetDateFilter(now.year, now.month, first, last);
    if (m_onFilterApplied) m_onFilterApplied();
  }
}

bool CDateNavigatorPopup::JumpToPreviousDate() {
  int y = 0, m = 0, d = 0;
  // A found date whose year is out of range is refused like no date at all: the bell rings and the
  // shown month stays.
  if (!m_source || !m_source->FindPreviousDate(m_model.Year(), m_model.Month(), 1, y, m, d) ||
      !CDateNavigatorModel::InRange(y)) {
    wxBell();
    return false;
  }
  m_model.SetMonth(y, m);
  // Without this, Refresh would reselect the old day in the new month. Day d waits until the grid
  // holds its month, and the second Refresh then filters for it.
  m_grid.SelectCell({});
  Refresh();
  m_grid.SelectDay(d);
  Refresh();
  return true;
}

bool CDateNavigatorPopup::JumpToNextDate() {
  int y = 0, m = 0, d = 0;
  // The forward search starts from the month's last day, 30 for April, where the backward one
  // starts from day 1.
  const int last = CDateNavigatorModel::DaysInMonth(m_model.Year(), m_model.Month());
  if (!m_source || !m_source->FindNextDate(m_model.Year(), m_model.Month(), last, y, m, d) ||
      !CDateNavigatorModel::InRange(y)) {
    wxBell();
    return false;
  }
  m_model.SetMonth(y, m);
  m_grid.SelectCell({});
  Refresh();
  m_grid.SelectDay(d);
  Refresh();
  return true;
}

int CDateNavigatorPopup::Run(wxWindow* parent) {
  // Only the first run looks for a starting month; later runs of the same object reopen on the
  // month left in m_model.
  if (m_firstRun) {
    m_firstRun = false;
    int y = 0, m = 0, d = 0;
    if (m_source && m_source->FindPreviousDate(m_model.Year(), m_model.Month(), 1, y, m, d) &&
        CDateNavigatorModel::InRange(y))
      m_model.SetMonth(y, m);
  }
  m_grid.SetNotifyMessages(kMsgSelectionChanged, kMsgBeforeFirstDay, 0, kMsgAfterLastDay, 0, kMsgDoubleClick);
  CDateNavigatorWindow window(parent, *this);
  // Fills the grid before the modal loop starts, so the first paint already has the marks.
  Refresh();
  // The window lives on this stack frame, so the pointer is valid only until Run returns and is
  // cleared right after the modal loop.
  m_window = &window;
  const int answer = window.ShowModal();
  m_window = nullptr;
  return answer == wxID_OK ? 0 : -1;
}

CDateNavigatorWindow::CDateNavigatorWindow(wxWindow* parent, CDateNavigatorPopup& owner)
    : wxDialog(parent, CDateNavigatorPopup::kTemplate, wxString(), wxDefaultPosition, wxDefaultSize,
               wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_SHAPED | wxWANTS_CHARS, "CDateNavigatorPopup"),
      m_owner(owner) {
  // wxAutoBufferedPaintDC in OnPaint requires this style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetTransparent(200);
  const wxRect screen = wxDisplay(0u).GetGeometry();
  ShapeRoundedPopup(this, wxSize(kWidth, kHeight),
                    wxPoint(screen.x + (screen.width - kWidth) / 2, screen.y + (screen.height - kHeight) / 2), 50,
                    50);
  // The dialog deletes its child buttons, so these pointers need no delete. The right button ends
  // at 340 - 90 + 60 = 310, which leaves the same 30 pixel margin as on the left.
  auto* previous = new wxButton(this, CDateNavigatorPopup::kPreviousDate, "<<", wxPoint(30, 280), wxSize(60, 30));
  auto* next = new wxButton(this, CDateNavigatorPopup::kNextDate, ">>", wxPoint(kWidth - 90, 280), wxSize(60, 30));
  previous->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    m_owner.JumpToPreviousDate();
    Refresh(false);
  });
  next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    m_owner.JumpToNextDate();
    Refresh(false);
  });
  Bind(wxEVT_PAINT, &CDateNavigatorWindow::OnPaint, this);
  // The char hook gets a key before the focused button does, so arrows reach the calendar instead
  // of moving the focus.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (!HandleKey(VirtualKeyOf(e.GetKeyCode()))) e.Skip();
  });
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { OnClick(e, false); });
  Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) { OnClick(e, true); });
  Bind(wxEVT_ACTIVATE_APP, [this](wxActivateEvent& e) {
    e.Skip();
    // Leaving the application acts like Escape. CallAfter puts it off until the activation event
    // is done, and HandleKey tests IsModal again because the dialog may have closed by then.
    if (!e.GetActive() && IsModal()) CallAfter([this] { HandleKey(popup_key::kEscape); });
  });
}

int CDateNavigatorWindow::FirstColumn() const {
  std::tm tm{};
  tm.tm_year = m_owner.Model().Year() - 1900;
  tm.tm_mon = m_owner.Model().Month() - 1;
  tm.tm_mday = 1;
  // Noon leaves room for mktime to shift the hour for summer time without changing the date;
  // mktime then fills in tm_wday.
  tm.tm_hour = 12;
  std::mktime(&tm);
  return tm.tm_wday;  // weeks start on Sunday
}

wxRect CDateNavigatorWindow::TitleRect() const { return wxRect(20, 30, kWidth - 40, 40); }

wxRect CDateNavigatorWindow::DayRect(int day) const {
  // If the 1st is a Wednesday, column 3, day 1 is cell 3 at x 150, y 100, and day 5 is cell 7,
  // which wraps to x 30, y 128. The longest layout, day 31 with the 1st in column 6, is cell 36
  // and ends at y 268, above the buttons at 280.
  const int cell = FirstColumn() + day - 1;
  return wxRect(kGridLeft + (cell % 7) * kCell, kGridTop + (cell / 7) * 28, kCell, 28);
}

// True means the key is used up, even if it changed nothing; on false the caller skips the event.
// Closing keys return at once, without the repaint at the end.
bool CDateNavigatorWindow::HandleKey(UINT vk) {
  CDateNavigatorModel& m = m_owner.Model();
  switch (CDateNavigatorModel::OnKey(vk)) {
    case PopupKeyResult::CloseOk: if (IsModal()) EndModal(wxID_OK); return true;
    case PopupKeyResult::CloseCancel: if (IsModal()) EndModal(wxID_CANCEL); return true;
    case PopupKeyResult::NextMonth:
      if (m.NextMonth()) {
        m_owner.Grid().SelectCell({});
        m_owner.Refresh();
      }
      break;
    case PopupKeyResult::PreviousMonth:
      if (m.PreviousMonth()) {
        m_owner.Grid().SelectCell({});
        m_owner.Refresh();
      }
      break;
    case PopupKeyResult::ToCalendar: {
      // The arrows step through the days with photos; past the first or the
      // last one they go to the previous or next date with photos.
      const CalendarKey key = vk == popup_key::kLeft ? CalendarKey::Left
                              : vk == popup_key::kRight ? CalendarKey::Right
                              : vk == popup_key::kUp    ? CalendarKey::Up
                                                        : CalendarKey::Down;
      const CalendarKeyAction action = m_owner.Grid().OnKey(key);
      if (action.selectDay > 0) {
        m_owner.SelectDay(action.selectDay);
        m_owner.Refresh();
      } else if (action.postMessage == CDateNavigatorPopup::kMsgBeforeFirstDay) {
        m_owner.JumpToPreviousDate();
      } else if (action.postMessage == CDateNavigatorPopup::kMsgAfterLastDay) {
        m_owner.JumpToNextDate();
      }
      break;
    }
    default: return false;
  }
  Refresh(false);
  // Paints now instead of waiting for the event queue, so a held arrow key shows its steps.
  Update();
  return true;
}

void CDateNavigatorWindow::OnClick(wxMouseEvent& e, bool twice) {
  const CDateNavigatorModel& m = m_owner.Model();
  const int days = CDateNavigatorModel::DaysInMonth(m.Year(), m.Month());
  for (int d = 1; d <= days; ++d) {
    // The blank cells before the 1st belong to no day, so a click there does nothing.
    if (!DayRect(d).Contains(e.GetPosition())) continue;
    m_owner.SelectDay(d);
    // The filter is brought up to date before EndModal, so a double click closes on the day it
    // chose.
    m_owner.Refresh();
    Refresh(false);
    if (twice && IsModal()) EndModal(wxID_OK);
    return;
  }
}

void CDateNavigatorWindow::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetBackground(*wxBLACK_BRUSH);
  dc.Clear();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(kMonthBackground));
  dc.DrawRoundedRectangle(0, 0, size.x, size.y, 25);
  const wxRect title = TitleRect();
  dc.SetBrush(wxBrush(kTitleBand));
  dc.DrawRectangle(title);
  dc.SetFont(PopupFont(30));
  const wxString text = wxString::FromUTF8(m_owner.Title());
  const wxSize te = dc.GetTextExtent(text);
  DrawShadowedText(dc, text, title.x + (title.width - te.x) / 2, title.y + (title.height - te.y) / 2);

  // The month: weekday initials, then the days; days with photos in bold,
  // the selected day on a frame.
  const CDateNavigatorModel& m = m_owner.Model();
  dc.SetFont(PopupFont(15).Bold());
  // Starts with Sunday to match the column that FirstColumn gives.
  static const char* const kDays[] = {"S", "M", "T", "W", "T", "F", "S"};
  dc.SetTextForeground(wxColour(90, 60, 10));
  for (int c = 0; c < 7; ++c) {
    const wxSize e = dc.GetTextExtent(kDays[c]);
    dc.DrawText(kDays[c], kGridLeft + c * kCell + (kCell - e.x) / 2, kGridTop - 24);
  }
  const int days = CDateNavigatorModel::DaysInMonth(m.Year(), m.Month());
  const wxFont plain = PopupFont(15);
  wxFont marked = PopupFont(16);
  for (int d = 1; d <= days; ++d) {
    const wxRect r = DayRect(d);
    const bool has = m_owner.Grid().HasPhotos(d);
    if (d == m_owner.SelectedDay()) {
      dc.SetBrush(wxBrush(kTitleBand));
      dc.DrawRoundedRectangle(wxRect(r).Deflate(2), 5);
    }
    dc.SetFont(has ? marked : plain);
    dc.SetTextForeground(has || d == m_owner.SelectedDay() ? *wxWHITE : wxColour(70, 60, 40));
    const wxString t = wxString::Format("%d", d);
    const wxSize e = dc.GetTextExtent(t);
    dc.DrawText(t, r.x + (r.width - e.x) / 2, r.y + (r.height - e.y) / 2);
    if (has) {
      dc.SetBrush(*wxWHITE_BRUSH);
      dc.DrawCircle(r.x + r.width / 2, r.GetBottom() - 2, 2);
    }
  }
}
