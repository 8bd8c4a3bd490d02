/*
 * Connects the calendar, year, month and chart controls to a CCalendarPaneModel that holds the
 * browsing state. User actions call the model and then SyncFromModel, which copies the model's
 * state back into the controls, so the model has the last word on what is shown. The calendar
 * draws the model's own grid, while its notices and the chart's clicks meet in OnCalendarMessage
 * as numbers. The model asks for day pictures through a callback that ends in LoadDayPictures.
 */
#include "res/Vmb_Res.h"
#include "searchui/CalendarPane.h"

#include <wx/artprov.h>
#include <wx/datetime.h>
#include <wx/sizer.h>

#include "appcommon/AppText.h"
#include "platform/ui/WindowSystem.h"

namespace {

// The twelve texts have consecutive numbers, so the month index is added to this one.
constexpr unsigned kMonthTexts = res::Vmb_Res::text::January;  // January .. December
constexpr unsigned kToggleTip = 24737;
constexpr unsigned kPreviousTip = 24738;
constexpr unsigned kNextTip = 24739;

wxString PaneText(unsigned id, const wxString& fallback) {
  const std::string text = appcommon::LoadAppText(id);
  return text.empty() ? fallback : wxString::FromUTF8(text);
}

wxBitmapButton* MakeButton(wxWindow* parent, int id, const wxArtID& art, const wxString& tip) {
  auto* button = new wxBitmapButton(parent, id, wxArtProvider::GetBitmap(art, wxART_TOOLBAR, wxSize(16, 16)),
                                    wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
  button->SetToolTip(tip);
  return button;
}

}  // namespace

CAlbumCalendarCtrl::CAlbumCalendarCtrl(wxWindow* parent, wxWindowID id, CCalendarGrid* grid)
    : CCalendarCtrl(parent, id, grid) {
  SetName("CAlbumCalendarCtrl");
  SetTrackHover(true);
}

// Does nothing without a selected day or a reloadDay function; the pane sets reloadDay to
// LoadDayPictures for that one day.
void CAlbumCalendarCtrl::ReloadSelectedPicture() {
  const int day = GetSelectedDay();
  if (day > 0 && reloadDay) reloadDay(day);
}

CCalendarPane::CCalendarPane(wxWindow* parent, CalendarPaneHost host,
                             std::function<wxImage(const std::string&)> thumbnail)
    : wxPanel(parent, wxID_ANY), m_thumbnail(std::move(thumbnail)), m_album(host.album) {
  SetName("CCalendarPane");
  if (!host.beep) host.beep = [] { wxBell(); };
  // A selection made with notice comes back as the select message.
  host.selectionNotice = [this] {
    // Queued so that the model finishes the change that caused the notice before OnDaySelected
    // calls into it again.
    CallAfter([this] { OnCalendarMessage(kCalendarSelectMessage); });
  };
  // LoadDayPictures uses m_calendar, which is still null here. The model is first driven at the
  // end of the constructor, when the controls exist.
  host.loadDayPictures = [this](int day) { LoadDayPictures(day); };
  // The host is moved away here, so its callbacks must be set before this line. The model must
  // also exist before the calendar, which is given the address of its grid.
  m_model = std::make_unique<CCalendarPaneModel>(std::move(host));

  m_toggle = MakeButton(this, kToggle, wxART_LIST_VIEW, PaneText(kToggleTip, "Show the whole album"));
  m_previous = MakeButton(this, kPreviousDate, wxART_GO_BACK, PaneText(kPreviousTip, "Previous date with photos"));
  m_next = MakeButton(this, kNextDate, wxART_GO_FORWARD, PaneText(kNextTip, "Next date with photos"));
  m_year = new wxTextCtrl(this, kYearEdit, wxEmptyString, wxDefaultPosition, wxSize(56, -1), wxTE_PROCESS_ENTER);
  m_year->SetMaxLength(4);
  m_spin = new wxSpinButton(this, kYearSpin, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
  m_spin->SetRange(CCalendarGrid::kMinYear, CCalendarGrid::kMaxYear);
  wxArrayString months;
  for (unsigned m = 0; m < 12; ++m)
    months.Add(PaneText(kMonthTexts + m, wxDateTime::GetMonthName(static_cast<wxDateTime::Month>(m))));
  m_month = new wxComboBox(this, kMonthCombo, wxEmptyString, wxDefaultPosition, wxDefaultSize, months, wxCB_READONLY);
  m_calendar = new CAlbumCalendarCtrl(this, kCalendarId, &m_model->Grid());
  m_calendar->SetNotify([this](int message) { OnCalendarMessage(message); });
  m_calendar->reloadDay = [this](int day) { LoadDayPictures(day); };
  m_chart = new CMonthChartWnd(this, kChartId);
  m_chart->SetName("CMonthChartWnd");
  // The month travels inside the message number: March is month 2 and is sent as
  // kMonthChartMessage + 102, from which OnCalendarMessage takes 2 again.
  m_chart->SetNotify([this](int month) { OnCalendarMessage(static_cast<int>(kMonthChartMessage) + 100 + month); });

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(m_toggle, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  top->Add(m_previous, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  top->Add(m_year, 0, wxALIGN_CENTER_VERTICAL);
  top->Add(m_spin, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  top->AddStretchSpacer();
  top->Add(m_next, 0, wxALIGN_CENTER_VERTICAL);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(top, 0, wxEXPAND | wxALL, 4);
  sizer->Add(m_month, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
  sizer->Add(m_calendar, 3, wxEXPAND | wxLEFT | wxRIGHT, 4);
  sizer->Add(m_chart, 2, wxEXPAND | wxALL, 4);
  SetSizer(sizer);
  // Seven columns of 24 and six rows of 22, with some extra, give 172 by 156 as the least size.
  m_calendar->SetMinSize(wxSize(7 * 24 + 4, 6 * 22 + 24));
  m_chart->SetMinSize(wxSize(12 * 12, 80));

  m_month->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { ChooseMonth(m_month->GetSelection()); });
  m_year->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { ChooseMonth(m_month->GetSelection()); });
  m_year->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    e.Skip();
    CallAfter([this] {
      // Queued until the focus change is over. The comparison skips the work when the year is
      // unchanged, for example after Enter has already applied it.
      if (std::to_string(m_model->GetAlbumYear()) != m_year->GetValue().utf8_string())
        ChooseMonth(m_month->GetSelection());
    });
  });
  m_spin->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent& e) {
    // The veto stops the button from changing its own value; the model works out the year and
    // SyncFromModel sets it on the button.
    e.Veto();
    Spin(1);
  });
  m_spin->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent& e) {
    e.Veto();
    Spin(-1);
  });
  m_toggle->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ToggleMode(); });
  m_previous->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PreviousDate(); });
  m_next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { NextDate(); });

  m_model->GoToToday();
  m_model->UpdateView(false, true);
  SyncFromModel();
}

