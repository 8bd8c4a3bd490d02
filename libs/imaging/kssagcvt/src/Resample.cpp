// The resampling entry points.

#include <algorithm>

#include "AreaResampler.h"
#include "k32Base/k32Image.h"
#include "k32Base/k32Palette.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Cvt/k32Cvt.h"
#include "kssagcvt/kssagcvt.h"

namespace {

constexpr int kErrMemory = 1001;
constexpr int kErrCancelled = 5200;
constexpr int kSourceAction = 660;

// Records the error and returns 0, so that a caller can fail in one statement.
int Fail(int code) {
  c32SetDLLErrInfo(nullptr, code, 1, kSourceAction, 1, 5);
  return 0;
}

// Releases a buffer made here, with any locks still held on it.
void SafeRelease(HBUF32 h) {
  BUFINFO info{};
  if (!h || !buf32GetInfo(h, &info)) return;
  for (DWORD i = 0; i < info.lockCount; ++i) buf32Unlock(h);
  buf32Free(h);
}

// Without a callback the answer is 1, meaning go on. Of the calls below, only the first one's
// answer can cancel the work.
int Notify(const DSAIK32PCB* p, int code, int value) {
  if (!p || !p->pProcessCBFct) return 1;
  return p->pProcessCBFct(code, value, 0, p->pData);
}

// 4-bit indices are also worked on at one byte a pixel, so their result buffer has 8 bits.
int BitsForType(int imageType) {
  switch (imageType) {
    case IMGTYPE_INDEX8: case IMGTYPE_INDEX4: case IMGTYPE_GREY8: return 8;
    case IMGTYPE_BILEVEL: return 1;
    case IMGTYPE_RGB16: return 16;
    default: return 24;
  }
}

// Hands `result` to the caller: into an empty slot, or copied into the
// buffer the slot holds.
bool Deliver(HBUF32 result, void** slot, int w, int h) {
  // Takes over `result` in every case: the empty slot becomes its owner, or it is released after
  // the copy. Callers must not touch it afterwards.
  if (!*slot) {
    *slot = result;
    return true;
  }
  HBUF32 target = static_cast<HBUF32>(*slot);
  bool copied = buf32GetBuf(result, 0, 0, w, h, &target) != 0;
  if (target != *slot) {
    // The caller's buffer did not fit: nothing is put in its place.
    SafeRelease(target);
    copied = false;
  }
  SafeRelease(result);
  return copied;
}

}  // namespace

