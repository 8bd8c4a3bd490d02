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

}  // extern "C"
