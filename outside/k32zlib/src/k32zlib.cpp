#include "k32zlib/k32zlib.h"

#include <libdeflate.h>
#include <zlib.h>

#include <memory>

#include "platform/LastError.h"

namespace {

bool BadArguments(int length, const BYTE* source, const int* targetLength, const BYTE* target) {
  return length < 0 || (!source && length > 0) || !targetLength || *targetLength < 0 ||
         (!target && *targetLength > 0);
}

// zlib wants a real address even for empty blocks.
const Bytef* At(const BYTE* p) {
  static const Bytef empty = 0;
  return p ? p : &empty;
}

}  // namespace

extern "C" int kzCompress(int length, const BYTE* source, int* targetLength, BYTE* target) {
  if (BadArguments(length, source, targetLength, target)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Bytef dummy;
  uLongf size = static_cast<uLongf>(*targetLength);
  const int rc = compress2(target ? target : &dummy, &size, At(source),
                           static_cast<uLong>(length), Z_DEFAULT_COMPRESSION);
  if (rc != Z_OK) {
    SetLastError(rc == Z_BUF_ERROR ? ERROR_INSUFFICIENT_BUFFER : ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  *targetLength = static_cast<int>(size);
  return 1;
}

// The streams are read by libdeflate, which reads zlib's own format (its
// check sum included) in about half of zlib's time: unpacking is most of
// reading a cached thumbnail back. One decompressor a thread, kept.
extern "C" int kzDecompress(int length, const BYTE* source, int* targetLength, BYTE* target) {
  if (BadArguments(length, source, targetLength, target)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  struct Free {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
  };
  thread_local std::unique_ptr<libdeflate_decompressor, Free> decompressor;
  if (!decompressor) decompressor.reset(libdeflate_alloc_decompressor());
  if (!decompressor) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  BYTE dummy = 0;
  size_t consumed = 0, size = 0;
  const libdeflate_result rc =
      libdeflate_zlib_decompress_ex(decompressor.get(), At(source), static_cast<size_t>(length),
                                    target ? target : &dummy, static_cast<size_t>(*targetLength), &consumed, &size);
  // Bytes after the end of the stream mean the chunk is not what was stored.
  if (rc != LIBDEFLATE_SUCCESS || consumed != static_cast<size_t>(length)) {
    SetLastError(rc == LIBDEFLATE_INSUFFICIENT_SPACE ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_DATA);
    return 0;
  }
  *targetLength = static_cast<int>(size);
  return 1;
}
