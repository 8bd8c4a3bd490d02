#pragma once
// Image buffers of the base library: a buffer is an opaque handle to an image
// in memory (width, height, bits per pixel, data in cells). Handles are looked
// up in a table on every call, so a freed, forged or stale handle is refused
// (FALSE with ERROR_INVALID_HANDLE) and never used.
//
// Layout inside a buffer, as seen through buf32Lock, buf32PointAddr and
// buf32CellLock: rows top first, contiguous, each exactly width x bytes a
// pixel long (no padding); 1-bit rows are packed most significant bit first
// and take (width + 7) / 8 bytes. 24-bit pixels are red, green, blue in byte
// order; 48-bit pixels are three 16-bit channels in the same order, 64-bit
// pixels four 16-bit channels (native byte order).
//
// Memory blocks exchanged with buf32GetMem, buf32MergeMem and buf32Line use
// the same layout: rows top first, width x bytes a pixel each, unpadded
// (1-bit: (width + 7) / 8 bytes a row, the block's first pixel in the most
// significant bit).
//
// Every function answers non-zero for success; on failure it answers 0 (or a
// null address) and sets the thread's last error.

#include "platform/WinTypes.h"

struct HBUF32__;
using HBUF32 = HBUF32__*;  // opaque, pointer-sized; 0 means "no buffer"

// Storage kinds (the kind argument of buf32Alloc, reported at BUFINFO offset 0).
constexpr DWORD BUF32_KIND_PLAIN = 0;
constexpr DWORD BUF32_KIND_ONECOLOR = 1;  // extra: address of a 4-byte colour record
constexpr DWORD BUF32_KIND_STRIPS = 2;
constexpr DWORD BUF32_KIND_RSTRIPS = 4;    // strips filled from the bottom; extra unused
constexpr DWORD BUF32_KIND_DIB = 8;        // extra: a packed DIB (header, colours, rows)
constexpr DWORD BUF32_KIND_PATTERN = 128;  // extra: a BUF32PATTERN
constexpr DWORD BUF32_KIND_FILEMAPPED = 0x80000000u;  // may be combined with the others

// Image type codes passed beside buffers to the conversion and file libraries.
constexpr DWORD IMGTYPE_RGBA32 = 1;      // four 8-bit channels
constexpr DWORD IMGTYPE_RGB24 = 2;       // 24-bit colour
constexpr DWORD IMGTYPE_INDEX8 = 4;      // 8-bit indexed
constexpr DWORD IMGTYPE_INDEX4 = 8;      // at most 16 colours
constexpr DWORD IMGTYPE_RGB16 = 16;      // 16-bit colour
constexpr DWORD IMGTYPE_RGB16B = 256;    // 16-bit colour (second form)
constexpr DWORD IMGTYPE_GREY8 = 32;      // 8-bit grey (also masks, 255 = selected)
constexpr DWORD IMGTYPE_BILEVEL = 64;    // 1 bit
constexpr DWORD IMGTYPE_VECTOR = 2048;   // a vector picture
constexpr DWORD IMGTYPE_GREY16 = 4096;   // 16-bit grey
constexpr DWORD IMGTYPE_RGB48 = 8192;    // 48-bit colour
constexpr DWORD IMGTYPE_RGBA64 = 16384;  // four 16-bit channels

// Lock modes of buf32Lock.
constexpr int BUF32_LOCK_READ = 1;
constexpr int BUF32_LOCK_WRITE = 2;
constexpr int BUF32_LOCK_READWRITE = 3;
constexpr int BUF32_LOCK_ADDRESSABLE = 4;  // whole memory through buf32PointAddr

// Directions of buf32Line.
constexpr int BUF32_LINE_READ = 1;
constexpr int BUF32_LINE_WRITE = 2;

// Description of a buffer, filled by buf32GetInfo. Callers reserve 96 bytes
// and read 32-bit fields by byte offset; the offsets are fixed.
struct BUFINFO {
  DWORD kind;           // 0: storage kind, handed back to buf32Alloc
  DWORD reserved04;     // 4
  DWORD bitsPerPixel;   // 8: 1, 8, 16, 24, 32, 48 or 64
  DWORD bytesPerPixel;  // 12: 0 for 1 bit
  LONG width;           // 16
  LONG height;          // 20
  DWORD bytesPerLine;   // 24
  DWORD reserved28[3];  // 28..39
  DWORD oneColor;       // 40: non-zero while every pixel has the colour at 44
  COLORREF color;       // 44
  DWORD lockCount;      // 48: locks not yet undone by buf32Unlock
  DWORD cells;          // 52: number of cells
  DWORD reserved56[2];  // 56..63
  LONG cellWidth;       // 64
  LONG cellHeight;      // 68: rows a cell (the last cell may have fewer)
  DWORD reserved72[6];  // 72..95
};
static_assert(sizeof(BUFINFO) == 96);
static_assert(offsetof(BUFINFO, oneColor) == 40 && offsetof(BUFINFO, cells) == 52 &&
              offsetof(BUFINFO, cellWidth) == 64 && offsetof(BUFINFO, cellHeight) == 68);

