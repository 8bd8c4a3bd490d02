#include "slideshow/Relocation.h"

namespace slideshow {

namespace {

// The folder of a path (without its last separator) and the name (with it).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The last component of a folder, from its last separator on.
std::string LastComponent(const std::string& folder) {
  const size_t slash = folder.rfind('/');
  return slash == std::string::npos ? folder : folder.substr(slash);
}

}  // namespace

int RelocatePath(const std::vector<CRelocation>& list, int n, const std::string& missing, std::string& out) {
  if (n < 0 || size_t(n) >= list.size()) {
    out = missing;
    return 1;
  }
  std::string oldPrefix = FolderOf(list[size_t(n)].oldPath);
  std::string newPrefix = FolderOf(list[size_t(n)].newPath);
  if (oldPrefix == newPrefix) {
    out = missing;
    return 1;
  }
  const size_t slash = missing.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : missing.substr(0, slash);
  const std::string name = slash == std::string::npos ? missing : missing.substr(slash);

  // Strip the trailing folders the two places share ("Trip" of
  // /old/Trip -> /new/Trip), never the root's own separator.
  while (oldPrefix.rfind('/') != std::string::npos && oldPrefix.rfind('/') > 0 &&
         newPrefix.rfind('/') != std::string::npos && newPrefix.rfind('/') > 0 &&
         LastComponent(oldPrefix) == LastComponent(newPrefix)) {
    oldPrefix.erase(oldPrefix.rfind('/'));
    newPrefix.erase(newPrefix.rfind('/'));
  }
  // The missing file's folder must be the old prefix or lie inside it (a
  // folder "/old/Trip2" is not inside "/old/Trip").
  if (folder.compare(0, oldPrefix.size(), oldPrefix) != 0 ||
      (folder.size() > oldPrefix.size() && folder[oldPrefix.size()] != '/'))
    return 0;
  out = newPrefix + folder.substr(oldPrefix.size()) + name;
  return 1;
}

}  // namespace slideshow
