// CBuf: lifetime, allocation, copies, pixel access and conversions, each a
// thin layer over the buffer and conversion libraries.

#include "Bufwrap/CBuf.h"

#include <cstdlib>
#include <vector>

#include "Bufwrap/CDIB.h"
#include "DibPixels.h"
#include "ErrorPlaces.h"
#include "k32Base/k32Display.h"
#include "k32Base/k32Image.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Cvt/k32Cvt.h"

// Frees the handle only when the buffer library still answers for it, whereas Free() passes on
// whatever handle is held.
CBuf::~CBuf() {
  if (m_hBuf && IsValid()) buf32Free(m_hBuf);
  m_hBuf = nullptr;
}

// An empty object counts as success. The handle is forgotten even when buf32Free reports failure,
// so a second call does nothing and answers 1.
int CBuf::Free() {
  if (!m_hBuf) return 1;
  const int result = buf32Free(m_hBuf);
  m_hBuf = nullptr;
  return result;
}

int CBuf::IsValid() const { return m_hBuf ? buf32GetInfo(m_hBuf, nullptr) : 0; }

// All the Alloc members end here, and the new handle is written straight into m_hBuf. What extra
// carries depends on kind: a number, the address of a colour, a DIB or nothing.
int CBuf::bufAllocCore(int type, int width, int height, DWORD kind, const void* extra) {
  return buf32Alloc(&m_hBuf, type, width, height, kind, extra);
}

int CBuf::Alloc(int type, int width, int height) {
  return bufAllocCore(type, width, height, BUF32_KIND_PLAIN, nullptr);
}
int CBuf::AllocStrip(int type, int width, int height) {
  return bufAllocCore(type, width, height, BUF32_KIND_STRIPS, nullptr);
}
int CBuf::AllocRStrip(int type, int width, int height, int extra) {
  // Here the pointer argument carries the number itself, widened through intptr_t; it is not an
  // address to read from.
  return bufAllocCore(type, width, height, BUF32_KIND_RSTRIPS,
                      reinterpret_cast<const void*>(static_cast<intptr_t>(extra)));
}
int CBuf::AllocOneColor(int type, int width, int height, DWORD colour) {
  return bufAllocCore(type, width, height, BUF32_KIND_ONECOLOR, &colour);
}
int CBuf::AllocDIB(int type, int width, int height, void* dib) {
  return bufAllocCore(type, width, height, BUF32_KIND_DIB, dib);
}
int CBuf::AllocMMFile(int type, int width, int height) {
  return bufAllocCore(type, width, height, BUF32_KIND_FILEMAPPED, nullptr);
}

int CBuf::ReAlloc(int n) { return buf32ReAlloc(m_hBuf, n); }

int CBuf::Create(HBITMAP bitmap, HPALETTE palette) {
  // The old picture goes first, so a null bitmap still empties the object before 0 is returned.
  Free();
  if (!bitmap) return 0;
  return cvt32DDBToBuf(bitmap, &m_hBuf, palette);
}

int CBuf::Create(void* dib) {
  Free();
  if (!dib) return 0;
  return cvt32DIBToBuf(dib, &m_hBuf, nullptr, nullptr, 0);
}

// Unlike Create(void*), this does not free the picture held before; call Free() first when the
// object owns one.
int CBuf::DIBToBuf(void* dib, HPALETTE* palette) {
  if (!dib) return 0;
  // Declared outside the 16-bit branch because given may point into its block until cvt32DIBToBuf
  // has returned; its destructor then frees the copy.
  CDIB wide;
  void* given = dib;
  const auto* header = static_cast<const BYTE*>(dib);
  if (bufwrap::DibBits(header) == 16) {
    // 5-5-5 DIBs come in through a 24-bit copy.
    wide.Alloc(bufwrap::DibWidth(header), bufwrap::DibHeight(header), 24);
    if (!wide.IsValid()) return 0;
    if (!bufwrap::ConvertDibPixels(header, static_cast<BYTE*>(wide.GetBuffer()))) return 0;
    given = wide.GetBuffer();
  }
  DWORD scratch = 0;
  return cvt32DIBToBuf(given, &m_hBuf, palette, &scratch, 0);
}

int CBuf::DupBuf(CBuf* dst) { return dst ? buf32DupBuf(m_hBuf, &dst->m_hBuf) : 0; }

int CBuf::GetBuf(int x, int y, int width, int height, CBuf* dst) {
  return dst ? buf32GetBuf(m_hBuf, x, y, width, height, &dst->m_hBuf) : 0;
}

