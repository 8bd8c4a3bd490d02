/*
 * Finds out through a named mutex and a window search whether another instance is running, and
 * reads whether the user wants only one.
 */
#include "vmbapp/SingleInstance.h"

#include <string>

#include "k32Comm/SystemInfo.h"
#include "platform/Profile.h"
#include "platform/Sync.h"
#include "platform/ui/Messages.h"

namespace vmbapp {

// Returns 1 only when the other instance's window was found. A 0 with a null handle means that no
// mutex is held here, either because one exists without a window or because creating it failed.
int AcquireInstanceMutex(HANDLE& handle, const char* windowClass) {
  handle = nullptr;
  if (HANDLE other = OpenMutex(MUTEX_ALL_ACCESS, FALSE, kInstanceMutexName)) {
    // Ten rounds of 200 ms for the running instance's window to show up.
    for (int round = 0; round < 10; ++round) {
      if (FindWindow(windowClass, nullptr)) {
        CloseHandle(other);
        return 1;
      }
      // No pause follows the tenth look, so the wait is nine pauses, about 1.8 seconds.
      if (round < 9) {
        Sleep(100);
        Sleep(100);
      }
    }
    CloseHandle(other);
    return 0;
  }
  handle = CreateMutex(nullptr, FALSE, kInstanceMutexName);
  return 0;
}

void ReleaseInstanceMutex(HANDLE& handle) {
  if (!handle) return;
  ReleaseMutex(handle);
  CloseHandle(handle);
  handle = nullptr;
}

int HasGlobalInstanceMutex() {
  HANDLE h = OpenMutex(SYNCHRONIZE, FALSE, kInstanceMutexName);
  if (!h) return 0;
  CloseHandle(h);
  return 1;
}

int ReadSingleInstanceSetting() {
  char folder[4096];
  // Without a settings folder the answer is 1, the same default as for a missing entry.
  if (!k32GetAppDataFolder(folder, sizeof folder, 1, 1)) return 1;
  const std::string ini = std::string(folder) + "vmb.ini";
  return static_cast<int>(GetPrivateProfileInt("INTERNAL", "Single Instance", 1, ini.c_str()));
}

}  // namespace vmbapp
