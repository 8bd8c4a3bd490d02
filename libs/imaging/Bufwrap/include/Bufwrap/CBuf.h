#pragma once
// CBuf: an object that holds one image buffer handle of the buffer library
// (k32Base/k32Base.h) and offers the buffer library's calls, conversions,
// geometry, statistics, blend merges and file reading and writing as members.
//
// Ownership, which callers rely on:
//  - attaching (CBuf(void*), operator=(void*)) stores the handle and nothing
//    else: a handle held before is neither freed nor copied, and the attached
//    one is from then on freed by Free() or the destructor. A caller that
//    attached a handle it does not own detaches it with operator=(nullptr);
//  - operator=(const CBuf&) copies the handle value: both objects then hold
//    the same buffer and only one of them may free it;
//  - members that make a new buffer into a destination object (DupBuf,
//    GetBuf, the Alloc family, Resize into a destination) write over the
//    destination's handle without freeing it: pass empty destinations;
//  - members that replace the picture of this object free the old one first.
//
// Members answer non-zero for success and 0 for failure unless said; the
// result of a forwarded buffer-library call is passed back unchanged.

#include "k32Base/k32Base.h"
#include "platform/WinTypes.h"

// Image type codes of m_fnGetImageType.
constexpr int CBUF_TYPE_NONE = -1;

class CBuf {
 public:
  CBuf() = default;
  explicit CBuf(void* handle) : m_hBuf(static_cast<HBUF32>(handle)) {}
  virtual ~CBuf();

  void operator=(const CBuf& other) { m_hBuf = other.m_hBuf; }
  void operator=(void* handle) { m_hBuf = static_cast<HBUF32>(handle); }
  operator void*() const { return m_hBuf; }
  void* GetBuffer() const { return m_hBuf; }

  int Free();
  int IsValid() const;

  // Allocation into this object's handle (the old handle is not freed).
  // type is the buffer's bits per pixel.
  int Alloc(int type, int width, int height);
  int AllocStrip(int type, int width, int height);
  int AllocRStrip(int type, int width, int height, int extra);
  int AllocOneColor(int type, int width, int height, DWORD colour);
  int AllocDIB(int type, int width, int height, void* dib);
  int AllocMMFile(int type, int width, int height);
  // A new height in rows under the same handle (refused while locked).
  int ReAlloc(int n);

  // From display bitmaps and packed DIBs.
  int Create(HBITMAP bitmap, HPALETTE palette);
  int Create(void* dib);
  int DIBToBuf(void* dib, HPALETTE* palette);

  // Copies between buffers.
  int DupBuf(CBuf* dst);
  int GetBuf(int x, int y, int width, int height, CBuf* dst);
  int MergeBuf(CBuf& src, int x, int y, int width, int height, int dx, int dy);
  // The rectangle of this buffer (null: all of it) into dst at (x, y)
  // through an 8-bit mask read from (maskX, maskY) on (null: a copy).
  int i32MergeBuf(int x, int y, void* mask, CBuf* dst, RECT* rect, int maskX, int maskY);
  int i32MergeBuf(int x, int y, CBuf* mask, CBuf* dst, RECT* rect, int maskX, int maskY);
  // The rectangle of this buffer into caller memory of width x height
  // pixels, lineStep bytes a row, at (x, y), through a mask laid out like
  // the memory (maskStep bytes a row); flags: I32_MERGE_BOTTOM_UP.
  int MergeBufToRam(BYTE* ram, int width, int height, int lineStep, int x, int y, void* mask,
                    RECT* rect, int maskStep, int flags);

  // Information, locking and pixel access.
  int GetInfo(BUFINFO* info);
  int GetWHU(int* width, int* height, int* bytesPerPixel);
  int m_fnGetImageType();
  int Lock(int mode, BYTE** data);
  int Unlock();
  int CellLock(int cell, BYTE** data, CELLINFO* info);
  int CellUnlock(int cell);
  int Line(int row, int direction, BYTE* memory);
  BYTE* PointAddr(int x, int y);
  // Pixel address, its row's start, pixel step and line step.
  int PointAdd(int x, int y, BYTE** pixel, BYTE** rowStart, int* pixelStep, int* lineStep);
  int GetMem(int x, int y, int width, int height, BYTE* out);
  int GetMem(RECT* rect, BYTE* out);
  int GetMemWithBC(int x, int y, int width, int height, BYTE* out, BYTE* colour);
  int GetMemWithBC(RECT* rect, BYTE* out, BYTE* colour);
  int MergeMem(int x, int y, BYTE* data, int width, int height);
  // The contiguous block that holds pixel (x, y) and the bytes left in it.
  int GetMemSpace(int x, int y, void** block, BYTE** pixel, int* bytesLeft);
  int FillOneColor(BYTE* colour);
  int Fill(BYTE* colour);

