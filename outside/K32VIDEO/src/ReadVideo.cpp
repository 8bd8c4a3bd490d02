#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "DibConverter.h"

#include "Formats.h"
#include "FrameReader.h"
#include "K32VIDEO/K32Video.h"
#include "MpegDriver.h"
#include "PlanarPicture.h"
#include "k32Comm/ErrorRecord.h"

namespace {

constexpr int kSource = 18069;

struct OpenReader {
  std::mutex mutex;  // one read at a time on a reader; readers run side by side
  std::unique_ptr<k32video::CFrameReader> reader;
  // MPEG files: the MPEG driver's reader instead, with the driver it came
  // from, and the file's frame count and rate to place its frames in time.
  std::shared_ptr<k32video::CMpegDriver> driver;
  void* driverReader = nullptr;
  DWORD frames = 0;
  DWORD rate = 0;  // thousandths of a frame a second
  // The last frame read at another size, and the scaler that made it.
  std::vector<uint8_t> sized;
  k32video::ScalePtr scale;
  k32video::FramePtr scaled;
  // The last frame asked for in planar form.
  std::vector<uint8_t> planar;
  k32video::CPlanarPacker packer;

  ~OpenReader() { Close(); }
  void Close() {
    reader.reset();
    if (driverReader) driver->ReadVideoEnd(driverReader);
    driverReader = nullptr;
  }
  // Reads `frame` into a DIB that stays the reader's until its next read.
  const uint8_t* Read(int frame, DWORD* position);
  // Reads `frame` at width x height into `planar`: the library's own reader
  // hands its decoded picture over as it is, without a DIB between.
  const uint8_t* ReadPlanar(int frame, int width, int height, DWORD* position);
};

const uint8_t* OpenReader::ReadPlanar(int frame, int width, int height, DWORD* position) {
  if (driverReader) {
    const uint8_t* dib = Read(frame, position);
    if (!dib || !packer.PackDib(reinterpret_cast<const BITMAPINFOHEADER*>(dib), width, height, planar)) return nullptr;
    return planar.data();
  }
  if (!reader || !reader->ReadPicture(frame) || !packer.Pack(reader->Picture(), width, height, planar)) return nullptr;
  if (position) *position = static_cast<DWORD>(reader->PositionMs());
  return planar.data();
}

const uint8_t* OpenReader::Read(int frame, DWORD* position) {
  if (driverReader) {
    BITMAPINFOHEADER* dib = nullptr;
    if (!driver->ReadVideo(driverReader, std::max(frame, 0), &dib)) return nullptr;
    // The driver's frames follow each other at the file's steady rate;
    // past the end it gives the last one.
    if (position) {
      const int64_t at = std::clamp<int64_t>(frame, 0, frames > 0 ? frames - 1 : 0);
      *position = rate > 0 ? static_cast<DWORD>(std::llround(at * 1e6 / rate)) : 0;
    }
    return reinterpret_cast<const uint8_t*>(dib);
  }
  // Ended while this read waited for it.
  if (!reader || !reader->Read(frame)) return nullptr;
  if (position) *position = static_cast<DWORD>(reader->PositionMs());
  return reader->Dib();
}

// Resamples a bottom-up 24-bit DIB to width x height into `entry.sized`.
bool ScaleDib(OpenReader& entry, const uint8_t* dib, int width, int height) {
  const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
  platform::ui::DibInfo from, to;
  if (!k32video::CDibConverter::Layout(h->biWidth, h->biHeight, from) ||
      !k32video::CDibConverter::Layout(width, height, to))
    return false;
  entry.scale.reset(sws_getCachedContext(entry.scale.release(), h->biWidth, h->biHeight, AV_PIX_FMT_BGR24, width,
                                         height, AV_PIX_FMT_BGR24, SWS_AREA, nullptr, nullptr, nullptr));
  if (!entry.scale) return false;
  // The scaler writes whole blocks past a row's end: it writes into padded
  // rows of its own, which are copied from there.
  entry.scaled.reset(av_frame_alloc());
  if (!entry.scaled) return false;
  entry.scaled->format = AV_PIX_FMT_BGR24;
  entry.scaled->width = width;
  entry.scaled->height = height;
  if (av_frame_get_buffer(entry.scaled.get(), 64) < 0) return false;
  const uint8_t* src[4] = {dib + h->biSize, nullptr, nullptr, nullptr};
  const int srcStride[4] = {static_cast<int>(from.stride), 0, 0, 0};
  // Both DIBs are bottom-up: scaling row order as it stands keeps it.
  sws_scale(entry.scale.get(), src, srcStride, 0, h->biHeight, entry.scaled->data, entry.scaled->linesize);
  entry.sized.assign(to.totalSize, 0);
  BITMAPINFOHEADER out = *h;
  out.biWidth = width;
  out.biHeight = height;
  out.biSizeImage = static_cast<DWORD>(to.stride * static_cast<size_t>(height));
  out.biSize = sizeof out;
  std::memcpy(entry.sized.data(), &out, sizeof out);
  for (int y = 0; y < height; ++y)
    std::memcpy(entry.sized.data() + sizeof out + to.stride * static_cast<size_t>(y),
                entry.scaled->data[0] + static_cast<ptrdiff_t>(y) * entry.scaled->linesize[0],
                static_cast<size_t>(width) * 3);
  return true;
}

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

int kVideoReadVideoBegin(KVIDEOFILEINFO* info, int* mode, KVIDEOREADSTATE* state, const void*) {
  if (!info || !state || !std::memchr(info->szFileName, '\0', sizeof info->szFileName)) {
    c32SetDLLErrInfo(nullptr, KVIDEO_ERR_ARGUMENT, KVIDEO_ERROR_MODULE, kSource, 1, 0);
    return 0;
  }
  state->hReader = nullptr;
  auto entry = std::make_shared<OpenReader>();
  if (k32video::IsMpegFormat(info->nFormatIndex)) {
    if (auto driver = k32video::MpegDriver()) {
      entry->driverReader = driver->ReadVideoBegin(info->szFileName);
      if (entry->driverReader) {
        entry->driver = std::move(driver);
        entry->frames = info->nFrames;
        entry->rate = info->dwFrameRate;
      }
    }
  }
  // Other files, and MPEG files the driver does not take (or without a
  // driver), are read by the library itself.
  if (!entry->driverReader) {
    entry->reader = k32video::CFrameReader::Open(info->szFileName, mode && *mode == KVIDEO_READ_ONWARD ? 0 : 1);
    if (!entry->reader) {
      c32SetDLLErrInfo(info->szFileName, KVIDEO_ERR_UNSUPPORTED, KVIDEO_ERROR_MODULE, kSource, 2, 0);
      return 0;
    }
  }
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
  const uint8_t* read = entry->Read(frame, position);
  if (!read) {
    c32SetDLLErrInfo(nullptr, KVIDEO_ERR_UNSUPPORTED, KVIDEO_ERROR_MODULE, kSource, 4, 0);
    return 0;
  }
  *dib = reinterpret_cast<BITMAPINFOHEADER*>(const_cast<uint8_t*>(read));
  return 1;
}

int kVideoReadVideoEx(KVIDEOFILEINFO* info, int frame, BITMAPINFOHEADER** dib, DWORD* position,
                      const BITMAPINFOHEADER* format, HANDLE handle) {
  if (!format) return kVideoReadVideo(info, frame, dib, position, handle);
  std::shared_ptr<OpenReader> entry = Find(handle);
  const int width = format->biWidth;
  const int height = format->biHeight < 0 ? -format->biHeight : format->biHeight;
  if (!entry || !dib || width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    c32SetDLLErrInfo(nullptr, KVIDEO_ERR_ARGUMENT, KVIDEO_ERROR_MODULE, kSource, 5, 0);
    return 0;
  }
  std::lock_guard<std::mutex> lock(entry->mutex);
  if (format->biCompression == KVIDEO_PLANAR_COMPRESSION) {
    const uint8_t* planar = entry->ReadPlanar(frame, width, height, position);
    if (!planar) {
      c32SetDLLErrInfo(nullptr, KVIDEO_ERR_UNSUPPORTED, KVIDEO_ERROR_MODULE, kSource, 8, 0);
      return 0;
    }
    *dib = reinterpret_cast<BITMAPINFOHEADER*>(const_cast<uint8_t*>(planar));
    return 1;
  }
  const uint8_t* bytes = entry->Read(frame, position);
  if (!bytes) {
    c32SetDLLErrInfo(nullptr, KVIDEO_ERR_UNSUPPORTED, KVIDEO_ERROR_MODULE, kSource, 6, 0);
    return 0;
  }
  const auto* read = reinterpret_cast<const BITMAPINFOHEADER*>(bytes);
  if (read->biWidth == width && read->biHeight == height) {
    *dib = const_cast<BITMAPINFOHEADER*>(read);
  } else {
    if (!ScaleDib(*entry, bytes, width, height)) {
      c32SetDLLErrInfo(nullptr, KVIDEO_ERR_MEMORY, KVIDEO_ERROR_MODULE, kSource, 7, 0);
      return 0;
    }
    *dib = reinterpret_cast<BITMAPINFOHEADER*>(entry->sized.data());
  }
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
  entry->Close();
  return TRUE;
}
}
