/*
 * Chooses what is to be cleared: a drive from a list or a folder, as far as the chosen camera
 * profile allows each. The handlers store the choice in drive, sourceFolder and mode (0 for the
 * drive, 1 for the folder) and then call ApplyMode, which sets the radio buttons and enables the
 * controls to match. ApplyProfile comes before that when the profile changes, as its flags can
 * force the mode. Most handlers wait for m_ready, which OnInitDialog sets once the controls are
 * filled.
 */
#include "cardwizui/ClearSourceDlg.h"

#include <wx/choice.h>
#include <wx/imaglist.h>

#include "cardwiz/CardwizTexts.h"
#include "cardwiz/SourceChoice.h"
#include "cardwizui/DriveSearch.h"
#include "platform/IconListBox.h"
#include "res/Cardwiz_Res.h"

namespace {
constexpr UINT kClrClearSourceTemplate = res::Cardwiz_Res::dialog::ClearSourceDialog;
constexpr int kClrProfiles = res::Cardwiz_Res::ClearSourceDialog::Profiles,
              kClrDriveList = res::Cardwiz_Res::ClearSourceDialog::DriveList,
              kClrDriveRadio = res::Cardwiz_Res::ClearSourceDialog::DriveRadio,
              kClrFolderRadio = res::Cardwiz_Res::ClearSourceDialog::FolderRadio,
              kClrFolderEdit = res::Cardwiz_Res::ClearSourceDialog::FolderEdit;
constexpr int kClrSourceLabel = res::Cardwiz_Res::ClearSourceDialog::SourceLabel,
              kClrDriveLabel = res::Cardwiz_Res::ClearSourceDialog::DriveLabel;
constexpr int kClrBrowse = res::Cardwiz_Res::ClearSourceDialog::Browse,
              kClrLookBrowse = res::Cardwiz_Res::ClearSourceDialog::LookBrowse,
              kClrSearch = res::Cardwiz_Res::ClearSourceDialog::Search,
              kClrLookedAt = res::Cardwiz_Res::ClearSourceDialog::LookedAt;
constexpr int kClrHelp = res::Cardwiz_Res::ClearSourceDialog::HelpButton;
constexpr unsigned long kClrHelpTopic = 1001;

}  // namespace

CClearSourceDlg::CClearSourceDlg(wxWindow* parent)
    : CDialog(kClrClearSourceTemplate, parent, cardwiz::ResourceInstance()) {
  OnControl(kClrProfiles, CBN_SELCHANGE, [this] {
    // Before m_ready, a change comes from filling the controls and must not pass for the user's
    // choice.
    if (m_ready) TakeProfile();
  });
  OnControl(kClrDriveList, LBN_SELCHANGE, [this] {
    if (!m_ready || !m_drives || m_drives->GetSelection() == wxNOT_FOUND) return;
    // Rows are added in the order of drives, so the row number is also the index into it.
    drive = m_drives->GetSelection();
    mode = 0;
    ApplyMode();
  });
  OnControl(kClrFolderEdit, EN_CHANGE, [this] {
    // Typing (not the text put there at the start) means the folder.
    const std::string text = GetDlgItemText(kClrFolderEdit);
    if (!m_ready || text == sourceFolder) return;
    sourceFolder = text;
    mode = 1;
    ApplyMode();
  });
  OnCommand(kClrDriveRadio, [this] {
    if (!m_ready) return;
    mode = 0;
    ApplyMode();
  });
  OnCommand(kClrFolderRadio, [this] {
    if (!m_ready) return;
    mode = 1;
    ApplyMode();
  });
  OnCommand(kClrBrowse, [this] {
    if (!m_ready) return;
    std::string folder;
    if (!cardwizui::BrowseForFolder(this, folder, browseFolder)) return;
    SetDlgItemText(kClrFolderEdit, folder.c_str());
    sourceFolder = folder;
    mode = 1;
    ApplyMode();
  });
  OnCommand(kClrLookBrowse, [this] {
    if (!m_ready) return;
    std::string folder;
    if (!cardwizui::BrowseForFolder(this, folder, browseFolder)) return;
    SetDlgItemText(kClrLookedAt, folder.c_str());
    // This browse fills only the looked-at line: sourceFolder comes from its own edit, not from
    // the folder just picked, and the mode stays.
    sourceFolder = GetDlgItemText(kClrFolderEdit);
  });
  OnCommand(kClrSearch, [this] {
    if (m_ready) Search();
  });
  OnCommand(kClrHelp, [] { cardwizui::ShowLibraryHelp(kClrHelpTopic); });
}

