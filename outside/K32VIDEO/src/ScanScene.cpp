// Scene detection of the video library: a scanner per handle, over the
// file named in the information record.

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "K32VIDEO/K32Video.h"
#include "SceneScanner.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Comm/SystemInfo.h"
#include "platform/LastError.h"
#include "platform/Profile.h"

namespace {

// Gives C callers scene cut detection through handles. Begin opens a scanner on the named file and
// registers it with the threshold then in force; each scan call looks the handle up, has the
// scanner score one frame and turns the score into a yes or no; End removes the entry and frees
// the scanner. One mutex guards the handle table, and another in each entry guards its scanner.
constexpr int kSource = 18077;

struct OpenScan {
  std::mutex mutex;
  std::unique_ptr<k32video::CSceneScanner> scanner;
  double threshold = KVIDEO_SCENE_DEFAULT_THRESHOLD / 100.0;
};

std::mutex g_mutex;
uintptr_t g_lastHandle = 0;
std::unordered_map<HANDLE, std::shared_ptr<OpenScan>> g_scans;

// Returns a shared reference, so the entry outlives its removal from the table while a caller
// still holds it.
std::shared_ptr<OpenScan> Find(HANDLE handle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_scans.find(handle);
  return it == g_scans.end() ? nullptr : it->second;
}

}  // namespace

extern "C" {

int kVideoGetSceneThreshold() {
  char ini[MAX_PATH] = "kavlo32.ini";
  k32GetKavloIniFileName(ini, static_cast<int>(sizeof ini));
  const int value = static_cast<int>(
      GetPrivateProfileInt(KVIDEO_SCENE_SECTION, KVIDEO_SCENE_KEY, KVIDEO_SCENE_DEFAULT_THRESHOLD, ini));
  // A stored value outside 1 to 99, such as 0 or 150, gives the default instead.
  return value >= 1 && value <= 99 ? value : KVIDEO_SCENE_DEFAULT_THRESHOLD;
}

BOOL kVideoSetSceneThreshold(int percent) {
  if (percent < 1 || percent > 99) return FALSE;
  char ini[MAX_PATH] = "kavlo32.ini";
  if (!k32GetKavloIniFileName(ini, static_cast<int>(sizeof ini))) return FALSE;
  return WritePrivateProfileString(KVIDEO_SCENE_SECTION, KVIDEO_SCENE_KEY, std::to_string(percent).c_str(), ini);
}

int kVideoScanSceneBegin(KVIDEOFILEINFO* info, HANDLE* handle, int) {
  // The name must end within its array, because it is read as a C string below.
  if (!info || !handle || !std::memchr(info->szFileName, '\0', sizeof info->szFileName)) {
    platform::FailWith(ERROR_INVALID_PARAMETER);
    c32SetDLLErrInfo(nullptr, KVIDEO_ERR_ARGUMENT, KVIDEO_ERROR_MODULE, kSource, 1, 0);
    return 0;
  }
  *handle = nullptr;
  auto scanner = k32video::CSceneScanner::Open(info->szFileName);
  if (!scanner) {
    platform::FailWith(ERROR_NOT_SUPPORTED);
    c32SetDLLErrInfo(info->szFileName, KVIDEO_ERR_UNSUPPORTED, KVIDEO_ERROR_MODULE, kSource, 2, 0);
    return 0;
  }
  auto entry = std::make_shared<OpenScan>();
  entry->scanner = std::move(scanner);
  // Read once here: a later change of the setting affects only scans begun after it.
  entry->threshold = kVideoGetSceneThreshold() / 100.0;
  std::lock_guard<std::mutex> lock(g_mutex);
  // Handles are counter values, not pointers; the first is 1, as null means no scan.
  HANDLE h = reinterpret_cast<HANDLE>(++g_lastHandle);
  g_scans.emplace(h, std::move(entry));
  *handle = h;
  return 1;
}

int kVideoScanScene(KVIDEOFILEINFO*, int frame, int* cut, HANDLE handle, int* cutFrame) {
  std::shared_ptr<OpenScan> entry = Find(handle);
  if (!entry || !cut) {
    c32SetDLLErrInfo(nullptr, KVIDEO_ERR_ARGUMENT, KVIDEO_ERROR_MODULE, kSource, 3, 0);
    return 0;
  }
  // The scanner keeps its decoding position between calls, so scans on one handle take turns.
  std::lock_guard<std::mutex> lock(entry->mutex);
  double score = 0;
  if (!entry->scanner->Scan(frame, score)) return 0;
  *cut = score > entry->threshold ? 1 : 0;
  // With a threshold of 0.30, a score of 0.45 is a cut; without one, cutFrame keeps its old value.
  if (*cut && cutFrame) *cutFrame = frame;
  return 1;
}

BOOL kVideoScanSceneEnd(KVIDEOFILEINFO*, HANDLE handle) {
  std::shared_ptr<OpenScan> entry;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_scans.find(handle);
    if (it == g_scans.end()) return FALSE;
    entry = std::move(it->second);
    g_scans.erase(it);
  }
  // Waits for a running scan with the table already unlocked, so other handles are not held up.
  std::lock_guard<std::mutex> lock(entry->mutex);
  entry->scanner.reset();
  return TRUE;
}
}
