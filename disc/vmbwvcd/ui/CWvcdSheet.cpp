/*
 * Frames the wizard and gives its shared buttons another meaning while the finish page is up.
 * Input arrives by two routes, wx events in TryBefore and window messages in WindowProc, and both
 * use FinishActive and FinishBusy to decide what the base sheet still gets to see. Volume changes
 * are posted to the sheet as WM_DEVICECHANGE and passed on to the finish page.
 */
#include "CWvcdSheet.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "CWvcdFinish.h"
#include "WizardModule.h"
#include "monitor/DesktopEvents.h"
#include "platform/ui/Messages.h"
#include "res/VMBWVCD_Res.h"

namespace wvcd {

namespace {

constexpr UINT kCloseText = res::VMBWVCD_Res::text::Close;
// The window's own titles; the sheet's caption is an inner name.
constexpr UINT kVideoDiscTitle = res::VMBWVCD_Res::text::MakeSlideshowDisc;
constexpr UINT kPcDiscTitle = res::VMBWVCD_Res::text::MakeSlideshowForPCDisc;

}  // namespace

CWvcdSheet::CWvcdSheet(wxWindow* parent, CWvcdFinish& finish, bool videoDisc)
    : CPropertySheet("PropertySheet", parent, 0), m_finish(finish), m_videoDisc(videoDisc) {
  Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
    // Skip lets the base sheet handle the initialisation event as well.
    event.Skip();
    OnInit();
  });
}

// Defined here because the header only declares IDesktopEvents, and unique_ptr needs the complete
// type to delete it.
CWvcdSheet::~CWvcdSheet() = default;

void CWvcdSheet::OnInit() {
  // Help joins the buttons; the pages end the wizard with Close, never
  // with Finish.
  if (auto* next = dynamic_cast<wxButton*>(FindWindow(ID_WIZNEXT)); next && !FindWindow(kHelpButton)) {
    if (wxSizer* row = next->GetContainingSizer()) row->Add(new wxButton(this, kHelpButton, "&Help"), 0, wxALL, 4);
  }
  if (wxWindow* finish = FindWindow(ID_WIZFINISH)) finish->Hide();
  if (const std::string title = Text(m_videoDisc ? kVideoDiscTitle : kPcDiscTitle); !title.empty())
    SetTitle(wxString::FromUTF8(title));
  const std::string close = Text(kCloseText);
  if (auto* cancel = dynamic_cast<wxButton*>(FindWindow(IDCANCEL)); cancel && !close.empty())
    cancel->SetLabel(wxString::FromUTF8(close));
  // The added Help button and the new Close label can change the width of the button row, so the
  // sheet is laid out and sized after both.
  Layout();
  Fit();
  // A burner plugged in or out, or a disc put in, lists the burners again.
  if (!m_desktop) {
    m_desktop = monitor::MakeDesktopEvents();
    // The callback captures the handle and only posts, so the finish page reacts later from
    // WindowProc and not inside the watcher's call.
    const HWND self = GetSafeHwnd();
    m_desktop->WatchVolumes([self](bool arrived) {
      ::PostMessage(self, WM_DEVICECHANGE, arrived ? monitor::kDeviceArrival : monitor::kDeviceRemoveComplete, 0);
    });
  }
}

bool CWvcdSheet::FinishActive() const { return GetActivePage() == &m_finish; }

// The page window is tested first, so a finish page that has not been created yet counts as idle.
bool CWvcdSheet::FinishBusy() const { return m_finish.GetPageWindow() && m_finish.IsBusy(); }

unsigned long CWvcdSheet::HelpContext() const {
  const int page = GetActiveIndex();
  // With no active page the index is -1 and counts as the first page, giving 500. The finish page,
  // index 1, gives 501 in both wizards.
  if (m_videoDisc) return 500 + static_cast<unsigned long>(page < 0 ? 0 : page);
  return page <= 0 ? 502 : 501;
}

void CWvcdSheet::RunStartStop() {
  if (wxWindow* next = FindWindow(ID_WIZNEXT)) next->SetFocus();
  m_finish.StartStop();
}

bool CWvcdSheet::TryBefore(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_BUTTON) {
    if (event.GetId() == kHelpButton) {
      ShowHelp(GetSafeHwnd(), HelpContext());
      return true;
    }
    // Returning true ends the event here, so the sheet does not try to turn the page. On the
    // settings page Next falls through to the base class.
    if (event.GetId() == ID_WIZNEXT && FinishActive()) {
      RunStartStop();
      return true;
    }
  } else if (type == wxEVT_CHAR_HOOK) {
    if (static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE && FinishBusy()) {
      m_finish.Abort();
      return true;
    }
  } else if (type == wxEVT_CLOSE_WINDOW) {
    auto& close = static_cast<wxCloseEvent&>(event);
    // A close that cannot be vetoed still goes to the base class, even during a run.
    if (FinishActive() && FinishBusy() && close.CanVeto()) {
      close.Veto();
      return true;
    }
  }
  return CPropertySheet::TryBefore(event);
}

LRESULT CWvcdSheet::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wParam) == kHelpButton) {
        ShowHelp(GetSafeHwnd(), HelpContext());
        // Unlike Next below, the Help command also continues to the base class.
        break;
      }
      if (LOWORD(wParam) == ID_WIZNEXT && FinishActive()) {
        RunStartStop();
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of a WM_SYSCOMMAND wParam itself, so they are masked off
      // before the comparison.
      if ((wParam & 0xFFF0) == SC_CLOSE && FinishActive() && FinishBusy()) return 0;
      break;
    case WM_DEVICECHANGE:
      if (m_finish.GetPageWindow()) m_finish.OnDeviceChange(wParam);
      return TRUE;
    default: break;
  }
  return CPropertySheet::WindowProc(msg, wParam, lParam);
}

}  // namespace wvcd
