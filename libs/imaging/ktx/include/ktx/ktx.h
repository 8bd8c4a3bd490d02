#pragma once
// ktx: the geometric transform engine. Resize, rotation by any angle, flip,
// crop, canvas with coloured margins and the quadrilateral warp, reached
// through two plain functions. The engine owns no image: it reaches every
// buffer through callbacks that the caller hands in with each request, so
// it depends on no buffer library.
//
// Buffer type codes are single bits of 0x1FFF and belong to the caller's
// buffer library, a code space of their own (they are not image type codes):
//   1            three 8-bit channels (3 bytes a pixel)
//   4, 8, 4096   2-byte channel samples
//   16, 32, 64   carry a palette (copied to the destination)
// Samples are reached as apChannel[k] + (x * nPixelStep + y * nRowStep)
// samples of nElementSize bytes.
//
// Records keep their fields and order; handles and pointers have native
// size, and each cbSize holds the size of our record (sizeof).

#include <cstdint>

#include "platform/WinTypes.h"

using KTXHANDLE = void*;  // opaque; only the callbacks interpret it; null = none

// Transform types.
constexpr int KTX_RESIZE = 1;
constexpr int KTX_ROTATE = 2;
constexpr int KTX_FLIP = 3;
constexpr int KTX_WARP = 4;  // 5 and 6 are the same warp
constexpr int KTX_WARP2 = 5;
constexpr int KTX_WARP3 = 6;
constexpr int KTX_CROP = 7;
constexpr int KTX_CANVAS = 8;
constexpr int KTX_ANCHORED_CANVAS = 9;

// Result codes (1 is success).
constexpr int KTX_OK = 1;
constexpr int KTX_CANCELLED = -1;
constexpr int KTX_NO_MEMORY = -100;
constexpr int KTX_BAD_TYPE = -101;
constexpr int KTX_BAD_PARAMETER = -102;
constexpr int KTX_FAULT = -108;

// Modules named in TransformError.
constexpr int KTX_MODULE_RESIZE = 1201;
constexpr int KTX_MODULE_ROTATE = 1202;
constexpr int KTX_MODULE_FLIP = 1203;
constexpr int KTX_MODULE_WARP = 1204;
constexpr int KTX_MODULE_CROP = 1207;
constexpr int KTX_MODULE_CANVAS = 1208;

// Quality codes (TransformContext::nQuality).
constexpr int KTX_QUALITY_NEAREST = 1;
constexpr int KTX_QUALITY_BILINEAR = 2;  // rotation and warp; area averaging for the resize
constexpr int KTX_QUALITY_CUBIC = 4;
constexpr int KTX_QUALITY_CUBIC2 = 8;    // resize only
constexpr int KTX_QUALITY_SUPERSAMPLE = 258;  // resize only

// Progress phases.
constexpr int KTX_PHASE_START = 1;
constexpr int KTX_PHASE_PERCENT = 2;
constexpr int KTX_PHASE_END = 3;

// Lock modes of pfnLock.
constexpr int KTX_LOCK_READ = 1;
constexpr int KTX_LOCK_WRITE = 2;

struct TransformBufferInfo {
  int cbSize;
  int nWidth;
  int nHeight;
  int nType;           // one bit of 0x1FFF
  int nBytesPerPixel;  // of a packed row
  int nReserved;       // carried unchanged into pfnCreate
};

struct TransformRows {
  int cbSize;
  int nX, nY;           // set by the engine
  int nWidth, nRows;    // set by the engine
  int nElementSize;     // bytes of one sample (1 or 2)
  int nPixelStep;       // samples between neighbouring pixels of a channel
  int nRowStep;         // samples between neighbouring rows of a channel
  int nChannels;        // at most 8
  BYTE* apChannel[8];   // sample of each channel at (nX, nY)
};

struct TransformPalette {
  int cbSize;
  int nCount;
  DWORD* pEntries;
};

// Callbacks answer 1 on success and a negative status on failure.
struct TransformCallbacks {
  int cbSize;
  int (*pfnGetInfo)(KTXHANDLE buffer, TransformBufferInfo* info);
  int (*pfnCreate)(TransformBufferInfo* info, KTXHANDLE* out);
  void* pfnReserved3;
  int (*pfnFree)(KTXHANDLE buffer);
  int (*pfnLock)(KTXHANDLE buffer, int mode);
  int (*pfnUnlock)(KTXHANDLE buffer);
  int (*pfnGetRows)(KTXHANDLE buffer, TransformRows* rows);
  int (*pfnReleaseRows)(KTXHANDLE buffer, TransformRows* rows);
  int (*pfnGetPalette)(KTXHANDLE buffer, TransformPalette* palette);
  int (*pfnReleasePalette)(KTXHANDLE buffer, TransformPalette* palette);
  void* pfnReserved11;
};

struct TransformProgress {
  int cbSize;
  void* pUserData;
  void (*pfnProgress)(void* user, int phase, int value);
  int (*pfnQueryCancel)(void* user);  // non-zero cancels
  void* pReserved;
};

struct TransformContext {
  int cbSize;
  KTXHANDLE hSrc;
  KTXHANDLE hSrcMask;   // optional 1-byte mask (rotation and warp)
  KTXHANDLE hDest;      // out
  KTXHANDLE hDestMask;  // out
  int nQuality;
  TransformCallbacks* pCallbacks;
  TransformProgress* pProgress;
  int cbParam;
  void* pParam;
};

struct TransformError {
  int nCode;
  int nModule;
  int nLine;
};

struct TransformCapability {
  int cbSize;
  DWORD dwTypeMask;
  int nFlags;
  int cbParam;
};

// Parameter records. The resize record keeps its doubles at bytes 12 and 20.
#pragma pack(push, 4)
struct ResizeParam {
  int nMode;  // 1 absolute size, 2 scale factors
  int nWidth;
  int nHeight;
  double dScaleX;
  double dScaleY;
};
#pragma pack(pop)
struct RotateParam {
  double dAngle;  // degrees, clockwise on screen
  BYTE abFill[8];
};
struct FlipParam {
  int nDirection;  // 1 vertical, 2 horizontal
};
struct WarpParam {
  POINT aptCorner[4];  // where the source's top-left, top-right, bottom-right, bottom-left go
  BYTE abFill[8];
};
struct CropParam {
  int nX, nY, nWidth, nHeight;
};
struct CanvasParam {
  int nLeft, nRight, nTop, nBottom;
  BYTE abFill[4];
  int nReserved;
};
struct AnchoredCanvasParam {
  int nWidth, nHeight;
  int nHorzAnchor;  // 0 centre, 1 left, 2 right
  int nVertAnchor;  // 0 centre, 1 top, 2 bottom
  BYTE abFill[4];
  int nReserved;
};

static_assert(sizeof(TransformBufferInfo) == 24 && sizeof(TransformError) == 12);
static_assert(sizeof(ResizeParam) == 28 && sizeof(RotateParam) == 16 && sizeof(FlipParam) == 4);
static_assert(sizeof(WarpParam) == 40 && sizeof(CropParam) == 16 && sizeof(CanvasParam) == 24 &&
              sizeof(AnchoredCanvasParam) == 24);

extern "C" {

// Fills dwTypeMask, nFlags and cbParam for types 1..8; anything else leaves
// the record untouched.
void QueryTransformCapability(int type, TransformCapability* capability);

// 1 on success, a negative code on failure (the error record, when given, is
// written on failure only), 0 for a canvas with no margins.
int TransformEffect(int type, TransformContext* context, TransformError* error);

}  // extern "C"
