/*
 * Refuses each packed DIB with ERROR_NOT_SUPPORTED and a null buffer.
 */
#include "PackedDib.h"
#include "platform/LastError.h"
namespace k32base {
std::shared_ptr<Buffer> BufferFromPackedDib(const void*, int, int, int) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return nullptr;
}
}
