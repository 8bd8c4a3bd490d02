/*
 * Maps a program folder to its data folder by stripping the installed suffix off its end and
 * testing for the data folder under what remains.
 */
#include "platform/InstallLayout.h"

#include "platform/KnownFolders.h"

namespace fs = std::filesystem;

namespace platform {

fs::path DataFolderOf(const fs::path& programFolder) {
  fs::path folder = programFolder;
  if (!folder.has_filename()) folder = folder.parent_path();  // a trailing separator
  const fs::path installed(kInstalledProgramFolder);
  fs::path prefix = folder;
  // Compared from the back: /usr/lib/vmb drops vmb, then lib, leaving /usr as the prefix.
  for (auto it = installed.end(); it != installed.begin();) {
    --it;
    if (prefix.filename() != *it) return programFolder;
    prefix = prefix.parent_path();
  }
  const fs::path data = prefix / kInstalledDataFolder;
  std::error_code ec;
  return fs::is_directory(data, ec) ? data : programFolder;
}

fs::path ProgramDataFolder() { return DataFolderOf(ProgramFolder()); }

}  // namespace platform
