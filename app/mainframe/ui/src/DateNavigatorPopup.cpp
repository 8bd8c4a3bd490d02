/*
 * Shows a month calendar in a borderless modal window in the middle of the first display and
 * reports whether it was closed with OK. The popup object carries the navigation state; the window
 * draws that state and passes keys, day clicks and the two buttons on to it. Run starts the
 * navigation, creates the window on the stack and points m_window at it while the modal loop runs.
 * Painting and hit testing both take their cells from DayRect, so what is drawn and what reacts to
 * the mouse agree.
 */
#include "mainframeui/DateNavigatorPopup.h"

#include <ctime>

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/settings.h>

#include "mainframeui/PopupListDlg.h"
#include "metadata/NoteAudio.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/WindowSystem.h"

namespace {
const wxColour kMonthBackground(197, 177, 110);
const wxColour kTitleBand(180, 124, 26);
constexpr int kWidth = 340;
constexpr int kHeight = 330;
constexpr int kCell = 40;
constexpr int kGridLeft = 30;
constexpr int kGridTop = 100;

std::tm Today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}
}  // namespace

// tm_year counts from 1900 and tm_mon from 0, so both are shifted to a full year and a month from
// 1 to 12.
CDateNavigatorPopup::CDateNavigatorPopup() : CDateNavigator(Today().tm_year + 1900, Today().tm_mon + 1) {}

CDateNavigatorPopup::~CDateNavigatorPopup() = default;

// Tries three answers in order: the callback if one is set, the sound resource, then the system
// bell. The resource is opened on first use and kept; if opening fails, m_sound stays empty and
// the next call tries again.
void CDateNavigatorPopup::PlayIneffective() {
  if (m_ineffectiveSound) {
    m_ineffectiveSound();
    return;
  }
  if (!m_sound) {
    auto sound = std::make_unique<metadata::CNoteAudio>();
    if (sound->OpenData(platform::LoadResourceSound(AfxGetResourceHandle(), kIneffectiveSound))) m_sound = std::move(sound);
  }
  // Played from the start on a worker of its own; a sound still playing
  // starts again.
  if (m_sound) {
    m_sound->Stop();
    if (m_sound->Play()) return;
  }
  wxBell();
}

// Returns 0 when the window closes with OK and -1 otherwise. m_window points at a local, so it is
// cleared before that local goes out of scope.
int CDateNavigatorPopup::Run(wxWindow* parent) {
  Start();
  CDateNavigatorWindow window(parent, *this);
  Refresh();
  m_window = &window;
  const int answer = window.ShowModal();
  m_window = nullptr;
  return answer == wxID_OK ? 0 : -1;
}

CDateNavigatorWindow::CDateNavigatorWindow(wxWindow* parent, CDateNavigatorPopup& owner)
    : wxDialog(parent, CDateNavigatorPopup::kTemplate, wxString(), wxDefaultPosition, wxDefaultSize,
               wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_SHAPED | wxWANTS_CHARS, "CDateNavigatorPopup"),
      m_owner(owner) {
  // wxAutoBufferedPaintDC in OnPaint requires this style, which also stops a separate background
  // erase that could flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetTransparent(200);
  const wxRect screen = wxDisplay(0u).GetGeometry();
  // On a display of 1920 by 1080 at the origin the corner is (1920 - 340) / 2 = 790 and (1080 -
  // 330) / 2 = 375. Adding screen.x and screen.y keeps this right for a display that starts
  // elsewhere.
  ShapeRoundedPopup(this, wxSize(kWidth, kHeight),
                    wxPoint(screen.x + (screen.width - kWidth) / 2, screen.y + (screen.height - kHeight) / 2), 50,
                    50);
  auto* previous = new wxButton(this, CDateNavigatorPopup::kPreviousDate, "<<", wxPoint(30, 280), wxSize(60, 30));
  auto* next = new wxButton(this, CDateNavigatorPopup::kNextDate, ">>", wxPoint(kWidth - 90, 280), wxSize(60, 30));
  previous->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (!m_owner.JumpToPreviousDate()) m_owner.PlayIneffective();
    Refresh(false);
  });
  next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (!m_owner.JumpToNextDate()) m_owner.PlayIneffective();
    Refresh(false);
  });
  Bind(wxEVT_PAINT, &CDateNavigatorWindow::OnPaint, this);
  // The hook sees keys before the focused child button does, so the navigator gets them first;
  // keys it does not use are skipped on to normal handling.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (!HandleKey(VirtualKeyOf(e.GetKeyCode()))) e.Skip();
  });
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    e.Skip();
    TrackHover(e.GetPosition());
  });
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
    e.Skip();
    // This point lies outside the cells, so DayAt gives 0 and the hover frame disappears.
    TrackHover(wxPoint(-1, -1));
  });
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { OnClick(e, false); });
  Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) { OnClick(e, true); });
  Bind(wxEVT_ACTIVATE_APP, [this](wxActivateEvent& e) {
    e.Skip();
    // Switching to another program is treated as an Escape key. CallAfter lets the activation
    // event finish first, and HandleKey tests IsModal again because the dialog may have closed by
    // then.
    if (!e.GetActive() && IsModal()) CallAfter([this] { HandleKey(popup_key::kEscape); });
  });
}

