#pragma once
// A new buffer that is freed unless it is handed to the caller.

#include "k32Base/k32Base.h"

namespace k32cvt {

class OwnedBuffer {
 public:
  OwnedBuffer() = default;
  ~OwnedBuffer() {
    if (handle_) buf32Free(handle_);
  }
  OwnedBuffer(const OwnedBuffer&) = delete;
  OwnedBuffer& operator=(const OwnedBuffer&) = delete;

  bool Alloc(int bits, int width, int height, DWORD kind = BUF32_KIND_PLAIN) {
    return buf32Alloc(&handle_, bits, width, height, kind, nullptr) != FALSE;
  }
  // A buffer over a packed DIB whose length has been checked.
  bool AllocOverDib(const void* dib) {
    return buf32Alloc(&handle_, 0, 0, 0, BUF32_KIND_DIB, dib) != FALSE;
  }
  HBUF32 Get() const { return handle_; }
  HBUF32 Release() {
    const HBUF32 h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  HBUF32 handle_ = nullptr;
};

}  // namespace k32cvt
