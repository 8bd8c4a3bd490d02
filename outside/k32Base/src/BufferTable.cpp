/*
 * Holds the one table of buffer handles, made on first use, and turns a failed look-up or
 * registration into a last error for the caller.
 */
#include "BufferTable.h"

#include "platform/LastError.h"

namespace k32base {

BufferTable& Buffers() {
  static BufferTable table;
  return table;
}

std::shared_ptr<Buffer> FindBuffer(HBUF32 handle) {
  auto buffer = Buffers().Find(handle);
  if (!buffer) SetLastError(ERROR_INVALID_HANDLE);
  return buffer;
}

BOOL PublishBuffer(std::shared_ptr<Buffer> buffer, HBUF32* out) {
  *out = Buffers().Add(std::move(buffer));
  if (*out) return TRUE;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return FALSE;
}

}  // namespace k32base
