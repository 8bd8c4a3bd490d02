/*
 * Decides whether picture commands may run: a folder must be shown and at least one name given,
 * and a single name that is no plain image refuses the whole list.
 */
#include "mainframe/CommandStates.h"

#include "appcore/FileKinds.h"

namespace {
// Editor object and project files are kept from the picture commands.
constexpr char kRefusedExtensions[] = "kfo;tpx;kpx;tpl";
}  // namespace

bool CanRunPictureCommands(bool folderShown, const std::vector<std::string>& names) {
  if (!folderShown || names.empty()) return false;
  for (const std::string& name : names) {
    DWORD flags = 0;
    if (appcore::GetFileType(name.c_str(), &flags) != appcore::FILEKIND_IMAGE) return false;
    if (flags & appcore::FILEKIND_F_SHORTCUT) return false;
    if (appcore::IsExtensionInList(name.c_str(), kRefusedExtensions)) return false;
  }
  return true;
}
