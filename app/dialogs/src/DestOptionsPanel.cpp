/*
 * Shows a panel with three destination modes and hands the user's choice back once it has passed a
 * check. SetOptions copies a DESTOPTIONS into m_options and ShowOptions fills the controls from
 * it. GetOptions goes the other way: it reads the controls, lets CheckDestOptions judge them
 * against m_env, and updates m_options only when they are accepted. The text fields, the browse
 * button and the two flags are enabled in mode 1 alone. SetPlacement decides which groups are
 * visible and where the panel sits.
 */
#include "appdialogs/DestOptionsPanel.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "appcommon/AppText.h"
#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"
#include "platform/ui/MessageBox.h"
#include "res/Vmb_Res.h"

using namespace appcommon;

namespace {

constexpr int kGroup = res::Vmb_Res::DestOptionsPage::Group;
constexpr int kRadio0 = res::Vmb_Res::DestOptionsPage::Radio0;
constexpr int kRadio1 = res::Vmb_Res::DestOptionsPage::Radio1;
constexpr int kRadio2 = res::Vmb_Res::DestOptionsPage::Radio2;
constexpr int kNameLabel = res::Vmb_Res::DestOptionsPage::NameLabel;
constexpr int kPrefix = res::Vmb_Res::DestOptionsPage::Prefix;
constexpr int kFolderLabel = res::Vmb_Res::DestOptionsPage::FolderLabel;
constexpr int kFolder = res::Vmb_Res::DestOptionsPage::Folder;
constexpr int kSuffixLabel = res::Vmb_Res::DestOptionsPage::SuffixLabel;
constexpr int kSuffix = res::Vmb_Res::DestOptionsPage::Suffix;
constexpr int kFlag1 = res::Vmb_Res::DestOptionsPage::Flag1;
constexpr int kFlag2 = res::Vmb_Res::DestOptionsPage::Flag2;
constexpr int kBrowse = res::Vmb_Res::DestOptionsPage::Browse;

const int kSecondGroup[] = {kRadio1, kNameLabel, kPrefix, kSuffixLabel, kSuffix,
                            kFolderLabel, kFolder, kBrowse, kFlag1, kFlag2};
// The part of the second group that is greyed outside mode 1; the labels are left out and stay
// enabled.
const int kEnabledInMode1[] = {kPrefix, kSuffix, kFolder, kBrowse, kFlag1, kFlag2};

// Returns 1 with the folder in chosen, or 0 on cancel with chosen untouched; OnBrowse relies on
// these codes and adds -1 for a missing browser.
int DefaultBrowse(const std::string& start, std::string& chosen) {
  wxDirDialog dlg(nullptr, wxDirSelectorPromptStr, wxString::FromUTF8(start),
                  wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (dlg.ShowModal() != wxID_OK) return 0;
  chosen = dlg.GetPath().utf8_string();
  return 1;
}

}  // namespace

CDestOptionsPanel::CDestOptionsPanel(wxWindow* parent, HINSTANCE lib) {
  // A template that fails to load ends the constructor before m_bInitialized is set; Layout,
  // ShowOptions and GetOptions test that flag before they touch a control.
  if (!platform::LoadPanelTemplate(lib ? lib : AfxGetResourceHandle(), res::Vmb_Res::dialog::DestOptionsPage, this, parent)) return;
  AttachWindow(this);
  HookControls(this, this, nullptr);
  for (int id : {kRadio0, kRadio1, kRadio2}) OnControl(id, BN_CLICKED, [this] { EnableControls(); });
  OnControl(kBrowse, BN_CLICKED, [this] { OnBrowse(); });
  // The base class Layout is named explicitly because this class's own Layout(bool) sets the panel
  // size, which would start another resize from inside the size event.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    if (m_bInitialized) wxPanel::Layout();
  });
  m_env = MakeVfsDestEnvironment();
  m_browse = DefaultBrowse;
  m_bInitialized = true;
  ShowOptions();
}

CDestOptionsPanel::~CDestOptionsPanel() = default;

// The panel takes ownership of the environment; with a null one GetOptions returns FALSE.
void CDestOptionsPanel::SetEnvironment(std::unique_ptr<IDestEnvironment> env) {
  m_env = std::move(env);
}

void CDestOptionsPanel::SetPlacement(const DESTPLACEMENT& placement) {
  m_placement = placement;
  Layout(false);
}

// Applies m_placement: visibility first, then size, so that Fit measures only what is shown. A
// rectangle from (10, 5) to (210, 105) gives a 200 by 100 panel at (10, 5); an empty or inverted
// one falls back to Fit.
void CDestOptionsPanel::Layout(bool) {
  if (!m_bInitialized) return;
  auto show = [this](int id, bool on) {
    if (wxWindow* w = GetDlgItem(id)) w->Show(on);
  };
  show(kRadio0, m_placement.bShowFirst != 0);
  for (int id : kSecondGroup) show(id, m_placement.bShowSecond != 0);
  show(kRadio2, m_placement.bShowThird != 0);
  const int width = m_placement.right - m_placement.left;
  const int height = m_placement.bottom - m_placement.top;
  if (width > 0 && height > 0) {
    SetSize(m_placement.left, m_placement.top, width, height);
  } else {
    Fit();
  }
  wxPanel::Layout();
}

