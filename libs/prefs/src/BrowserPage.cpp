/*
 * Carries the list's display switches and the memory card answer between the preference record and
 * the page's check boxes. One table drives both directions, so opening and applying cannot
 * disagree about which control belongs to which field. The record changes only on apply.
 */
#include "prefs/BrowserPage.h"
#include "res/Vmb_Res.h"

namespace prefs {

namespace {

struct CheckField {
  int id;
  int appcore::CPreferences::*field;
};
// A further yes/no setting needs just a row here, provided its field is an int, as the member
// pointer requires.
constexpr CheckField kChecks[] = {
    {res::Vmb_Res::BrowserPage::ShowFileNamesCheck, &appcore::CPreferences::Dispname},
    {res::Vmb_Res::BrowserPage::ShowPictureInformationCheck, &appcore::CPreferences::DispInfo},
    {res::Vmb_Res::BrowserPage::ShowTooltipsCheck, &appcore::CPreferences::DispTooltip},
    {res::Vmb_Res::BrowserPage::ShowHiddenFilesCheck, &appcore::CPreferences::BrowseHidden},
    {res::Vmb_Res::BrowserPage::ShowItemThatCheck, &appcore::CPreferences::DisplayGoUpALevel},
    {res::Vmb_Res::BrowserPage::ShowFoldersAmongCheck, &appcore::CPreferences::ShowFolders},
    {res::Vmb_Res::BrowserPage::NoticeDiscsInsertedCheck, &appcore::CPreferences::AutoDetectCDInsertedforScanCD},
    {res::Vmb_Res::BrowserPage::RenumberFileNamesCheck, &appcore::CPreferences::AutoResequenceFilename},
    {res::Vmb_Res::BrowserPage::ShowGridLinesCheck, &appcore::CPreferences::ShowGridline},
};
constexpr int kAskCard = res::Vmb_Res::BrowserPage::AskCard;
constexpr int kOpenCard = res::Vmb_Res::BrowserPage::OpenCard;

}  // namespace

void CBrowserPage::Open() {
  for (const CheckField& f : kChecks) m_controls.SetCheck(f.id, m_prefs.*f.field != 0);
  // Two radio buttons show one number: a stored 2 selects kOpenCard and is saved back as 1.
  m_controls.SetCheck(kAskCard, m_prefs.AutoDetectMemoryCardRespondMode == 0);
  m_controls.SetCheck(kOpenCard, m_prefs.AutoDetectMemoryCardRespondMode != 0);
}

void CBrowserPage::Apply() {
  for (const CheckField& f : kChecks) m_prefs.*f.field = m_controls.IsChecked(f.id) ? 1 : 0;
  // Reset on each apply, whatever the record held.
  m_prefs.AutoDetectMemoryCard = 0;
  m_prefs.AutoDetectMemoryCardRespondMode = m_controls.IsChecked(kAskCard) ? 0 : 1;
}

}  // namespace prefs
