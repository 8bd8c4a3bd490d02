#pragma once
// The table that maps handles to buffers. Handle values are never reused, so
// a handle kept after its buffer was freed stays invalid for good.

#include <memory>
#include <mutex>
#include <unordered_map>

#include "Buffer.h"

namespace k32base {

class BufferTable {
 public:
  static BufferTable& Instance();

  // A new handle for the buffer, or 0 when out of memory.
  HBUF32 Add(std::shared_ptr<Buffer> buffer);
  // The buffer behind the handle, or null with ERROR_INVALID_HANDLE set.
  std::shared_ptr<Buffer> Find(HBUF32 handle) const;
  // Forgets the handle; false (ERROR_INVALID_HANDLE set) when unknown.
  bool Remove(HBUF32 handle);

 private:
  mutable std::mutex mutex_;
  std::unordered_map<uintptr_t, std::shared_ptr<Buffer>> buffers_;
  uintptr_t next_ = 0x1000;
};

// Short forms for the entry points.
inline std::shared_ptr<Buffer> FindBuffer(HBUF32 handle) {
  return BufferTable::Instance().Find(handle);
}
// Registers the buffer and writes its handle into *out (0 on failure).
BOOL PublishBuffer(std::shared_ptr<Buffer> buffer, HBUF32* out);

}  // namespace k32base
