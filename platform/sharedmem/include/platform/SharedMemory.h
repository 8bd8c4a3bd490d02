#pragma once
// Named shared memory between the user's processes under the Win32 names.
// A named mapping is a POSIX shared memory object private to the user (mode
// 0600, its name prefixed with the user id, the caller's name encoded so that
// no slash reaches it). It lives while any process has a handle to it: the
// last one to close it removes it, and one left by a crashed process is taken
// over as new by the next creator.

#include "platform/Sync.h"
#include "platform/WinTypes.h"

constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_READ = 0x0004;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;
constexpr DWORD ERROR_INVALID_ADDRESS = 487;

// Only memory mappings (file = INVALID_HANDLE_VALUE) are offered. With a name
// that exists already, the existing mapping is returned (its own size) and
// GetLastError() is ERROR_ALREADY_EXISTS. Without a name the mapping is
// private to this process.
HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect,
                         DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCSTR name);
// ERROR_FILE_NOT_FOUND when no process has the name open.
HANDLE OpenFileMapping(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
// `bytes` 0 maps from the offset to the end. The offset must be a multiple of
// the page size; the range must lie inside the mapping.
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow,
                     size_t bytes);
// ERROR_INVALID_ADDRESS for an address that MapViewOfFile did not return.
BOOL UnmapViewOfFile(LPCVOID baseAddress);

namespace platform {
// Size in bytes of the mapping behind a handle; 0 with the last error for a
// bad handle.
uint64_t FileMappingSize(HANDLE mapping);
}  // namespace platform
