/*
 * Asks for the folder and base name under which the frames of a picture are saved. The caller
 * fills the members before the dialog opens, OnInitDialog shows them, and OnOK checks the typed
 * values and writes folder and base name back just before closing. A refused value keeps the
 * dialog open with the focus on the field to correct.
 */
#include "mainframeui/SaveFramesDlg.h"

#include "appcommon/AppText.h"
#include "appcore/AppResources.h"
#include "appcore/MessageBoxes.h"
#include "k32Comm/ErrorRecord.h"
#include "files/PathUtils.h"
#include "mainframe/BrowseCommandRules.h"
#include "mainframeui/GoToFolderDlg.h"
#include "vfs/VfsManager.h"

namespace {

// The file name, base name and typed folder together must stay below this: lengths of 100, 57 and
// 100 make 257 and pass, one more is refused.
constexpr size_t kLongestFrameNames = 258;
// The pending error a refused folder is shown as.
constexpr int kFolderErrorCode = 5000;
constexpr int kFolderErrorModule = 16001;

// The error is set as the pending one, shown, and then reset, so that a later report does not show
// this folder's error again.
void ReportFolderError(HWND owner, UINT id, const std::string& folder) {
  const std::string text = appcommon::FormatText(appcore::LoadAppString(id), {folder});
  c32SetDLLErrInfo(text.c_str(), kFolderErrorCode, kFolderErrorModule, 0, 0, 0);
  appcore::ReportDllError(owner, nullptr, appcore::kMbNumber1, appcore::kMbNumber2, 0);
  c32ResetDLLErrInfo();
}

}  // namespace

CSaveFramesDlg::CSaveFramesDlg(wxWindow* parent) : CDialog(kTemplate, parent) {
  OnControl(kBrowse, BN_CLICKED, [this] { Browse(); });
}

BOOL CSaveFramesDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Typed names are tidied as the focus leaves them.
  if (wxWindow* edit = GetDlgItem(kFolderEdit)) {
    edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      // Skipped because the control needs the focus event for its own work.
      e.Skip();
      const std::string folder = browsecmd::TidyFolderText(GetDlgItemText(kFolderEdit));
      // A text that tidies to nothing is left as typed, and an unchanged one is not written again.
      if (!folder.empty() && folder != GetDlgItemText(kFolderEdit)) SetDlgItemText(kFolderEdit, folder.c_str());
    });
  }
  if (wxWindow* edit = GetDlgItem(kBaseNameEdit)) {
    edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      e.Skip();
      const std::string name = browsecmd::TrimBlanks(GetDlgItemText(kBaseNameEdit));
      if (!name.empty() && name != GetDlgItemText(kBaseNameEdit)) SetDlgItemText(kBaseNameEdit, name.c_str());
    });
  }
  SetDlgItemText(kFileNameText, m_fileName.c_str());
  SetDlgItemText(kFolderEdit, m_folder.c_str());
  SetDlgItemText(kBaseNameEdit, m_baseName.c_str());
  SetDlgItemText(kPatternText, m_pattern.c_str());
  return TRUE;
}

void CSaveFramesDlg::Browse() {
  std::string chosen;
  // The field changes just when a folder was chosen. The choice is checked in OnOK like a typed
  // one.
  if (browsecmd::BrowseForFolder(GetSafeHwnd(), GetDlgItemText(kFolderEdit), chosen))
    SetDlgItemText(kFolderEdit, chosen.c_str());
}

void CSaveFramesDlg::OnOK() {
  const HWND self = GetSafeHwnd();
  // Tidied again here, since OK can be given from the keyboard while the field still has the
  // focus.
  std::string folder = browsecmd::TidyFolderText(GetDlgItemText(kFolderEdit));
  const std::string baseName = browsecmd::TrimBlanks(GetDlgItemText(kBaseNameEdit));
  // Taken before the trailing slash is dropped, so /a/ counts as 3 although the folder becomes /a.
  // The root / keeps its slash.
  const size_t typedLength = folder.size();
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // A slash in the base name would lead into another folder, so it is refused together with names
  // that are too long.
  if (baseName.find('/') != std::string::npos ||
      m_fileName.size() + baseName.size() + typedLength >= kLongestFrameNames) {
    appcore::ShowMessageBoxById(self, browsecmd::kIdsBadFileName, MB_OK | MB_ICONEXCLAMATION, appcore::kMbNumber1,
                                appcore::kMbNumber2, 0);
    GotoDlgCtrl(kBaseNameEdit);
    return;
  }
  CVfsManager& vfs = CVfsManager::Instance();
  if (folder.empty() || !vfs.IsFolder(folder)) {
    if (appcore::FormatMessageBox(self, browsecmd::kIdsCreateFolder, MB_YESNO | MB_ICONQUESTION, folder.c_str()) != IDYES) {
      GotoDlgCtrl(kFolderEdit);
      return;
    }
    // The folder is looked up once more after its creation, so a reported success alone is not
    // enough. An empty name does not reach CreateDirectory.
    if (folder.empty() || !vfs.CreateDirectory(folder) || !vfs.IsFolder(folder)) {
      ReportFolderError(self, browsecmd::kIdsCannotCreateFolder, folder);
      GotoDlgCtrl(kFolderEdit);
      return;
    }
  } else if (!files::IsFolderWritable(folder, TRUE)) {
    ReportFolderError(self, browsecmd::kIdsFolderReadOnly, folder);
    GotoDlgCtrl(kFolderEdit);
    return;
  }
  SetDlgItemText(kFolderEdit, folder.c_str());
  // The members change after the last check, so a refused or cancelled dialog leaves the caller's
  // values as they were.
  m_folder = folder;
  m_baseName = baseName;
  EndDialog(IDOK);
}
