// Loads one shared library into a fresh process and reports the GUI toolkit
// libraries (GTK, GDK, wxWidgets' GTK libraries) that came with it.
// Exit status: 0 none, 1 some (named on standard error), 2 the library
// could not be loaded.

#include <dlfcn.h>

#include <cstdio>

#include "ToolkitProbe.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
    return 2;
  }
  if (!dlopen(argv[1], RTLD_NOW | RTLD_LOCAL)) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  const std::set<std::string> found = vmbtest::LoadedToolkitLibraries();
  for (const std::string& file : found) std::fprintf(stderr, "%s loads %s\n", argv[1], file.c_str());
  return found.empty() ? 0 : 1;
}
