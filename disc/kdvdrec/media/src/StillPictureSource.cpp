/*
 * Encodes still pictures, one menu bitmap or a row of slides, and hands out the MPEG data together
 * with the number of frames to show it. MenuStill encodes once in Prepare, and its EncodeNext
 * copies that result. SlideSource needs Start first, then does the whole work for one slide in
 * each EncodeNext: layout, fit, render, encode and copy. Its running frame count is passed to the
 * encoder with each slide.
 */
#include "kdvdrec/media/StillPictureSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "kdvdrec/media/KdvdResult.h"

namespace kdvdrec {

// NTSC counts a nominal 30 frames a second.
int FramesForSeconds(bool pal, int seconds) { return seconds * (pal ? 25 : 30); }

// Finds the largest size that keeps the picture's shape inside the frame less its margin, allowing
// for non-square pixels. With PAL, a margin of 10 and 1600x900 at aspect 1:1, the limits are 648
// and 518; the full width needs a height of 388.8, so the result is 648x389.
HRESULT FitSlide(bool pal, int marginPercent, int width, int height, int aspectNum, int aspectDen, int* outWidth,
                 int* outHeight) {
  if (marginPercent < 0 || marginPercent > 50 || width <= 0 || height <= 0 || aspectNum <= 0 || aspectDen <= 0)
    return E_INVALIDARG;
  int targetWidth = 720;
  int maxHeight = pal ? 576 : 480;
  if (marginPercent > 0) {
    targetWidth = targetWidth * (100 - marginPercent) / 100;
    maxHeight = maxHeight * (100 - marginPercent) / 100;
  }
  // The frame's own pixel aspect: 16/15 (PAL) or 8/9 (NTSC).
  const double d = pal ? 16 : 8, e = pal ? 15 : 9;
  const double m = aspectNum, l = aspectDen, w = width, h = height;
  const double fullWidthHeight = m * h * d * targetWidth / (l * w * e);
  long fitWidth, fitHeight;
  // At full width the picture would be as high as the limit or higher, so the height is fixed and
  // the width worked out backwards. PAL 1600x1200 at 1:1 without margin gives exactly 576, and
  // from that a width of 720.
  if (fullWidthHeight >= maxHeight) {
    fitHeight = maxHeight;
    fitWidth = std::lround(l * w * e * maxHeight / (m * h) / d);
  } else {
    fitWidth = targetWidth;
    fitHeight = std::lround(fullWidthHeight);
  }
  *outWidth = static_cast<int>(std::clamp<long>(fitWidth, 1, 720));
  *outHeight = static_cast<int>(std::clamp<long>(fitHeight, 1, pal ? 576 : 480));
  return S_OK;
}

HRESULT MenuStill::Prepare(const char* bitmapPath, int filterMode, int seconds) {
  m_path = bitmapPath ? bitmapPath : "";
  m_filterMode = filterMode;
  if (!m_encoder) {
    m_encoder.reset(new (std::nothrow) CKMpeg2Enc);
    if (!m_encoder) return E_OUTOFMEMORY;
  }
  // A failed load or encode drops the encoder, so EncodeNext then answers KDVD_E_SEQUENCE instead
  // of giving out an older picture.
  if (const HRESULT hr = m_encoder->LoadBitmap(m_path.c_str(), filterMode); FAILED(hr)) {
    m_encoder.reset();
    return hr;
  }
  if (const HRESULT hr = EncodeStillWithRetries(*m_encoder, 0); FAILED(hr)) {
    m_encoder.reset();
    return hr;
  }
  m_frames = FramesForSeconds(m_encoder->IsPal(), seconds);
  return S_OK;
}

HRESULT MenuStill::EncodeNext(std::uint8_t* buffer, std::size_t capacity, std::size_t* bytes, int* frames) {
  if (!m_encoder) return KDVD_E_SEQUENCE;
  const std::size_t size = m_encoder->OutputSize();
  if (!buffer || capacity < size) return KDVD_E_TOOLARGE;
  // The output is copied and not used up, so the call can be repeated for the same still.
  std::memcpy(buffer, m_encoder->Output(), size);
  if (bytes) *bytes = size;
  if (frames) *frames = m_frames;
  return S_OK;
}

SlideSource::SlideSource(IKdvdSlideProvider* provider, bool pal) : m_provider(provider), m_pal(pal) {
  if (m_provider) m_provider->AddRef();
}

SlideSource::~SlideSource() {
  if (m_provider) m_provider->Release();
}

HRESULT SlideSource::Start() {
  m_slidesDone = 0;
  m_framesSoFar = 0;
  m_slideCount = 0;
  if (!m_provider) return KDVD_E_NOTOPEN;
  int count = 0;
  if (const HRESULT hr = m_provider->GetSlideCount(&count); FAILED(hr)) return hr;
  // A negative count from the provider is taken as no slides.
  m_slideCount = std::max(count, 0);
  return S_OK;
}

HRESULT SlideSource::EncodeNext(std::uint8_t* buffer, std::size_t capacity, std::size_t* bytes, int* frames) {
  if (!m_provider) return KDVD_E_NOTOPEN;
  if (m_slidesDone >= m_slideCount) return KDVD_E_SEQUENCE;
  const int index = m_slidesDone;
  int margin = 0, filterMode = 0, seconds = 0;
  if (const HRESULT hr = m_provider->GetSlideLayout(index, &margin, &filterMode, &seconds); FAILED(hr)) return hr;
  int width = 0, height = 0, aspectNum = 0, aspectDen = 0;
  if (const HRESULT hr = m_provider->GetSlideSize(index, &width, &height, &aspectNum, &aspectDen); FAILED(hr)) return hr;
  int fitWidth = 0, fitHeight = 0;
  if (const HRESULT hr = FitSlide(m_pal, margin, width, height, aspectNum, aspectDen, &fitWidth, &fitHeight); FAILED(hr))
    return hr;
  if (!m_encoder) {
    m_encoder.reset(new (std::nothrow) CKMpeg2Enc);
    if (!m_encoder) return E_OUTOFMEMORY;
  }
  std::uint8_t* input = nullptr;
  // The provider draws straight into the encoder's input buffer, so the buffer has to be fetched
  // before RenderSlide, and PlaceImage has to follow it with the same fitted size.
  if (const HRESULT hr = m_encoder->GetInputBuffer(m_pal, filterMode, &input); FAILED(hr)) return hr;
  if (const HRESULT hr = m_provider->RenderSlide(index, fitWidth, fitHeight, input); FAILED(hr)) return hr;
  if (const HRESULT hr = m_encoder->PlaceImage(fitWidth, fitHeight, filterMode); FAILED(hr)) return hr;
  if (const HRESULT hr = EncodeStillWithRetries(*m_encoder, m_framesSoFar); FAILED(hr)) return hr;
  const std::size_t size = m_encoder->OutputSize();
  if (!buffer || capacity < size) return KDVD_E_TOOLARGE;
  std::memcpy(buffer, m_encoder->Output(), size);

  // 0 seconds asks the provider for the slide's own duration, with 1 second if that is 0 too. A
  // negative value stands for 2000 seconds, which is 50000 frames in PAL.
  if (seconds == 0) {
    std::uint8_t duration = 0, extra1 = 0, extra2 = 0;
    if (const HRESULT hr = m_provider->GetSlideTiming(index, &duration, &extra1, &extra2); FAILED(hr)) return hr;
    seconds = duration ? duration : 1;
  } else if (seconds < 0) {
    seconds = 2000;
  }
  const int slideFrames = FramesForSeconds(m_pal, seconds);
  if (bytes) *bytes = size;
  if (frames) *frames = slideFrames;
  // The counters move only after everything has succeeded, so a call after a failure works on the
  // same slide again.
  ++m_slidesDone;
  m_framesSoFar += slideFrames;
  return S_OK;
}

}  // namespace kdvdrec
