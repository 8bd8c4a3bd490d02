/*
 * Runs the dialog that asks for the folder and base name of saved frames. The member strings fill
 * the controls in OnInitDialog and take the new values only at the end of OnOK, so a cancelled
 * dialog leaves them unchanged. Each failed check in OnOK shows a message box, moves the focus to
 * the field concerned and returns with the dialog still open.
 */
#include "mainframe/SaveFramesDlg.h"

#include "appcore/MessageBoxes.h"
#include "files/PathUtils.h"
#include "mainframe/BrowseCommandRules.h"
#include "mainframe/GoToFolderDlg.h"
#include "vfs/VfsManager.h"

namespace {

constexpr size_t kLongestFrameNames = 258;

}  // namespace

CSaveFramesDlg::CSaveFramesDlg(wxWindow* parent) : CDialog(kTemplate, parent) {
  OnControl(kBrowse, BN_CLICKED, [this] { Browse(); });
}

BOOL CSaveFramesDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(kFileNameText, m_fileName.c_str());
  SetDlgItemText(kFolderEdit, m_folder.c_str());
  SetDlgItemText(kBaseNameEdit, m_baseName.c_str());
  SetDlgItemText(kPatternText, m_pattern.c_str());
  return TRUE;
}

void CSaveFramesDlg::Browse() {
  std::string chosen;
  if (browsecmd::BrowseForFolder(GetSafeHwnd(), GetDlgItemText(kFolderEdit), chosen))
    SetDlgItemText(kFolderEdit, chosen.c_str());
}

void CSaveFramesDlg::OnOK() {
  const HWND self = GetSafeHwnd();
  std::string folder = browsecmd::TrimBlanks(GetDlgItemText(kFolderEdit));
  const std::string baseName = browsecmd::TrimBlanks(GetDlgItemText(kBaseNameEdit));
  // Measured before the final '/' is removed, so "/a/b/" counts as 5.
  const size_t typedLength = folder.size();
  // The size test keeps the root folder "/" from becoming empty.
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // A '/' in the base name would lead into another folder. The three lengths must add up to less
  // than 258: 20 + 10 + 227 = 257 passes, one more character does not.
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
    // An empty folder gets this far if the question is answered with yes, and then fails here.
    // IsFolder is asked again so that success rests on the folder being there.
    if (folder.empty() || !vfs.CreateDirectory(folder) || !vfs.IsFolder(folder)) {
      appcore::FormatMessageBox(self, browsecmd::kIdsCannotCreateFolder, MB_OK | MB_ICONEXCLAMATION, folder.c_str());
      GotoDlgCtrl(kFolderEdit);
      return;
    }
  } else if (!files::IsFolderWritable(folder, TRUE)) {
    appcore::FormatMessageBox(self, browsecmd::kIdsFolderReadOnly, MB_OK | MB_ICONEXCLAMATION, folder.c_str());
    GotoDlgCtrl(kFolderEdit);
    return;
  }
  SetDlgItemText(kFolderEdit, folder.c_str());
  m_folder = folder;
  m_baseName = baseName;
  EndDialog(IDOK);
}
