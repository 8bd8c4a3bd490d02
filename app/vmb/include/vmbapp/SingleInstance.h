#pragma once
// One running instance per user: a named mutex that the first instance
// holds, the main window found by its class, and the vmb.ini switch that
// lets several instances run.

#include "platform/WinTypes.h"

namespace vmbapp {

// The mutex of the first instance.
constexpr char kInstanceMutexName[] = "Global\\VIMBRA_FORWINXP";

// 1 when another instance runs (its window was found), 0 when this one
// counts as the first. `handle` is set only when the mutex was made here.
// An instance whose mutex exists but whose window never shows (about two
// seconds) is taken as gone, and this instance becomes the first.
int AcquireInstanceMutex(HANDLE& handle, const char* windowClass);
void ReleaseInstanceMutex(HANDLE& handle);
// 1 when some process holds the mutex.
int HasGlobalInstanceMutex();
// vmb.ini [INTERNAL] "Single Instance" in the user's application-data
// folder; 1 when the file or the value is missing.
int ReadSingleInstanceSetting();

}  // namespace vmbapp