// Copies from src into this buffer, the opposite direction to i32MergeBuf, where this object is
// the source.
int CBuf::MergeBuf(CBuf& src, int x, int y, int width, int height, int dx, int dy) {
  return buf32MergeBuf(src.m_hBuf, x, y, width, height, m_hBuf, dx, dy);
}

int CBuf::i32MergeBuf(int x, int y, void* mask, CBuf* dst, RECT* rect, int maskX, int maskY) {
  if (!m_hBuf || !dst) return 0;
  return i32MergeBufToBuf(m_hBuf, x, y, static_cast<HBUF32>(mask), dst->m_hBuf, rect, maskX,
                          maskY);
}

// Unwraps the mask object to its handle. A CBuf that holds no buffer therefore acts like a null
// mask, which means a plain copy.
int CBuf::i32MergeBuf(int x, int y, CBuf* mask, CBuf* dst, RECT* rect, int maskX, int maskY) {
  return i32MergeBuf(x, y, mask ? mask->GetBuffer() : nullptr, dst, rect, maskX, maskY);
}

// The mask here is plain memory with maskStep bytes a row, not a buffer handle as in i32MergeBuf.
int CBuf::MergeBufToRam(BYTE* ram, int width, int height, int lineStep, int x, int y, void* mask,
                        RECT* rect, int maskStep, int flags) {
  if (!m_hBuf || !ram) return 0;
  return i32MergeBufToRam(ram, width, height, lineStep, x, y, static_cast<const BYTE*>(mask),
                          m_hBuf, rect, maskStep, flags);
}

int CBuf::GetInfo(BUFINFO* info) { return buf32GetInfo(m_hBuf, info); }

int CBuf::GetWHU(int* width, int* height, int* bytesPerPixel) {
  return buf32GetWHU(m_hBuf, width, height, bytesPerPixel);
}

int CBuf::m_fnGetImageType() {
  if (!m_hBuf) return CBUF_TYPE_NONE;
  // Zeroed first, so a depth that buf32GetInfo does not fill in ends in the default case as
  // CBUF_TYPE_NONE.
  BUFINFO info{};
  buf32GetInfo(m_hBuf, &info);
  switch (info.bitsPerPixel) {
    case 1: return IMGTYPE_BILEVEL;
    case 8: return IMGTYPE_INDEX8;
    case 16: return IMGTYPE_RGB16B;
    case 24: return IMGTYPE_RGB24;
    case 32: return IMGTYPE_RGBA32;
    case 48: return IMGTYPE_RGB48;
    default: return CBUF_TYPE_NONE;
  }
}

int CBuf::Lock(int mode, BYTE** data) { return buf32Lock(m_hBuf, mode, data); }
int CBuf::Unlock() { return buf32Unlock(m_hBuf); }
int CBuf::CellLock(int cell, BYTE** data, CELLINFO* info) {
  return buf32CellLock(m_hBuf, cell, data, info);
}
int CBuf::CellUnlock(int cell) { return buf32CellUnlock(m_hBuf, cell); }
int CBuf::Line(int row, int direction, BYTE* memory) {
  return buf32Line(m_hBuf, row, direction, memory);
}
BYTE* CBuf::PointAddr(int x, int y) { return buf32PointAddr(m_hBuf, x, y); }
int CBuf::PointAdd(int x, int y, BYTE** pixel, BYTE** rowStart, int* pixelStep, int* lineStep) {
  return buf32PointAddEx(m_hBuf, x, y, pixel, rowStart, pixelStep, lineStep);
}

int CBuf::GetMem(int x, int y, int width, int height, BYTE* out) {
  return buf32GetMem(m_hBuf, x, y, width, height, out);
}

int CBuf::GetMem(RECT* rect, BYTE* out) {
  // Right and bottom are exclusive: left 10, top 20, right 110, bottom 70 reads 100 x 50 pixels.
  // out has to hold the whole region.
  if (rect) return GetMem(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, out);
  int width = 0, height = 0;
  if (!GetWHU(&width, &height, nullptr)) return 0;
  return GetMem(0, 0, width, height, out);
}

int CBuf::GetMemWithBC(int x, int y, int width, int height, BYTE* out, BYTE* colour) {
  return buf32GetMemWithBC(m_hBuf, x, y, width, height, out, colour);
}

int CBuf::GetMemWithBC(RECT* rect, BYTE* out, BYTE* colour) {
  if (rect)
    return GetMemWithBC(rect->left, rect->top, rect->right - rect->left,
                        rect->bottom - rect->top, out, colour);
  int width = 0, height = 0;
  if (!GetWHU(&width, &height, nullptr)) return 0;
  return GetMemWithBC(0, 0, width, height, out, colour);
}

