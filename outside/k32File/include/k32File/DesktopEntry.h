#pragma once
// The program's desktop entry: the picture types it opens and the text of
// the entry that the desktop's menus and launchers read. The association
// page installs it for the user; the build writes the same entry for the
// installed program (app/vmb/tool/MakeDesktopEntry.cpp). No toolkit here.

#include <string>
#include <string_view>
#include <vector>

namespace k32assoc {

// The picture kinds the association page offers, by the page's check box:
// every format the library reads that the shared MIME database names (a
// camera's RAW files are one kind of many types). A kind is the program's
// while the program is the default for each of its types.
struct FileKind {
  int control;
  std::vector<const char*> mimeTypes;
};
const std::vector<FileKind>& FileKinds();

// "VMB85.Image" -> "vmb85-image.desktop".
std::string DesktopIdOf(std::string_view progId);

// The text of the program's desktop entry: its name, what the menus show
// beside it, its icon, `program` with the files to open (%F), the types
// above. Quoted and escaped as desktop entries are, so that every launcher
// runs it.
std::string DesktopEntryText(const std::string& appName, const std::string& program);

}  // namespace k32assoc
