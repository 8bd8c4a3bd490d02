#include "k32zlib/k32zlib.h"

#include <zlib.h>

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

extern "C" int kzDecompress(int length, const BYTE* source, int* targetLength, BYTE* target) {
  if (BadArguments(length, source, targetLength, target)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Bytef dummy;
  uLongf size = static_cast<uLongf>(*targetLength);
  uLong consumed = static_cast<uLong>(length);
  const int rc = uncompress2(target ? target : &dummy, &size, At(source), &consumed);
  // Bytes after the end of the stream mean the chunk is not what was stored.
  if (rc != Z_OK || consumed != static_cast<uLong>(length)) {
    SetLastError(rc == Z_BUF_ERROR && size == static_cast<uLongf>(*targetLength)
                     ? ERROR_INSUFFICIENT_BUFFER
                     : ERROR_INVALID_DATA);
    return 0;
  }
  *targetLength = static_cast<int>(size);
  return 1;
}
