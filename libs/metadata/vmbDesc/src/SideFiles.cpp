#include "SideFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/SideFile.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

namespace vmbdesc {

fs::path SideFilePath(const std::string& folder, const char* name) {
  const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
  const fs::path exact = dir / name;
  std::error_code ec;
  if (fs::exists(exact, ec)) return exact;
  // Written under another case: the folder is read as it is (a folder of
  // many pictures has many entries, so nothing is made per entry).
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) return exact;
  fs::path found = exact;
  while (const dirent* entry = ::readdir(listing)) {
    if (platform::EqualsNoCase(entry->d_name, name)) {
      found = dir / entry->d_name;
      break;
    }
  }
  ::closedir(listing);
  return found;
}

bool FinishSideFile(const fs::path& file) {
  // Only ever the file in the folder: a link out of it is left alone.
  fs::path real;
  std::error_code ec;
  if (!platform::ResolveSideFile(file, real, ec)) return false;
  struct stat st;
  if (::stat(real.c_str(), &st) != 0) return false;
  if (st.st_mode & S_IWUSR) return true;
  return ::chmod(real.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

}  // namespace vmbdesc
