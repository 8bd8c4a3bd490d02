/*
 * Gives code written against the Windows flat interfaces the integer widths, handle types, small
 * records and error numbers it expects. LONG and DWORD stay 32 bits wide, while WPARAM, LPARAM and
 * the *_PTR types follow the size of a pointer, so an address fits in the latter but not in the
 * former. The records are plain data, two static_asserts hold their sizes, and the constexpr
 * helpers pack and unpack colours and 16-bit halves without any state.
 */
#pragma once
// Basic types of the system's flat interfaces, with their Windows names and
// sizes. Records that are stored or sent keep these exact sizes; handles are
// opaque pointer-sized types.

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using QWORD = uint64_t;
using LONG = int32_t;
using ULONG = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using INT = int;
using UINT = unsigned int;
using BOOL = int;
using BOOLEAN = uint8_t;
using CHAR = char;
using WCHAR = char16_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using HRESULT = int32_t;
using COLORREF = uint32_t;  // 0x00BBGGRR
using ATOM = uint16_t;

using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = char16_t*;
using LPCWSTR = const char16_t*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;

#ifndef TRUE
// The guard leaves a definition from another header in place instead of redefining it.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Opaque handles. Each kind is its own pointer type so that they do not mix.
#define VMB_DECLARE_HANDLE(name) \
  struct name##__;               \
  using name = name##__*
// Expands to a forward-declared struct HWND__ and HWND as a pointer to it, so passing an HDC where
// an HWND is wanted does not compile.
VMB_DECLARE_HANDLE(HWND);
VMB_DECLARE_HANDLE(HKEY);
VMB_DECLARE_HANDLE(HINSTANCE);
VMB_DECLARE_HANDLE(HDC);
VMB_DECLARE_HANDLE(HBITMAP);
VMB_DECLARE_HANDLE(HICON);
VMB_DECLARE_HANDLE(HMENU);
VMB_DECLARE_HANDLE(HFONT);
VMB_DECLARE_HANDLE(HPALETTE);
VMB_DECLARE_HANDLE(HCURSOR);
VMB_DECLARE_HANDLE(HBRUSH);
#undef VMB_DECLARE_HANDLE
using HMODULE = HINSTANCE;
using HANDLE = void*;
using HGLOBAL = void*;
using HLOCAL = void*;
// All bits set, so a null check does not catch it. It is a macro because a reinterpret_cast cannot
// initialise a constexpr value.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

// Path buffers of the flat C interfaces.
constexpr size_t MAX_PATH = 260;

struct POINT {
  LONG x;
  LONG y;
};
struct SIZE {
  LONG cx;
  LONG cy;
};
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
// Four 32-bit LONGs without padding; a LONG of the native 64-bit long would double this.
static_assert(sizeof(RECT) == 16);

// Two 32-bit halves need only 4-byte alignment, so combine them by value rather than casting the
// address to a uint64_t pointer.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  // Sits between month and day, so an initialiser by position has to supply it before the day.
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
static_assert(sizeof(FILETIME) == 8 && sizeof(SYSTEMTIME) == 16);

// Red takes the lowest byte: RGB(0x12, 0x34, 0x56) is 0x12 | 0x3400 | 0x560000, which gives
// 0x00563412.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
// Takes a pointer-sized value so that a WPARAM passes unconverted; bits 32 and up are dropped.
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// The high word is widened to unsigned before the shift, because 0x8000 promoted to int would be
// shifted into the sign bit. MAKELONG(0x5678, 0x1234) gives 0x12345678.
constexpr DWORD MAKELONG(WORD lo, WORD hi) {
  return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16);
}

// System error codes (the values callers compare against and show).
constexpr DWORD ERROR_SUCCESS = 0;
// Also what ErrorFromErrno answers for an errno value it does not list.
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_INVALID_DRIVE = 15;
constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_NOT_READY = 21;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_HANDLE_DISK_FULL = 39;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
// ErrorFromErrno turns EEXIST into ERROR_ALREADY_EXISTS, not this code, so a caller checking for
// an existing file must expect that one.
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_DLL_INIT_FAILED = 1114;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_BAD_PATHNAME = 161;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_WAIT_TIMEOUT = 258;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_CANCELLED = 1223;
constexpr DWORD ERROR_BADKEY = 1010;
constexpr DWORD ERROR_CANTOPEN = 1011;
constexpr DWORD ERROR_CANTREAD = 1012;
constexpr DWORD ERROR_CANTWRITE = 1013;
constexpr DWORD ERROR_KEY_DELETED = 1018;
// The code ETIMEDOUT maps to; it is distinct from ERROR_WAIT_TIMEOUT.
constexpr DWORD ERROR_TIMEOUT = 1460;
