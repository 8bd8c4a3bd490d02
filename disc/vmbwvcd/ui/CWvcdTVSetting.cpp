/*
 * Edits the few settings a PC disc needs, held by CWvcdFinish. OnSetActive loads the controls from
 * the finish page each time this page is shown, and OnKillActive stores them when it is left, so
 * edits in between exist only in the controls.
 */
#include "CWvcdTVSetting.h"

#include "CWvcdFinish.h"
#include "WizardIds.h"
#include "WizardModule.h"
#include "platform/uiframe/DialogControls.h"

namespace wvcd {

using namespace ids;

CWvcdTVSetting::CWvcdTVSetting(CWvcdFinish& finish)
    : CPropertyPage(kPCSettingsPage, nullptr, Resources()), m_finish(finish) {}

BOOL CWvcdTVSetting::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_volume.Attach(GetPageWindow(), kVolume, GetSafeHwnd());
  m_folder.Attach(GetPageWindow(), kFolder, GetSafeHwnd());
  platform::LimitEditText(GetDlgItem(kVolume), kMaxVolumeLabel);
  SetDlgItemText(kVolume, m_finish.GetVolumeLabel().c_str());
  m_folder.SetTextQuiet(m_finish.GetTempFolder());
  SetDlgItemText(kSlideCounts, m_finish.SlideCountText().c_str());
  OnControl(kBrowse, BN_CLICKED, [this] {
    // The dialog starts from the folder now in the edit, and the edit changes only if BrowseFolder
    // reports success.
    std::string folder = m_folder.GetText();
    if (BrowseFolder(GetSheet() ? GetSheet()->GetSafeHwnd() : GetSafeHwnd(), folder)) m_folder.SetTextQuiet(folder);
  });
  return TRUE;
}

BOOL CWvcdTVSetting::OnSetActive() {
  if (CPropertySheet* sheet = GetSheet()) {
    if (wxWindow* back = sheet->FindWindow(ID_WIZBACK)) back->Hide();
    if (wxWindow* next = sheet->FindWindow(ID_WIZNEXT)) next->Enable();
  }
  m_volume.SetTextQuiet(m_finish.GetVolumeLabel());
  m_folder.SetTextQuiet(m_finish.GetTempFolder());
  CheckDlgButton(kJoliet, m_finish.Settings().joliet ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kAutorun, m_finish.m_autorun ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

BOOL CWvcdTVSetting::OnKillActive() {
  // Values are stored one by one, so the disc kind, TV system and archive choice in the shared
  // settings keep their values.
  m_finish.SetTempFolder(m_folder.GetText());
  // DiscLabel supplies the upper case; SetVolumeLabel by itself only limits the length.
  m_finish.SetVolumeLabel(DiscLabel(m_volume.GetText()));
  m_finish.Settings().joliet = IsDlgButtonChecked(kJoliet) == BST_CHECKED;
  m_finish.m_autorun = IsDlgButtonChecked(kAutorun) == BST_CHECKED;
  return CPropertyPage::OnKillActive();
}

}  // namespace wvcd
