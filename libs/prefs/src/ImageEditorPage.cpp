#include "prefs/ImageEditorPage.h"

#include <filesystem>

#include "PageSupport.h"
#include "platform/MessageBoxCodes.h"
#include "platform/TextCodec.h"
#include "prefs/InstalledPrograms.h"
#include "prefs/PageServices.h"
#include "res/Vmb_Res.h"

namespace prefs {

namespace {

constexpr UINT kIdsNoProgram = res::Vmb_Res::text::NoProgram;
constexpr UINT kIdsNoName = res::Vmb_Res::text::EnterNameForEditor;
constexpr UINT kQuickFillNames[] = {appcore::kIdsPhotoEditorName, appcore::kIdsConsumerEditorName, 20414};
constexpr char kPhotoEditorProgram[] = "qnedit";

std::string Lookup(const std::function<std::string()>& hook, std::string (*fallback)()) {
  return hook ? hook() : fallback();
}

}  // namespace

void CImageEditorPage::Open() {
  auto& c = m_controls;
  for (size_t i = 0; i < kRows.size(); ++i) {
    const Row& r = kRows[i];
    const appcore::EDITORENTRY& e = m_prefs.Editors[i];
    c.LimitText(r.name, kNameChars);
    c.LimitText(r.path, kPathChars);
    c.SetCheck(r.check, e.enabled != 0);
    c.SetText(r.name, e.name);
    c.SetText(r.path, e.path);
  }
  const auto& s = GetPageServices();
  m_programs = {Lookup(s.photoEditorPath, GetPhotoEditorPath), Lookup(s.consumerEditorPath, GetConsumerEditorPath),
                Lookup(s.animationEditorPath, GetAnimationEditorPath)};
  for (size_t i = 0; i < kRows.size(); ++i) c.Enable(kRows[i].quickFill, !m_programs[i].empty());
}

void CImageEditorPage::Browse(int row) {
  const auto& choose = GetPageServices().chooseProgram;
  ProgramPair pair{};
  if (!choose || !choose(m_controls.Handle(), pair)) return;
  const Row& r = kRows[row];
  std::string name = pair.name;
  if (platform::EqualsNoCaseAscii(name, kPhotoEditorProgram)) name = detail::Text(appcore::kIdsPhotoEditorName);
  m_controls.SetText(r.name, name);
  m_controls.SetText(r.path, pair.path);
  m_controls.SetCheck(r.check, true);
}

void CImageEditorPage::QuickFill(int program) {
  auto& c = m_controls;
  for (const Row& r : kRows) {
    if (!c.GetText(r.name).empty() || !c.GetText(r.path).empty()) continue;
    c.SetText(r.name, detail::Text(kQuickFillNames[program]));
    c.SetText(r.path, m_programs[program]);
    c.SetCheck(r.check, true);
    return;
  }
}

void CImageEditorPage::Command(int id, UINT code) {
  auto& c = m_controls;
  for (size_t i = 0; i < kRows.size(); ++i) {
    const Row& r = kRows[i];
    const int row = static_cast<int>(i);
    if (id == r.check && code == kCodeClicked) {
      if (c.GetText(r.name).empty()) {
        Browse(row);
        if (c.GetText(r.name).empty()) c.SetCheck(r.check, false);
      }
      return;
    }
    if (id == r.name) {
      if (c.GetText(r.name).empty()) c.SetCheck(r.check, false);
      return;
    }
    if (id == r.browse && code == kCodeClicked) return Browse(row);
    if (id == r.quickFill && code == kCodeClicked) return QuickFill(row);
  }
}

int CImageEditorPage::Validate() {
  auto& c = m_controls;
  for (const Row& r : kRows) {
    if (!c.IsChecked(r.check)) continue;
    const std::string name = c.GetText(r.name);
    const std::string path = c.GetText(r.path);
    if (!name.empty() && !detail::FileExists(path))
      return Refuse(r.path, kIdsNoProgram, MB_OK | MB_ICONEXCLAMATION, detail::Text(kIdsNoProgram));
    if (name.empty() && !path.empty())
      return Refuse(r.name, kIdsNoName, MB_OK | MB_ICONEXCLAMATION, detail::Text(kIdsNoName));
  }
  return 0;
}

void CImageEditorPage::Apply() {
  auto& c = m_controls;
  for (size_t i = 0; i < kRows.size(); ++i) {
    const Row& r = kRows[i];
    appcore::EDITORENTRY& e = m_prefs.Editors[i];
    e.enabled = c.IsChecked(r.check) ? 1 : 0;
    detail::CopyText(e.name, c.GetText(r.name));
    detail::CopyText(e.path, c.GetText(r.path));
  }
}

}  // namespace prefs
