#pragma once
// Starting programs and opening documents. A program is always started with
// an argument vector (never through a shell), inherits only stdin, stdout and
// stderr, and comes back as a process HANDLE: WaitForSingleObject waits for
// its end, GetExitCodeProcess reads its exit code, CloseHandle lets it run on.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/Sync.h"
#include "platform/WinTypes.h"

namespace platform {

// Starts argv[0] with the arguments as given. A program name without a '/'
// is looked up in $PATH; a relative path is taken from the current folder.
// `workingFolder`, when not empty, becomes the program's current folder.
// Returns the process handle, or nullptr with the last error
// (ERROR_FILE_NOT_FOUND for a missing program or folder,
// ERROR_INVALID_PARAMETER for an empty vector or an argument holding a zero).
// `errorFile`, when not empty, receives what the program writes to stderr
// (created or emptied, readable by the user only) in place of our stderr.
HANDLE SpawnProcess(std::span<const std::string> argv,
                    const std::filesystem::path& workingFolder = {},
                    DWORD* processId = nullptr,
                    const std::filesystem::path& errorFile = {});

// The program `name` as SpawnProcess would start it from $PATH: the first
// executable regular file of that name in its folders; empty when there is
// none (or the name holds a '/').
std::filesystem::path FindProgram(std::string_view name);

// Opens a document, folder or web address with the desktop's handler
// (xdg-open). An empty target is refused (ERROR_INVALID_PARAMETER). When
// `process` is given it receives the handle of the opener, else the opener is
// left to end on its own. The result says the opener started, not that a
// handler was found (its exit code says that).
BOOL OpenDocument(std::string_view target, HANDLE* process = nullptr);

}  // namespace platform

// Exit code of a process; STILL_ACTIVE while it runs. A program ended by a
// signal reports 128 + the signal number, as shells do.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
DWORD GetProcessId(HANDLE process);
