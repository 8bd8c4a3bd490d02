/*
 * Runs a progress dialog for work done on the calling thread, which keeps the window alive by
 * pumping messages between steps. Create comes first, then SetRange sets the total, Step advances
 * it, and IsCancelled reports whether the user wants to stop. Each of these calls pumps, so event
 * handlers can run inside them. While the dialog is open, InputFilter drops input meant for other
 * windows. DestroyWindow completes the display and hides the dialog, and the destructor calls it
 * if nobody has.
 */
#include "appdialogs/ProgressDlg.h"

#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "appcommon/AppText.h"
#include "appcommon/FolderCount.h"
#include "platform/WorkerThread.h"
#include "platform/ui/Application.h"

// Drops mouse and keyboard input for every window outside the dialog while
// the dialog pumps. A modal dialog (a question the operation asks while it
// runs) takes its input: it is answered before the operation goes on. A
// popup (a list dropped down) belongs to the window that opened it.
class CProgressDlg::InputFilter : public wxEventFilter {
 public:
  // The filter registers itself for as long as it lives, so it has to be destroyed when the pump
  // ends or the rest of the program would stay blocked.
  explicit InputFilter(wxWindow* dialog) : dialog_(dialog) { wxEvtHandler::AddFilter(this); }
  ~InputFilter() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (!IsInput(event)) return Event_Skip;
    auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    for (wxWindow* w = window; w; w = w->GetParent()) {
      if (w == dialog_) return Event_Skip;
      if (auto* modal = dynamic_cast<wxDialog*>(w); modal && modal->IsModal()) return Event_Skip;
      // The walk up the parents stops at the first top-level window. Otherwise a separate window
      // owned by the dialog would count as part of it.
      if (dynamic_cast<wxTopLevelWindow*>(w)) break;
    }
    return Event_Ignore;
  }

 private:
  static bool IsInput(const wxEvent& event) {
    const wxEventType t = event.GetEventType();
    return event.IsKindOf(wxCLASSINFO(wxMouseEvent)) || event.IsKindOf(wxCLASSINFO(wxKeyEvent)) ||
           t == wxEVT_CONTEXT_MENU || t == wxEVT_MOUSEWHEEL;
  }
  wxWindow* dialog_;
};

CProgressDlg::CProgressDlg(UINT nIDTemplate, wxWindow* parent) : CDialog(nIDTemplate, parent) {}

CProgressDlg::~CProgressDlg() {
  if (m_bCreated && !m_bDestroyed) DestroyWindow();
}

void CProgressDlg::PumpMessages() {
  if (!m_bCreated || m_bDestroyed) {
    platform::ui::PumpMessages();
    return;
  }
  // The filter lasts for this one pump. Before Create and after DestroyWindow messages are pumped
  // without it.
  InputFilter filter(this);
  platform::ui::PumpMessages();
}

BOOL CProgressDlg::Create(UINT nIDTemplate, wxWindow* parent, int progressId, int percentId) {
  // The ids are stored before the window is created because OnInitDialog uses them to find the
  // controls.
  m_nProgressId = progressId;
  m_nPercentId = percentId;
  if (!CDialog::Create(nIDTemplate, parent)) return FALSE;
  m_bCreated = true;
  Fit();
  CentreOnParent();
  PumpMessages();
  return TRUE;
}

BOOL CProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_pProgress = dynamic_cast<wxGauge*>(GetDlgItem(m_nProgressId));
  if (m_pProgress) {
    m_pProgress->SetRange(1);  // an empty range: nothing shown
    m_pProgress->SetValue(0);
  }
  if (m_nPercentId && GetDlgItem(m_nPercentId)) {
    // The control's initial text is the pattern for each later percentage, so it is saved before
    // ShowPercent overwrites it.
    m_strPercentFormat = GetDlgItemText(m_nPercentId);
    ShowPercent(0);
  }
  return TRUE;
}

void CProgressDlg::ShowPercent(int percent) {
  if (!m_nPercentId || !GetDlgItem(m_nPercentId)) return;
  const std::string number = std::to_string(percent);
  SetDlgItemText(m_nPercentId, appcommon::FormatText(m_strPercentFormat, {number}).c_str());
}

