// The start-up logo window of klcDispLogo.

#include <type_traits>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "../LogoEntryPoint.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageTarget.h"
#include "platform/ui/WindowSystem.h"

namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 220;

// A borderless window with the product's name and version; WM_CLOSE
// destroys it.
class CLogoWnd : public wxFrame, public platform::ui::MessageTarget {
 public:
  CLogoWnd(const char* product, const char* version)
      : wxFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxSize(kWidth, kHeight),
                wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | wxBORDER_SIMPLE),
        platform::ui::MessageTarget("KLC_LOGO") {
    AttachWindow(this);
    auto* panel = new wxPanel(this);
    panel->SetBackgroundColour(wxColour(32, 48, 80));
    auto* name = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(product ? product : ""));
    auto* versionText = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(version ? version : ""));
    wxFont big = name->GetFont();
    big.SetPointSize(big.GetPointSize() * 2);
    big.MakeBold();
    name->SetFont(big);
    for (wxStaticText* t : {name, versionText}) t->SetForegroundColour(*wxWHITE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddStretchSpacer();
    sizer->Add(name, 0, wxALIGN_CENTER | wxALL, 8);
    sizer->Add(versionText, 0, wxALIGN_CENTER | wxALL, 4);
    sizer->AddStretchSpacer();
    panel->SetSizer(sizer);
  }

 private:
  LRESULT OnCloseMessage(WPARAM, LPARAM) {
    // Off the screen at once: the program may be busy until its next idle
    // time, and the logo must not stay drawn over the windows it opened.
    Hide();
    DestroyHandle();  // the handle ends now; the window goes at the next idle time
    Destroy();
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLogoWnd, platform::ui::MessageTarget)
  ON_MESSAGE(WM_CLOSE, OnCloseMessage)
END_MESSAGE_MAP()

}  // namespace

extern "C" HWND k32CfgUiDispLogo(const RECT* area, const char* product, const char* version) {
  if (!wxTheApp || !platform::ui::IsUiThread()) return nullptr;
  auto* logo = new CLogoWnd(product, version);  // owned by wxWidgets: destroyed when closed
  if (area && area->right > area->left && area->bottom > area->top) {
    logo->Move(area->left + (area->right - area->left - kWidth) / 2,
               area->top + (area->bottom - area->top - kHeight) / 2);
  } else {
    logo->Centre();
  }
  logo->Show();
  platform::ui::PaintNow(logo);
  return logo->GetSafeHwnd();
}

static_assert(std::is_same_v<decltype(&k32CfgUiDispLogo), K32CFGUI_DISPLOGO>);
