#pragma once
// Shapes shared by the file system manager, its sources and their callers:
// the shell file operation record, shell attribute bits, the file status
// record, the source notification callback and its kinds and codes.

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/Files.h"
#include "platform/WinTypes.h"

class CVfsSource;

// --- Shell file operations ---------------------------------------------------
constexpr UINT FO_MOVE = 0x1;
constexpr UINT FO_COPY = 0x2;
constexpr UINT FO_DELETE = 0x3;
constexpr UINT FO_RENAME = 0x4;

constexpr WORD FOF_MULTIDESTFILES = 0x1;
constexpr WORD FOF_SILENT = 0x4;
constexpr WORD FOF_RENAMEONCOLLISION = 0x8;
constexpr WORD FOF_NOCONFIRMATION = 0x10;
constexpr WORD FOF_ALLOWUNDO = 0x40;
constexpr WORD FOF_FILESONLY = 0x80;
constexpr WORD FOF_NOCONFIRMMKDIR = 0x200;
constexpr WORD FOF_NOERRORUI = 0x400;

// pFrom and pTo are lists of zero-terminated names ended by an empty name.
struct SHFILEOPSTRUCTA {
  HWND hwnd = nullptr;
  UINT wFunc = 0;
  LPCSTR pFrom = nullptr;
  LPCSTR pTo = nullptr;
  WORD fFlags = 0;
  BOOL fAnyOperationsAborted = FALSE;
  LPVOID hNameMappings = nullptr;
  LPCSTR lpszProgressTitle = nullptr;
};
using SHFILEOPSTRUCT = SHFILEOPSTRUCTA;

// --- Shell attributes ----------------------------------------------------------
constexpr DWORD SFGAO_CANCOPY = 0x1;
constexpr DWORD SFGAO_CANMOVE = 0x2;
constexpr DWORD SFGAO_CANRENAME = 0x10;
constexpr DWORD SFGAO_CANDELETE = 0x20;
constexpr DWORD SFGAO_READONLY = 0x40000;
constexpr DWORD SFGAO_FOLDER = 0x20000000;
constexpr DWORD SFGAO_FILESYSTEM = 0x40000000;

// --- Drop effects --------------------------------------------------------------
constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr DWORD DROPEFFECT_LINK = 4;

// --- File status (the framework's file status record) --------------------------
struct CVfsFileStatus {
  time_t m_ctime = 0;  // creation
  time_t m_mtime = 0;  // last write
  time_t m_atime = 0;  // last access
  uint32_t m_size = 0;  // low 32 bits of the size
  BYTE m_attribute = 0;
  std::string m_szFullName;
};

// --- Source notifications ------------------------------------------------------
// int callback(kind, code, value, source): kind is the calling source's type.
// Called on the thread where the event happens; the answer matters only
// where a question is asked.
using VFSNOTIFYPROC = int (*)(int kind, int code, int value, CVfsSource* source);

// Source types, also their slots in the manager's table.
enum VfsSourceType : int {
  VFS_SOURCE_DISK = 0,
  VFS_SOURCE_CAMERA = 1,
  VFS_SOURCE_SEARCH = 2,
  VFS_SOURCE_CATALOG = 3,
  VFS_SOURCE_ALBUM = 4,
  VFS_SOURCE_ZIP = 5,
};
constexpr int kVfsSourceCount = 6;
constexpr int kVfsSourceSlots = 10;

// Values of notifications of kind 5 (zip), code 0.
constexpr int VFS_ZIP_PASSWORD_NEEDED = 1;  // answer 1 entered, 2 cancelled
constexpr int VFS_ZIP_WRITER_PASSWORD = 2;  // answer ignored
constexpr int VFS_ZIP_ERROR = 3;            // the source holds the result code
constexpr int VFS_ANSWER_PASSWORD_ENTERED = 1;
constexpr int VFS_ANSWER_PASSWORD_CANCELLED = 2;
// Not an answer for the source: the typed password did not fit its buffer.
constexpr int VFS_ANSWER_PASSWORD_TOO_LONG = 0;

// Text ids of the questions the file system asks itself.
constexpr UINT IDS_VFS_CONFIRM_DELETE = 25201;

// CanPerform masks' allowed sets per source.
constexpr DWORD kVfsPerformDisk = 31;
constexpr DWORD kVfsPerformSearchAlbum = 26;
constexpr DWORD kVfsPerformZip = 29;
