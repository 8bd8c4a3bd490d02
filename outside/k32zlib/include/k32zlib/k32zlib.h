#pragma once
// The zlib wrapper that compresses cached thumbnails chunk by chunk. Both
// calls answer 1 on success and 0 on failure; a result that does not fit the
// target is a failure, never a cut-off result.

#include "platform/WinTypes.h"

extern "C" {

// Compresses `length` bytes at source into target, which has room for
// *targetLength bytes; on success *targetLength receives the compressed
// length (a zlib stream).
int kzCompress(int length, const BYTE* source, int* targetLength, BYTE* target);

// Decompresses the `length` bytes of a zlib stream at source into target,
// which has room for *targetLength bytes; on success *targetLength receives
// the decompressed length. A damaged or unfinished stream, or one followed by
// more bytes, fails.
int kzDecompress(int length, const BYTE* source, int* targetLength, BYTE* target);

}  // extern "C"
