#pragma once
// Finding the maker's other programs (the registry stand-in's install keys,
// then the maker's common ini file) and opening web addresses.

#include <string>

#include "platform/WinTypes.h"

namespace prefs {

// Looks the program up under HKEY_LOCAL_MACHINE `key`: its value `valueName`
// names the program's folder, which must hold `executable`. With
// `useVersions` the newest of the first ten numbered subkeys is taken and
// its "Installer" subkey read. When that finds nothing and `iniSection` is
// given, the maker's common ini file's value is the path. A path is only
// reported when the file exists. Nonzero when found (the path in `result`).
BOOL FindInstalledProgram(const char* key, const char* valueName, const char* executable, BOOL useVersions,
                          const char* iniSection, const char* iniKey, std::string& result);

// The maker's photo editor, consumer photo product and GIF animation
// product; empty when not installed.
std::string GetPhotoEditorPath();
std::string GetConsumerEditorPath();
std::string GetAnimationEditorPath();

// Browser -1: the default browser; 0 and 1: the two named browsers.
std::string GetBrowserPath(int browser);
std::string GetDefaultBrowserPath();
std::string GetDocumentProgramPath(const char* extension);
// The executable of a command: leading quotes skipped, cut right after the
// first ".exe" (in lower case); empty without one.
std::string ExecutableOfCommand(const std::string& command);

// Only web addresses (http, https) and mail addresses (mailto) are opened.
bool IsOpenableAddress(const std::string& address);
// Opens `address` in the browser's program when one is known, else (for the
// default browser) with the desktop's opener. Nothing for an empty or
// refused address. TRUE when a program was started.
BOOL OpenUrl(HWND window, const char* address, int browser = -1);

}  // namespace prefs
