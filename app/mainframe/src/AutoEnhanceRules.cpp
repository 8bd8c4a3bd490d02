/*
 * Picks the files that auto enhance works on and decides whether the command is offered. The two
 * tests are separate: IsEnabled turns down the whole selection for one unfit item, while
 * FilesToEnhance leaves out unfit files one by one and keeps the order of the rest.
 */
#include "mainframe/AutoEnhanceRules.h"

#include "files/PathUtils.h"

namespace autoenhcmd {

namespace {

constexpr DWORD kFlagMultiFrame = 0x4;
constexpr DWORD kFlagTypeMismatch = 0x40;

}  // namespace

std::vector<std::string> FilesToEnhance(const std::vector<Candidate>& chosen, std::vector<Skipped>* skipped) {
  std::vector<std::string> files;
  auto note = [skipped](UINT text, const std::string& path) {
    if (skipped) skipped->push_back({text, path});
  };
  for (const Candidate& c : chosen) {
    if (c.path.empty()) continue;
    if (files::HasFileExtension(c.path, "kfo")) {
      note(kIdsEditorObjectSkipped, c.path);
      continue;
    }
    if (c.raw) {
      // A raw file is noted only when it was chosen alone, and without its path; among several it
      // is left out silently.
      if (chosen.size() == 1) note(kIdsRawSkipped, {});
      continue;
    }
    if (files::HasFileExtension(c.path, "tpx") || files::HasFileExtension(c.path, "kpx") ||
        files::HasFileExtension(c.path, "tpl")) {
      note(kIdsProjectSkipped, c.path);
      continue;
    }
    files.push_back(c.path);
  }
  return files;
}

bool IsEnabled(const browsecmd::CommandFacts& facts) {
  if (facts.folderReadOnly || facts.selected.empty()) return false;
  for (const browsecmd::ItemFacts& item : facts.selected) {
    if (item.kind != browsecmd::kKindImage || (item.flags & kFlagMultiFrame)) return false;
    // Such an item still passes if its name has a raw extension.
    if ((item.flags & kFlagTypeMismatch) && !item.rawExtension) return false;
  }
  return true;
}

}  // namespace autoenhcmd
