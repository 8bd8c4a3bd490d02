/*
 * Two dialogs that gather the user's choice and leave it in public members for the caller. The
 * adding dialog lists the drives, reads the chosen drive's volume into m_volume whenever the
 * choice or the disc changes, and enables OK from the result. Its OnOK checks the name and then
 * completes m_volume with name and time, so the record is whole only after IDOK. The prompt dialog
 * turns its radio buttons into the IDOK or IDCANCEL it ends with.
 */
#include <unistd.h>

#include <chrono>
#include <cstring>

#include <wx/choice.h>
#include <wx/textctrl.h>

#include "platform/Files.h"
#include "platform/ui/WinMessages.h"
#include "vfscatalog/CatalogWalk.h"
#include "vfscatalog/DiscDrives.h"
#include "res/Vmb_Res.h"
#include "vfscatalog/VfsCatalogSource.h"
#include "vfscatalogui/CatalogDialogs.h"
#include "vfscatalogui/CatalogTexts.h"

namespace {

namespace adddlg = res::Vmb_Res::AddDiscDialog;
namespace promptdlg = res::Vmb_Res::AddDiscPromptDialog;
constexpr int kDriveList = adddlg::Drive, kNameEdit = adddlg::Name, kSerialText = adddlg::Serial,
              kLabelText = adddlg::VolumeLabel;
constexpr WPARAM kDeviceArrival = 0x8000, kDeviceRemoved = 0x8004;

// Drive roots are compared as text, so the given drive and the listed ones both pass through here:
// "/media/cd/" becomes "/media/cd". A lone "/" stays as it is, and so does an empty path.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

CAddDiscDlg::CAddDiscDlg(wxWindow* parent, int mode, const std::string& drive, CVfsCatalogSource* catalog)
    : CDialog(IDD, parent), m_mode(mode), m_drive(WithoutTrailingSlash(drive)), m_catalog(catalog) {}

// Only the drive index and the name travel through UpdateData; ReadVolume writes serial and label
// to their controls itself.
void CAddDiscDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_CBIndex(pDX, kDriveList, m_driveIndex);
  DDX_Text(pDX, kNameEdit, m_name);
}

BOOL CAddDiscDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CDiscDrives& drives = CDiscDrives::Current();
  auto* list = dynamic_cast<wxChoice*>(GetDlgItem(kDriveList));
  m_roots.clear();
  // m_roots and the list grow together, so a list index is also an index into m_roots.
  for (const std::string& root : drives.ListDrives()) {
    m_roots.push_back(WithoutTrailingSlash(root));
    if (list) list->Append(wxString::FromUTF8(drives.DisplayName(root)));
  }
  const BOOL any = m_roots.empty() ? FALSE : TRUE;
  EnableDlgItem(kNameEdit, any);
  EnableDlgItem(kDriveList, any);
  if (auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItem(kNameEdit))) edit->SetMaxLength(kDiscNameLimit);
  // A drive that is not among the roots leaves the first entry selected.
  m_driveIndex = 0;
  for (size_t i = 0; i < m_roots.size(); ++i)
    if (m_roots[i] == m_drive) m_driveIndex = static_cast<int>(i);
  if (list && any) list->SetSelection(m_driveIndex);
  if (m_mode == 1) {
    SetTitle(wxString::FromUTF8(CatalogText(IDS_CATALOG_ADD_THIS_DISC)));
    EnableDlgItem(kDriveList, FALSE);
    SetDlgItemText(IDOK, CatalogText(IDS_CATALOG_ADD_BUTTON).c_str());
  }
  OnControl(kDriveList, CBN_SELCHANGE, [this] { ReadVolume(); });
  OnControl(kNameEdit, EN_CHANGE, [this] { SetOkButton(); });
  // The first reading is called by hand, since wxChoice::SetSelection sends no selection event.
  ReadVolume();
  Fit();
  return TRUE;
}

