#pragma once
// The table of buffer handles.

#include <memory>

#include "Buffer.h"
#include "k32common/HandleTable.h"

namespace k32base {

using BufferTable = k32common::HandleTable<HBUF32, Buffer>;
BufferTable& Buffers();

// The buffer behind the handle, or null with ERROR_INVALID_HANDLE set.
std::shared_ptr<Buffer> FindBuffer(HBUF32 handle);
// Registers the buffer and writes its handle into *out (0 on failure).
BOOL PublishBuffer(std::shared_ptr<Buffer> buffer, HBUF32* out);

}  // namespace k32base
