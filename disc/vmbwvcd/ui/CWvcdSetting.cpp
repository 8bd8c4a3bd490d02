/*
 * Edits the settings that CWvcdFinish holds, keeping no copy of them here. OnInitDialog fills the
 * controls from them, OnSetActive refreshes some controls each time the page is shown, and
 * OnKillActive writes every choice back in one call. In between, a change of disc kind, TV system
 * or archive copies only drops the finish page's size estimate.
 */
#include "CWvcdSetting.h"

#include <wx/textctrl.h>

#include "CWvcdFinish.h"
#include "WizardIds.h"
#include "WizardModule.h"
#include "platform/uiframe/DialogControls.h"

namespace wvcd {

using namespace ids;

CWvcdSetting::CWvcdSetting(CWvcdFinish& finish) : CPropertyPage(kVideoSettingsPage, nullptr, Resources()), m_finish(finish) {}

BOOL CWvcdSetting::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  const WizardSettings& s = m_finish.Settings();
  // The list stays null when the page has no such control, which is why later uses test m_kinds
  // first.
  m_kinds = CAutoWidthComboBox::ReplaceDlgItem<CDiscKindComboBox>(GetPageWindow(), kDiscKind);
  m_folder.Attach(GetPageWindow(), kFolder, GetSafeHwnd());
  m_volume.Attach(GetPageWindow(), kVolume, GetSafeHwnd());
  // Relies on kPal being the number after kNtsc: tvSystem 1 checks kNtsc + 1, and every other
  // value checks kNtsc.
  CheckRadioButton(kNtsc, kPal, kNtsc + (s.tvSystem == 1 ? 1 : 0));
  platform::LimitEditText(GetDlgItem(kVolume), kMaxVolumeLabel);
  SetDlgItemText(kVolume, m_finish.GetVolumeLabel().c_str());
  CheckDlgButton(kArchive, s.archive ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kJoliet, s.joliet ? BST_CHECKED : BST_UNCHECKED);
  m_folder.SetTextQuiet(m_finish.GetTempFolder());
  if (m_kinds) {
    m_kinds->FillKinds(s.installer.media);
    m_kinds->SelectKind(s.media);
    m_kinds->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
      EnableJoliet();
      m_finish.InvalidateSizeEstimate();
    });
  }
  OnControl(kArchive, BN_CLICKED, [this] {
    EnableJoliet();
    m_finish.InvalidateSizeEstimate();
  });
  for (int radio : {kNtsc, kPal}) OnControl(radio, BN_CLICKED, [this] { m_finish.InvalidateSizeEstimate(); });
  OnControl(kBrowse, BN_CLICKED, [this] { OnBrowse(); });
  SetDlgItemText(kSlideCounts, m_finish.SlideCountText().c_str());
  return TRUE;
}

BOOL CWvcdSetting::OnSetActive() {
  if (CPropertySheet* sheet = GetSheet()) {
    if (wxWindow* back = sheet->FindWindow(ID_WIZBACK)) back->Hide();
    if (wxWindow* next = sheet->FindWindow(ID_WIZNEXT)) next->Enable();
  }
  // Typed text is shown back in the form the disc keeps, so "holiday" reads "HOLIDAY" when the
  // user returns to the page.
  SetDlgItemText(kVolume, DiscLabel(GetDlgItemText(kVolume)).c_str());
  if (m_kinds) m_kinds->SelectKind(m_finish.Settings().media);
  EnableJoliet();
  return TRUE;
}

BOOL CWvcdSetting::OnKillActive() {
  // Without the list the stored kind is written back unchanged.
  const int kind = m_kinds ? m_kinds->GetKind() : m_finish.Settings().media;
  const int tv = IsDlgButtonChecked(kPal) == BST_CHECKED ? 1 : 0;
  m_finish.SetDiscSettings(kind, tv, DiscLabel(GetDlgItemText(kVolume)), m_folder.GetText(),
                           IsDlgButtonChecked(kArchive) == BST_CHECKED, IsDlgButtonChecked(kJoliet) == BST_CHECKED);
  return TRUE;
}

void CWvcdSetting::EnableJoliet() {
  // Disabling the box leaves its check mark alone, and OnKillActive stores that mark whether or
  // not the box is enabled.
  const bool cd = m_kinds && m_kinds->GetKind() != kDiscDVD;
  EnableDlgItem(kJoliet, IsDlgButtonChecked(kArchive) == BST_CHECKED && cd);
}

void CWvcdSetting::OnBrowse() {
  std::string folder = m_folder.GetText();
  if (BrowseFolder(GetSheet() ? GetSheet()->GetSafeHwnd() : GetSafeHwnd(), folder)) m_folder.SetTextQuiet(folder);
}

}  // namespace wvcd
