// The launcher at the root of a PC slideshow disc: started with the disc's
// root as its current folder (autorun.sh sees to it), it starts the player
// on the disc with the disc's package and ends at once. The player's
// libraries on the disc come first in the loader's search, and the toolkit
// takes its picture loaders from the disc. It reads no
// argument, shows nothing and ends with 0 whatever happens. It sits apart
// from the player's libraries, so it uses the C library only.

#include <spawn.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "pcdisc/DiscLayout.h"

extern char** environ;

int main() {
  std::error_code ec;
  const std::filesystem::path root = std::filesystem::current_path(ec);
  if (ec) return 0;
  std::vector<std::string> args = pcdisc::LauncherArguments(root);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string libraries = "LD_LIBRARY_PATH=" + pcdisc::LauncherLibraryFolder(root).string();
  std::string loaders;
  const std::filesystem::path loaderList = pcdisc::LauncherPixbufLoaderList(root);
  if (std::filesystem::is_regular_file(loaderList, ec)) loaders = "GDK_PIXBUF_MODULE_FILE=" + loaderList.string();
  std::vector<char*> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry = *e;
    if (!loaders.empty() && entry.rfind("GDK_PIXBUF_MODULE_FILE=", 0) == 0) continue;
    if (entry.rfind("LD_LIBRARY_PATH=", 0) == 0) {
      if (entry.size() > 16) libraries += ":" + std::string(entry.substr(16));
      continue;
    }
    env.push_back(*e);
  }
  env.push_back(libraries.data());
  if (!loaders.empty()) env.push_back(loaders.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), env.data());
  return 0;
}