// Fetches the chosen index first, then replaces the name, even one the user has typed, with the
// volume label as a suggestion. When nothing is chosen or the read fails, m_volume keeps its
// former content and only m_volumeValid = 0 tells that it does not count.
void CAddDiscDlg::ReadVolume() {
  UpdateData(TRUE);
  m_volumeValid = 0;
  const bool chosen = m_driveIndex >= 0 && m_driveIndex < static_cast<int>(m_roots.size());
  m_drive = chosen ? m_roots[m_driveIndex] : std::string();
  VOLUMEINFO volume{};
  if (chosen && CDiscDrives::Current().ReadVolume(m_drive, &volume)) {
    std::memcpy(&m_volume, &volume, sizeof volume);
    m_label = std::string(volume.VolumeName, strnlen(volume.VolumeName, sizeof volume.VolumeName));
    m_name = m_label;
    m_serial = SerialText(volume.SerialNumber);
    m_volumeValid = 1;
  } else {
    m_name.clear();
    m_label.clear();
    m_serial.clear();
  }
  UpdateData(FALSE);
  SetDlgItemText(kSerialText, m_serial.c_str());
  SetDlgItemText(kLabelText, m_label.c_str());
  SetOkButton();
}

// Asks only for some name and a volume that was read. A name such as "a:b" enables OK and is
// refused later, in OnOK.
void CAddDiscDlg::SetOkButton() {
  UpdateData(TRUE);
  EnableDlgItem(IDOK, !m_name.empty() && m_volumeValid ? TRUE : FALSE);
}

LRESULT CAddDiscDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DEVICECHANGE && (wParam == kDeviceArrival || wParam == kDeviceRemoved)) ReadVolume();
  return CDialog::WindowProc(msg, wParam, lParam);
}

void CAddDiscDlg::OnOK() {
  UpdateData(TRUE);
  switch (CheckDiscName(m_name, m_catalog)) {
    case DiscNameCheck::Ok:
      break;
    case DiscNameCheck::Taken:
      // Another disc's listings are never replaced by this one.
      ShowCatalogText(GetSafeHwnd(), IDS_CATALOG_NAME_TAKEN, MB_OK | MB_ICONEXCLAMATION, {m_name});
      GotoDlgCtrl(kNameEdit);
      return;
    default:
      ShowCatalogText(GetSafeHwnd(), IDS_CATALOG_BAD_NAME, MB_OK | MB_ICONEXCLAMATION);
      GotoDlgCtrl(kNameEdit);
      return;
  }
  if (m_drive.empty() || !m_volumeValid) return;
  // Asks again until the drive's root path exists. Cancel returns to the open dialog with the name
  // still in place.
  while (::access(m_drive.c_str(), F_OK) != 0) {
    if (ShowCatalogText(GetSafeHwnd(), IDS_CATALOG_DRIVE_NOT_READY, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
      return;
  }
  // The copy stops one byte short of the field, so the last byte stays the zero set here and a
  // longer name is cut.
  std::memset(m_volume.CatalogName, 0, sizeof m_volume.CatalogName);
  std::strncpy(m_volume.CatalogName, m_name.c_str(), sizeof m_volume.CatalogName - 1);
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // Stored as a 64-bit file time, the form that the properties dialog turns back into local time.
  m_volume.CatalogTime = platform::FileTimeToUInt64(
      platform::FileTimeFromUnixNanoseconds(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
  EndDialog(IDOK);
}

CAddDiscPromptDlg::CAddDiscPromptDlg(wxWindow* parent) : CDialog(IDD, parent) {}

BOOL CAddDiscPromptDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CheckRadioButton(promptdlg::Add, promptdlg::Nothing, promptdlg::Add);
  return TRUE;
}

// Choosing "nothing" and pressing OK ends with IDCANCEL, so IDOK alone means that the disc is to
// be added.
void CAddDiscPromptDlg::OnOK() {
  m_doNotAskAgain = IsDlgButtonChecked(promptdlg::DoNotAskAgain) == BST_CHECKED ? 1 : 0;
  EndDialog(GetCheckedRadioButton(promptdlg::Add, promptdlg::Nothing) == promptdlg::Add ? IDOK : IDCANCEL);
}
