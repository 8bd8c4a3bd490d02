/*
 * Holds four small dialogs used around file operations: a question that can be answered for all
 * files, a message about one path, a choice of destination, and a choice of save format with a
 * destination panel. Each one closes with a code through EndDialog, and the choices stay in
 * members that can be read after DoModal. The format dialog embeds a CDestOptionsPanel in place of
 * a placeholder control, and that panel can veto OK.
 */
#include "metadataui/SmallFileDialogs.h"

#include <wx/choice.h>
#include <wx/sizer.h>

#include "appcore/AppResources.h"
#include "appcore/CompactPath.h"
#include "appdialogs/DestOptionsPanel.h"
#include "metadata/SaveFormats.h"
#include "platform/KnownFolders.h"
#include "platform/ui/Application.h"
#include "res/Vmb_Res.h"

namespace {
namespace rid = res::Vmb_Res;
constexpr int kQuestion = rid::ApplyToAllDialog::Question;
constexpr int kPathText = rid::PathMessageDialog::Path;
constexpr int kOtherName = rid::PathMessageDialog::OtherName;
constexpr int kDestFirst = rid::DestinationDialog::FirstOnly, kDestLast = rid::DestinationDialog::SameForAll;
constexpr size_t kShownPath = 30;
}  // namespace

CApplyToAllDlg::CApplyToAllDlg(wxWindow* parent) : CDialog(rid::dialog::ApplyToAllDialog, parent) {
  OnControl(rid::ApplyToAllDialog::ThisOne, BN_CLICKED, [this] { EndDialog(kApplyThis); });
  OnControl(rid::ApplyToAllDialog::All, BN_CLICKED, [this] { EndDialog(kApplyAll); });
  OnControl(rid::ApplyToAllDialog::Skip, BN_CLICKED, [this] { EndDialog(kApplySkip); });
}

// "All" is remembered in m_nLastAnswer, so later calls on the same object return kApplyThis
// without showing the dialog. Callers therefore handle a single yes and never see kApplyAll. Any
// other answer is not carried over, and the next call asks again. One object must serve the whole
// run of files for this to work.
int CApplyToAllDlg::Ask(const char* text, const char* title) {
  if (m_nLastAnswer == kApplyAll) return kApplyThis;
  m_text = text ? text : "";
  m_title = title ? title : "";
  m_nLastAnswer = static_cast<int>(DoModal());
  return m_nLastAnswer == kApplyAll ? kApplyThis : m_nLastAnswer;
}

BOOL CApplyToAllDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(kQuestion, m_text.c_str());
  if (!m_title.empty()) SetTitle(wxString::FromUTF8(m_title));
  return TRUE;
}

CPathMessageDlg::CPathMessageDlg(wxWindow* parent) : CDialog(rid::dialog::PathMessageDialog, parent) {
  // IDNO tells the wish for another name apart from OK and Cancel.
  OnControl(kOtherName, BN_CLICKED, [this] { EndDialog(IDNO); });
}

INT_PTR CPathMessageDlg::DoModal(const std::string& path) {
  m_path = path;
  return CDialog::DoModal();
}

BOOL CPathMessageDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The path is shortened before the ampersands are doubled, so the limit counts characters as
  // shown and a doubled pair can't be split. "R&D" becomes "R&&D" in the label text.
  std::string shown = m_path;
  appcore::CompactPath(shown, kShownPath);
  // A label takes "&" as a mnemonic mark; doubled, it shows as itself.
  std::string text;
  for (char ch : shown) {
    if (ch == '&') text += '&';
    text += ch;
  }
  SetDlgItemText(kPathText, text.c_str());
  SetTitle(wxString::FromUTF8(platform::ui::GetApplicationName()));
  return TRUE;
}

CDestinationDlg::CDestinationDlg(wxWindow* parent) : CDialog(rid::dialog::DestinationDialog, parent) {}

