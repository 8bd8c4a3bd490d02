/*
 * Edits the options of a raw conversion: target format, name prefix and suffix, folder and two
 * switches. OnInitDialog fills the controls from m_options, EnableControls follows the format
 * list, and OnOK makes sure the folder exists before it copies the controls back. The format
 * number travels as client data of the list entries, and SelectedFormat is the one place that
 * reads it out again.
 */
#include "metadataui/RawConvertDlg.h"

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "appcommon/AppText.h"
#include "appcore/AppResources.h"
#include "appcore/MessageBoxes.h"
#include "metadata/SaveFormats.h"
#include "metadataui/FormatSaveOptions.h"
#include "platform/MessageBoxCodes.h"
#include "res/Vmb_Res.h"

namespace {

constexpr UINT kRcTemplate = res::Vmb_Res::dialog::RawConvertDialog;
constexpr int kRcFormatList = res::Vmb_Res::RawConvertDialog::FormatList,
              kRcFormatOptions = res::Vmb_Res::RawConvertDialog::FormatOptions,
              kRcPrefix = res::Vmb_Res::RawConvertDialog::Prefix, kRcSuffix = res::Vmb_Res::RawConvertDialog::Suffix;
constexpr int kRcFolder = res::Vmb_Res::RawConvertDialog::Folder, kRcBrowse = res::Vmb_Res::RawConvertDialog::Browse,
              kRcDefaultSettings = res::Vmb_Res::RawConvertDialog::DefaultSettings,
              kRcSecondCheck = res::Vmb_Res::RawConvertDialog::SecondCheck;
constexpr UINT kRcIdsKeepFormat = res::Vmb_Res::text::KeepFormat;
constexpr UINT kRcAskCreateFolder = res::Vmb_Res::text::CreateFolder;
constexpr UINT kRcMsgFolderNotMade = res::Vmb_Res::text::CannotCreateFolder;
constexpr UINT kRcIdsBrowseTitle = res::Vmb_Res::text::ChooseFolderForConvertedPictures;

std::string RcTextWith(UINT id, const std::string& argument) {
  return appcommon::FormatText(appcore::LoadAppString(id), {argument});
}

}  // namespace

CRawConvertDlg::CRawConvertDlg(metadata::RAWCONVERTOPTIONS& options, wxWindow* parent)
    : CDialog(kRcTemplate, parent), m_options(options) {
  m_showSaveOptions = [](HWND owner, int format, int mode) { ShowFormatSaveOptions(owner, format, mode); };
}

BOOL CRawConvertDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (auto* list = dynamic_cast<wxChoice*>(GetDlgItem(kRcFormatList))) {
    for (const metadata::SaveFormatChoice& f : metadata::ListSaveFormats(appcore::LoadAppString(kRcIdsKeepFormat))) {
      // The number itself is stored in the pointer value, so nothing is allocated or has to be
      // freed. Going through intptr_t keeps negative numbers intact.
      const int at = list->Append(wxString::FromUTF8(f.text), reinterpret_cast<void*>(static_cast<intptr_t>(f.format)));
      // A negative stored format selects the first entry, whatever number that entry carries.
      if (f.format == m_options.format || (at == 0 && m_options.format < 0)) list->SetSelection(at);
    }
    // A stored format that is not in the list falls back to the first entry.
    if (list->GetSelection() == wxNOT_FOUND && list->GetCount() > 0) list->SetSelection(0);
  }
  SetDlgItemText(kRcPrefix, m_options.prefix.c_str());
  SetDlgItemText(kRcSuffix, m_options.suffix.c_str());
  if (auto* folder = dynamic_cast<wxComboBox*>(GetDlgItem(kRcFolder)); folder && !m_options.folder.empty()) {
    folder->Append(wxString::FromUTF8(m_options.folder));
    folder->SetSelection(0);
  }
  CheckDlgButton(kRcDefaultSettings, m_options.useDefaultSettings ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kRcSecondCheck, m_options.secondCheck ? BST_CHECKED : BST_UNCHECKED);
  OnControl(kRcFormatList, CBN_SELCHANGE, [this] { EnableControls(); });
  OnControl(kRcFormatOptions, BN_CLICKED, [this] {
    if (m_showSaveOptions) m_showSaveOptions(GetSafeHwnd(), SelectedFormat(), -1);
  });
  OnControl(kRcBrowse, BN_CLICKED, [this] { Browse(); });
  // The buttons must match the preselected format before the user touches the list.
  EnableControls();
  return TRUE;
}

