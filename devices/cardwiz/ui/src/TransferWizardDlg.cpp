/*
 * The main window of a card transfer: source, destination, folder naming and options, kept in
 * settings. OnInitDialog puts the settings into the controls, the Choose methods change parts of
 * both through further dialogs, and ReadControls gathers the rest when OnOK runs. The destination
 * is one rule number that ShowRule turns into radio buttons and RuleShown turns back. Rule 0 is
 * the previous folder, 1 a new dated folder, 2 a new named one, 3 a folder of the user's own and 4
 * the current folder.
 */
#include "cardwizui/TransferWizardDlg.h"

#include <wx/dirdlg.h>

#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "cardwiz/CameraSettings.h"
#include "cardwiz/CardwizTexts.h"
#include "cardwiz/SharedHelpers.h"
#include "cardwiz/SourceChoice.h"
#include "cardwizui/CameraTypeDlg.h"
#include "cardwizui/DriveSearch.h"
#include "cardwizui/SourceDlg.h"
#include "cardwizui/TwoChoiceDlg.h"
#include "cardwizui/WizardDestinationDlg.h"
#include "platform/ResourceUi.h"
#include "platform/ui/DibImage.h"
#include "res/Cardwiz_Res.h"

namespace {
constexpr UINT kWizardTemplate = res::Cardwiz_Res::dialog::TransferWizardDialog;
constexpr int kStart = res::Cardwiz_Res::TransferWizardDialog::Start;
constexpr int kUserFolder = res::Cardwiz_Res::TransferWizardDialog::UserFolder,
              kNewFolder = res::Cardwiz_Res::TransferWizardDialog::NewFolder,
              kPrevious = res::Cardwiz_Res::TransferWizardDialog::Previous,
              kNamed = res::Cardwiz_Res::TransferWizardDialog::Named,
              kDated = res::Cardwiz_Res::TransferWizardDialog::Dated;
constexpr int kFromCamera = res::Cardwiz_Res::TransferWizardDialog::FromCamera,
              kFromFolder = res::Cardwiz_Res::TransferWizardDialog::FromFolder;
constexpr int kSubName = res::Cardwiz_Res::TransferWizardDialog::SubName,
              kComment = res::Cardwiz_Res::TransferWizardDialog::Comment,
              kPreviousEdit = res::Cardwiz_Res::TransferWizardDialog::PreviousEdit;
constexpr int kClearCheck = res::Cardwiz_Res::TransferWizardDialog::ClearCheck,
              kRenumberCheck = res::Cardwiz_Res::TransferWizardDialog::RenumberCheck,
              kAlbumCheck = res::Cardwiz_Res::TransferWizardDialog::AlbumCheck;
constexpr int kCameraLink = res::Cardwiz_Res::TransferWizardDialog::CameraLink,
              kDriveLink = res::Cardwiz_Res::TransferWizardDialog::DriveLink,
              kSourceEdit = res::Cardwiz_Res::TransferWizardDialog::SourceEdit,
              kUserFolderEdit = res::Cardwiz_Res::TransferWizardDialog::UserFolderEdit,
              kNamingLink = res::Cardwiz_Res::TransferWizardDialog::NamingLink,
              kMasterEdit = res::Cardwiz_Res::TransferWizardDialog::MasterEdit;
constexpr int kBrowseSource = res::Cardwiz_Res::TransferWizardDialog::BrowseSource,
              kBrowseMaster = res::Cardwiz_Res::TransferWizardDialog::BrowseMaster,
              kBrowseUserFolder = res::Cardwiz_Res::TransferWizardDialog::BrowseUserFolder;
constexpr int kPicturePlace = res::Cardwiz_Res::TransferWizardDialog::PicturePlace;
constexpr int kHelp = res::Cardwiz_Res::TransferWizardDialog::HelpButton;
constexpr unsigned long kHelpTopic = 1000;
constexpr UINT kDefaultCameraBitmap = 1002;
// The comment's longest text.
constexpr size_t kMaxComment = 32;
}  // namespace

