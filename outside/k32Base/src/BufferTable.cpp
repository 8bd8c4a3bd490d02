#include "BufferTable.h"

#include "platform/LastError.h"

namespace k32base {

BufferTable& BufferTable::Instance() {
  static BufferTable table;
  return table;
}

HBUF32 BufferTable::Add(std::shared_ptr<Buffer> buffer) {
  std::lock_guard lock(mutex_);
  const uintptr_t key = next_++;
  try {
    buffers_.emplace(key, std::move(buffer));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return reinterpret_cast<HBUF32>(key);
}

std::shared_ptr<Buffer> BufferTable::Find(HBUF32 handle) const {
  std::lock_guard lock(mutex_);
  const auto it = buffers_.find(reinterpret_cast<uintptr_t>(handle));
  if (it == buffers_.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

bool BufferTable::Remove(HBUF32 handle) {
  std::shared_ptr<Buffer> doomed;  // released outside the table's lock
  std::lock_guard lock(mutex_);
  const auto it = buffers_.find(reinterpret_cast<uintptr_t>(handle));
  if (it == buffers_.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  doomed = std::move(it->second);
  buffers_.erase(it);
  return true;
}

BOOL PublishBuffer(std::shared_ptr<Buffer> buffer, HBUF32* out) {
  const HBUF32 handle = BufferTable::Instance().Add(std::move(buffer));
  *out = handle;
  return handle ? TRUE : FALSE;
}

}  // namespace k32base
