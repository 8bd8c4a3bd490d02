#pragma once
// A display cache: the visible part of an image already resampled to the
// current zoom (3 or 6 bytes a pixel) and a parallel mask memory of one byte
// a pixel, both addressed in zoomed coordinates. Painting copies out of it;
// scrolling moves the cached pixels and resamples only the strips that come
// into view. Derived classes hook the five callbacks to fill or refuse.

#include <cstdint>
#include <vector>

#include "k32xView/k32xView.h"

class CxCache {
 public:
  CxCache() = default;
  // Copies hold memories of their own.
  CxCache(const CxCache&) = default;
  CxCache& operator=(const CxCache&) = default;
  virtual ~CxCache() = default;

  // Starts caching `area` of `image` at `zoom`: allocates both memories and
  // requests the whole area.
  void Create(void* image, int bytesPerPixel, RECT area, int zoom, int bufferType,
              HPALETTE palette, int originX, int originY);
  void EnableCache(int enable) { m_enabled = enable; }
  int IsEnabled() const { return m_enabled; }
  BYTE* GetCacheMem() { return m_cache.empty() ? nullptr : m_cache.data(); }
  BYTE* GetMaskMem() { return m_mask.empty() ? nullptr : m_mask.data(); }
  int GetCacheMemWH(int& width, int& height) const;
  const RECT& GetArea() const { return m_area; }
  int GetBytesPerPixel() const { return m_bpp; }
  // The colour at a zoomed point as 0x00BBGGRR (high bytes of a 6-byte
  // cache); 0 outside the area or without memory.
  int GetColor(const POINT* point, uint32_t* out) const;
  // Copies the part of `rect` (zoomed) that the area covers into `out`
  // (rows of rect width x 3 bytes); the rest of `out` is left as it is.
  void GetDispMem(const RECT* rect, BYTE* out) const;
  // The same for the mask memory (rows of rect width bytes).
  void GetDispMask(const RECT* rect, BYTE* out) const;
  // The content moved by `offset` (old position minus new): the area
  // follows, cached pixels move and the uncovered strips are requested.
  void Offset(POINT offset);
  void RefreshCache();
  void DirtyCache() { DirtyCacheMem(m_area); }
  // Fills the request's rectangle from the image; mode -1 picks the
  // resampling by zoom. 0 when the request or its source is unusable.
  int ResampleBuffer(_XVUpdateCache* request, int mode);

 protected:
  void ResizeCache(void* image, const RECT& area, int zoom, int type, HPALETTE palette);
  int ImplUpdateCache(_XVUpdateCache* request) { return ResampleBuffer(request, -1); }
  void ImplOffsetCacheMem(POINT offset);
  void ImplOffsetMaskMem(POINT offset);
  void DirtyCacheMem(const RECT& rect);
  void DirtyMaskMem(const RECT& rect);
  void ViewToImage(const RECT* rect, RECT* out) const;

  virtual int cbGetCacheMem(void* /*request*/) { return 1; }
  virtual int cbGetMaskMem(void* /*request*/) { return 1; }
  virtual int cbOffsetCacheMem(BYTE* /*memory*/, void* /*offset*/) { return 1; }
  virtual int cbOffsetMaskMem(BYTE* /*memory*/, void* /*offset*/) { return 1; }
  virtual int cbResizeCacheMem(void* /*area*/) { return 1; }

 private:
  _XVUpdateCache MakeRequest(const RECT& rect, bool mask);
  void OffsetCacheMem(POINT offset);
  void OffsetMaskMem(POINT offset);
  int CalcScrollDirtyRect(const POINT& offset, RECT strips[2]) const;

  int m_enabled = 0;
  std::vector<BYTE> m_cache;
  std::vector<BYTE> m_mask;
  int m_bufferType = 2;
  HPALETTE m_palette = nullptr;
  RECT m_area{0, 0, 0, 0};
  int m_bpp = 3;
  int m_zoom = 10000;
  void* m_image = nullptr;
  int m_originX = 0;
  int m_originY = 0;
};
