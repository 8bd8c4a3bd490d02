/*
 * Lets one object serve both the image title and the recorder by forwarding the provider's calls
 * to the slide source.
 */
#include "vmbwvcd/slides/SlideProviderBridge.h"

namespace vmbwvcd {

// The provider is a second base with its own pointer, hence the explicit cast; other ids and a
// null ppv go to the base class.
HRESULT CDvdSlideSource::QueryInterface(REFIID riid, void** ppv) {
  if (ppv && IsEqualIID(riid, kdvdrec::IID_IKdvdSlideProvider)) {
    *ppv = static_cast<kdvdrec::IKdvdSlideProvider*>(this);
    AddRef();
    return S_OK;
  }
  return CWvcdSlideSource::QueryInterface(riid, ppv);
}

HRESULT CDvdSlideSource::GetSlideTiming(int index, std::uint8_t* duration, std::uint8_t* extra1,
                                        std::uint8_t* extra2) {
  return GetSlideFlags(index, duration, extra1, extra2);
}

HRESULT CDvdSlideSource::GetSlideLayout(int index, int* marginPercent, int* filterMode, int* seconds) {
  return GetSlideInfo(index, marginPercent, filterMode, seconds);
}

}  // namespace vmbwvcd
