// Loads one shared library into a fresh process and reports the GUI toolkit
// libraries (GTK, GDK, wxWidgets' GTK libraries) that came with it.
// Exit status: 0 none, 1 some (named on standard error), 2 the library
// could not be loaded.

#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace {

bool IsToolkit(const std::string& file) {
  const std::string name = file.substr(file.rfind('/') + 1);
  return name.rfind("libgtk", 0) == 0 || name.rfind("libgdk", 0) == 0 ||
         name.rfind("libwx_gtk", 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
    return 2;
  }
  if (!dlopen(argv[1], RTLD_NOW | RTLD_LOCAL)) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  std::set<std::string> found;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const size_t slash = line.find('/');
    if (slash != std::string::npos && IsToolkit(line.substr(slash))) found.insert(line.substr(slash));
  }
  for (const std::string& file : found) std::fprintf(stderr, "%s loads %s\n", argv[1], file.c_str());
  return found.empty() ? 0 : 1;
}
