/*
 * Runs one pixel effect for a plug-in action. The source is checked and copied into a flat array,
 * which the filter's prepare, dialog and apply steps work on in that order before it is written to
 * the caller's result. Here only a picture below the minimum side or a failed allocation records
 * an error.
 */
#include "kpibase/KpiPixelFilter.h"

#include "k32Base/k32Base.h"
#include "k32Comm/ErrorRecord.h"
#include "kpibase/KPIPlugin.h"
#include "kpibase/KpiProtocol.h"

int KpiRunPixelFilter(const KpiPixelFilter& filter, int flags, int imageType, void* src, void** ppDest) {
  const auto record = [&](int code, int place) {
    c32SetDLLErrInfo(nullptr, code, filter.errorModule, 0, 1, place);
  };
  auto* source = static_cast<HBUF32>(src);
  KpiPixels pixels;
  if (!source || !(imageType & filter.imageTypeMask) ||
      !buf32GetWHU(source, &pixels.width, &pixels.height, &pixels.bytes) ||
      (pixels.bytes != 3 && !(filter.takesGrey && pixels.bytes == 1)))
    return 0;
  if (pixels.width < filter.minimumSide || pixels.height < filter.minimumSide) {
    record(KPIERR_TOO_SMALL, filter.placeTooSmall);
    return 0;
  }
  pixels.data.resize(size_t(pixels.width) * size_t(pixels.height) * size_t(pixels.bytes));
  if (!buf32GetMem(source, 0, 0, pixels.width, pixels.height, pixels.data.data())) return 0;

  filter.prepare(pixels);
  if (flags & (KPIACT_DIALOG | KPIACT_PREVIEW)) {
    if (!filter.dialog(pixels)) return 0;
    // With the dialog bit alone the run ends here, before apply and before ppDest is touched.
    if (!(flags & (KPIACT_PREVIEW | KPIACT_APPLY))) return 1;
  }
  if (!ppDest) return 1;
  if (!filter.apply(pixels)) return 0;
  auto** result = reinterpret_cast<HBUF32*>(ppDest);
  const bool allocated = !*result;
  if (allocated && !buf32Alloc(result, pixels.bytes * 8, pixels.width, pixels.height, BUF32_KIND_PLAIN, nullptr)) {
    record(KPIERR_NO_MEMORY, filter.placeNoResult);
    return 0;
  }
  if (!buf32MergeMem(*result, 0, 0, pixels.data.data(), pixels.width, pixels.height)) {
    // A result buffer the caller passed in is kept even when the write fails.
    if (allocated) ResetBuf0(ppDest);
    return 0;
  }
  return 1;
}
