/*
 * Offers the Windows calls for starting programs on top of SpawnProcess and OpenDocument. WinExec
 * and CreateProcess split the command line into words and start the program with them directly,
 * while ShellExecute hands a document or address to the desktop's opener. Each turns the outcome
 * into the form its callers test: a number above 31 or 32 for success, or a BOOL.
 */
#include <cctype>
#include <filesystem>
#include <string>

#include "platform/CommandLine.h"
#include "platform/Process.h"
#include "platform/TextCodec.h"

namespace {

std::string Lower(std::string_view s) {
  return platform::AsciiLower(s);
}

// "http:", "mailto:" and the like; a path never starts with a scheme here.
bool HasScheme(std::string_view target) {
  const size_t colon = target.find(':');
  // At least two characters must precede the colon, so "C:\a.txt" counts as a drive path and not
  // as a scheme.
  if (colon == std::string_view::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(target[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  // A scheme begins with a letter: "a1:x" has one, "1a:x" does not. The cast matters because
  // isalpha is undefined for negative char values.
  return std::isalpha(static_cast<unsigned char>(target[0])) != 0;
}

HINSTANCE ShellResult(INT_PTR code) { return reinterpret_cast<HINSTANCE>(code); }

}  // namespace

UINT WinExec(LPCSTR commandLine, UINT) {
  const auto argv = platform::SplitCommandLine(commandLine ? commandLine : "");
  if (argv.empty() || argv[0].empty()) return ERROR_FILE_NOT_FOUND;
  HANDLE process = platform::SpawnProcess(argv);
  if (process == nullptr) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return error;
    // Callers read values up to 31 as failure, so other errors are folded into ERROR_BAD_FORMAT
    // (11) or 0 instead of being passed on as they are.
    return error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_FUNCTION ? ERROR_BAD_FORMAT : 0;
  }
  CloseHandle(process);  // runs on; reaped when it ends
  return 33;
}

BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES,
                   LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCSTR currentDirectory,
                   LPSTARTUPINFO, LPPROCESS_INFORMATION processInfo) {
  if (processInfo == nullptr) return platform::FailWith(ERROR_INVALID_PARAMETER);
  *processInfo = PROCESS_INFORMATION{};
  // processInfo is already cleared here, so the failures below leave null handles in it.
  auto argv = platform::SplitCommandLine(commandLine ? commandLine : "");
  if (applicationName != nullptr && *applicationName != '\0') {
    if (argv.empty()) argv.emplace_back();
    // The application name replaces the first word and is not split, so it may hold blanks:
    // "/opt/My App" with the line "x -v" runs "/opt/My App" with "-v".
    argv[0] = applicationName;
  }
  if (argv.empty() || argv[0].empty()) return platform::FailWith(ERROR_INVALID_PARAMETER);
  DWORD pid = 0;
  HANDLE process = platform::SpawnProcess(
      argv, currentDirectory ? std::filesystem::path(currentDirectory) : std::filesystem::path(),
      &pid);
  if (process == nullptr) return FALSE;
  // A second handle to the same process stands for its main thread.
  auto object = platform::LookupHandle(process);
  // Both handles lead to one object, so the child's end satisfies a wait on either; the caller
  // closes both.
  HANDLE thread = object ? platform::MakeHandle(object) : nullptr;
  if (thread == nullptr) {
    CloseHandle(process);
    return FALSE;
  }
  *processInfo = PROCESS_INFORMATION{process, thread, pid, pid};
  return TRUE;
}

HINSTANCE ShellExecute(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT) {
  const std::string action = Lower(verb ? verb : "");
  if (!action.empty() && action != "open" && action != "explore") {
    return ShellResult(SE_ERR_NOASSOC);
  }
  if (file == nullptr || *file == '\0') return ShellResult(SE_ERR_FNF);
  std::error_code ec;
  // Targets with a scheme are not looked up on disk. With `ec`, exists answers false on an error
  // instead of throwing.
  if (!HasScheme(file) && !std::filesystem::exists(file, ec)) return ShellResult(SE_ERR_FNF);
  if (!platform::OpenDocument(file)) return ShellResult(0);
  return ShellResult(33);
}