// Fits a 64-bit position into the gauge's int. Totals up to 0x7FFFFFFF are used as they are, and
// larger ones are scaled to below 1000000. For a total of 5000000000 the divisor is 5001, so the
// half-way position 2500000000 becomes 499900.
int CProgressDlg::BarValue(int64_t pos) const {
  constexpr int64_t kBarMax = 0x7FFFFFFF;
  constexpr int64_t kScaled = 1000000;
  if (m_nUpper <= kBarMax) return static_cast<int>(std::clamp<int64_t>(pos, 0, kBarMax));
  return static_cast<int>(pos / (m_nUpper / kScaled + 1));
}

// Starts a new range at position 0. If upper is 0 and a pattern is given, the total is the byte
// count of that folder.
void CProgressDlg::SetRange(int tag, int64_t upper, LPCSTR pattern) {
  m_nTag = tag;
  m_nPos = 0;
  if (upper == 0 && pattern) {
    // The count runs on a worker; this thread pumps until it is done or
    // the user cancels.
    std::atomic<int64_t> bytes{0};
    std::atomic<bool> done{false};
    const std::string folder = pattern;
    platform::WorkerThread worker;
    worker.Start([&](const platform::StopRequest& stop) -> DWORD {
      int files = 0;
      int64_t total = 0;
      CountFilesInFolder(folder, &files, &total, [&] { return stop.Requested(); });
      // The total is stored before done is set, so a loop that sees done also finds the total.
      bytes = total;
      done = true;
      return 0;
    });
    while (!done && !m_bCancelled) {
      PumpMessages();
      if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The worker uses local variables by reference, so it must have ended before they go out of
    // scope, after a cancel too.
    worker.Stop(INFINITE);
    upper = bytes;
  }
  m_nUpper = upper;
  if (m_pProgress) {
    // An upper of 0 still gives the gauge a range of 1.
    m_pProgress->SetRange(std::max(1, BarValue(upper)));
    m_pProgress->SetValue(0);
  }
  PumpMessages();
}

void CProgressDlg::Step(int amount) {
  m_nPos += amount;
  // The position is held between 0 and the total, so too many steps cannot push the display past
  // 100 percent.
  if (m_nPos > m_nUpper) m_nPos = m_nUpper;
  if (m_nPos < 0) m_nPos = 0;
  if (m_pProgress && m_nUpper > 0) {
    m_pProgress->SetValue(std::min(BarValue(m_nPos), m_pProgress->GetRange()));
  }
  // The division rounds down: 199 of 200 shows 99, and 100 appears only at the full total. The
  // test keeps a total of 0 from dividing.
  if (m_nUpper > 0) ShowPercent(static_cast<int>(m_nPos * 100 / m_nUpper));
  PumpMessages();
}

void CProgressDlg::SetItemText(int id, LPCSTR text) {
  if (GetDlgItem(id)) SetDlgItemText(id, text ? text : "");
  PumpMessages();
}

void CProgressDlg::SetCaption(UINT textId) {
  SetTitle(wxString::FromUTF8(appcommon::LoadAppText(textId)));
  PumpMessages();
}

BOOL CProgressDlg::IsCancelled() {
  PumpMessages();
  // The pump just before lets a waiting click on Cancel take effect before the flag is read.
  return m_bCancelled;
}

// Hides the window rather than deleting it; a second call does nothing. After a cancel the bar
// stays where it stopped, otherwise it is filled up first.
void CProgressDlg::DestroyWindow() {
  if (!m_bCreated || m_bDestroyed) return;
  if (!m_bCancelled) {
    if (m_pProgress) m_pProgress->SetValue(m_pProgress->GetRange());
    if (m_nUpper > 0) ShowPercent(100);
  }
  PumpMessages();
  // Later SetRange and Step calls find no gauge and skip it.
  m_pProgress = nullptr;
  m_bDestroyed = true;
  Hide();
}
