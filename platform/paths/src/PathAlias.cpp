// Short names for long paths: symbolic links in a private folder.
#include "platform/PathAlias.h"

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "platform/Paths.h"

namespace platform {
namespace {

struct AliasFolder {
  std::mutex mutex;
  std::string folder;  // empty until the first long path
  std::map<std::string, std::string> links;

  ~AliasFolder() {
    // Only the links this process made, then the folder if it is empty.
    for (const auto& [target, link] : links) unlink(link.c_str());
    if (!folder.empty()) rmdir(folder.c_str());
  }

  bool MakeFolder() {
    if (!folder.empty()) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* tmp = std::getenv("TMPDIR");
    std::string base = runtime && *runtime == '/' ? runtime : tmp && *tmp == '/' ? tmp : "/tmp";
    std::string pattern = base + "/vmb-paths-XXXXXX";
    if (pattern.size() + 32 >= MAX_PATH) pattern = "/tmp/vmb-paths-XXXXXX";
    if (!mkdtemp(pattern.data())) return false;  // mode 0700
    folder = pattern;
    return true;
  }
};

AliasFolder& Aliases() {
  static AliasFolder aliases;
  return aliases;
}

}  // namespace

std::string ReadablePathAlias(const std::string& path) {
  if (FitsMaxPath(path)) return path;
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return {};
  AliasFolder& a = Aliases();
  std::lock_guard<std::mutex> lock(a.mutex);
  if (auto it = a.links.find(path); it != a.links.end()) return it->second;
  if (!a.MakeFolder()) return {};
  // The extension tells readers which kind of file it is; a long one is not
  // an extension worth keeping.
  std::string ext;
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot != std::string::npos && dot > slash + 1 && path.size() - dot <= 16) ext = path.substr(dot);
  std::string link = a.folder + "/" + std::to_string(a.links.size() + 1) + ext;
  if (!FitsMaxPath(link)) return {};
  unlink(link.c_str());
  if (symlink(path.c_str(), link.c_str()) != 0) return {};
  a.links.emplace(path, link);
  return link;
}

}  // namespace platform