CTransferWizardDlg::CTransferWizardDlg(wxWindow* parent) : CDialog(kWizardTemplate, parent, cardwiz::ResourceInstance()) {
  OnCommand(kStart, [this] { OnOK(); });
  // These clicks change only what is enabled; the choice itself is read in ReadControls.
  for (int id : {kUserFolder, kNewFolder, kPrevious, kNamed, kDated, kFromFolder})
    OnCommand(id, [this] { UpdateEnabling(); });
  OnCommand(kNamingLink, [this] { ChooseNaming(); });
  OnCommand(kFromCamera, [this] { FromCamera(); });
  OnCommand(kDriveLink, [this] { ChooseSource(0); });
  OnCommand(kBrowseSource, [this] { ChooseSource(1); });
  OnCommand(kBrowseMaster, [this] { BrowseInto(kMasterEdit); });
  OnCommand(kCameraLink, [this] { ChooseCamera(); });
  OnCommand(kBrowseUserFolder, [this] { ChooseDestination(); });
  OnCommand(kHelp, [] { cardwizui::ShowLibraryHelp(kHelpTopic); });
}

BOOL CTransferWizardDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const cardwiz::CCameraProfile* profile = cardwiz::FindCameraProfile(settings.cameraType);
  // A type without a profile is shown by its raw name.
  const std::string camera = profile ? profile->displayName : settings.cameraType;
  if (!camera.empty()) SetDlgItemText(kCameraLink, camera.c_str());
  // Selection 2, reading through the camera itself, also shows as "from camera".
  CheckDlgButton(settings.sourceFolderSelection == 1 ? kFromFolder : kFromCamera, BST_CHECKED);
  ShowDrive();
  SetDlgItemText(kSourceEdit, settings.sourceFolder.c_str());
  SetDlgItemText(kMasterEdit, settings.masterDestinationFolder.c_str());
  SetDlgItemText(kSubName, settings.subFolderName.c_str());
  SetDlgItemText(kComment, settings.folderNamingComment.c_str());
  SetDlgItemText(kPreviousEdit, settings.previousFolder.c_str());
  // The current folder is shown only if it is known and both settings ask for it. RuleShown later
  // compares this edit with currentFolder to tell rule 4 from rule 3, so the text matters beyond
  // display.
  const std::string own = settings.existingFolder == 1 && !settings.currentFolder.empty() && settings.destinationRule == 4
                              ? settings.currentFolder
                              : settings.specifiedFolder;
  SetDlgItemText(kUserFolderEdit, own.c_str());
  ShowNaming();
  CheckDlgButton(kClearCheck, settings.clearAfterTransfer ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kRenumberCheck, settings.autoRenumber ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kAlbumCheck, settings.downloadToAlbum ? BST_CHECKED : BST_UNCHECKED);
  ShowRule(settings.destinationRule);
  // The camera's picture takes the place the template keeps for it.
  if (wxWindow* place = GetDlgItem(kPicturePlace)) {
    m_pictureArea = new wxPanel(place->GetParent(), wxID_ANY, place->GetPosition(), place->GetSize());
    m_pictureArea->SetMinSize(place->GetSize());
    // The panel takes over the sizer's slot before the placeholder is destroyed, as the slot would
    // go with it.
    if (wxSizer* sizer = place->GetContainingSizer()) sizer->Replace(place, m_pictureArea, true);
    place->Destroy();
    m_pictureArea->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(m_pictureArea);
      // Chosen at each paint, so a change in LoadCameraPicture needs no more than a refresh. The
      // picture is stretched to the panel, whatever its proportions.
      const wxImage& shown = m_cameraPicture.IsOk() ? m_cameraPicture : m_defaultPicture;
      const wxSize area = m_pictureArea->GetClientSize();
      // Scaling needs a loaded image and a size above zero; otherwise nothing is drawn.
      if (shown.IsOk() && area.x > 0 && area.y > 0)
        dc.DrawBitmap(wxBitmap(shown.Scale(area.x, area.y, wxIMAGE_QUALITY_HIGH)), 0, 0);
    });
    const wxBitmap fallback = platform::LoadResourceBitmap(cardwiz::ResourceInstance(), kDefaultCameraBitmap);
    if (fallback.IsOk()) m_defaultPicture = fallback.ConvertToImage();
    Layout();
  }
  LoadCameraPicture();
  return TRUE;
}

