#include "prefs/BrowserPage.h"
#include "res/Vmb_Res.h"

namespace prefs {

namespace {

struct CheckField {
  int id;
  int appcore::CPreferences::*field;
};
constexpr CheckField kChecks[] = {
    {521, &appcore::CPreferences::Dispname},
    {522, &appcore::CPreferences::DispInfo},
    {523, &appcore::CPreferences::DispTooltip},
    {524, &appcore::CPreferences::BrowseHidden},
    {525, &appcore::CPreferences::DisplayGoUpALevel},
    {526, &appcore::CPreferences::ShowFolders},
    {528, &appcore::CPreferences::AutoDetectCDInsertedforScanCD},
    {529, &appcore::CPreferences::AutoResequenceFilename},
    {530, &appcore::CPreferences::ShowGridline},
};
constexpr int kAskCard = res::Vmb_Res::BrowserPage::AskCard;
constexpr int kOpenCard = res::Vmb_Res::BrowserPage::OpenCard;

}  // namespace

void CBrowserPage::Open() {
  for (const CheckField& f : kChecks) m_controls.SetCheck(f.id, m_prefs.*f.field != 0);
  m_controls.SetCheck(kAskCard, m_prefs.AutoDetectMemoryCardRespondMode == 0);
  m_controls.SetCheck(kOpenCard, m_prefs.AutoDetectMemoryCardRespondMode != 0);
}

void CBrowserPage::Apply() {
  for (const CheckField& f : kChecks) m_prefs.*f.field = m_controls.IsChecked(f.id) ? 1 : 0;
  m_prefs.AutoDetectMemoryCard = 0;
  m_prefs.AutoDetectMemoryCardRespondMode = m_controls.IsChecked(kAskCard) ? 0 : 1;
}

}  // namespace prefs
