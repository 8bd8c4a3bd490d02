#pragma once
// The per-thread last error of the flat interfaces, and the mapping from
// POSIX errno values to the system's error codes.

#include "platform/WinTypes.h"

DWORD GetLastError();
void SetLastError(DWORD code);

namespace platform {
// ERROR_* code for a POSIX errno value (ERROR_ACCESS_DENIED for EACCES, ...).
DWORD ErrorFromErrno(int err);
// Sets the last error from errno (or the given value) and returns FALSE, for
// `return FailWithErrno();` in functions that answer BOOL.
BOOL FailWithErrno(int err);
BOOL FailWith(DWORD code);
}  // namespace platform