void CTransferWizardDlg::LoadCameraPicture() {
  // Cleared first, so a camera without a readable bitmap shows the default picture and not the
  // last camera's.
  m_cameraPicture = wxImage();
  std::vector<uint8_t> dib;
  if (!settings.bitmapFile.empty()) {
    std::string folder = cardwiz::CameraProfileFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    if (cardwiz::ReadCameraBitmap(folder + settings.bitmapFile, dib)) m_cameraPicture = platform::ui::DibToImage(dib);
  }
  if (m_pictureArea) m_pictureArea->Refresh();
}

void CTransferWizardDlg::ShowRule(int rule) {
  // The five buttons answer two questions, which folder and how it is named, so they are all
  // cleared before a pair is set. An unknown rule leaves them clear, and RuleShown then returns
  // the rule from the settings unchanged.
  for (int id : {kUserFolder, kNewFolder, kPrevious, kNamed, kDated}) CheckDlgButton(id, BST_UNCHECKED);
  switch (rule) {
    case 0: CheckDlgButton(kPrevious, BST_CHECKED), CheckDlgButton(kNamed, BST_CHECKED); break;
    case 1: CheckDlgButton(kNewFolder, BST_CHECKED), CheckDlgButton(kDated, BST_CHECKED); break;
    case 2: CheckDlgButton(kNewFolder, BST_CHECKED), CheckDlgButton(kNamed, BST_CHECKED); break;
    case 3:
    case 4: CheckDlgButton(kUserFolder, BST_CHECKED), CheckDlgButton(kNamed, BST_CHECKED); break;
    default: break;
  }
  UpdateEnabling();
}

// The reverse of ShowRule. The new folder with the dated button gives 1, and with the named one 2.
// The user's folder gives 4 if its text equals a known currentFolder and 3 otherwise, so editing
// the current folder's path turns rule 4 into 3.
int CTransferWizardDlg::RuleShown() const {
  if (IsDlgButtonChecked(kPrevious)) return 0;
  if (IsDlgButtonChecked(kNewFolder)) return IsDlgButtonChecked(kDated) ? 1 : 2;
  if (IsDlgButtonChecked(kUserFolder)) {
    const std::string folder = GetDlgItemText(kUserFolderEdit);
    return !settings.currentFolder.empty() && folder == settings.currentFolder ? 4 : 3;
  }
  return settings.destinationRule;
}

void CTransferWizardDlg::UpdateEnabling() {
  const bool fresh = IsDlgButtonChecked(kNewFolder) != 0;
  // Naming and the master folder matter only for a new folder. Rule 0 therefore shows its named
  // button checked but disabled.
  for (int id : {kNamed, kDated, kNamingLink, kBrowseMaster}) EnableDlgItem(id, fresh ? TRUE : FALSE);
  EnableDlgItem(kSubName, fresh && IsDlgButtonChecked(kNamed) ? TRUE : FALSE);
  EnableDlgItem(kComment, fresh && IsDlgButtonChecked(kDated) ? TRUE : FALSE);
  // The browse buttons for the source and the user's folder are not switched here: ChooseSource
  // and ChooseDestination move the choice to their own option.
  EnableDlgItem(kUserFolderEdit, IsDlgButtonChecked(kUserFolder) ? TRUE : FALSE);
  EnableDlgItem(kSourceEdit, IsDlgButtonChecked(kFromFolder) ? TRUE : FALSE);
}

// Runs before the checks in OnOK, so the settings are already updated when a start is refused and
// the wizard stays open.
void CTransferWizardDlg::ReadControls() {
  settings.destinationRule = RuleShown();
  if (IsDlgButtonChecked(kFromFolder)) settings.sourceFolderSelection = 1;
  else if (settings.sourceFolderSelection == 1) settings.sourceFolderSelection = 0;
  settings.sourceFolder = GetDlgItemText(kSourceEdit);
  settings.masterDestinationFolder = GetDlgItemText(kMasterEdit);
  settings.subFolderName = GetDlgItemText(kSubName).substr(0, 256);
  std::string comment = GetDlgItemText(kComment);
  // Cut before the comparison and the storing below, so a text of 40 bytes is kept as its first
  // 32.
  if (comment.size() > kMaxComment) comment.resize(kMaxComment);
  // A comment typed in now is meant to name the folder.
  if (!comment.empty() && comment != settings.folderNamingComment) settings.folderNamingRuleWithComment = 1;
  settings.folderNamingComment = comment;
  // Under rule 4 the edit shows the current folder, which must not replace the folder the user
  // specified.
  if (settings.destinationRule == 3) settings.specifiedFolder = GetDlgItemText(kUserFolderEdit);
  // Kept in step with the rule, as OnInitDialog and ChooseDestination read this flag.
  settings.existingFolder = settings.destinationRule == 4 ? 1 : 0;
  settings.clearAfterTransfer = IsDlgButtonChecked(kClearCheck) ? 1 : 0;
  settings.autoRenumber = IsDlgButtonChecked(kRenumberCheck) ? 1 : 0;
  settings.downloadToAlbum = IsDlgButtonChecked(kAlbumCheck) ? 1 : 0;
}

