#pragma once
// The registry: keys holding typed values, under three predefined roots,
// with the Windows function names, arguments and answers.
//
// Where it lives: each root is a hive file in the program's settings folder
// (platform::ProgramSettingsFolder(), normally ~/.config/vmb):
//   HKEY_CURRENT_USER   user.hive
//   HKEY_LOCAL_MACHINE  machine.hive
//   HKEY_CLASSES_ROOT   classes.hive
// (the format is described in platform/HiveFile.h). The current-user and
// local-machine roots always hold a "Software" key. Each change is written at
// once (or, inside a RegistryBatch, when the batch ends): under an inter-process lock (a ".lock" file beside the hive), the
// hive is re-read when another process changed it, changed, and replaced
// atomically, so processes never lose each other's values.
//
// A hive that cannot be read as a hive is reported on stderr and taken as
// empty in memory; before the next change replaces it, the damaged file is
// kept beside it as "<hive>.damaged-<time>". A hive that cannot be read at
// all (no permission) is never overwritten: changes fail with
// ERROR_ACCESS_DENIED.
//
// Names of keys and values compare without letter case and keep the case in
// which they were made. A sub-key path may hold several levels separated by
// backslashes. Text is UTF-8; string values that are not valid UTF-8 are read
// as Windows-1252 and handed out converted.
//
// Handles are numbers looked up in a table: a closed or made-up handle is
// refused with ERROR_INVALID_HANDLE. A handle to a key that was deleted
// answers ERROR_KEY_DELETED. Functions answer ERROR_* codes. All functions
// are safe to call from several threads.
//
// Differences from Windows worth knowing: deleting a key needs a handle with
// a write right (KEY_SET_VALUE or KEY_CREATE_SUB_KEY) to the parent;
// volatile keys are kept like any other; classes, security and last-write
// times are not stored (they read as empty and zero).

#include "platform/WinTypes.h"

struct SECURITY_ATTRIBUTES;

using REGSAM = DWORD;
using PHKEY = HKEY*;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// Access rights.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Options and dispositions of RegCreateKeyEx.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

LONG RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                  PHKEY phkResult);
LONG RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                    REGSAM samDesired, SECURITY_ATTRIBUTES* lpSecurityAttributes,
                    PHKEY phkResult, LPDWORD lpdwDisposition);
LONG RegCloseKey(HKEY hKey);

// With lpData null, reports the type and size. A buffer smaller than the
// value answers ERROR_MORE_DATA and sets *lpcbData to the size needed.
LONG RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                     LPBYTE lpData, LPDWORD lpcbData);
LONG RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                   const BYTE* lpData, DWORD cbData);
LONG RegDeleteValue(HKEY hKey, LPCSTR lpValueName);
// Refused with ERROR_ACCESS_DENIED while the key has sub-keys.
LONG RegDeleteKey(HKEY hKey, LPCSTR lpSubKey);

// Sub-keys enumerate in name order (without case), values in the order they
// were made. *lpcchName counts characters: the buffer size (with the
// terminating zero) on entry, the name length (without it) on return.
LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                  LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                  FILETIME* lpftLastWriteTime);
LONG RegEnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                  LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
LONG RegQueryInfoKey(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                     LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                     LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                     LPDWORD lpcbSecurityDescriptor, FILETIME* lpftLastWriteTime);

namespace platform {

// Gathers the changes made while it is open, by any thread of this process,
// and writes each changed hive once when the outermost batch ends, for work
// that changes many keys in a row (registering servers). Until then the
// files hold what they held before, so a process killed half-way leaves
// them whole; reads in this process see the changes at once. The batch
// holds each changed hive's inter-process lock from the first change to the
// end, so other processes' changes of that hive wait for it.
class RegistryBatch {
 public:
  RegistryBatch();
  ~RegistryBatch();
  RegistryBatch(const RegistryBatch&) = delete;
  RegistryBatch& operator=(const RegistryBatch&) = delete;
  // Ends the batch (once; the destructor ends it otherwise). The outermost
  // batch writes the changed hives and answers the first failure; a hive
  // that could not be written goes back to what its file holds.
  LONG End();

 private:
  bool ended_ = false;
};

}  // namespace platform
