#pragma once
// A buffer of the buffer library for one test, filled with one value.

#include "k32Base/k32Base.h"

struct TestBuffer {
  HBUF32 h = nullptr;
  TestBuffer(int bits, int width, int height, BYTE value = 0) {
    buf32Alloc(&h, bits, width, height, BUF32_KIND_PLAIN, nullptr);
    const BYTE colour[4] = {value, value, value, 0};
    if (value) buf32FillOneColor(h, colour);
  }
  ~TestBuffer() {
    if (h) buf32Free(h);
  }
  TestBuffer(const TestBuffer&) = delete;
  TestBuffer& operator=(const TestBuffer&) = delete;
};