void CTransferWizardDlg::OnOK() {
  ReadControls();
  // A destination left empty is said, and the wizard stays.
  const auto refuse = [this](unsigned text, int control) {
    MessageBox(GetSafeHwnd(), cardwiz::LoadText(text).c_str(), nullptr, MB_OK | MB_ICONWARNING);
    // Puts the user in the field that has to be filled.
    if (wxWindow* edit = GetDlgItem(control)) edit->SetFocus();
  };
  // Spaces and tabs alone count as empty; the text itself is not trimmed.
  const auto blank = [](const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; };
  // Only fields the rule uses are checked: 1 needs the master folder, 2 the master folder and a
  // name, 3 the user's folder. Rules 0 and 4 pass without a check.
  if (settings.destinationRule == 2 && blank(settings.subFolderName)) return refuse(cardwiz::kTextNoSubFolderName, kSubName);
  if ((settings.destinationRule == 1 || settings.destinationRule == 2) && blank(settings.masterDestinationFolder))
    return refuse(cardwiz::kTextNoFolder, kMasterEdit);
  if (settings.destinationRule == 3 && blank(settings.specifiedFolder)) return refuse(cardwiz::kTextNoFolder, kUserFolderEdit);
  EndDialog(IDOK);
}

void CTransferWizardDlg::ChooseCamera() {
  CCameraTypeDlg dialog(this);
  dialog.cameraType = settings.cameraType;
  dialog.cameraSource = cameraSource;
  dialog.lastCameraEvent = lastCameraEvent;
  dialog.cameraNames = cameraNames;
  const INT_PTR answer = dialog.DoModal();
  // The link in the camera dialog leads to the source dialog instead; nothing chosen in the camera
  // dialog is taken over.
  if (answer == CCameraTypeDlg::kSourceLink) {
    ChooseSource(0);
    return;
  }
  if (answer != IDOK) return;
  settings.cameraType = dialog.cameraType;
  settings.bitmapFile = dialog.bitmapFile;
  if (const cardwiz::CCameraProfile* profile = cardwiz::FindCameraProfile(settings.cameraType))
    SetDlgItemText(kCameraLink, profile->displayName.c_str());
  LoadCameraPicture();
  // The new profile's flags may call for another kind of source, so the selection is worked out
  // again.
  FromCamera();
  Layout();
}

void CTransferWizardDlg::FromCamera() {
  // A camera whose profile allows neither a drive nor a folder is read
  // through the camera itself.
  const cardwiz::CCameraProfile* profile = cardwiz::FindCameraProfile(settings.cameraType);
  // Both low bits must be set: flags 3 or 7 give 2, while 1, 2 or a missing profile give 0.
  settings.sourceFolderSelection = profile && (profile->settingFlags & 3) == 3 ? 2 : 0;
  CheckDlgButton(kFromCamera, BST_CHECKED);
  CheckDlgButton(kFromFolder, BST_UNCHECKED);
  // Comes after the selection is set, since ShowDrive reads it to enable or disable the drive
  // link.
  ShowDrive();
  UpdateEnabling();
}