void CCalendarPane::SyncFromModel() {
  const wxString year = wxString::Format("%i", m_model->GetAlbumYear());
  // ChangeValue sends no text event, and skipping an equal text leaves the caret where it was.
  if (m_year->GetValue() != year) m_year->ChangeValue(year);
  m_spin->SetValue(m_model->GetAlbumYear());
  // The model counts months from 1 and the list from 0, so March, 3, is entry 2.
  m_month->SetSelection(m_model->GetAlbumMonth() - 1);
  m_chart->SetData(m_model->GetAlbumYear(), m_model->MonthTotals());
  m_chart->SetSelectedMonth(m_model->ChartMonth());
  platform::ui::PaintNow(m_chart);
  m_calendar->SetNoFade(m_model->NoFade());
  m_toggle->SetBitmap(wxArtProvider::GetBitmap(m_model->GetBrowseMode() ? wxART_GO_DOWN : wxART_LIST_VIEW,
                                               wxART_TOOLBAR, wxSize(16, 16)));
  // The model changes the shared grid without the control knowing, and SetDayPicture does not
  // repaint, so the whole calendar is refreshed here.
  m_calendar->Refresh(false);
}

void CCalendarPane::OnCalendarMessage(int message) {
  if (message == static_cast<int>(kCalendarSelectMessage)) {
    m_model->OnDaySelected();
  } else if (message == static_cast<int>(kCalendarPreviousMessage)) {
    m_model->GoToPreviousDate();
  } else if (message == static_cast<int>(kCalendarNextMessage)) {
    m_model->GoToNextDate();
  } else if (message >= static_cast<int>(kMonthChartMessage) + 100 &&
             message < static_cast<int>(kMonthChartMessage) + 112) {
    const int month = message - static_cast<int>(kMonthChartMessage) - 100;
    // The list is set by hand because the click came from the chart; the sync below then shows the
    // month the model settled on.
    m_month->SetSelection(month);
    m_model->OnChartMonth(m_year->GetValue().utf8_string(), month);
  }
  SyncFromModel();
}

// The year goes to the model as typed, and the sync replaces the text with the year the model
// holds.
void CCalendarPane::ChooseMonth(int monthIndex) {
  m_model->OnMonthChosen(m_year->GetValue().utf8_string(), monthIndex);
  SyncFromModel();
}

void CCalendarPane::Spin(int step) {
  m_model->OnSpin(m_year->GetValue().utf8_string(), step);
  SyncFromModel();
}

void CCalendarPane::ToggleMode() {
  m_model->OnToggleMode();
  SyncFromModel();
}

void CCalendarPane::PreviousDate() {
  m_model->OnPreviousButton();
  SyncFromModel();
}

void CCalendarPane::NextDate() {
  m_model->OnNextButton();
  SyncFromModel();
}

void CCalendarPane::RefreshPane(bool reload, bool updateList) {
  // Without an album the pane keeps what it shows.
  if (!m_album || !m_album()) return;
  m_model->UpdateView(reload, updateList);
  SyncFromModel();
}

void CCalendarPane::OnShowPane(bool mediaLayout) {
  m_model->OnShow(mediaLayout);
  SyncFromModel();
  m_calendar->Show();
}

void CCalendarPane::OnHidePane() { m_model->OnHide(); }

wxSize CCalendarPane::GetNaturalSize() const { return GetBestSize(); }

// With onlyDay above 0 just that day is made again, otherwise all of them.
void CCalendarPane::LoadDayPictures(int onlyDay) {
  IAlbumCalendarSource* album = m_album ? m_album() : nullptr;
  const int year = m_model->GetAlbumYear(), month = m_model->GetAlbumMonth();
  const std::string root = album ? album->GetRoot() : std::string();
  // The loop runs to kMaxDays even in a shorter month: in a February of 28 days the later days get
  // an empty image, which removes pictures left from the month before.
  for (int day = 1; day <= CCalendarGrid::kMaxDays; ++day) {
    if (onlyDay > 0 && day != onlyDay) continue;
    wxImage picture;
    if (album && m_thumbnail && !root.empty() && day <= GetDaysInMonth(year, month)) {
      const auto files = album->GetFilesByDateRange(year, month, day, year, month, day);
      // The album lists paths relative to its root, so the root is put in front of the day's first
      // file.
      if (!files.empty()) picture = m_thumbnail(root + "/" + files.front());
    }
    m_calendar->SetDayPicture(day, picture);
  }
}