int CRawConvertDlg::SelectedFormat() const {
  auto* list = dynamic_cast<wxChoice*>(GetDlgItem(kRcFormatList));
  const int i = list ? list->GetSelection() : wxNOT_FOUND;
  // No list or no selection is treated as keeping the format, which leaves OK disabled.
  if (i == wxNOT_FOUND) return metadata::kKeepFormat;
  return static_cast<int>(reinterpret_cast<intptr_t>(list->GetClientData(static_cast<unsigned>(i))));
}

void CRawConvertDlg::EnableControls() {
  const int format = SelectedFormat();
  bool options = false;
  // The empty text is enough here, because only the format number and hasOptions are read.
  for (const metadata::SaveFormatChoice& f : metadata::ListSaveFormats(std::string()))
    if (f.format == format) options = f.hasOptions;
  EnableDlgItem(kRcFormatOptions, format >= 0 && options);
  // A conversion needs a real target format, so OK is off while the number is negative.
  EnableDlgItem(IDOK, format >= 0);
}

void CRawConvertDlg::Browse() {
  // This chooser takes existing folders only. A new one can be typed into the box, and OnOK then
  // offers to create it.
  wxDirDialog dlg(this, wxString::FromUTF8(appcore::LoadAppString(kRcIdsBrowseTitle)),
                  wxString::FromUTF8(GetDlgItemText(kRcFolder)), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (dlg.ShowModal() != wxID_OK) return;
  if (auto* folder = dynamic_cast<wxComboBox*>(GetDlgItem(kRcFolder))) {
    folder->Append(dlg.GetPath());
    folder->SetValue(dlg.GetPath());
  }
}

void CRawConvertDlg::OnOK() {
  namespace fs = std::filesystem;
  const std::string folder = GetDlgItemText(kRcFolder);
  std::error_code ec;
  // With the error_code overload an unreadable or missing path gives false instead of throwing.
  if (!fs::is_directory(folder, ec)) {
    const std::string ask = RcTextWith(kRcAskCreateFolder, folder);
    if (appcore::ShowMessageBoxText(GetSafeHwnd(), MB_YESNO | MB_ICONQUESTION, ask.c_str()) != IDYES) return;
    fs::create_directories(folder, ec);
    // The folder itself is tested again rather than the result of create_directories, which also
    // returns false when there was nothing left to create. An empty name ends here too.
    if (folder.empty() || !fs::is_directory(folder, ec)) {
      appcore::ShowMessageBoxText(GetSafeHwnd(), MB_OK | MB_ICONEXCLAMATION, RcTextWith(kRcMsgFolderNotMade, folder).c_str());
      return;
    }
  }
  // The options are stored only now, so a refused or failed folder leaves m_options as it was.
  m_options.folder = folder;
  m_options.prefix = GetDlgItemText(kRcPrefix);
  m_options.suffix = GetDlgItemText(kRcSuffix);
  // A negative selection keeps the format stored earlier.
  if (SelectedFormat() > -1) m_options.format = SelectedFormat();
  m_options.useDefaultSettings = IsDlgButtonChecked(kRcDefaultSettings) == BST_CHECKED;
  m_options.secondCheck = IsDlgButtonChecked(kRcSecondCheck) == BST_CHECKED;
  EndDialog(IDOK);
}
