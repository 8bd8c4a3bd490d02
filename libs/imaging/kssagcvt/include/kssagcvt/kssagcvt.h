#pragma once
// kssagcvt: resampling of image buffers (k32Base/k32Base.h) to a new size.
// 8- and 24-bit pictures with method 2 go through the library's own
// area-averaging resampler, which reads the source tile by tile; everything
// else through the buffer library's resampler. 1-bit pictures are resampled
// as 8-bit grey and come back as 1 bit.

#include "k32Base/k32Base.h"
#include "platform/WinTypes.h"

// Progress record of a host: the callback is called as (code, value, 0,
// data) with code 1 at the start (value 0), 2 with a percentage between the
// start and end percentages, 4 at the end (value 100); answering 0 to code 1
// or 2 stops the work.
struct DSAIK32PCB {
  LONG bInterruptable;
  int (*pProcessCBFct)(int code, int p1, int p2, void* data);
  void* pData;
  LONG lStartPercent;
  LONG lEndPercent;
};

// Actions and methods of gvtAction.
constexpr int GVT_ACTION_RESAMPLE = 2;
constexpr int GVT_METHOD_LINEAR = 1;
constexpr int GVT_METHOD_AREA = 2;
constexpr int GVT_METHOD_CUBIC = 4;

extern "C" {

// Resamples src (of image type imageType) to size[0] x size[1]. *dst is
// either null and receives a new buffer, or holds a buffer of the target
// size that receives the result. mask, dstMask, palette, index, rect and
// progress may be null. 1 on success, 0 on failure (the reason in the
// module error record).
int gvtAction(int action, int method, int* size, int imageType, void* src, void* mask, void** dst,
              void** dstMask, HPALETTE palette, BYTE* index, RECT* rect, DSAIK32PCB* progress);
int gvtBufferResample(int* size, void* src, void** dst, DSAIK32PCB* progress);
int gvtBufferResampleEx(int* size, void* src, void** dst, DSAIK32PCB* progress, HPALETTE palette,
                        int method);

// Converts the GIF file `source` (one image or an animation) into `target`:
// every frame, with its delay, disposal and position, the source's loop
// count (animations without one loop for ever) and its transparency. With
// width and height other than -1 the screen, every frame and its position
// are scaled to that screen size with `method` (0 or less: 1). imageType
// chooses the one colour table of the output: 64 black and white (no
// transparency), 32 256 greys (index 0 transparent), 8 16 colours, any other
// 256 colours (the last entry transparent when a frame has transparency).
// `interlace` is stored for every image. The target is replaced only by a
// whole file. 1 on success, 0 on failure (the reason in the module error
// record: 3200 bad arguments, 4005 unreadable or frameless source, 1001
// memory or writing).
int gvtGifToGif(const char* source, const char* target, int width, int height, int imageType,
                int interlace, int method);

}  // extern "C"
