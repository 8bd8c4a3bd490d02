#pragma once
// The window registry shared by the maker's programs. A program registers
// its main window's record (464 bytes, the process id in its first four
// bytes, little-endian) and unregisters it by process id when it closes.
// Records live as files "<pid>.wnd" in the folder "k32fido" of the user's
// runtime folder, so that they are seen by the user's other programs only.

#include <filesystem>

#include "platform/WinTypes.h"

constexpr UINT KFD_RECORD_SIZE = 464;

extern "C" {
// Registers `record` (KFD_RECORD_SIZE bytes); `replace` non-zero replaces a
// record of the same process. Non-zero on success.
BOOL kfdRegister(const void* record, int replace);
// Removes the record of process `processId`. Non-zero when one was removed.
BOOL kfdUnregister(DWORD processId);
}

// The folder of the records (empty when the runtime folder is unavailable).
std::filesystem::path kfdRegistryFolder();
