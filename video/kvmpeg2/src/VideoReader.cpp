// Frame reading of the driver: one reader per caller, handed out as an
// opaque handle and checked against the readers alive before every use.

#include <memory>
#include <mutex>
#include <set>

#include "FrameReader.h"
#include "DriverErrors.h"
#include "k32Comm/ErrorRecord.h"
#include "kvmpeg2/MpegInfo.h"
#include "kvmpeg2/kvMPEG2.h"

namespace kvmpeg2 {
namespace {

constexpr DWORD kVideoReaderTag = 160;

struct VIDEOREADER {
  DWORD tag = kVideoReaderTag;
  VIOFILEINFO info{};
  std::unique_ptr<k32video::CFrameReader> frames;
};

struct Readers {
  std::mutex lock;
  std::set<VIDEOREADER*> alive;
};

Readers& AliveVideo() {
  static Readers readers;
  return readers;
}

}  // namespace
}  // namespace kvmpeg2

using namespace kvmpeg2;

extern "C" {

__attribute__((visibility("default"))) void* VIODRIVER_ReadVideoBegin(const char* name, void*, DWORD) {
  if (!name) return nullptr;
  auto reader = std::make_unique<VIDEOREADER>();
  if (!VIODRIVER_GetFileInfo(name, &reader->info) || reader->info.width <= 0) return nullptr;
  reader->frames = k32video::CFrameReader::Open(name);
  if (!reader->frames) {
    c32SetDLLErrInfo(name, kErrOpenFile, kModuleNumber, kTextReadVideo, 0, 1);
    return nullptr;
  }
  Readers& r = AliveVideo();
  std::lock_guard guard(r.lock);
  return *r.alive.insert(reader.release()).first;
}

__attribute__((visibility("default"))) BOOL VIODRIVER_ReadVideo(void* handle, int frame, BITMAPINFOHEADER** dib,
                                                               void*) {
  if (!dib) return FALSE;
  Readers& r = AliveVideo();
  std::lock_guard guard(r.lock);
  auto* reader = static_cast<VIDEOREADER*>(handle);
  if (!r.alive.contains(reader) || reader->tag != kVideoReaderTag) return FALSE;
  if (frame < 0 || !reader->frames->Read(frame)) return FALSE;
  // The converter always makes 24-bit pictures; anything else is refused.
  if (reader->frames->DibSize() < sizeof(BITMAPINFOHEADER)) return FALSE;
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(const_cast<std::uint8_t*>(reader->frames->Dib()));
  if (header->biBitCount != 24) return FALSE;
  *dib = header;
  return TRUE;
}

__attribute__((visibility("default"))) void VIODRIVER_ReadVideoEnd(void* handle) {
  Readers& r = AliveVideo();
  std::lock_guard guard(r.lock);
  auto* reader = static_cast<VIDEOREADER*>(handle);
  if (r.alive.erase(reader)) delete reader;
}
}
