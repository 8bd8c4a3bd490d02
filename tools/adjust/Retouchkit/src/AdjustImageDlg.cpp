#include "AdjustImageDlg.h"

#include <algorithm>
#include <cstdio>

#include <filesystem>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/imaglist.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "AdjustPanels.h"
#include "BrightContrastPanel.h"
#include "ColorBalancePanel.h"
#include "TonePanel.h"
#include "EffectPanels.h"
#include "platform/HelpFile.h"
#include "platform/Modules.h"
#include "platform/Registry.h"
#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"
#include "platform/ui/BookLayout.h"
#include "platform/ui/MessageBox.h"
#include "res/KIPARES.h"

namespace retouch {
namespace {

constexpr char kSettingsKey[] = "Software\\Kavlo Systems\\Kavlo Vimbra\\8.5\\AdjustImage";
constexpr UINT kCaption = res::KIPARES::text::AdjustImage2;
constexpr UINT kToolMissing = 9;
constexpr UINT kFirstTabText = res::KIPARES::text::Rotate;
constexpr UINT kFirstTabIcon = 263;

HINSTANCE Resources() {
  static HINSTANCE lib = LoadResourceLibrary("KIPARES");
  return lib;
}

HWND OwnerHandle(wxWindow* owner) {
  auto* target = dynamic_cast<platform::ui::MessageTarget*>(owner);
  return target ? target->GetSafeHwnd() : nullptr;
}

// A panel without controls of its own yet: the picture as it is.
class CBasePanel : public CAdjustPanel {
 public:
  using CAdjustPanel::CAdjustPanel;
};

}  // namespace

std::string ToolText(UINT id) { return platform::LoadResourceString(Resources(), id); }

int ShowMessage(wxWindow* owner, UINT id, UINT type) {
  const std::string text = ToolText(id);
  if (text.empty()) return 0;
  return ::MessageBox(OwnerHandle(owner), text.c_str(), ToolText(kCaption).c_str(), type);
}

int ShowFormattedMessage(wxWindow* owner, UINT id, int a, int b, UINT type) {
  const std::string format = ToolText(id);
  if (format.empty()) return 0;
  char text[260];
  std::snprintf(text, sizeof text, format.c_str(), a, b);
  return ::MessageBox(OwnerHandle(owner), text, ToolText(kCaption).c_str(), type);
}

bool RunAdjustImageDialog(wxWindow* parent, AdjustSession& session) {
  CAdjustImageDlg dialog(parent, session);
  return dialog.RunModal() == wxID_OK;
}

namespace {

// A page and each of its controls take the dialog's font in their own
// right: the toolkit would otherwise draw their texts in the tabs' bold,
// wider than the layout measured them, and cut them off.
void UsePageFont(wxWindow* window, const wxFont& font) {
  window->SetFont(font);
  for (wxWindow* child : window->GetChildren()) UsePageFont(child, font);
}

}  // namespace

// The width the dialog may take on the screen it opens on, less its borders.
wxSize CAdjustImageDlg::ScreenRoom(wxWindow* parent) {
  const int index = wxDisplay::GetFromWindow(parent ? parent : this);
  const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
  return {area.width - FromDIP(40), area.height};
}

// The width of the whole tab strip in `font` with `icons`, measured on a
// strip made for it and let go.
int CAdjustImageDlg::TabStripWidth(const wxFont& font, wxImageList* icons) {
  auto* probe = new wxNotebook(this, wxID_ANY);
  probe->SetFont(font);
  probe->SetImageList(icons);
  for (int tab = 0; tab < kTabCount; ++tab)
    probe->AddPage(new wxPanel(probe), wxString::FromUTF8(ToolText(kFirstTabText + UINT(tab))), false, tab);
  const int width = platform::ui::FitAllTabs(probe);
  probe->SetImageList(nullptr);
  probe->Destroy();
  return width;
}

CAdjustImageDlg::CAdjustImageDlg(wxWindow* parent, AdjustSession& session)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(ToolText(211)), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      m_session(session) {
  AttachWindow(this);
  auto* top = new wxBoxSizer(wxVERTICAL);
  wxFont bold = GetFont();
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  // Icons 263-271 beside the tab texts (an empty one keeps the order when
  // one is missing).
  auto* icons = new wxImageList(16, 16, true, kTabCount);
  for (int tab = 0; tab < kTabCount; ++tab) {
    const wxIcon icon = platform::LoadResourceIcon(Resources(), kFirstTabIcon + UINT(tab));
    wxBitmap bitmap = icon.IsOk() ? wxBitmap(icon) : wxBitmap();
    if (!bitmap.IsOk() || bitmap.GetWidth() != 16 || bitmap.GetHeight() != 16) {
      wxImage empty(16, 16);
      empty.SetAlpha();
      std::fill_n(empty.GetAlpha(), 16 * 16, 0);
      bitmap = wxBitmap(empty);
    }
    icons->Add(bitmap);
  }
  // All nine tabs in view: a scrolled strip's arrows switch tabs rather
  // than scroll. The strip stays on top when the dialog may be as wide as
  // the whole strip on its screen; else the tabs stand in a column at the
  // left.
  const bool column = TabStripWidth(bold, icons) > ScreenRoom(parent).x;
  m_tabs = new wxNotebook(this, kTabControlId, wxDefaultPosition, wxDefaultSize, column ? wxNB_LEFT : 0);
  m_tabs->SetFont(bold);
  m_tabs->AssignImageList(icons);
  for (int tab = 0; tab < kTabCount; ++tab) {
    CAdjustPanel* panel;
    switch (tab) {
      case kTabRotate: panel = new CRotatePanel(this); break;
      case kTabCrop: panel = new CCropPanel(this); break;
      case kTabHueSat: panel = new CHueSatPanel(this); break;
      case kTabBrightness: panel = new CBrightContrastPanel(this); break;
      case kTabColourBalance: panel = new CColorBalancePanel(this); break;
      case kTabTone: panel = new CTonePanel(this); break;
      case kTabFocus: panel = new CFocusPanel(this); break;
      case kTabTwoColour: panel = new CTwoColourPanel(this); break;
      case kTabArtistic: panel = new CArtisticPanel(this); break;
      default: panel = new CBasePanel(this, tab); break;
    }
    UsePageFont(panel, GetFont());
    m_panels[size_t(tab)] = panel;
    if (!panel->Init()) m_toolsMissing = true;
    m_tabs->AddPage(panel, wxString::FromUTF8(ToolText(kFirstTabText + UINT(tab))), false, tab);
  }
  // The brightness and colour balance tabs drive their tools too: the
  // dialog needs them installed even before those tabs have controls.
  for (const char* progId : {"VMB85.BnC", "VMB85.ClrBaln"}) {
    ToolRef probe;
    if (!probe.Create(progId)) m_toolsMissing = true;
  }
  if (column) {
    platform::ui::UprightSideTabs(m_tabs);
  } else {
    platform::ui::FitAllTabs(m_tabs);
  }
  top->Add(m_tabs, 1, wxEXPAND | wxALL, 6);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, kResetId, "&Reset"), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, kHelpId, "&Help"), 0, wxRIGHT, 6);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  SetSizerAndFit(top);
  EnableReset(false);
  m_tabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &CAdjustImageDlg::OnPageChanging, this);
  m_tabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CAdjustImageDlg::OnPageChanged, this);
  Bind(wxEVT_BUTTON, &CAdjustImageDlg::OnOk, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CAdjustImageDlg::OnReset, this, kResetId);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowHelp(); }, kHelpId);
  // F1 anywhere in the dialog asks for the same page as its Help button.
  Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_F1 && !e.HasAnyModifiers()) ShowHelp();
    else e.Skip();
  });
}

