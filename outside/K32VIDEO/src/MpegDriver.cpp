/*
 * Loads the MPEG driver library, looks up its exports and passes calls on to them. One
 * process-wide slot, guarded by a mutex, holds the driver in use; it is filled on first demand or
 * by UseMpegDriver. Callers get shared ownership, so the module stays loaded as long as someone
 * holds the driver. Each reader has to be ended on the same driver that began it.
 */
#include "MpegDriver.h"

#include <mutex>
#include <utility>

#include "platform/Modules.h"

namespace k32video {
namespace {

// A missing export leaves `fn` null, which Load and the Begin methods test for.
template <typename Fn>
void Find(HMODULE module, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(GetProcAddress(module, name));
}

struct InUse {
  std::mutex lock;
  bool looked = false;  // the driver beside the library was looked for
  std::shared_ptr<CMpegDriver> driver;
};

// Kept for the life of the process: the driver in use is never unloaded
// while the program runs, not even by the program's end.
InUse& Current() {
  static InUse& current = *new InUse;
  return current;
}

}  // namespace

// Only the init and file information exports are required; without the others the driver still
// loads but offers no readers of that kind.
std::shared_ptr<CMpegDriver> CMpegDriver::Load(const std::filesystem::path& file) {
  HMODULE m = LoadLibrary(file.c_str());
  if (!m) return nullptr;
  std::shared_ptr<CMpegDriver> d(new CMpegDriver);
  BOOL (*init)() = nullptr;
  Find(m, "VIODRIVER_Init", init);
  Find(m, "VIODRIVER_GetFileInfo", d->fileInfo_);
  if (!init || !d->fileInfo_ || !init()) {
    FreeLibrary(m);
    return nullptr;
  }
  // Set only after init has succeeded, so the destructor of a refused driver neither calls
  // VIODRIVER_UnInit nor frees the module a second time.
  d->module_ = m;
  Find(m, "VIODRIVER_UnInit", d->unInit_);
  Find(m, "VIODRIVER_ReadVideoBegin", d->videoBegin_);
  Find(m, "VIODRIVER_ReadVideo", d->video_);
  Find(m, "VIODRIVER_ReadVideoEnd", d->videoEnd_);
  Find(m, "VIODRIVER_ReadAudioBegin", d->audioBegin_);
  Find(m, "VIODRIVER_ReadAudio", d->audio_);
  Find(m, "VIODRIVER_ReadAudioEnd", d->audioEnd_);
  // A reader is only used when it can also be ended.
  if (!d->video_ || !d->videoEnd_) d->videoBegin_ = nullptr;
  if (!d->audio_ || !d->audioEnd_) d->audioBegin_ = nullptr;
  return d;
}

CMpegDriver::~CMpegDriver() {
  // Must come before FreeLibrary, since the function lies in the module being unloaded.
  if (unInit_) unInit_();
  FreeLibrary(module_);
}

bool CMpegDriver::FileInfo(const char* path, MpegDriverInfo& out) const {
  // The driver's 88-byte record of 32-bit fields.
  std::int32_t record[22] = {};
  // On failure `out` keeps what it held.
  if (!fileInfo_(path, record)) return false;
  out.frameRate = record[0];
  out.width = record[1];
  out.height = record[2];
  out.sampleRate = record[4];
  out.channels = record[5];
  out.frameCount = record[9];
  out.sampleCount = record[10];
  return true;
}

void* CMpegDriver::ReadVideoBegin(const char* path) const {
  return videoBegin_ ? videoBegin_(path, nullptr, 0) : nullptr;
}

bool CMpegDriver::ReadVideo(void* reader, int frame, BITMAPINFOHEADER** dib) const {
  *dib = nullptr;
  // `video_` is not tested here: a non-null reader from ReadVideoBegin proves that it exists,
  // because Load clears `videoBegin_` when the read or end export is missing. The sound methods
  // rely on the same rule.
  return video_(reader, frame, dib, nullptr) && *dib;
}

void CMpegDriver::ReadVideoEnd(void* reader) const { videoEnd_(reader); }

void* CMpegDriver::ReadAudioBegin(const char* path) const {
  return audioBegin_ ? audioBegin_(path, nullptr, nullptr) : nullptr;
}

bool CMpegDriver::ReadAudio(void* reader, DWORD first, DWORD count, const std::int16_t** samples) const {
  void* buffer = nullptr;
  if (!audio_(reader, first, count, &buffer, 0) || !buffer) return false;
  *samples = static_cast<const std::int16_t*>(buffer);
  return true;
}

void CMpegDriver::ReadAudioEnd(void* reader) const { audioEnd_(reader); }

std::shared_ptr<CMpegDriver> MpegDriver() {
  InUse& current = Current();
  // Held during the load too, so that callers arriving together wait for one load instead of
  // starting several.
  std::lock_guard guard(current.lock);
  if (!current.looked) {
    // Set before the attempt: a driver that is missing or refuses is not looked for again.
    current.looked = true;
    // The address of a function in this library leads to the library's own path, whatever the
    // current directory is.
    const auto folder = platform::ModulePathOfAddress(reinterpret_cast<const void*>(&AskMpegDriver)).parent_path();
    if (!folder.empty()) current.driver = CMpegDriver::Load(folder / "libkvMPEG2.so");
  }
  return current.driver;
}

void UseMpegDriver(std::shared_ptr<CMpegDriver> driver) {
  InUse& current = Current();
  std::shared_ptr<CMpegDriver> old;
  {
    std::lock_guard guard(current.lock);
    // Keeps a later MpegDriver() from loading the default driver over the choice made here, even
    // when that choice is none.
    current.looked = true;
    old = std::exchange(current.driver, std::move(driver));
  }
  // The old driver ends here, outside the lock, unless readers still hold it.
}

bool AskMpegDriver(const char* path, MpegDriverInfo& out) {
  // This copy keeps the driver loaded during the call, even if another thread replaces it
  // meanwhile.
  const std::shared_ptr<CMpegDriver> d = MpegDriver();
  return d && d->FileInfo(path, out);
}

}  // namespace k32video
