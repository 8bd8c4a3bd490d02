/*
 * Chooses where pictures are read from: a drive in a list or a folder. The radio handlers set mode
 * (0 for the drive, 1 for the folder), and ApplyEnabling then reads the radio buttons, not mode,
 * to enable one side. Code that changes the mode itself must therefore set the radio buttons
 * first. Search can also fill in cameraType from the card it finds.
 */
#include "cardwizui/SourceDlg.h"

#include <wx/imaglist.h>

#include "cardwiz/CardwizTexts.h"
#include "cardwiz/SourceChoice.h"
#include "cardwizui/DriveSearch.h"
#include "platform/IconListBox.h"
#include "res/Cardwiz_Res.h"

namespace {
constexpr UINT kSrcSourceTemplate = res::Cardwiz_Res::dialog::SourceDialog;
constexpr int kSrcDriveRadio = res::Cardwiz_Res::SourceDialog::DriveRadio,
              kSrcFolderRadio = res::Cardwiz_Res::SourceDialog::FolderRadio,
              kSrcDriveList = res::Cardwiz_Res::SourceDialog::DriveList,
              kSrcFolderEdit = res::Cardwiz_Res::SourceDialog::FolderEdit;
constexpr int kSrcSearch = res::Cardwiz_Res::SourceDialog::SearchButton,
              kSrcBrowse = res::Cardwiz_Res::SourceDialog::BrowseButton;
constexpr unsigned long kSrcMaxFolder = 260;
}  // namespace

CSourceDlg::CSourceDlg(wxWindow* parent) : CDialog(kSrcSourceTemplate, parent, cardwiz::ResourceInstance()) {
  OnCommand(kSrcDriveRadio, [this] {
    mode = 0;
    // Brings back the selection that the folder button cleared; drive kept its value meanwhile.
    ShowDrive();
    if (wxWindow* list = GetDlgItem(kSrcDriveList)) list->SetFocus();
    ApplyEnabling();
  });
  OnCommand(kSrcFolderRadio, [this] {
    mode = 1;
    if (m_drives) m_drives->SetSelection(wxNOT_FOUND);
    ApplyEnabling();
  });
  OnControl(kSrcDriveList, LBN_SELCHANGE, [this] {
    // A cleared selection must not overwrite the remembered drive.
    if (!m_ready || !m_drives || m_drives->GetSelection() == wxNOT_FOUND) return;
    drive = m_drives->GetSelection();
    ApplyEnabling();
  });
  OnCommand(kSrcBrowse, [this] {
    // Browsing starts at the folder now in the edit, typed or not.
    std::string folder = GetDlgItemText(kSrcFolderEdit);
    if (!cardwizui::BrowseForFolder(this, folder)) return;
    SetDlgItemText(kSrcFolderEdit, folder.c_str());
    sourceFolder = folder;
    mode = 1;
    // Needed before ApplyEnabling, which would otherwise still see the old button.
    CheckRadioButton(kSrcDriveRadio, kSrcFolderRadio, kSrcFolderRadio);
    ApplyEnabling();
  });
  OnCommand(kSrcSearch, [this] { Search(); });
}

CSourceDlg::~CSourceDlg() = default;

BOOL CSourceDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The caller may supply its own drives; otherwise the card drives are listed.
  if (drives.empty()) drives = cardwiz::CardRoots();
  m_drives = cardwizui::FillDriveList(GetDlgItem(kSrcDriveList), drives, m_driveIcons);
  CheckRadioButton(kSrcDriveRadio, kSrcFolderRadio, mode == 1 ? kSrcFolderRadio : kSrcDriveRadio);
  // In folder mode no row is selected, as after a click on the folder button.
  if (mode != 1) ShowDrive();
  ApplyEnabling();
  m_ready = true;
  platform::LimitEditText(GetDlgItem(kSrcFolderEdit), kSrcMaxFolder);
  SetDlgItemText(kSrcFolderEdit, sourceFolder.c_str());
  return TRUE;
}

void CSourceDlg::ShowDrive() {
  if (!m_drives || drive < 0 || drive >= m_drives->GetCount()) return;
  m_drives->SetSelection(drive);
  m_drives->ScrollToRow(static_cast<size_t>(drive));
}

void CSourceDlg::ApplyEnabling() {
  const bool driveMode = IsDlgButtonChecked(kSrcDriveRadio) != 0;
  EnableDlgItem(kSrcDriveList, driveMode);
  EnableDlgItem(kSrcSearch, driveMode);
  EnableDlgItem(kSrcFolderEdit, !driveMode);
  EnableDlgItem(kSrcBrowse, !driveMode);
}

void CSourceDlg::Search() {
  std::string key;
  // Takes drives that ListSources recognises, so the key can name a camera profile and is worth
  // keeping as cameraType.
  const int found = cardwizui::SearchDrives(this, drives, drive, cardwizui::CardByProfileOrDcim, key);
  if (found < 0) return;
  cameraType = key;
  drive = found;
  ShowDrive();
}

void CSourceDlg::OnOK() {
  sourceFolder = GetDlgItemText(kSrcFolderEdit);
  if (mode == 1) {
    // Trimmed and checked only when the folder is the source; an empty one keeps the dialog open.
    // In drive mode the text is kept as it stands.
    sourceFolder = cardwizui::Trimmed(sourceFolder);
    if (sourceFolder.empty()) {
      MessageBox(GetSafeHwnd(), cardwiz::LoadText(cardwiz::kTextNoFolder).c_str(), nullptr, MB_OK | MB_ICONWARNING);
      return;
    }
  }
  EndDialog(IDOK);
}