  // Conversion.
  int ConvertToImageType(int type, HPALETTE palette);
  int ConvertTo24Bit(HPALETTE palette) { return ConvertToImageType(2, palette); }
  int BufToDIB(void** dib, HPALETTE palette);
  int BufToDDB(void** bitmap, HPALETTE palette);

  // Draws a region of the buffer starting at (x, y) into rect of dc (null
  // rect: the whole buffer at (0, 0)).
  int fnShowImageBuf(HDC dc, RECT* rect, int x, int y, HPALETTE palette, int mode, int context);

  // Geometry. Methods: 1 nearest neighbour, 2 area averaging, 4 cubic.
  int Resize(int width, int height, CBuf* dst, int method, int option);
  int Resize(int width, int height, int method, int option);
  int Resize(SIZE size, int method, int option) { return Resize(size.cx, size.cy, method, option); }
  int Resize(SIZE size, CBuf* dst, int method, int option) {
    return Resize(size.cx, size.cy, dst, method, option);
  }
  int ResizeOneColor(int width, int height);
  int ResizeOneColor(int width, int height, CBuf* dst);
  int ResizeFit(int maxWidth, int maxHeight, int method, int option);
  int ResizeFit(int maxWidth, int maxHeight, CBuf* dst, int method, int option);
  int Crop(RECT rect);

  // Rotation (degrees, clockwise on screen) of 24-bit pictures into dst; 0
  // and 360 leave dst untouched. With crop the result is cut to the source's
  // size around its centre. Methods: 1 nearest neighbour, 2 bilinear, 4 cubic.
  int RotateCore(CBuf* dst, double angle, int method, int crop);
  int Rotate(CBuf* dst, double angle) { return RotateCore(dst, angle, 4, 0); }
  int QuickRotate(CBuf* dst, double angle) { return RotateCore(dst, angle, 1, 1); }
  // In place, with the mask (when given) turned along; the corners take black
  // and mask 0.
  void RotateNoCrop(double angle, CBuf* mask);
  // A horizontal keystone of strength k, in place, with the mask.
  void PerspectNoCrop(double k, CBuf* mask);

  // Statistics and drawing (24-bit pixels; other depths count pixels only).
  int GetIntensityAverage(double* average);
  int GetBlockIntensityAverage(double* average, RECT block);
  int AdjustGlobalIntensity(double factor);
  // A horizontal or vertical line of 24-bit pixels, clipped to the buffer.
  void _DrawHVLine(int x1, int y1, int x2, int y2, DWORD colour);

  // Blend merges of 24-bit pictures (see CBufBlend.cpp).
  int BlendMerge(CBuf* src, POINT pt, CBuf* prev, POINT prevPt);
  int BlendMergeEx(CBuf* src, POINT pt, CBuf* prev, POINT prevPt, CBuf* mask, int blend);
  int ClipLinearBlendMerge(CBuf* src, POINT pt, CBuf* prev, POINT prevPt, RECT clip);
  int ClipLinearBlendMergeEx(CBuf* src, POINT pt, CBuf* prev, POINT prevPt, RECT clip,
                             CBuf* mask, int blend);
  int ClipBiLinearBlendMerge(CBuf* src, POINT pt, CBuf* prev, POINT prevPt, RECT clip);
  int ClipBiLinearBlendMergeEx(CBuf* src, POINT pt, CBuf* prev, POINT prevPt, RECT clip,
                               CBuf* mask, int blend);

  // Files (see CBufFile.cpp). Create reads the whole picture (GIF: the first
  // frame, with its transparency as an 8-bit mask into *mask); CreateThumbnail
  // a reduced one of at most 256 pixels a side. Both answer 1 when a buffer
  // is held afterwards. palette is never written.
  int Create(const char* path, HPALETTE* palette, long* xdpi, long* ydpi, void** mask);
  int CreateThumbnail(const char* path, HPALETTE* palette, long* xdpi, long* ydpi);
  // 1, 5200 when the write was stopped, or the file library's result.
  int SaveBuf(const char* path, HWND window, int dpi, const char* format);

 private:
  int bufAllocCore(int type, int width, int height, DWORD kind, const void* extra);
  // Takes the transform engine's new picture in place of this one, and its
  // new mask into `mask` (freed when there is no mask to take it).
  void AdoptTransformed(HBUF32 picture, HBUF32 newMask, CBuf* mask);

  HBUF32 m_hBuf = nullptr;
};
