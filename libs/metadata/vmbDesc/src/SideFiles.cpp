#include "SideFiles.h"

#include <sys/stat.h>

#include "platform/TextCodec.h"

namespace fs = std::filesystem;

namespace vmbdesc {

fs::path SideFilePath(const std::string& folder, const char* name) {
  const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
  const fs::path exact = dir / name;
  std::error_code ec;
  if (fs::exists(exact, ec)) return exact;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (platform::EqualsNoCase(entry, name)) return it->path();
  }
  return exact;
}

bool FinishSideFile(const fs::path& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return false;
  if (st.st_mode & S_IWUSR) return true;
  return ::chmod(file.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

}  // namespace vmbdesc
