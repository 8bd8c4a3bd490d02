#pragma once
// The program as the desktop's default for picture types, on the desktop's
// own mechanism (the shared MIME database's mimeapps.list, through GIO): the
// program's desktop entry installed for the user, the default for a type
// made or unmade, and the current default read back. Making the program the
// default remembers the user's own default line for the type, so that
// unmaking it gives the line back as it was (MimeAppsList.h: no other line
// of the user's list changes). No windows here.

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

// The text of the program's desktop entry: its name, `program` with the
// files to open (%F), the types above. Quoted and escaped as desktop
// entries are, so that every launcher runs it.
std::string DesktopEntryText(const std::string& appName, const std::string& program);

// Writes the program's entry (name, the running program with its files, the
// types above) into the user's applications folder. False with a reason.
bool InstallDesktopEntry(const std::string& desktopId, const std::string& appName, std::string* why);

// The desktop entry that opens `mimeType` now ("" for none).
std::string DefaultFor(const char* mimeType);

// Makes `desktopId` the default for the type, remembering the user's own
// default line for it.
bool MakeDefault(const std::string& desktopId, const char* mimeType, std::string* why);
// When `desktopId` is the default: gives the type's default line back as the
// user had it; without one the program's line goes and the desktop's own
// default applies again.
bool UnmakeDefault(const std::string& desktopId, const char* mimeType, std::string* why);

}  // namespace k32assoc