void CDestOptionsPanel::SetOptions(const DESTOPTIONS& options) {
  m_options = options;
  ShowOptions();
}

// Turns the checked radio button into mode 0, 1 or 2 by subtracting the first id, which needs the
// three ids to be consecutive. When none is checked it selects the middle one and reports mode 1.
int CDestOptionsPanel::ModeFromRadios() {
  const int checked = GetCheckedRadioButton(kRadio0, kRadio2);
  if (checked == 0) {
    CheckRadioButton(kRadio0, kRadio2, kRadio1);
    return 1;
  }
  return checked - kRadio0;
}

void CDestOptionsPanel::ShowOptions() {
  if (!m_bInitialized) return;
  // An out-of-range mode is corrected in m_options itself, so 7 is shown and kept as mode 1.
  if (m_options.nMode < 0 || m_options.nMode > 2) m_options.nMode = 1;
  CheckRadioButton(kRadio0, kRadio2, kRadio0 + m_options.nMode);
  SetDlgItemText(kPrefix, m_options.strPrefix.c_str());
  SetDlgItemText(kSuffix, m_options.strSuffix.c_str());
  SetDlgItemText(kFolder, m_options.strFolder.c_str());
  CheckDlgButton(kFlag1, m_options.bFlag1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kFlag2, m_options.bFlag2 ? BST_CHECKED : BST_UNCHECKED);
  EnableControls();
}

void CDestOptionsPanel::EnableControls() {
  const BOOL on = IsDlgButtonChecked(kRadio1) == BST_CHECKED;
  for (int id : kEnabledInMode1) EnableDlgItem(id, on);
}

void CDestOptionsPanel::FocusAndSelect(int id) { GotoDlgCtrl(id); }

// Copies the controls into options and returns TRUE, or returns FALSE and leaves both options and
// m_options as they were.
BOOL CDestOptionsPanel::GetOptions(DESTOPTIONS& options) {
  if (!m_bInitialized || !m_env) return FALSE;
  const int mode = ModeFromRadios();
  const std::string prefix = GetDlgItemText(kPrefix);
  const std::string suffix = GetDlgItemText(kSuffix);
  const std::string folderText = GetDlgItemText(kFolder);
  const DestCheck check = CheckDestOptions(mode, prefix, suffix, folderText, *m_env);
  // The checker may have rewritten the folder text; the new text is shown even when the input is
  // then refused, so the user sees what was judged.
  if (mode == 1 && check.folderText != folderText) SetDlgItemText(kFolder, check.folderText.c_str());
  if (!check.accepted) {
    // A refusal without a text id shows no message and only moves the focus to the field at fault.
    if (check.textId) {
      const std::string text = FormatText(LoadAppText(check.textId), {check.argument});
      if (check.withPendingError) {
        ReportWithPendingError(GetSafeHwnd(), text, MB_OK | MB_ICONEXCLAMATION);
      } else {
        MessageBox(GetSafeHwnd(), text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
      }
    }
    switch (check.field) {
      case DestField::Prefix: FocusAndSelect(kPrefix); break;
      case DestField::Suffix: FocusAndSelect(kSuffix); break;
      case DestField::Folder: FocusAndSelect(kFolder); break;
      case DestField::None: break;
    }
    return FALSE;
  }
  m_options.nMode = mode;
  m_options.strPrefix = prefix;
  m_options.strSuffix = suffix;
  // The checker's folder is stored, not the typed text, and in mode 1 the field is updated to
  // match.
  m_options.strFolder = check.folder;
  if (mode == 1) SetDlgItemText(kFolder, check.folder.c_str());
  m_options.bFlag1 = IsDlgButtonChecked(kFlag1) == BST_CHECKED;
  m_options.bFlag2 = IsDlgButtonChecked(kFlag2) == BST_CHECKED;
  options = m_options;
  return TRUE;
}

void CDestOptionsPanel::OnBrowse() {
  // Browsing starts at the folder m_startFolder supplies, or at the field's text when no such
  // callback is set.
  const std::string start = m_startFolder ? m_startFolder() : GetDlgItemText(kFolder);
  std::string chosen;
  const int result = m_browse ? m_browse(start, chosen) : -1;
  if (result == 1) {
    SetDlgItemText(kFolder, chosen.c_str());
    if (auto* combo = dynamic_cast<wxComboBox*>(GetDlgItem(kFolder))) {
      // The search is case-sensitive, so a folder differing only in case gets its own list entry,
      // while an exact repeat does not.
      if (combo->FindString(wxString::FromUTF8(chosen), true) == wxNOT_FOUND)
        combo->Append(wxString::FromUTF8(chosen));
    }
  } else if (result == -1) {
    ShowAppText(GetSafeHwnd(), kDestNoBrowserText, MB_OK | MB_ICONEXCLAMATION);
  }
  // The focus returns to the folder field after a choice, a cancel or an error alike.
  FocusAndSelect(kFolder);
  if (auto* button = dynamic_cast<wxButton*>(GetDlgItem(kBrowse))) button->SetDefault();
}
