#pragma once
// The Win32 file functions the system calls, over POSIX: finding files by
// pattern, attributes, times and sizes, copy, move, delete, folders, free
// space, and the desktop's trash.
//
// Attributes on Linux:
//   FILE_ATTRIBUTE_DIRECTORY  a folder
//   FILE_ATTRIBUTE_HIDDEN     the name starts with a dot (never "." and "..")
//   FILE_ATTRIBUTE_READONLY   the mode bits give us no write permission: the
//                             owner's bits when we own the file, the group's
//                             when we are in its group, else the others'. For
//                             the superuser, who may write anything, a file
//                             is read-only when no write bit is set at all.
//                             The mode bits decide, never access(2), so the
//                             answer is the same whoever asks.
//   FILE_ATTRIBUTE_ARCHIVE    a plain file
//   FILE_ATTRIBUTE_NORMAL     nothing else applies (devices, pipes, sockets)
//
// Every function sets the last error on failure and answers as Win32 does:
// FALSE, INVALID_HANDLE_VALUE or INVALID_FILE_ATTRIBUTES.

#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
constexpr DWORD FILE_ATTRIBUTE_OFFLINE = 0x1000;  // never reported here
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x4;  // not supported: ERROR_NOT_SUPPORTED
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

// The ANSI find record, laid out as on Windows (320 bytes).
struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
static_assert(sizeof(WIN32_FIND_DATAA) == 320);
using WIN32_FIND_DATA = WIN32_FIND_DATAA;
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;
using LPWIN32_FIND_DATA = WIN32_FIND_DATAA*;

// GetFileAttributesEx's record (GetFileExInfoStandard).
struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};
static_assert(sizeof(WIN32_FILE_ATTRIBUTE_DATA) == 36);
enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };

union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER*;

// --- Finding ---------------------------------------------------------------
// `fileName` is "folder/pattern": wildcards ('*', '?') in the last component
// only, matched without case ("*.*" matches every name). Without wildcards
// the one named entry is reported. "." and ".." are reported first when the
// pattern matches them, except in the root folder "/", which has no parent.
// No match: INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND
// when the folder is missing). Entries come in the folder's own order.
// Requests of any length are accepted; names found always fit cFileName
// (Linux names are at most 255 bytes).
HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileA(HANDLE findFile, LPWIN32_FIND_DATAA findData);
BOOL FindClose(HANDLE findFile);

// --- Attributes, times and sizes -------------------------------------------
// Symbolic links are followed (a dangling link reports itself).
DWORD GetFileAttributesA(LPCSTR fileName);
// Only the read-only bit has an effect: set, it clears every write bit of
// a file's mode (on a folder, where Windows gives it no force, it is not
// applied); cleared (or FILE_ATTRIBUTE_NORMAL), it gives the owner write
// permission. Hidden follows the name and cannot be set.
BOOL SetFileAttributesA(LPCSTR fileName, DWORD fileAttributes);
BOOL GetFileAttributesExA(LPCSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID fileInformation);

LONG CompareFileTime(const FILETIME* a, const FILETIME* b);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
// Between UTC and the local time zone (the offset in force at that moment).
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime);

// --- Copy, move, delete, folders -------------------------------------------
// Copies through a temporary file beside the target, renamed into place, so
// that the target is never half written; keeps the source's permissions and
// times. failIfExists refuses an existing target with ERROR_FILE_EXISTS (also
// when one appears during the copy). A read-only target is not replaced
// (ERROR_ACCESS_DENIED).
BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists);
// Never replaces an existing file or folder unless MOVEFILE_REPLACE_EXISTING
// (ERROR_ALREADY_EXISTS). Across file systems, with MOVEFILE_COPY_ALLOWED, a
// plain file is copied, the copy verified, and only then the source removed;
// any failure leaves both names as they were. Folders do not move across
// file systems (ERROR_NOT_SAME_DEVICE).
BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags);
// MoveFileEx with MOVEFILE_COPY_ALLOWED, as on Windows.
BOOL MoveFileA(LPCSTR existingFileName, LPCSTR newFileName);
// Deletes a file or symbolic link; refuses folders and read-only files
// (ERROR_ACCESS_DENIED), as Windows does.
BOOL DeleteFileA(LPCSTR fileName);
// `securityAttributes` is accepted and ignored; new folders get the default
// permissions (umask).
BOOL CreateDirectoryA(LPCSTR pathName, LPVOID securityAttributes);
// Removes an empty folder only (ERROR_DIR_NOT_EMPTY otherwise).
BOOL RemoveDirectoryA(LPCSTR pathName);

// The process's current folder. GetCurrentDirectory returns the length
// copied without the zero, or, when the buffer is too small, the size needed.
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR pathName);
// "<pathName>/<prefix><XXXX>.tmp" with XXXX the number in hex. With `unique`
// 0 a number is chosen and the file created empty (mode 0600, never over an
// existing file); otherwise only the name is formed. `tempFileName` holds
// MAX_PATH bytes; a longer name is refused (ERROR_FILENAME_EXCED_RANGE).
// Returns the number, 0 on failure.
UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName);

