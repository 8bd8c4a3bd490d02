#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "FrameReader.h"
#include "K32VIDEO/K32Video.h"
#include "k32Comm/ErrorRecord.h"

namespace {

constexpr int kSource = 18069;

struct OpenReader {
  std::mutex mutex;  // one read at a time on a reader; readers run side by side
  std::unique_ptr<k32video::CFrameReader> reader;
};

// Readers by handle: a stale or forged handle is refused, never used.
std::mutex g_mutex;
uintptr_t g_lastHandle = 0;
std::unordered_map<HANDLE, std::shared_ptr<OpenReader>> g_readers;

std::shared_ptr<OpenReader> Find(HANDLE handle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_readers.find(handle);
  return it == g_readers.end() ? nullptr : it->second;
}

}  // namespace

extern "C" {

int kVideoReadVideoBegin(KVIDEOFILEINFO* info, int*, KVIDEOREADSTATE* state, const void*) {
  if (!info || !state || !std::memchr(info->szFileName, '\0', sizeof info->szFileName)) {
    c32SetDLLErrInfo(nullptr, KVIDEO_ERR_ARGUMENT, KVIDEO_ERROR_MODULE, kSource, 1, 0);
    return 0;
  }
  state->hReader = nullptr;
  auto reader = k32video::CFrameReader::Open(info->szFileName);
  if (!reader) {
    c32SetDLLErrInfo(info->szFileName, KVIDEO_ERR_UNSUPPORTED, KVIDEO_ERROR_MODULE, kSource, 2, 0);
    return 0;
  }
  auto entry = std::make_shared<OpenReader>();
  entry->reader = std::move(reader);
  std::lock_guard<std::mutex> lock(g_mutex);
  // Handles are numbers never used twice, so a stale one never names a
  // later reader.
  HANDLE handle = reinterpret_cast<HANDLE>(++g_lastHandle);
  g_readers.emplace(handle, std::move(entry));
  state->hReader = handle;
  return 1;
}

int kVideoReadVideo(KVIDEOFILEINFO*, int frame, BITMAPINFOHEADER** dib, DWORD* position, HANDLE handle) {
  std::shared_ptr<OpenReader> entry = Find(handle);
  if (!entry || !dib) {
    c32SetDLLErrInfo(nullptr, KVIDEO_ERR_ARGUMENT, KVIDEO_ERROR_MODULE, kSource, 3, 0);
    return 0;
  }
  std::lock_guard<std::mutex> lock(entry->mutex);
  k32video::CFrameReader& reader = *entry->reader;
  if (!reader.Read(frame)) {
    c32SetDLLErrInfo(nullptr, KVIDEO_ERR_UNSUPPORTED, KVIDEO_ERROR_MODULE, kSource, 4, 0);
    return 0;
  }
  *dib = reinterpret_cast<BITMAPINFOHEADER*>(const_cast<uint8_t*>(reader.Dib()));
  if (position) *position = static_cast<DWORD>(reader.PositionMs());
  return 1;
}

BOOL kVideoReadVideoEnd(KVIDEOFILEINFO*, HANDLE handle) {
  std::shared_ptr<OpenReader> entry;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_readers.find(handle);
    if (it == g_readers.end()) return FALSE;
    entry = std::move(it->second);
    g_readers.erase(it);
  }
  // A read still running on another thread finishes before the reader goes.
  std::lock_guard<std::mutex> lock(entry->mutex);
  entry->reader.reset();
  return TRUE;
}
}