BOOL CDestinationDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // m_nChoice counts from zero within the group. A value outside it asks for button 0, which is
  // not one of the group, so no choice is preselected.
  if (m_nChoice >= 0 && m_nChoice <= kDestLast - kDestFirst)
    CheckRadioButton(kDestFirst, kDestLast, kDestFirst + m_nChoice);
  else
    CheckRadioButton(kDestFirst, kDestLast, 0);
  return TRUE;
}

void CDestinationDlg::OnOK() {
  const int checked = GetCheckedRadioButton(kDestFirst, kDestLast);
  // With no button checked the earlier choice stands.
  if (checked >= kDestFirst && checked <= kDestLast) m_nChoice = checked - kDestFirst;
  EndDialog(IDOK);
}

namespace {
constexpr int kFormatList = rid::FileFormatDialog::Formats, kFormatOptions = rid::FileFormatDialog::Options,
              kPanelPlace = rid::FileFormatDialog::Panel;
constexpr UINT kTextKeepFormat = res::Vmb_Res::text::KeepFormat;

// "/photos" becomes "/photos/", while an empty folder stays empty instead of turning into the
// root.
std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
}
}  // namespace

CFileFormatDlg::CFileFormatDlg(wxWindow* parent, const std::string& browsedFolder)
    : CDialog(rid::dialog::FileFormatDialog, parent) {
  // The folder being browsed comes first, then the pictures folder, then the documents folder.
  std::string folder = browsedFolder;
  if (folder.empty()) folder = platform::PicturesFolder().string();
  if (folder.empty()) folder = platform::DocumentsFolder().string();
  m_options.strFolder = WithSeparator(folder);
  OnControl(kFormatList, CBN_SELCHANGE, [this] { OnFormatChanged(); });
  OnControl(kFormatOptions, BN_CLICKED, [this] {
    if (m_showSaveOptions && m_nFormat != metadata::kKeepFormat) m_showSaveOptions(this, m_nFormat);
  });
}

CFileFormatDlg::~CFileFormatDlg() = default;

BOOL CFileFormatDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (auto* list = dynamic_cast<wxChoice*>(GetDlgItem(kFormatList))) {
    list->Clear();
    for (const metadata::SaveFormatChoice& c : metadata::ListSaveFormats(appcore::LoadAppString(kTextKeepFormat)))
      list->Append(wxString::FromUTF8(c.text), reinterpret_cast<void*>(static_cast<intptr_t>(c.format)));
    // Selecting from code sends no change event, which is why OnFormatChanged is called directly
    // below.
    list->SetSelection(0);
  }
  OnFormatChanged();
  if (wxWindow* place = GetDlgItem(kPanelPlace)) {
    // The dialog is the panel's parent, so wxWidgets destroys the panel together with it.
    m_panel = new CDestOptionsPanel(this);
    m_panel->SetOptions(m_options);
    if (wxSizer* sizer = place->GetContainingSizer()) {
      // The panel takes over the placeholder's slot in the sizer. The placeholder remains a child
      // window and is hidden so that it doesn't show through.
      sizer->Replace(place, m_panel, true);
      place->Hide();
    }
    m_panel->Show();
    Layout();
    Fit();
  }
  return TRUE;
}

void CFileFormatDlg::OnFormatChanged() {
  auto* list = dynamic_cast<wxChoice*>(GetDlgItem(kFormatList));
  const int i = list ? list->GetSelection() : wxNOT_FOUND;
  m_nFormat = i == wxNOT_FOUND ? metadata::kKeepFormat
                               : static_cast<int>(reinterpret_cast<intptr_t>(list->GetClientData(static_cast<unsigned>(i))));
  bool options = false;
  for (const metadata::SaveFormatChoice& c : metadata::ListSaveFormats({}))
    if (c.format == m_nFormat && m_nFormat != metadata::kKeepFormat) options = c.hasOptions;
  EnableDlgItem(kFormatOptions, options);
}

void CFileFormatDlg::OnOK() {
  // The panel fills a copy, so a refusal leaves m_options unchanged.
  DESTOPTIONS chosen = m_options;
  if (m_panel && !m_panel->GetOptions(chosen)) return;  // the panel told the user why
  m_options = chosen;
  EndDialog(IDOK);
}
