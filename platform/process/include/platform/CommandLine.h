#pragma once
// The system's command lines ("\"C:/Apps/editor\" /N \"a b.jpg\"") turned into
// argument vectors by the rules of the Windows C runtime, and the Win32 calls
// that take such lines: WinExec, CreateProcess and ShellExecute. Nothing here
// ever goes through a shell: a line is split, then started by vector.

#include <string>
#include <string_view>
#include <vector>

#include "platform/Sync.h"
#include "platform/WinTypes.h"

namespace platform {

// Splits a command line. The first word is the program: up to the next
// blank, or, when it starts with a double quote, up to the next double quote.
// In the other words blanks separate, double quotes group, 2n backslashes
// before a double quote give n backslashes (the quote groups), 2n+1 give n
// backslashes and a literal double quote, other backslashes are literal, and
// "" inside a group is a literal double quote.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace platform

// Starts the program of a command line without waiting. Returns a value above
// 31 when it started, else ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_BAD_FORMAT or 0. The show state is left to the desktop.
constexpr UINT ERROR_BAD_FORMAT = 11;
UINT WinExec(LPCSTR commandLine, UINT showCommand);

struct STARTUPINFO {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
};
struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;  // stands for the main thread: signalled when the process ends
  DWORD dwProcessId;
  DWORD dwThreadId;
};
using LPSTARTUPINFO = STARTUPINFO*;
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// The program is `applicationName` when given, else the first word of the
// command line; the other words of the command line are its arguments (its
// own name, argv[0], is the program). Handles are never inherited and the flags, environment
// and start-up information are ignored. Both handles of `processInfo` must be
// closed.
BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine,
                   LPSECURITY_ATTRIBUTES processAttributes, LPSECURITY_ATTRIBUTES threadAttributes,
                   BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
                   LPCSTR currentDirectory, LPSTARTUPINFO startupInfo,
                   LPPROCESS_INFORMATION processInfo);

// Opens a document, folder or web address with the desktop (xdg-open) for the
// verbs "open" and "explore" (or none); parameters are ignored, and programs
// are never run this way (use WinExec or CreateProcess). Returns a value
// above 32 when the opener started; SE_ERR_FNF for a local file that does not
// exist; SE_ERR_NOASSOC for other verbs, which the desktop does not offer.
constexpr INT_PTR SE_ERR_FNF = 2;
constexpr INT_PTR SE_ERR_NOASSOC = 31;
HINSTANCE ShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                       INT showCommand);