// --- Free space ------------------------------------------------------------
// Of the file system that holds `directoryName` (any path on it). Any out
// pointer may be null.
BOOL GetDiskFreeSpaceExA(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes);
// The older shape: block size as bytes per sector with one sector a cluster,
// counts clamped to 32 bits.
BOOL GetDiskFreeSpaceA(LPCSTR rootPathName, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                       LPDWORD numberOfFreeClusters, LPDWORD totalNumberOfClusters);

// Unsuffixed names, as the system's code spells them.
inline HANDLE FindFirstFile(LPCSTR f, LPWIN32_FIND_DATAA d) { return FindFirstFileA(f, d); }
inline BOOL FindNextFile(HANDLE h, LPWIN32_FIND_DATAA d) { return FindNextFileA(h, d); }
inline DWORD GetFileAttributes(LPCSTR f) { return GetFileAttributesA(f); }
inline BOOL SetFileAttributes(LPCSTR f, DWORD a) { return SetFileAttributesA(f, a); }
inline BOOL GetFileAttributesEx(LPCSTR f, GET_FILEEX_INFO_LEVELS l, LPVOID i) {
  return GetFileAttributesExA(f, l, i);
}
inline BOOL CopyFile(LPCSTR from, LPCSTR to, BOOL failIfExists) { return CopyFileA(from, to, failIfExists); }
inline BOOL MoveFile(LPCSTR from, LPCSTR to) { return MoveFileA(from, to); }
inline BOOL MoveFileEx(LPCSTR from, LPCSTR to, DWORD flags) { return MoveFileExA(from, to, flags); }
inline BOOL DeleteFile(LPCSTR f) { return DeleteFileA(f); }
inline BOOL CreateDirectory(LPCSTR p, LPVOID sa) { return CreateDirectoryA(p, sa); }
inline BOOL RemoveDirectory(LPCSTR p) { return RemoveDirectoryA(p); }
inline DWORD GetCurrentDirectory(DWORD n, LPSTR b) { return GetCurrentDirectoryA(n, b); }
inline BOOL SetCurrentDirectory(LPCSTR p) { return SetCurrentDirectoryA(p); }
inline UINT GetTempFileName(LPCSTR p, LPCSTR pre, UINT u, LPSTR out) {
  return GetTempFileNameA(p, pre, u, out);
}
inline BOOL GetDiskFreeSpaceEx(LPCSTR d, PULARGE_INTEGER a, PULARGE_INTEGER t, PULARGE_INTEGER f) {
  return GetDiskFreeSpaceExA(d, a, t, f);
}

namespace platform {

// FILETIME (100 ns since 1601-01-01 UTC) and Unix time (ns since 1970).
FILETIME FileTimeFromUnixNanoseconds(int64_t ns);
int64_t UnixNanosecondsFromFileTime(const FILETIME& ft);
inline uint64_t FileTimeToUInt64(const FILETIME& ft) {
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// The three times of a file (creation is the birth time where the file
// system keeps one, else the last change of its content). Null outs are
// skipped.
BOOL GetFileTimes(LPCSTR fileName, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
// Sets access and write times (null: unchanged). The creation time cannot
// be set on Linux and is ignored.
BOOL SetFileTimes(LPCSTR fileName, const FILETIME* creation, const FILETIME* lastAccess,
                  const FILETIME* lastWrite);
// Size in bytes; FALSE for a missing path.
BOOL GetFileSize64(LPCSTR fileName, uint64_t* size);

// MoveFileExA, calling `step` (when not null) at each step of a move to
// another file system: 0 the copy is made, 1 it is whole, 2 it is verified,
// 3 it is in place, 4 the source is gone.
using MoveStepFn = void (*)(int step);
BOOL MoveFileWithSteps(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags, MoveStepFn step);

// --- Trash (the freedesktop trash through GIO) -----------------------------
struct TrashEntry {
  std::string trashedFile;   // the file inside the trash's "files" folder
  std::string infoFile;      // its ".trashinfo" record
  std::string originalPath;  // where it came from (absolute)
  std::string deletionDate;  // as the record holds it ("2024-05-01T12:00:00")
};

// Moves a file or folder to the trash and tells where it went, so that it
// can be restored. FALSE with the last error when the trash cannot take it
// (ERROR_NOT_SUPPORTED when its file system has no trash). In the rare case
// that the trash's record cannot be found afterwards, the file is in the
// trash all the same: TRUE, with only `originalPath` filled.
// `entry` may be null when the caller needs no record.
BOOL MoveToTrash(LPCSTR path, TrashEntry* entry);
// Reads a ".trashinfo" record and names the trashed file that belongs to it.
BOOL ReadTrashInfo(LPCSTR infoFile, TrashEntry* entry);
// Moves a trashed file back to its original path (making missing folders)
// and removes its record. Refuses to overwrite: ERROR_FILE_EXISTS when the
// original path is taken again.
BOOL RestoreFromTrash(LPCSTR infoFile);

}  // namespace platform
