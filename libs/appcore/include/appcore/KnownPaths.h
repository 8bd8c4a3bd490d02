#pragma once
// The folders and files that the program finds by rule rather than by
// setting: the favourites folder, the data folders, the program's data
// folder with the OEM data file, files beside the program and the user's
// shell folders; the system version test; and the per-user file-type
// choices kept in line with the program's class, with the desktop's default
// program of a file type.
//
// Paths end with a separator where a folder is answered "as a folder".

#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

namespace appcore {

// --- System version ---------------------------------------------------------
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148);

// The version record this system answers: the newest family the program
// tests for, so that every "newer system" branch is taken.
OSVERSIONINFOA GetVersionRecord();

// The test over a given record: a 95-family system passes when its version
// is at least major9x.minor9x; an NT-family one when it is at least
// majorNt.minorNt with, on an equal version, at least servicePack (read from
// "Service Pack %d"). Callers pass 0xFFFF for the 95 family to exclude it.
int IsVersionRecordAtLeast(const OSVERSIONINFOA& record, DWORD major9x, DWORD minor9x,
                           DWORD majorNt, DWORD minorNt, int servicePack);
int IsWindowsVersionAtLeast(DWORD major9x, DWORD minor9x, DWORD majorNt, DWORD minorNt,
                            int servicePack);

// --- Shell folders ----------------------------------------------------------
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_FAVORITES = 0x0006;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int CSIDL_MYPICTURES = 0x0027;
constexpr int CSIDL_PROFILE = 0x0028;
constexpr int CSIDL_FLAG_CREATE = 0x8000;

// The user folder of a CSIDL number (flags in the high bits are accepted;
// CSIDL_FLAG_CREATE makes a missing folder) into a MAX_PATH buffer, without
// a trailing separator. 0 on success, 1 for an unknown number, a path that
// does not fit or a folder that cannot be made.
int GetShellFolderPath(HWND window, int folder, HANDLE token, DWORD flags, char* path);

// --- The program's folders and files ---------------------------------------
// The folder of the program file, ended by a separator.
std::string GetProgramFolder();

// The favourites folder (no trailing separator): the sample folder
// "Favorite", else the program folder followed by "Favorite".
void GetFavoritesFolder(char* buffer, size_t size);

// The per-user data folder "Kavlo.dat" (ended by a separator); the program
// folder's one when the sample folder cannot be had. Worked out once per
// flag value for the user's data folder of the moment.
const std::string& GetDataFolder(std::string& out, int flag);
// The folder that holds the data folder (ended by a separator).
const std::string& GetAppRootFolder(std::string& out, int flag);

// The program's data folder "Kavlo.dat" (in the program folder, or in
// share/vmb once installed: platform/InstallLayout.h), ended by a separator, into `buffer`;
// 0 for a null buffer or a size below MAX_PATH (the buffer is left alone).
int GetProgramDataFolder(char* buffer, size_t size);
// The OEM data file "oem.dat" in the program's data folder (not tested for
// existence). 1 when formed.
int GetOemDataFilePath(std::string& out);
// Values of the OEM data file ([SKIN] DEFAULTSKIN, [Main Menu], [LOGO], ...)
// read with the private-profile rules: a missing file, section or key gives
// the default.
std::string GetOemDataString(const char* section, const char* key, const char* defaultText = "");
int GetOemDataInt(const char* section, const char* key, int defaultValue);
// A file beside the program. 1.
int GetProgramFilePath(const char* name, std::string& out);

// --- Associations -----------------------------------------------------------
// After the association page: for every entry of the image pattern list
// (";"-separated "*.ext" entries), an extension whose class is `progId`
// points the user's per-extension choice at `progId`; one whose class is
// another's loses a per-user choice of `progId`.
void SyncExplorerProgIds(const char* progId, const char* imagePatternList);
// The same over the program's image pattern list.
void SyncExplorerProgIds(const char* progId);

// The desktop's default program for files like `fileName` (decided by its
// name): its display name and its program. False when there is none.
bool GetDefaultProgramForFile(const char* fileName, std::string& name, std::string& executable);

}  // namespace appcore
