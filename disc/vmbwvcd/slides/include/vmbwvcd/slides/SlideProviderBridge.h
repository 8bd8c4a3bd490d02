#pragma once
// The slide source of a disc of stills as the DVD recorder reads a photo
// title: the same object also answers the recorder's slide provider, whose
// operations are the source's own under the recorder's names.
//
// - the timing bytes are the source's three flag bytes (0, 1, 1: the
//   duration byte 0 makes the recorder take the layout's seconds);
// - the layout is the source's values A and B as margin and filter mode,
//   and its duration as the seconds;
// - the size is the slide's own (800 x 600) with square pixels;
// - a slide is rendered bottom up in blue, green, red, rows padded to four
//   bytes, which is what the recorder's still encoder takes.
//
// Both interfaces share one reference count, so the recorder's reference
// keeps the source (and its slides) alive as the image title's does.

#include "kdvdrec/media/StillPictureSource.h"
#include "vmbwvcd/slides/WvcdSlideSource.h"

namespace vmbwvcd {

class CDvdSlideSource final : public CWvcdSlideSource, public kdvdrec::IKdvdSlideProvider {
 public:
  CDvdSlideSource() = default;

  // IUnknown, the slide source's id and the recorder's slide provider.
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return CWvcdSlideSource::AddRef(); }
  ULONG Release() override { return CWvcdSlideSource::Release(); }

  HRESULT GetSlideCount(int* count) override { return CWvcdSlideSource::GetSlideCount(count); }
  HRESULT GetSlideTiming(int index, std::uint8_t* duration, std::uint8_t* extra1, std::uint8_t* extra2) override;
  HRESULT GetSlideLayout(int index, int* marginPercent, int* filterMode, int* seconds) override;
  HRESULT GetSlideSize(int index, int* width, int* height, int* aspectNum, int* aspectDen) override {
    return CWvcdSlideSource::GetSlideSize(index, width, height, aspectNum, aspectDen);
  }
  HRESULT RenderSlide(int index, int width, int height, std::uint8_t* rgb) override {
    return GetSlideImage(index, width, height, rgb);
  }

 private:
  ~CDvdSlideSource() override = default;
};

}  // namespace vmbwvcd
