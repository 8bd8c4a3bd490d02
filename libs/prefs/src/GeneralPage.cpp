#include "prefs/GeneralPage.h"

#include "PageSupport.h"
#include "appcore/KnownPaths.h"
#include "platform/MessageBoxCodes.h"
#include "prefs/PageServices.h"
#include "res/Vmb_Res.h"
#include "vfs/VfsManager.h"
#include "vmbBuf/vmbBuf.h"
#include "K32BROWS/k32Brows.h"
#include "platform/Modules.h"

namespace prefs {

namespace {

enum : int {
  kRemember = res::Vmb_Res::GeneralPage::Remember,
  kRecentCount = res::Vmb_Res::GeneralPage::RecentCount,
  kRecentSpin = res::Vmb_Res::GeneralPage::RecentSpin,
  kStartNone = res::Vmb_Res::GeneralPage::StartNone,
  kStartLast = res::Vmb_Res::GeneralPage::StartLast,
  kStartFolder = res::Vmb_Res::GeneralPage::StartFolder,
  kStartFolderPath = res::Vmb_Res::GeneralPage::StartFolderPath,
  kBrowseStart = res::Vmb_Res::GeneralPage::BrowseStart,
  kPim = res::Vmb_Res::GeneralPage::Pim,
  kWebUpdate = res::Vmb_Res::GeneralPage::WebUpdate,
  kWebPeriod = res::Vmb_Res::GeneralPage::WebPeriod,
  kWebSpin = res::Vmb_Res::GeneralPage::WebSpin,
  kColorManagement = res::Vmb_Res::GeneralPage::ColorManagement,
  kProfile = res::Vmb_Res::GeneralPage::Profile,
  kIntent = res::Vmb_Res::GeneralPage::Intent,
  kAutoFixWarning = res::Vmb_Res::GeneralPage::AutoFixWarning,
  kWizard = res::Vmb_Res::GeneralPage::Wizard,
};

constexpr UINT kIdsRecentCount = res::Vmb_Res::text::RecentCount;
constexpr UINT kIdsNoStartFolder = res::Vmb_Res::text::NoCacheFolder;
constexpr UINT kIntentTexts[] = {res::Vmb_Res::text::Perceptual, res::Vmb_Res::text::RelativeColorimetric, res::Vmb_Res::text::Saturation, res::Vmb_Res::text::AbsoluteColorimetric};

bool IsFolder(const std::string& path) { return !path.empty() && CVfsManager::Instance().IsFolder(path); }

// The folder browse library, loaded for the one call.
bool BrowseWithLibrary(HWND owner, const std::string& start, std::string& chosen) {
  HMODULE lib = LoadLibrary("k32Brows.dll");
  if (!lib) return false;
  bool ok = false;
  if (auto find = reinterpret_cast<KBFINDFILEPROC>(GetProcAddress(lib, "kbFindFile"))) {
    HGLOBAL block = nullptr;
    if (find(owner, nullptr, owner, start.c_str(), KB_MODE_FOLDER, &block, 0, 0) && block) {
      chosen = static_cast<const char*>(block);
      ok = true;
    }
    std::free(block);
  }
  FreeLibrary(lib);
  return ok;
}

}  // namespace

bool BrowseForFolder(HWND owner, const std::string& start, std::string& chosen) {
  const auto& browse = GetPageServices().browseFolder;
  return browse ? browse(owner, start, chosen) : BrowseWithLibrary(owner, start, chosen);
}

void CGeneralPage::Open() {
  auto& p = m_prefs;
  if (p.RestartLastFolder == 2 && !IsFolder(p.VisitFolder)) {
    detail::CopyText(p.VisitFolder, appcore::GetProgramFolder());
    p.RestartLastFolder = 0;
  }
  auto& c = m_controls;
  c.SetCheck(kRemember, p.RemRecentFolder != 0);
  c.LimitText(kRecentCount, 1);
  c.SetRange(kRecentSpin, 1, 9);
  c.SetText(kRecentCount, std::to_string(p.RecentFolderCount));
  c.SetCheck(kStartNone, p.RestartLastFolder == 0);
  c.SetCheck(kStartLast, p.RestartLastFolder == 1);
  c.SetCheck(kStartFolder, p.RestartLastFolder == 2);
  c.SetText(kStartFolderPath, p.VisitFolder);
  c.LimitText(kStartFolderPath, MAX_PATH - 1);
  c.SetCheck(kPim, p.EnablePIM != 0);
  c.SetCheck(kWebUpdate, p.IfCheckWebUpdate != 0);
  c.SetRange(kWebSpin, 0, 99);
  c.SetText(kWebPeriod, std::to_string(p.WepUpdatePeriod));
  c.SetCheck(kColorManagement, p.IfEnableColorManagement != 0);
  c.SetCheck(kAutoFixWarning, p.ShowAutoFixWarning != 0);
  c.SetCheck(kWizard, p.LaunchEasyWizard != 0);

  const bool remember = p.RemRecentFolder != 0;
  c.Enable(kRecentCount, remember);
  c.Enable(kRecentSpin, remember);
  c.Enable(kStartFolderPath, p.RestartLastFolder == 2);
  c.Enable(kBrowseStart, p.RestartLastFolder == 2);
  c.Enable(kWebPeriod, p.IfCheckWebUpdate != 0);
  c.Enable(kWebSpin, p.IfCheckWebUpdate != 0);

  c.ClearList(kIntent);
  for (UINT id : kIntentTexts) c.AddListItem(kIntent, detail::Text(id));
  c.SetSelection(kIntent, p.RenderingIntent >= 0 && p.RenderingIntent <= 3 ? p.RenderingIntent : 0);

  c.ClearList(kProfile);
  std::vector<std::string> names;
  const auto& list = GetPageServices().cmykProfiles;
  const bool listed = list ? list(names) : gfnGetCMYKProfiles(&names) != FALSE;
  if (listed && names.empty()) {
    p.IfEnableColorManagement = 0;
    c.SetCheck(kColorManagement, false);
    c.Enable(kColorManagement, false);
  } else if (listed) {
    int selected = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      c.AddListItem(kProfile, names[i]);
      if (names[i] == p.CMYKProfile) selected = static_cast<int>(i);
    }
    c.SetSelection(kProfile, selected);
  }
  c.Enable(kProfile, p.IfEnableColorManagement != 0);
  c.Enable(kIntent, p.IfEnableColorManagement != 0);
}

