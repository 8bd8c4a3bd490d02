#pragma once
// CDIB: holds one packed DIB (40-byte header, colour table for 8 bits and
// fewer, rows bottom first padded to four bytes) in a memory block of its
// own, with allocation, copying, resampling, depth conversion and conversion
// from an image buffer handle.
//
// The object owns the block it holds; Free() releases it. Attaching
// (CDIB(void*), operator=) stores the address only: the block held before is
// neither freed nor copied. Blocks are malloc memory, as the conversion
// library hands them out (k32Cvt/k32Cvt.h).

#include <cstddef>

#include "platform/WinTypes.h"

class CDIB {
 public:
  CDIB() = default;
  explicit CDIB(void* dib) : m_hDIB(dib) {}
  ~CDIB() { Free(); }
  CDIB(const CDIB&) = delete;

  void operator=(void* dib) {
    m_hDIB = dib;
    m_size = 0;
  }
  void operator=(const CDIB& other) {
    m_hDIB = other.m_hDIB;
    m_size = other.m_size;
  }
  operator void*() const { return m_hDIB; }
  void* GetBuffer() const { return m_hDIB; }

  void Free();
  // A zero-filled DIB of ((width + 3) & ~3) x (bits / 8) x height + 40 bytes
  // with its header written; no colour table is reserved.
  void Alloc(int width, int height, int bits);
  // `bytes` of zero-filled memory, no header.
  void Alloc(unsigned long bytes);
  void GetWHU(int* width, int* height, int* bits) const;
  int IsValid() const;
  int DupBuf(CDIB* dst);
  // A copy of the DIB that `header` starts: header, colour table and rows.
  int CopyFrom(const BYTE* header);
  int Convert16_555To24();
  int ConvertToNBit(int bits);
  // This object becomes a DIB of the buffer handle `buffer`, fitted into
  // width x height when its size differs. 0 (S_OK) for any buffer, E_FAIL
  // for none.
  long ConvertFromAIK(void* buffer, int width, int height);

  // Resampling. Methods: 1 nearest neighbour, 2 linear, 4 cubic (others
  // linear). 8- and 24-bit DIBs.
  int Resize(int width, int height, CDIB* dst, int method);
  int Resize(int width, int height, int method);
  int Resize(SIZE size, int method) { return Resize(size.cx, size.cy, method); }
  int Resize(SIZE size, CDIB* dst, int method) { return Resize(size.cx, size.cy, dst, method); }
  int _ResizeLinear(int width, int height, CDIB* dst) { return Resize(width, height, dst, 1); }
  int _ResizeBilinear(int width, int height, CDIB* dst) { return Resize(width, height, dst, 2); }
  int ResizeFit(int maxWidth, int maxHeight, CDIB* dst, int method);
  int ResizeFit(int maxWidth, int maxHeight, int method);

  // Bytes of the memory block held (0 when none).
  size_t GetSize() const;

 private:
  void* m_hDIB = nullptr;
  size_t m_size = 0;  // bytes allocated here; 0 for an attached block
};
