#pragma once
// The system version code and the folders and files of the maker's modules:
// the per-user application data folder, named sample folders and the common
// ini file. Nothing is cached: every answer follows the environment of the
// moment ($HOME, XDG folders).

#include "platform/WinTypes.h"

// Version codes of k32GetOsVersion. Callers compare them (below 8: older
// systems without per-session name spaces); this system always answers the
// newest code they know, so every "newer system" path is taken.
constexpr int K32_OS_NEWEST = 8;

extern "C" {

int k32GetOsVersion();

// Writes the per-user application data folder of the product, ended by a
// separator, into `buffer` (made when missing, private to the user). The two
// flags are accepted for the callers' sake and change nothing. Answers
// non-zero on success; 0 (buffer emptied when it has room) when the folder
// cannot be made or the path does not fit with its zero in `size` bytes.
BOOL k32GetAppDataFolder(char* buffer, int size, int flag1, int flag2);

// Writes the named sub-folder of the per-user sample folder, ended by a
// separator (made when missing). A name that is empty, "." or "..", or that
// holds a separator, is refused. `flag` is accepted and changes nothing.
// Answers non-zero on success, 0 as above.
BOOL k32GetAppSampleFolder(char* buffer, int size, int flag, const char* name);

// Writes the path of the maker's common ini file ("kavlo32.ini" in the
// application data folder, which is made when missing). Non-zero on success.
BOOL k32GetKavloIniFileName(char* buffer, int size);
}
