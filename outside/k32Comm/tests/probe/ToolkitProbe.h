#pragma once
// Whether loading a library pulls in a GUI toolkit, asked of the probe
// program beside the test in a fresh process (the test process itself may
// hold the toolkit already); and which toolkit libraries the running
// program holds, for test programs of display-free modules that must load
// none themselves.

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace vmbtest {

// A GUI toolkit library (GTK, GDK, wxWidgets' GTK libraries) by its file.
// GDK's picture loader is not one: it needs no display, and the video
// decoder's SVG reader brings it to display-free programs.
inline bool IsToolkitLibrary(const std::string& file) {
  const std::string name = file.substr(file.rfind('/') + 1);
  const bool gdk = name.rfind("libgdk", 0) == 0 && name.rfind("libgdk_pixbuf", 0) != 0;
  return name.rfind("libgtk", 0) == 0 || gdk || name.rfind("libwx_gtk", 0) == 0;
}

// The toolkit libraries mapped into this process: those the program was
// linked with and any loaded since.
inline std::set<std::string> LoadedToolkitLibraries() {
  std::set<std::string> found;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const size_t slash = line.find('/');
    if (slash != std::string::npos && IsToolkitLibrary(line.substr(slash))) found.insert(line.substr(slash));
  }
  return found;
}

// 0 when `library` loads without a toolkit, 1 when it brings one (the probe
// names it on standard error), anything else when it could not be probed.
inline int ProbeToolkit(const std::filesystem::path& library) {
  const std::string probe =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "toolkit_probe").string();
  const std::string path = library.string();
  char* argv[] = {const_cast<char*>(probe.c_str()), const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, probe.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace vmbtest
