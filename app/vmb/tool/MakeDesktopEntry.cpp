// Writes the desktop entry of the installed program: the same entry the
// association page installs for the user (k32File/DesktopEntry.h), named as
// the association page names it.
// Usage: vmb_desktop_entry FOLDER APP-NAME PROGRAM
// Writes FOLDER/<desktop id>; PROGRAM is what the Exec key runs (the
// program's name, found on the PATH).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "appcore/Preferences.h"
#include "k32File/DesktopEntry.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FOLDER APP-NAME PROGRAM\n", argv[0]);
    return 2;
  }
  const std::filesystem::path file =
      std::filesystem::path(argv[1]) / k32assoc::DesktopIdOf(appcore::kImageProgId);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << k32assoc::DesktopEntryText(argv[2], argv[3]);
  out.flush();
  if (!out) {
    std::fprintf(stderr, "%s cannot be written\n", file.c_str());
    return 1;
  }
  return 0;
}
