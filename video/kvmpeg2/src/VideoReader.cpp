// Frame reading of the driver: one reader per caller, handed out as an
// opaque handle and checked against the readers alive before every use.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "FrameReader.h"
#include "DriverErrors.h"
#include "DriverState.h"
#include "k32Comm/ErrorRecord.h"
#include "mpegcore/MpegInfo.h"
#include "kvmpeg2/kvMPEG2.h"
#include "platform/Export.h"

namespace kvmpeg2 {
namespace {

constexpr DWORD kVideoReaderTag = 160;

struct VIDEOREADER {
  DWORD tag = kVideoReaderTag;
  VIOFILEINFO info{};
  std::unique_ptr<k32video::CFrameReader> frames;
  // A picture decoded at another size than the file's header gives is
  // resampled to the header's size here.
  std::vector<std::uint8_t> sized;
  SwsContext* sws = nullptr;
  // Held through a read, so that readers of different callers decode side
  // by side while one reader is never read and closed at once.
  std::mutex use;
  ~VIDEOREADER() { sws_freeContext(sws); }
};

int RowBytes(int width) { return (width * 24 + 31) / 32 * 4; }

// Resamples the bottom-up 24-bit DIB `from` to the file's size into the
// reader's own picture; null on failure.
BITMAPINFOHEADER* ToFileSize(VIDEOREADER& r, const BITMAPINFOHEADER& from, std::size_t dibSize) {
  const int sw = from.biWidth, sh = std::abs(from.biHeight);
  const int dw = r.info.width, dh = r.info.height;
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return nullptr;
  const std::size_t srcBytes = from.biSize + static_cast<std::size_t>(RowBytes(sw)) * sh;
  if (from.biSize < sizeof(BITMAPINFOHEADER) || dibSize < srcBytes) return nullptr;
  const std::size_t image = static_cast<std::size_t>(RowBytes(dw)) * dh;
  r.sized.assign(sizeof(BITMAPINFOHEADER) + image, 0);
  BITMAPINFOHEADER h = from;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = dw;
  h.biHeight = from.biHeight < 0 ? -dh : dh;
  h.biSizeImage = static_cast<DWORD>(image);
  std::memcpy(r.sized.data(), &h, sizeof h);
  r.sws = sws_getCachedContext(r.sws, sw, sh, AV_PIX_FMT_BGR24, dw, dh, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr,
                               nullptr, nullptr);
  if (!r.sws) return nullptr;
  // Row order is the same on both sides, so the rows are scaled as they lie.
  const std::uint8_t* src[1] = {reinterpret_cast<const std::uint8_t*>(&from) + from.biSize};
  const int srcStride[1] = {RowBytes(sw)};
  std::uint8_t* dst[1] = {r.sized.data() + sizeof(BITMAPINFOHEADER)};
  const int dstStride[1] = {RowBytes(dw)};
  if (sws_scale(r.sws, src, srcStride, 0, sh, dst, dstStride) != dh) return nullptr;
  return reinterpret_cast<BITMAPINFOHEADER*>(r.sized.data());
}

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

VMB_EXPORT void* VIODRIVER_ReadVideoBegin(const char* name, void*, DWORD) {
  if (!name) return nullptr;
  auto reader = std::make_unique<VIDEOREADER>();
  if (!VIODRIVER_GetFileInfo(name, &reader->info) || reader->info.width <= 0) return nullptr;
  reader->frames = k32video::CFrameReader::Open(name);
  if (!reader->frames) {
    c32SetDLLErrInfo(name, kErrOpenFile, kModuleNumber, kTextReadVideo, 0, 1);
    return nullptr;
  }
  reader->frames->SetSeekEveryFrame(ChooseReaders(CurrentSwitches()).videoSeekEveryFrame);
  Readers& r = AliveVideo();
  std::lock_guard guard(r.lock);
  return *r.alive.insert(reader.release()).first;
}

VMB_EXPORT BOOL VIODRIVER_ReadVideo(void* handle, int frame, BITMAPINFOHEADER** dib,
                                                               void*) {
  if (!dib) return FALSE;
  auto* reader = static_cast<VIDEOREADER*>(handle);
  std::unique_lock<std::mutex> use;
  {
    Readers& r = AliveVideo();
    std::lock_guard guard(r.lock);
    if (!r.alive.contains(reader) || reader->tag != kVideoReaderTag) return FALSE;
    use = std::unique_lock(reader->use);
  }
  if (frame < 0 || !reader->frames->Read(frame)) return FALSE;
  // The converter always makes 24-bit pictures; anything else is refused.
  if (reader->frames->DibSize() < sizeof(BITMAPINFOHEADER)) return FALSE;
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(const_cast<std::uint8_t*>(reader->frames->Dib()));
  if (header->biBitCount != 24) return FALSE;
  if (header->biWidth != reader->info.width || std::abs(header->biHeight) != reader->info.height) {
    header = ToFileSize(*reader, *header, reader->frames->DibSize());
    if (!header) return FALSE;
  }
  *dib = header;
  return TRUE;
}

VMB_EXPORT void VIODRIVER_ReadVideoEnd(void* handle) {
  auto* reader = static_cast<VIDEOREADER*>(handle);
  {
    Readers& r = AliveVideo();
    std::lock_guard guard(r.lock);
    if (!r.alive.erase(reader)) return;
  }
  // A read under way ends first.
  { std::lock_guard wait(reader->use); }
  delete reader;
}
}
