// File-data records: what a file is (by its first bytes, and for camera RAW
// files by their extension and LibRaw) and what it holds.

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Codec.h"
#include "k32Base/k32Palette.h"
#include "platform/LastError.h"
#include "platform/RegularFile.h"

using namespace k32file;

namespace {

// Records come from calloc, so they go back through free, here and in k32FileFreeFileData alike.
struct RecordFree {
  void operator()(IMAGEFILEINFO* p) const { std::free(p); }
};
using RecordPtr = std::unique_ptr<IMAGEFILEINFO, RecordFree>;

// The zeroed memory matters: the strncpy of the format name below relies on the last byte already
// being 0.
RecordPtr Blank() {
  RecordPtr r(static_cast<IMAGEFILEINFO*>(std::calloc(1, sizeof(IMAGEFILEINFO))));
  if (!r) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  r->nOne = 1;
  r->nFrames = 1;
  return r;
}

// The codec whose files start like this one. Camera RAW files come first:
// many of them are TIFF files underneath.
const Codec* Identify(const char* path, std::span<const uint8_t> head) {
  if (kRawCodec.probe(head, path)) return &kRawCodec;
  // The first match in table order wins; RAW is skipped because it was asked above.
  for (const Codec& c : Codecs())
    if (c.id != KF_FORMAT_RAW && c.probe(head, path)) return &c;
  return nullptr;
}

}  // namespace

extern "C" {

// A null path gives a blank record with bSupported 0. Otherwise the file is checked, identified by
// its first bytes and described by its codec. The caller owns the result and frees it with
// k32FileFreeFileData.
HGLOBAL kfFileGetFileData(const char* path, char* formatName) {
  RecordPtr r = Blank();
  if (!r) return nullptr;
  if (!path) return r.release();
  const size_t length = std::strlen(path);
  // A path as long as the field is refused too, since the terminator needs a byte.
  if (length == 0 || length >= sizeof r->szPath) {
    SetLastError(length ? ERROR_FILENAME_EXCED_RANGE : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::memcpy(r->szPath, path, length + 1);
  struct stat st {};
  if (::stat(path, &st) != 0) {
    platform::FailWithErrno(errno);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  uint8_t head[16] = {};
  size_t got = 0;
  {
    std::unique_ptr<FILE, int (*)(FILE*)> f(platform::OpenRegularFileStream(path), std::fclose);
    if (!f) {
      platform::FailWithErrno(errno);
      return nullptr;
    }
    got = std::fread(head, 1, sizeof head, f.get());
  }
  // Only the bytes really read are passed on, so a file shorter than 16 bytes is not judged by the
  // padding.
  const Codec* codec = Identify(path, std::span<const uint8_t>(head, got));
  if (!codec) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  r->dwFormatId = static_cast<DWORD>(codec->id);
  // Sizes past 32 bits are held at the maximum: a 5 GiB file shows 4294967295.
  r->dwFileSize = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<DWORD>(st.st_size);
  std::strncpy(r->szFormatName, codec->name, sizeof r->szFormatName - 1);
  if (!codec->describe(*r)) return nullptr;
  r->bSupported = 1;
  // The caller's buffer must have room for all of szFormatName; it is written only on success.
  if (formatName) std::strcpy(formatName, r->szFormatName);
  return r.release();
}

BOOL k32FileFreeFileData(HGLOBAL fileData) {
  if (!fileData) return platform::FailWith(ERROR_INVALID_HANDLE);
  auto* r = static_cast<IMAGEFILEINFO*>(fileData);
  // The record owns its palette, and the handle has to be read before the record is freed.
  if (r->hPalette) pal32Delete(r->hPalette);
  std::free(r);
  return TRUE;
}

BOOL kfIsFileExist(const char* path) {
  struct stat st {};
  // stat follows links, so a link to a regular file counts, while a directory does not.
  return path && *path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

}  // extern "C"
