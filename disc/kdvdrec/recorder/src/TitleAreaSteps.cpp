#include "kdvdrec/recorder/TitleAreaSteps.h"

#include "kdvdrec/area/KdvdTitleWriter.h"
#include "kdvdrec/recorder/KdvdAuthoringContext.h"

namespace kdvdrec {

// Not built yet: these stages need the title objects of the title sources.
HRESULT EncodeStillTitles(KdvdTitleWriter&, KdvdAuthoringContext&, const std::string&, std::uint32_t) {
  return E_NOTIMPL;
}
HRESULT CollectOnDiscTitles(KdvdTitleWriter&, KdvdAuthoringContext&, CDiscReader&, int* rewriteSpan) {
  if (rewriteSpan) *rewriteSpan = 0;
  return E_NOTIMPL;
}
HRESULT UpdateOnDiscVobus(KdvdTitleWriter&, KdvdAuthoringContext&) { return E_NOTIMPL; }
HRESULT WriteNewTitles(KdvdTitleWriter&, KdvdAuthoringContext&) { return E_NOTIMPL; }

}  // namespace kdvdrec
