#include "MpegDriver.h"

#include <cstring>
#include <mutex>

#include "platform/Modules.h"

namespace k32video {
namespace {

using InitFn = int (*)();
using FileInfoFn = int (*)(const char*, void*);

struct Driver {
  HMODULE module = nullptr;
  FileInfoFn fileInfo = nullptr;
};

Driver& Loaded() {
  static Driver driver;
  static std::once_flag once;
  std::call_once(once, [] {
    const auto folder = platform::ModulePathOfAddress(reinterpret_cast<const void*>(&AskMpegDriver)).parent_path();
    if (folder.empty()) return;
    HMODULE m = LoadLibrary((folder / "libkvMPEG2.so").c_str());
    if (!m) return;
    auto init = reinterpret_cast<InitFn>(GetProcAddress(m, "VIODRIVER_Init"));
    auto info = reinterpret_cast<FileInfoFn>(GetProcAddress(m, "VIODRIVER_GetFileInfo"));
    if (!init || !info || !init()) {
      FreeLibrary(m);
      return;
    }
    driver.module = m;
    driver.fileInfo = info;
  });
  return driver;
}

}  // namespace

bool AskMpegDriver(const char* path, MpegDriverInfo& out) {
  const Driver& d = Loaded();
  if (!d.fileInfo) return false;
  // The driver's 88-byte record of 32-bit fields.
  std::int32_t record[22] = {};
  if (!d.fileInfo(path, record)) return false;
  out.frameRate = record[0];
  out.width = record[1];
  out.height = record[2];
  out.sampleRate = record[4];
  out.frameCount = record[9];
  out.sampleCount = record[10];
  return true;
}

}  // namespace k32video
