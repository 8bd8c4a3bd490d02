#pragma once
// The program as the desktop's default for picture types, on the desktop's
// own mechanism (the shared MIME database's mimeapps.list, through GIO): the
// program's desktop entry installed for the user, the default for a type
// made or unmade, and the current default read back. Making the program the
// default remembers the program that was the default before, so that
// unmaking it gives that program the type again. No windows here.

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

// Writes the program's entry (name, the running program with its files, the
// types above) into the user's applications folder. False with a reason.
bool InstallDesktopEntry(const std::string& desktopId, const std::string& appName, std::string* why);

// The desktop entry that opens `mimeType` now ("" for none).
std::string DefaultFor(const char* mimeType);

// Makes `desktopId` the default for the type, remembering the one before.
bool MakeDefault(const std::string& desktopId, const char* mimeType, std::string* why);
// When `desktopId` is the default: gives the type back to the program that
// was the default before it when that one is still installed, else drops the
// user's own choice for the type.
bool UnmakeDefault(const std::string& desktopId, const char* mimeType, std::string* why);

}  // namespace k32assoc
