#pragma once
// Image operations of the base library on buffers and on raw rows:
// resampling, masked merges, byte mapping, and the memory set-up call.

#include "k32Base/k32Base.h"

// Resampling methods of k32BufferResampleEx. Every method averages the
// covered area where it reduces; they differ where they enlarge.
constexpr int K32_RESAMPLE_BILINEAR = 1;
constexpr int K32_RESAMPLE_AREA = 2;
constexpr int K32_RESAMPLE_BICUBIC = 4;

// The palette argument for 16-bit buffers whose pixels are one 16-bit grey
// channel instead of 5-5-5 colour.
#define K32_PALETTE_NONE (reinterpret_cast<HPALETTE>(static_cast<intptr_t>(-1)))

extern "C" {

// Resamples source to size[0] x size[1] pixels. When *out holds a valid
// buffer of that size and the source's depth the result is written into it;
// otherwise *out receives a new buffer. progress is accepted for the
// caller's progress record and not called. 8-bit buffers with a palette are
// resampled as the palette's colours and mapped back to the nearest entry;
// without one their bytes are grey levels. 1-bit buffers come back 1-bit.
BOOL k32BufferResample(const int* size, HBUF32 source, HBUF32* out, void* progress);
BOOL k32BufferResampleEx(const int* size, HBUF32 source, HBUF32* out, void* progress,
                         HPALETTE palette, int method);

// Merges `count` pixels of `bytesPerPixel` bytes through a mask of one byte a
// pixel (`maskStep` bytes apart, 0 taken as 1): 255 takes the image pixel, 0
// the background pixel, values between blend. target may be background.
// Pixels of 2, 6 or 8 bytes blend as 16-bit channels, others byte by byte.
BOOL i32Merge(BYTE* target, const BYTE* background, const BYTE* mask, const BYTE* image,
              int bytesPerPixel, int count, int maskStep, int flags);

// Copies the rectangle `rect` of source (null: the whole source) into target
// with its top-left corner at (x, y), clipped to both, each pixel weighted by
// the 8-bit mask buffer as i32Merge does: the mask pixel at (maskX + i,
// maskY + j) weights the pixel i columns and j rows into the rectangle, and
// pixels the mask does not cover leave the target unchanged. A null mask
// copies. Source and target have the same depth of 8 bits a pixel or more
// (1-bit buffers only without a mask); the mask is 8-bit.
BOOL i32MergeBufToBuf(HBUF32 source, int x, int y, HBUF32 mask, HBUF32 target, const RECT* rect,
                      int maskX, int maskY);

// i32MergeBufToBuf into caller memory: `memory` holds width x height pixels
// of the source's depth, `lineStep` bytes a row (0: unpadded), rows top first
// or, with flag bit 0, bottom first (as in a DIB). The rectangle `rect` of
// source (null: the whole source) lands with its top-left corner at (x, y),
// clipped to both. A mask, when given, is one byte a memory pixel laid out
// like the memory (`maskStep` bytes a row, 0: width), weighting the source
// as i32Merge does. Other flag bits are refused.
constexpr int I32_MERGE_BOTTOM_UP = 1;
BOOL i32MergeBufToRam(BYTE* memory, int width, int height, int lineStep, int x, int y,
                      const BYTE* mask, HBUF32 source, const RECT* rect, int maskStep, int flags);

// Maps every byte of `count` pixels of `bytesPerPixel` bytes through a
// 256-byte table. destination may be source.
BOOL mem32Map(BYTE* destination, const BYTE* source, const BYTE* table, int bytesPerPixel,
              int count);

// Sets `count` pixels of `bytesPerPixel` bytes to the pixel at colour.
BOOL mem32Fill(BYTE* destination, const BYTE* colour, int bytesPerPixel, int count);

// Memory set-up of the library, called once at start (mode 1, -1, -1, a
// zeroed 1056-byte record, 0, 0). Buffers here always live in plain memory
// with no limits of their own, so the call only checks its arguments: mode 1
// and a record; any other mode is refused.
BOOL buf32VMData(int mode, int a, int b, void* block, int c, int d);

}  // extern "C"
