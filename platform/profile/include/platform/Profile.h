#pragma once
// The private-profile (ini file) functions with their Windows names,
// arguments and answers.
//
// File names: a bare name without a folder ("vmb.ini") means that file in
// the program's settings folder (platform::ProgramSettingsFolder(), normally
// ~/.config/vmb), which a write makes when missing; any other name is used
// as given. Every call reads the file afresh; a write re-reads it under an
// inter-process lock, changes only the lines it must and replaces the file
// atomically. A missing file reads as empty; a write makes it (its folder
// must exist).
//
// Names of sections and keys compare without letter case. Values are
// trimmed of blanks, and a value enclosed in a pair of matching quotes loses
// them. Text is UTF-8; files that are not valid UTF-8 are read as
// Windows-1252 (and written back in UTF-8 by the next change).
//
// Truncation follows Windows: a value that does not fit is cut and the answer
// is nSize - 1; a list (of sections, keys or entries, each zero-terminated
// with one more zero at the end) that does not fit is cut and the answer is
// nSize - 2. A cut never splits a UTF-8 character; the bytes left over up to
// the answer are zeros.
//
// Names and values that hold a line break, key names with '=' and section
// names with ']' are refused (FALSE, ERROR_INVALID_PARAMETER), since written
// out they would change what other lines of the file mean.

#include <filesystem>

#include "platform/WinTypes.h"

// lpAppName null: the section names; lpKeyName null: the key names of the
// section. Otherwise the value, or lpDefault (trailing blanks removed; empty
// when null) when the key is absent. Answers the characters copied, without
// the terminating zero.
DWORD GetPrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                              LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);

// The value's leading sign and digits as a number (0 when there are none);
// nDefault when the key is absent or empty.
UINT GetPrivateProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);

// lpString null deletes the key; lpKeyName null deletes the section.
BOOL WritePrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                               LPCSTR lpFileName);

// The "key=value" entries of a section, as a list.
DWORD GetPrivateProfileSection(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                               LPCSTR lpFileName);

// Replaces the keys of a section with the entries of lpString ("a=1\0b=2\0\0");
// comments in the section stay. A null lpString deletes the section.
BOOL WritePrivateProfileSection(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName);

namespace platform {
// The file a profile function works on for `fileName` (see above).
std::filesystem::path ProfileFilePath(const char* fileName);
}  // namespace platform