void CGeneralPage::Command(int id, UINT code) {
  auto& c = m_controls;
  switch (id) {
    case kRemember:
      if (code != kCodeClicked) return;
      c.Enable(kRecentCount, c.IsChecked(kRemember));
      c.Enable(kRecentSpin, c.IsChecked(kRemember));
      break;
    case kStartNone:
    case kStartLast:
    case kStartFolder:
      if (code != kCodeClicked) return;
      c.Enable(kStartFolderPath, id == kStartFolder);
      c.Enable(kBrowseStart, id == kStartFolder);
      break;
    case kPim:
      if (code == kCodeClicked) m_prefs.ShowPIM_Warning = 1;
      break;
    case kWebUpdate:
      if (code != kCodeClicked) return;
      c.Enable(kWebPeriod, c.IsChecked(kWebUpdate));
      c.Enable(kWebSpin, c.IsChecked(kWebUpdate));
      break;
    case kColorManagement:
      if (code != kCodeClicked) return;
      m_prefs.IfEnableColorManagement = c.IsChecked(kColorManagement) ? 1 : 0;
      c.Enable(kProfile, m_prefs.IfEnableColorManagement != 0);
      c.Enable(kIntent, m_prefs.IfEnableColorManagement != 0);
      break;
    case kBrowseStart: {
      if (code != kCodeClicked) return;
      std::string chosen;
      if (BrowseForFolder(c.Handle(), c.GetText(kStartFolderPath), chosen)) c.SetText(kStartFolderPath, chosen);
      break;
    }
    case kProfile:
      if (code == kCodeSelChange && c.GetSelection(kProfile) >= 0)
        detail::CopyText(m_prefs.CMYKProfile, c.GetText(kProfile));
      break;
    case kIntent:
      if (code == kCodeSelChange && c.GetSelection(kIntent) >= 0) m_prefs.RenderingIntent = c.GetSelection(kIntent);
      break;
    default:
      break;
  }
}

int CGeneralPage::Validate() {
  auto& c = m_controls;
  int count = 0;
  if (c.IsChecked(kRemember) && !detail::ParseNumberIn(c.GetText(kRecentCount), 1, 9, count))
    return Refuse(kRecentCount, kIdsRecentCount, MB_OK | MB_ICONEXCLAMATION, detail::Text(kIdsRecentCount));
  if (c.IsChecked(kStartFolder)) {
    std::string folder = c.GetText(kStartFolderPath);
    if (folder.size() >= MAX_PATH || !IsFolder(folder))
      return Refuse(kStartFolderPath, kIdsNoStartFolder, MB_OK | MB_ICONEXCLAMATION, detail::Text(kIdsNoStartFolder, {folder}));
    detail::CopyText(m_prefs.VisitFolder, folder);
  }
  return 0;
}

void CGeneralPage::Apply() {
  auto& c = m_controls;
  auto& p = m_prefs;
  const auto& services = GetPageServices();
  p.RemRecentFolder = c.IsChecked(kRemember) ? 1 : 0;
  if (p.RemRecentFolder) {
    int count = 0;
    if (detail::ParseNumberIn(c.GetText(kRecentCount), 1, 9, count)) p.RecentFolderCount = count;
    if (services.setRecentKesShown) services.setRecentKesShown(p.RecentFolderCount);
    if (services.setRecentPathShown) services.setRecentPathShown(20);
  } else if (services.clearRecentPaths) {
    services.clearRecentPaths();
  }
  p.RestartLastFolder = c.IsChecked(kStartFolder) ? 2 : c.IsChecked(kStartLast) ? 1 : 0;
  p.EnablePIM = c.IsChecked(kPim) ? 1 : 0;
  p.IfCheckWebUpdate = c.IsChecked(kWebUpdate) ? 1 : 0;
  int period = 0;
  if (detail::ParseNumberIn(c.GetText(kWebPeriod), 0, 99, period)) p.WepUpdatePeriod = period;
  p.ShowAutoFixWarning = c.IsChecked(kAutoFixWarning) ? 1 : 0;
  p.LaunchEasyWizard = c.IsChecked(kWizard) ? 1 : 0;
}

}  // namespace prefs