BOOL CClearSourceDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The window carries its template's number, which the browse button
  // shares: controls are looked up by number, so the window gives it up.
  SetId(wxID_ANY);
  if (!profileFolder.empty() && profileFolder.back() != '/') profileFolder += '/';
  m_profiles = cardwiz::LoadFolderProfiles(profileFolder);
  if (auto* list = dynamic_cast<wxChoice*>(GetDlgItem(kClrProfiles))) {
    for (size_t i = 0; i < m_profiles.size(); ++i) {
      list->Append(wxString::FromUTF8(m_profiles[i]->displayName));
      // With no matching type m_profileIndex keeps its starting value, and that row is selected
      // below; cameraType is not changed to fit.
      if (m_profiles[i]->cameraType == cameraType) m_profileIndex = static_cast<int>(i);
    }
    list->SetSelection(m_profileIndex);
  }
  if (drives.empty()) drives = cardwiz::CardRoots();
  m_drives = cardwizui::FillDriveList(GetDlgItem(kClrDriveList), drives, m_driveIcons);
  ShowDrive();
  SetDlgItemText(kClrFolderEdit, sourceFolder.c_str());
  ApplyMode();
  // Set after the texts and selections are in. ApplyProfile follows because it may override the
  // mode the caller asked for.
  m_ready = true;
  ApplyProfile();
  return TRUE;
}

void CClearSourceDlg::ShowDrive() {
  // An index outside the list, such as -1, leaves the selection as it is.
  if (!m_drives || drive < 0 || drive >= m_drives->GetCount()) return;
  m_drives->SetSelection(drive);
  m_drives->ScrollToRow(static_cast<size_t>(drive));
}

void CClearSourceDlg::TakeProfile() {
  auto* list = dynamic_cast<wxChoice*>(GetDlgItem(kClrProfiles));
  const int chosen = list ? list->GetSelection() : -1;
  if (chosen < 0 || static_cast<size_t>(chosen) >= m_profiles.size()) return;
  // Keeps what stands in the edit before the new profile switches the controls.
  sourceFolder = GetDlgItemText(kClrFolderEdit);
  m_profileIndex = chosen;
  cameraType = m_profiles[static_cast<size_t>(chosen)]->cameraType;
  bitmapFile = m_profiles[static_cast<size_t>(chosen)]->bitmapFile;
  ApplyProfile();
}

void CClearSourceDlg::ApplyProfile() {
  // Flag 1 leaves only the folder, 2 only the drive, 3 neither, and other values both. With 1,
  // m_driveAllowed is false and mode becomes 1, so the folder edit and its browse button are
  // enabled. With 3 the mode stays, but ApplyMode disables both sides.
  const int flags = m_profiles.empty() ? 0 : m_profiles[static_cast<size_t>(m_profileIndex)]->settingFlags;
  m_driveAllowed = flags != 1 && flags != 3;
  m_folderAllowed = flags != 2 && flags != 3;
  if (flags == 1) mode = 1;
  if (flags == 2) mode = 0;
  ApplyMode();
}

void CClearSourceDlg::ApplyMode() {
  CheckRadioButton(kClrDriveRadio, kClrFolderRadio, mode == 1 ? kClrFolderRadio : kClrDriveRadio);
  // A side's own controls need both the mode and the profile's leave; its radio button needs only
  // the leave, so the user can switch to it.
  const bool onDrive = mode == 0 && m_driveAllowed, onFolder = mode == 1 && m_folderAllowed;
  EnableDlgItem(kClrSourceLabel, m_driveAllowed || m_folderAllowed);
  EnableDlgItem(kClrDriveRadio, m_driveAllowed);
  EnableDlgItem(kClrDriveLabel, m_driveAllowed);
  EnableDlgItem(kClrDriveList, onDrive);
  EnableDlgItem(kClrSearch, onDrive);
  EnableDlgItem(kClrFolderRadio, m_folderAllowed);
  EnableDlgItem(kClrFolderEdit, onFolder);
  EnableDlgItem(kClrBrowse, onFolder);
}

void CClearSourceDlg::Search() {
  std::string key;
  // Only drives accepted by CardByDcim are offered. The key is not used here, so the camera
  // profile stays as chosen.
  const int found = cardwizui::SearchDrives(this, drives, drive, cardwizui::CardByDcim, key);
  if (found < 0) return;
  drive = found;
  mode = 0;
  ShowDrive();
  ApplyMode();
}

void CClearSourceDlg::OnOK() {
  sourceFolder = GetDlgItemText(kClrFolderEdit);
  if (mode == 1) {
    // Trimmed first, so a folder of blanks counts as empty and keeps the dialog open. In drive
    // mode the text is passed on unchecked.
    sourceFolder = cardwizui::Trimmed(sourceFolder);
    if (sourceFolder.empty()) {
      MessageBox(GetSafeHwnd(), cardwiz::LoadText(cardwiz::kTextNoClearFolder).c_str(), nullptr, MB_OK | MB_ICONWARNING);
      return;
    }
  }
  EndDialog(IDOK);
}
// Defined here, where wx/imaglist.h makes wxImageList complete: the unique_ptr holding the icons
// needs that to delete them.
CClearSourceDlg::~CClearSourceDlg() = default;