// mktime fills in tm_wday from the date. Noon keeps a daylight saving shift of an hour from moving
// the result into a neighbouring day.
int CDateNavigatorWindow::FirstColumn() const {
  std::tm tm{};
  tm.tm_year = m_owner.Model().Year() - 1900;
  tm.tm_mon = m_owner.Model().Month() - 1;
  tm.tm_mday = 1;
  tm.tm_hour = 12;
  std::mktime(&tm);
  return tm.tm_wday;  // weeks start on Sunday
}

wxRect CDateNavigatorWindow::TitleRect() const { return wxRect(20, 30, kWidth - 40, 40); }

// Cells count from 0 at the top left. If the 1st is a Wednesday (column 3), day 15 is cell 17:
// column 3, row 2, so x = 30 + 3 * 40 = 150 and y = 100 + 2 * 28 = 156. The last possible cell,
// 36, is in row 5 and ends at 268, above the buttons at 280.
wxRect CDateNavigatorWindow::DayRect(int day) const {
  const int cell = FirstColumn() + day - 1;
  return wxRect(kGridLeft + (cell % 7) * kCell, kGridTop + (cell / 7) * 28, kCell, 28);
}

// Returns false only for KeyResult::None, so the caller can let the key go on. The two closing
// results return early, as a window that is ending needs no repaint.
bool CDateNavigatorWindow::HandleKey(UINT vk) {
  switch (m_owner.OnKey(vk)) {
    case CDateNavigator::KeyResult::CloseOk:
      if (IsModal()) EndModal(wxID_OK);
      return true;
    case CDateNavigator::KeyResult::CloseCancel:
      if (IsModal()) EndModal(wxID_CANCEL);
      return true;
    case CDateNavigator::KeyResult::Ineffective: m_owner.PlayIneffective(); break;
    case CDateNavigator::KeyResult::Handled: break;
    case CDateNavigator::KeyResult::None: return false;
  }
  // The mouse may now be over another day.
  TrackHover(ScreenToClient(wxGetMousePosition()));
  Refresh(false);
  platform::ui::PaintNow(this);
  return true;
}

// Returns 0 for a point on no day, which cannot clash with a real day because days start at 1.
int CDateNavigatorWindow::DayAt(const wxPoint& point) const {
  const CDateNavigatorModel& m = m_owner.Model();
  const int days = CDateNavigatorModel::DaysInMonth(m.Year(), m.Month());
  for (int d = 1; d <= days; ++d)
    if (DayRect(d).Contains(point)) return d;
  return 0;
}

// Repaints only when the day under the mouse changes, not on each motion event.
void CDateNavigatorWindow::TrackHover(const wxPoint& point) {
  const int day = DayAt(point);
  if (day == m_hoverDay) return;
  m_hoverDay = day;
  Refresh(false);
}

// A double click is preceded by a plain left down, so ClickDay normally runs twice for the same
// day before OK closes the window. Clicks outside the days do nothing.
void CDateNavigatorWindow::OnClick(wxMouseEvent& e, bool twice) {
  const int d = DayAt(e.GetPosition());
  if (d == 0) return;
  m_owner.ClickDay(d);
  Refresh(false);
  if (twice && IsModal()) EndModal(wxID_OK);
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
  static const char* const kDays[] = {"S", "M", "T", "W", "T", "F", "S"};
  dc.SetTextForeground(wxColour(90, 60, 10));
  for (int c = 0; c < 7; ++c) {
    const wxSize e = dc.GetTextExtent(kDays[c]);
    dc.DrawText(kDays[c], kGridLeft + c * kCell + (kCell - e.x) / 2, kGridTop - 24);
  }
  const int days = CDateNavigatorModel::DaysInMonth(m.Year(), m.Month());
  const wxFont plain = PopupFont(15);
  wxFont marked = PopupFont(16);
  // Days with photos stand on the desktop's selection colours, which are
  // made to be read together; the chosen day keeps the title's band.
  const wxColour markBack = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
  const wxColour markText = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
  for (int d = 1; d <= days; ++d) {
    const wxRect r = DayRect(d);
    const bool has = m_owner.Grid().HasPhotos(d);
    const bool chosen = d == m_owner.SelectedDay();
    if (chosen || has) {
      // Being chosen wins over having photos, so a chosen day with photos gets the title's band
      // and a white dot.
      dc.SetBrush(wxBrush(chosen ? kTitleBand : markBack));
      dc.DrawRoundedRectangle(wxRect(r).Deflate(2), 5);
    }
    dc.SetFont(has ? marked : plain);
    dc.SetTextForeground(chosen ? *wxWHITE : has ? markText : wxColour(70, 60, 40));
    const wxString t = wxString::Format("%d", d);
    const wxSize e = dc.GetTextExtent(t);
    dc.DrawText(t, r.x + (r.width - e.x) / 2, r.y + (r.height - e.y) / 2);
    if (has) {
      dc.SetBrush(wxBrush(chosen ? *wxWHITE : markText));
      dc.DrawCircle(r.x + r.width / 2, r.GetBottom() - 5, 2);
    }
    // Drawn last so the outline lies over the day's fill. The pen must go back to transparent, or
    // the shapes of later days would get a white border.
    if (d == m_hoverDay) {
      dc.SetPen(wxPen(*wxWHITE, 2));
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawRoundedRectangle(wxRect(r).Deflate(1), 5);
      dc.SetPen(*wxTRANSPARENT_PEN);
    }
  }
}
