// Reading a page of a file into a buffer and writing a buffer as a file,
// handed to the format's module.

#include <cstring>

#include "Codec.h"
#include "FileSink.h"
#include "JpegQuality.h"
#include "k32Base/k32Palette.h"
#include "platform/LastError.h"

using namespace k32file;

namespace {
// Exports the C functions that read a file into a buffer and write a buffer to a file. Each checks
// its arguments or passes them on, finds the codec by format id and leaves the actual work to that
// codec through a ReadJob or WriteJob. The write exports differ only in the options they supply
// and all end in WriteWithOptions, declared ahead of them so that they can call it and leave flush
// at true. Results are KF_ codes, with details in the last error.
int WriteWithOptions(const char* path, int formatId, HBUF32 buffer, HPALETTE palette,
                     DWORD imageType, LONG xResolution, LONG yResolution, HBUF32 thumbnail,
                     const KFJPEGOPTIONS* jpeg, KFCONTINUEPROC progress, void* data, bool flush = true);
}  // namespace

extern "C" {

// Fills a ReadJob from the request and runs the codec's reader. *out is cleared early, so it stays
// null on every later failure, and result is written only on success.
int kfFileReadBuffer(HGLOBAL fileData, const KFREADREQUEST* request, HBUF32* out,
                     KFREADRESULT* result) {
  if (!out) return platform::FailWith(ERROR_INVALID_PARAMETER);
  *out = nullptr;
  const auto* info = static_cast<const IMAGEFILEINFO*>(fileData);
  // A smaller cbSize means a request without all the fields read below, so it is refused.
  if (!info || !request || request->cbSize < sizeof(KFREADREQUEST))
    return platform::FailWith(ERROR_INVALID_PARAMETER);
  const Codec* codec = CodecById(static_cast<int>(info->dwFormatId));
  // The path must end inside its array, because the codecs use it as a C string.
  if (!codec || !info->bSupported || !std::memchr(info->szPath, 0, sizeof info->szPath))
    return platform::FailWith(ERROR_INVALID_DATA);
  // Frames count from 0, so a file with 3 frames takes 0 to 2.
  if (request->nFrame < 0 || request->nFrame >= info->nFrames)
    return platform::FailWith(ERROR_INVALID_PARAMETER);
  ReadJob job;
  job.info = info;
  job.frame = request->nFrame;
  job.boxWidth = request->nWidth;
  job.boxHeight = request->nHeight;
  job.flags = request->dwFlags;
  job.cont = request->pfnContinue;
  job.data = request->pData;
  KFREADRESULT got{};
  HBUF32 buffer = nullptr;
  // A reader that reports success but gives no buffer counts as failed too. The palette may
  // already exist by then and is deleted here.
  if (!codec->read(job, &buffer, got) || !buffer) {
    if (got.hPalette) pal32Delete(got.hPalette);
    // An abort replaces whatever last error the codec left, so callers can tell it from a damaged
    // file.
    if (job.aborted) {
      SetLastError(ERROR_CANCELLED);
      return KF_ABORTED;
    }
    return KF_FAILED;
  }
  *out = buffer;
  if (result) *result = got;
  else if (got.hPalette) pal32Delete(got.hPalette);
  return KF_OK;
}

int kfFileWriteBuffer(const char* path, int formatId, HBUF32 buffer, HPALETTE palette,
                      DWORD imageType, LONG xResolution, LONG yResolution,
                      KFCONTINUEPROC progress, void* data) {
  return kfFileWriteBufferEx(path, formatId, buffer, palette, imageType, xResolution,
                             yResolution, nullptr, progress, data);
}

BOOL kfFileFormatStoresThumbnail(int formatId) {
  const Codec* codec = CodecById(formatId);
  // A format that cannot be written stores no thumbnail either, whatever its flag says.
  return codec && codec->write && codec->thumbnails ? TRUE : FALSE;
}

void kfFileGetJpegOptions(KFJPEGOPTIONS* out) {
  if (out) k32file::ReadJpegOptionsInto(out);
}

void kfFileGetJpegOptionsFor(const char* source, KFJPEGOPTIONS* out) {
  if (!out) return;
  const k32file::JpegOptions o = k32file::ReadJpegOptionsFor(source);
  *out = KFJPEGOPTIONS{o.quality, o.sample, o.jfif ? 1 : 0};
}

int kfFileGetJpegQuality(const char* path) { return k32file::JpegFileQuality(path); }

int kfFileWriteBufferJpeg(const char* path, int formatId, HBUF32 buffer, HPALETTE palette,
                          DWORD imageType, LONG xResolution, LONG yResolution,
                          const KFJPEGOPTIONS* jpeg, KFCONTINUEPROC progress, void* data) {
  return WriteWithOptions(path, formatId, buffer, palette, imageType, xResolution, yResolution,
                          nullptr, jpeg, progress, data);
}

int kfFileWriteBufferEx(const char* path, int formatId, HBUF32 buffer, HPALETTE palette,
                        DWORD imageType, LONG xResolution, LONG yResolution, HBUF32 thumbnail,
                        KFCONTINUEPROC progress, void* data) {
  return WriteWithOptions(path, formatId, buffer, palette, imageType, xResolution, yResolution,
                          thumbnail, nullptr, progress, data);
}

// Passes no progress callback and zero resolutions, for which the PNG writer leaves out pHYs. The
// final false travels through job.flush to FileSink::Open.
int kfFileWriteBufferRebuildable(const char* path, int formatId, HBUF32 buffer, HPALETTE palette,
                                 DWORD imageType, const KFJPEGOPTIONS* jpeg) {
  return WriteWithOptions(path, formatId, buffer, palette, imageType, 0, 0, nullptr, jpeg, nullptr, nullptr,
                          false);
}

}  // extern "C"

namespace {

// Checks run from the arguments to the format to the buffer, so the codec is called only with a
// known format and a buffer whose size could be read. The path needs room for its closing zero
// within MAX_PATH.
int WriteWithOptions(const char* path, int formatId, HBUF32 buffer, HPALETTE palette,
                     DWORD imageType, LONG xResolution, LONG yResolution, HBUF32 thumbnail,
                     const KFJPEGOPTIONS* jpeg, KFCONTINUEPROC progress, void* data, bool flush) {
  const Codec* codec = CodecById(formatId);
  if (!path || !*path || std::strlen(path) >= MAX_PATH || !codec) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return KF_FAILED;
  }
  // Read-only formats such as camera RAW stop here.
  if (!codec->write) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return KF_FAILED;
  }
  BUFINFO info{};
  if (!buf32GetInfo(buffer, &info)) return KF_FAILED;
  WriteJob job;
  job.path = path;
  job.buffer = buffer;
  job.palette = palette;
  job.imageType = imageType;
  job.xResolution = xResolution;
  job.yResolution = yResolution;
  job.cont = progress;
  job.data = data;
  job.width = info.width;
  job.height = info.height;
  job.bits = static_cast<int>(info.bitsPerPixel);
  // A thumbnail for a format that cannot store one is dropped without an error.
  if (codec->thumbnails) job.thumbnail = thumbnail;
  job.jpeg = jpeg;
  job.flush = flush;
  const int rc = codec->write(job);
  // Only an abort gets its last error here; for other failures the one set by the codec stands.
  if (rc == KF_ABORTED) SetLastError(ERROR_CANCELLED);
  return rc;
}

}  // namespace