CAdjustImageDlg::~CAdjustImageDlg() = default;

wxWindow* CAdjustImageDlg::Book() const { return m_tabs; }

void CAdjustImageDlg::EnableReset(bool enable) {
  if (wxWindow* reset = FindWindow(kResetId)) reset->Enable(enable);
}

int CAdjustImageDlg::RunModal() {
  int tab = 0;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegQueryValueEx(key, "StartTab", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
        size == sizeof value)
      tab = int(value);
    RegCloseKey(key);
  }
  if (tab < 0 || tab >= kTabCount) tab = 0;
  if (m_toolsMissing) {
    ShowMessage(nullptr, kToolMissing);
    return wxID_CANCEL;
  }
  m_session.currentTab = tab;
  m_tabs->ChangeSelection(size_t(tab));
  m_panels[size_t(tab)]->Shown();
  const int result = ShowModal();
  if (result == wxID_OK) {
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS ||
        RegCreateKeyEx(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
            ERROR_SUCCESS) {
      const DWORD value = DWORD(m_session.currentTab);
      RegSetValueEx(key, "StartTab", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
      RegCloseKey(key);
    }
  }
  return result;
}

void CAdjustImageDlg::OnPageChanging(wxBookCtrlEvent& event) {
  if (event.GetOldSelection() < 0) return;
  CAdjustPanel* panel = m_panels[size_t(m_session.currentTab)];
  if (!panel->CanLeave()) {
    event.Veto();
    return;
  }
  // Leaving a tab applies what it previewed.
  panel->Hidden();
}

void CAdjustImageDlg::OnPageChanged(wxBookCtrlEvent& event) {
  const int tab = event.GetSelection();
  if (tab < 0 || tab >= kTabCount || tab == m_session.currentTab) return;
  m_session.currentTab = tab;
  m_panels[size_t(tab)]->Shown();
}

void CAdjustImageDlg::OnOk(wxCommandEvent&) {
  if (!m_panels[size_t(m_session.currentTab)]->Apply()) return;
  m_session.MergeMaskOnOk();
  EndModal(wxID_OK);
}

void CAdjustImageDlg::ShowHelp() {
  // The help file lies beside the tool's library.
  const std::filesystem::path module =
      platform::ModulePathOfAddress(reinterpret_cast<const void*>(&CAdjustImageDlg::ShowHelp));
  if (!module.empty()) platform::ShowHelpFile(module.parent_path(), "AdjustImage.hlp >d", 1421);
}

void CAdjustImageDlg::OnReset(wxCommandEvent&) { m_panels[size_t(m_session.currentTab)]->Reset(); }

}  // namespace retouch