int CBuf::MergeMem(int x, int y, BYTE* data, int width, int height) {
  return buf32MergeMem(m_hBuf, x, y, data, width, height);
}

int CBuf::GetMemSpace(int x, int y, void** block, BYTE** pixel, int* bytesLeft) {
  return buf32GetMemSpace(m_hBuf, x, y, block, pixel, bytesLeft);
}

int CBuf::FillOneColor(BYTE* colour) { return buf32FillOneColor(m_hBuf, colour); }

// Fills the picture as one run of width * height pixels from a single address, hence the
// addressable lock; 100 x 50 at 3 bytes a pixel is 15000 bytes. Success depends on the unlock as
// well.
int CBuf::Fill(BYTE* colour) {
  int width = 0, height = 0, bytes = 0;
  if (!GetWHU(&width, &height, &bytes)) return 0;
  BYTE* data = nullptr;
  if (!Lock(BUF32_LOCK_ADDRESSABLE, &data)) return 0;
  mem32Fill(data, colour, bytes, width * height);
  return Unlock() ? 1 : 0;
}

// Replaces the picture by one of the given type. The conversion goes into a separate handle, so
// when it fails this object still holds its old buffer.
int CBuf::ConvertToImageType(int type, HPALETTE palette) {
  const int current = m_fnGetImageType();
  if (type == current) return 1;
  HBUF32 result = nullptr;
  if (!cvt32BufType(2, nullptr, static_cast<DWORD>(current), static_cast<DWORD>(type), m_hBuf,
                    &result, nullptr, palette, 0, 0, 0))
    return 0;
  // The old buffer is freed only once there is a new one to take its place. A conversion that
  // succeeds without handing back a buffer leaves the present one and still answers 1.
  if (result) {
    Free();
    m_hBuf = result;
  }
  return 1;
}

int CBuf::BufToDIB(void** dib, HPALETTE palette) {
  if (!m_hBuf) return 0;
  return cvt32BufToDIBEx(m_hBuf, dib, palette, 0, 1);
}

int CBuf::BufToDDB(void** bitmap, HPALETTE palette) {
  if (!m_hBuf) return 0;
  return cvt32BufToDDB(m_hBuf, reinterpret_cast<HBITMAP*>(bitmap), palette);
}

// Copies the region into a packed block of its own and sends that to the display library in one
// piece. rect gives the place and size on dc, while x and y give the start in the buffer.
int CBuf::fnShowImageBuf(HDC dc, RECT* rect, int x, int y, HPALETTE palette, int mode,
                         int context) {
  int width = 0, height = 0, bytes = 0;
  if (!GetWHU(&width, &height, &bytes)) return 0;
  RECT area = rect ? *rect : RECT{0, 0, width, height};
  const int drawW = area.right - area.left;
  const int drawH = area.bottom - area.top;
  // Empty or inverted rectangles have to stop here, since a negative side would turn into a huge
  // number in the size_t product below.
  if (drawW <= 0 || drawH <= 0 || bytes <= 0) return 0;
  std::vector<BYTE> block;
  try {
    // Each factor is widened before multiplying: 30000 x 30000 at 3 bytes is 2,700,000,000, more
    // than a 32-bit int holds.
    block.resize(size_t(drawW) * size_t(drawH) * size_t(bytes));
  } catch (const std::bad_alloc&) {
    c32SetDLLErrInfo(nullptr, bufwrap::kErrMemory, 2, bufwrap::kSourceBuffer, 2, 2);
    return 0;
  }
  if (!GetMem(x, y, drawW, drawH, block.data())) return 0;
  // The caller's context number goes in as a handle, and the same variable receives the handle
  // that the ShowData and ShowEnd calls use.
  HANDLE display = reinterpret_cast<HANDLE>(static_cast<intptr_t>(context));
  if (!disp32ShowInit(&display, dc, bytes * 8, area.left, area.top, area.right, area.bottom,
                      palette, mode, display))
    return 0;
  // Rows in the block follow each other without padding, so the step is drawW * bytes.
  const BOOL shown = disp32ShowData(display, block.data(), 0, 0, drawH, drawW * bytes);
  // Kept as a statement of its own so that the display is ended even when showing failed; inside
  // the && below it would be skipped.
  const BOOL ended = disp32ShowEnd(display);
  return shown && ended ? 1 : 0;
}
