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

#include "k32File/DesktopEntry.h"

namespace k32assoc {

// Writes the program's entry (DesktopEntry.h, with the running program)
// into the user's applications folder. False with a reason.
bool InstallDesktopEntry(const std::string& desktopId, const std::string& appName, std::string* why);

// The desktop entry that opens `mimeType` now ("" for none).
std::string DefaultFor(const char* mimeType);

// Whether `desktopId` is the default for the type because a list of
// defaults names it (the user's, the desktop's or the system's). GIO also
// answers with a program that merely lists the type in its desktop entry
// when no list names one: that program was never made the default.
bool IsDefault(const std::string& desktopId, const char* mimeType);

// Makes `desktopId` the default for the type, remembering the user's own
// default line for it.
bool MakeDefault(const std::string& desktopId, const char* mimeType, std::string* why);
// When `desktopId` is the default: gives the type's default line back as the
// user had it; without one the program's line goes and the desktop's own
// default applies again.
bool UnmakeDefault(const std::string& desktopId, const char* mimeType, std::string* why);

}  // namespace k32assoc