// One cell of a buffer, filled by buf32CellLock. A cell is a band of whole
// rows, so its pixels are contiguous.
struct CELLINFO {
  LONG cell;          // 0: the cell's number
  LONG left;          // 4
  LONG top;           // 8
  LONG width;         // 12
  LONG height;        // 16
  DWORD bitsPerPixel; // 20
  LONG pixelStep;     // 24: bytes from one pixel to the next (0 for 1 bit)
  LONG lineStep;      // 28: bytes from one row to the next
  DWORD bytes;        // 32: bytes of the cell
  DWORD pixels;       // 36: pixel count
};
static_assert(sizeof(CELLINFO) == 40);
static_assert(offsetof(CELLINFO, pixelStep) == 24 && offsetof(CELLINFO, pixels) == 36);

// The pattern of a tiled buffer (kind 128): 24-bit pixels, rows top first,
// unpadded.
struct BUF32PATTERN {
  WORD width;
  WORD height;
  const BYTE* pixels;
};

extern "C" {

// A new buffer into *out (0 on failure). kind and extra as above; a kind
// whose extra is null makes a plain, zero-filled buffer.
BOOL buf32Alloc(HBUF32* out, int bitsPerPixel, int width, int height, DWORD kind,
                const void* extra);
// A new plain buffer whose pixels are not cleared first: for a caller that
// writes every pixel before anything reads them (a decoder filling all its
// rows, a conversion of a whole picture).
BOOL buf32AllocUncleared(HBUF32* out, int bitsPerPixel, int width, int height);
BOOL buf32Free(HBUF32 buffer);
// With a null info only tests the handle.
BOOL buf32GetInfo(HBUF32 buffer, BUFINFO* info);
BOOL buf32CheckValid(HBUF32 buffer);
// Any pointer may be null. Bytes a pixel is 0 for a 1-bit buffer.
BOOL buf32GetWHU(HBUF32 buffer, int* width, int* height, int* bytesPerPixel);

// Locks nest: every successful buf32Lock needs one buf32Unlock. *data (when
// given) receives the first row. A lock that may write ends the one-colour
// state.
BOOL buf32Lock(HBUF32 buffer, int mode, BYTE** data);
BOOL buf32Unlock(HBUF32 buffer);
// The address of pixel (x, y) (for 1 bit: the byte that holds it); null
// outside the buffer or for an invalid handle.
BYTE* buf32PointAddr(HBUF32 buffer, int x, int y);
BOOL buf32CellLock(HBUF32 buffer, int cell, BYTE** data, CELLINFO* info);
BOOL buf32CellUnlock(HBUF32 buffer, int cell);

// One row in (direction 2) or out (direction 1).
BOOL buf32Line(HBUF32 buffer, int row, int direction, BYTE* memory);
// Copies a rectangle out. Pixels of the rectangle outside the buffer are left
// as they are in memory; buf32GetMemWithBC sets them to the colour record at
// border.
BOOL buf32GetMem(HBUF32 buffer, int x, int y, int width, int height, BYTE* memory);
BOOL buf32GetMemWithBC(HBUF32 buffer, int x, int y, int width, int height, BYTE* memory,
                       const void* border);
// Copies a block in at (x, y), clipped to the buffer.
BOOL buf32MergeMem(HBUF32 buffer, int x, int y, const BYTE* memory, int width, int height);

// A new copy.
BOOL buf32DupBuf(HBUF32 source, HBUF32* out);
// The rectangle (clipped to the source) as a new buffer; when *out already
// holds a valid buffer of the same bits per pixel, the rectangle is copied
// into it at (0, 0) instead.
BOOL buf32GetBuf(HBUF32 source, int x, int y, int width, int height, HBUF32* out);
// Copies a rectangle of source into target at (targetX, targetY), clipped to
// both. Both must have the same bits per pixel; they may be the same buffer.
BOOL buf32MergeBuf(HBUF32 source, int x, int y, int width, int height, HBUF32 target,
                   int targetX, int targetY);
// Changes the buffer's height to `height` rows under the same handle: the
// rows both heights share keep their pixels, new rows are zero (a one-colour
// buffer's new rows take its colour). Refused while the buffer is locked,
// since addresses handed out would then point into freed memory.
BOOL buf32ReAlloc(HBUF32 buffer, int height);
// Where pixel (x, y) lies and how to step from it: *pixel its address (for 1
// bit: the byte that holds it), *rowStart the address of its row's first
// pixel, *pixelStep the bytes from one pixel to the next (0 for 1 bit),
// *lineStep the bytes from one row to the next. Any out-pointer may be null.
// FALSE outside the buffer.
BOOL buf32PointAddEx(HBUF32 buffer, int x, int y, BYTE** pixel, BYTE** rowStart, int* pixelStep,
                     int* lineStep);
// The contiguous memory that holds pixel (x, y): *block the first byte of the
// pixel's cell, *pixel the pixel's address, *bytesLeft the bytes from it to
// the end of the cell. Any out-pointer may be null. FALSE outside the buffer.
BOOL buf32GetMemSpace(HBUF32 buffer, int x, int y, void** block, BYTE** pixel, int* bytesLeft);
// Every pixel takes the colour record at color (a 4-byte COLORREF: its bytes
// are red, green, blue, 0, which is the pixel's byte order; 8- and 16-bit
// buffers take its first bytes, 48- and 64-bit buffers its bytes widened to
// 16 bits, 1-bit buffers 1 for a non-zero first byte).
BOOL buf32FillOneColor(HBUF32 buffer, const void* color);

}  // extern "C"