// Checks the arguments, resamples into buffers of its own and delivers them last, so a failure
// before delivery leaves the caller's slots as they were. A 1-bit picture takes a detour through
// 8-bit grey and back. The source and the mask stay the caller's; the grey picture, the mask copy
// and the results are released on each path that does not hand them over.
extern "C" int gvtAction(int action, int method, int* size, int imageType, void* srcArg, void* maskArg,
                         void** dst, void** dstMask, HPALETTE palette, BYTE* index, RECT* rect,
                         DSAIK32PCB* progress) {
  if (method != GVT_METHOD_LINEAR && method != GVT_METHOD_AREA && method != GVT_METHOD_CUBIC)
    method = GVT_METHOD_LINEAR;
  BYTE localIndex = 255;
  if (!index) index = &localIndex;
  HBUF32 src = static_cast<HBUF32>(srcArg);
  HBUF32 mask = static_cast<HBUF32>(maskArg);
  BUFINFO si{};
  if (!size || !buf32GetInfo(src, &si) || !dst) return Fail(kErrMemory);
  HBUF32 maskCopy = nullptr;
  if (mask) {
    BUFINFO mi{};
    // The mask must match the picture pixel for pixel at 8 bits, and it needs a slot for its
    // scaled counterpart.
    if (!buf32GetInfo(mask, &mi) || !dstMask || mi.bitsPerPixel != 8 || mi.width != si.width ||
        mi.height != si.height)
      return Fail(kErrMemory);
    if (mi.kind == BUF32_KIND_ONECOLOR) {
      // A one-colour mask is made into plain pixels first.
      if (!buf32DupBuf(mask, &maskCopy)) return Fail(kErrMemory);
      // No pixel pointer is asked for; the write lock is taken for its effect on the copy alone.
      buf32Lock(maskCopy, BUF32_LOCK_WRITE, nullptr);
      buf32Unlock(maskCopy);
      mask = maskCopy;
    }
  } else if (dstMask && *dstMask) {
    // A filled mask slot without a source mask is refused, since there is nothing to put into it.
    return Fail(kErrMemory);
  }
  if (palette && (imageType == IMGTYPE_INDEX8 || imageType == IMGTYPE_INDEX4)) {
    const int n = pal32GetEntries(palette, 0, 0, nullptr);
    // Keeps the index inside the palette: the default 255 becomes 15 with 16 entries. A caller's
    // own variable is changed in place.
    if (n > 0 && *index >= n) *index = static_cast<BYTE>(n - 1);
  }
  if (!Notify(progress, 1, 0)) {
    SafeRelease(maskCopy);
    return Fail(kErrCancelled);
  }
  const int w = size[0], h = size[1];
  // A copy, so that narrowing the percent range below does not alter the caller's block.
  DSAIK32PCB inner = progress ? *progress : DSAIK32PCB{};
  const bool bilevel = si.bitsPerPixel == 1;
  HBUF32 grey = nullptr;
  HBUF32 source = src;
  int type = imageType;
  if (bilevel) {
    // The grey detour divides the progress range: for 0 to 100 it reports 25 here, gives 26 to 50
    // to the resampling and reports 100 before the way back to 1 bit.
    const LONG start = inner.lStartPercent, end = inner.lEndPercent;
    Notify(progress, 2, start + (end - start) / 4);
    inner.lStartPercent = start + (end - start) / 4 + 1;
    inner.lEndPercent = start + (end - start) / 2;
    if (!cvt32BufType(2, nullptr, IMGTYPE_BILEVEL, IMGTYPE_GREY8, src, &grey, nullptr, nullptr, 0, 0, 0)) {
      SafeRelease(maskCopy);
      Notify(progress, 4, 100);
      return 0;
    }
    source = grey;
    type = IMGTYPE_GREY8;
  }
  const DSAIK32PCB* innerProgress = progress ? &inner : nullptr;
  HBUF32 result = nullptr, resultMask = nullptr;
  bool ok = false;
  if (action == GVT_ACTION_RESAMPLE) {
    // The area method needs 8 or 24 bits and a target of at least 2 x 2. The depth tested is the
    // caller's, so a 1-bit picture goes to the general resampler although its grey copy has 8
    // bits.
    if (method == GVT_METHOD_AREA && (si.bitsPerPixel == 8 || si.bitsPerPixel == 24) && w >= 2 && h >= 2) {
      ok = gvt::AreaEntry(size, source, mask, &result, mask ? &resultMask : nullptr, rect, innerProgress);
    } else if (w > 0 && h > 0) {
      const int bits = BitsForType(type);
      ok = buf32Alloc(&result, bits, w, h, BUF32_KIND_STRIPS, nullptr) != 0;
      const bool indexed = type == IMGTYPE_INDEX8 || type == IMGTYPE_INDEX4 || type == IMGTYPE_GREY8;
      const int target[2] = {w, h};
      // A palette is passed on only for one-byte pixels; for 16 and 24 bits it is left out.
      if (ok)
        ok = k32BufferResampleEx(target, source, &result, const_cast<DSAIK32PCB*>(innerProgress),
                                 indexed ? palette : nullptr, method) != 0;
    }
  }
  if (!ok) {
    Notify(progress, 4, 100);
    SafeRelease(result);
    SafeRelease(resultMask);
    SafeRelease(grey);
    SafeRelease(maskCopy);
    return 0;
  }
  if (bilevel) {
    Notify(progress, 2, progress ? progress->lEndPercent : 0);
    HBUF32 back = nullptr;
    const bool converted =
        cvt32BufType(2, nullptr, IMGTYPE_GREY8, IMGTYPE_BILEVEL, result, &back, nullptr, nullptr, 0, 0, 0) != 0;
    // The grey source and the grey result have served their purpose whether or not the conversion
    // worked, so both go before the outcome is tested.
    SafeRelease(grey);
    SafeRelease(result);
    result = back;
    if (!converted) {
      // Nothing is delivered when the picture cannot be brought back to 1 bit.
      SafeRelease(back);
      SafeRelease(resultMask);
      SafeRelease(maskCopy);
      Notify(progress, 4, 100);
      return 0;
    }
  }
  int delivered = Deliver(result, dst, w, h) ? 1 : 0;
  // Tried even after the picture failed to be delivered, because Deliver also releases the mask
  // buffer. One failure of the two makes the call return 0.
  if (resultMask && dstMask && !Deliver(resultMask, dstMask, w, h)) delivered = 0;
  SafeRelease(maskCopy);
  Notify(progress, 4, 100);
  return delivered;
}

namespace {

// Derives the type from the depth alone, so 8-bit grey counts as indexed. Other depths give 0, on
// which the entry points return 0 without recording an error.
int TypeForBits(HBUF32 src) {
  BUFINFO info{};
  if (!buf32GetInfo(src, &info)) return 0;
  switch (info.bitsPerPixel) {
    case 24: return IMGTYPE_RGB24;
    case 16: return IMGTYPE_RGB16;
    case 8: return IMGTYPE_INDEX8;
    case 4: return IMGTYPE_INDEX4;
    case 1: return IMGTYPE_BILEVEL;
    default: return 0;
  }
}

}  // namespace

// Linear resampling without palette or mask; the picture keeps its depth.
extern "C" int gvtBufferResample(int* size, void* src, void** dst, DSAIK32PCB* progress) {
  const int type = TypeForBits(static_cast<HBUF32>(src));
  if (!type) return 0;
  return gvtAction(GVT_ACTION_RESAMPLE, GVT_METHOD_LINEAR, size, type, src, nullptr, dst, nullptr,
                   nullptr, nullptr, nullptr, progress);
}

extern "C" int gvtBufferResampleEx(int* size, void* src, void** dst, DSAIK32PCB* progress,
                                   HPALETTE palette, int method) {
  const int type = TypeForBits(static_cast<HBUF32>(src));
  if (!type) return 0;
  return gvtAction(GVT_ACTION_RESAMPLE, method, size, type, src, nullptr, dst, nullptr, palette,
                   nullptr, nullptr, progress);
}