// The mode is only the dialog's starting side; the user may come back with the other one. No
// drives are passed, so the dialog lists CardRoots, the same roots that ShowDrive indexes with
// settings.drive.
void CTransferWizardDlg::ChooseSource(int mode) {
  CSourceDlg dialog(this);
  dialog.cameraType = settings.cameraType;
  dialog.drive = settings.drive;
  dialog.mode = mode;
  dialog.sourceFolder = GetDlgItemText(kSourceEdit);
  if (dialog.DoModal() != IDOK) return;
  settings.drive = dialog.drive;
  settings.sourceFolder = dialog.sourceFolder;
  settings.sourceFolderSelection = dialog.mode;
  // Differs only when the dialog's search recognised a card under another key; the picture and the
  // link's text then have to follow.
  if (dialog.cameraType != settings.cameraType) {
    settings.cameraType = dialog.cameraType;
    if (const cardwiz::CCameraProfile* profile = cardwiz::FindCameraProfile(settings.cameraType)) {
      settings.bitmapFile = profile->bitmapFile;
      SetDlgItemText(kCameraLink, profile->displayName.c_str());
    }
    LoadCameraPicture();
  }
  SetDlgItemText(kSourceEdit, settings.sourceFolder.c_str());
  CheckDlgButton(kFromFolder, dialog.mode == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kFromCamera, dialog.mode == 1 ? BST_UNCHECKED : BST_CHECKED);
  ShowDrive();
  UpdateEnabling();
  Layout();
}

void CTransferWizardDlg::ShowDrive() {
  const std::vector<std::string> roots = cardwiz::CardRoots();
  // The roots are read afresh each time, so a stored index may no longer fit: with three roots, -1
  // or 3 shows "(any card)".
  const bool known = settings.drive >= 0 && static_cast<size_t>(settings.drive) < roots.size();
  SetDlgItemText(kDriveLink, known ? cardwizui::DriveShownName(roots[static_cast<size_t>(settings.drive)]).c_str() : "(any card)");
  // A camera is its own source: no drive to choose.
  const bool camera = settings.cameraType.size() >= 4 && wxString(settings.cameraType.substr(0, 4)).IsSameAs("WIA_", false);
  EnableDlgItem(kDriveLink, camera || settings.sourceFolderSelection == 2 ? FALSE : TRUE);
}

void CTransferWizardDlg::ShowNaming() {
  SetDlgItemText(kNamingLink,
                 cardwiz::LoadText(settings.folderNamingRule ? cardwiz::kTextNamedByDateTime : cardwiz::kTextNamedByDate).c_str());
  // The link's text changes length with the rule, so the controls are laid out again.
  Layout();
}

void CTransferWizardDlg::ChooseNaming() {
  CTwoChoiceDlg dialog(this);
  dialog.choice = settings.folderNamingRule;
  dialog.check = settings.folderNamingRuleWithComment;
  if (dialog.DoModal() != IDOK) return;
  settings.folderNamingRule = dialog.choice == 1 ? 1 : 0;
  settings.folderNamingRuleWithComment = dialog.check ? 1 : 0;
  // Choosing how dates name a folder implies a new dated folder. Only the buttons change here; the
  // settings get the rule in ReadControls.
  ShowRule(1);
  ShowNaming();
}

void CTransferWizardDlg::ChooseDestination() {
  CWizardDestinationDlg dialog(this);
  dialog.specifiedFolder = settings.specifiedFolder;
  dialog.rule = settings.existingFolder == 1 ? 4 : 3;
  dialog.useCurrentFolder = settings.existingFolder;
  if (dialog.DoModal() != IDOK) return;
  settings.specifiedFolder = dialog.specifiedFolder;
  settings.existingFolder = dialog.useCurrentFolder;
  // The specified folder is stored even when the current one is shown, so it is still there if the
  // user switches back.
  const std::string shown = dialog.useCurrentFolder == 1 ? settings.currentFolder : settings.specifiedFolder;
  SetDlgItemText(kUserFolderEdit, shown.c_str());
  // With the current folder in the edit and its button checked, RuleShown arrives at rule 4 again.
  ShowRule(dialog.useCurrentFolder == 1 ? 4 : 3);
}

void CTransferWizardDlg::BrowseInto(int edit) {
  // Starts at the folder in the edit and leaves it alone on cancel. The settings follow only in
  // ReadControls.
  wxDirDialog dialog(this, wxDirSelectorPromptStr, wxString::FromUTF8(GetDlgItemText(edit)));
  if (dialog.ShowModal() == wxID_OK) SetDlgItemText(edit, dialog.GetPath().utf8_str().data());
}
