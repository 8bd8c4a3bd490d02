/*
 * Holds the visible part of an image already scaled to the current zoom, with a mask of one byte a
 * pixel beside it, so that painting and scrolling can work from memory. Rectangles are in zoomed
 * pixels, and a zoom of 10000 means 1:1. Create sizes both memories and asks for their contents,
 * Offset shifts them and refills the uncovered colour strips, and the GetDisp methods and GetColor
 * read them back. The cb callbacks stand between each request and the default work, and their
 * result decides whether most of that work runs. While m_enabled is 0 these steps do nothing.
 */
#include "k32xView/CxCache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "XvPixels.h"
#include "k32Base/k32Base.h"

namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Rectangles that do not overlap give an inverted result, which IsEmpty reports as empty.
RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

}  // namespace

void CxCache::Create(void* image, int bytesPerPixel, RECT area, int zoom, int bufferType,
                     HPALETTE palette, int originX, int originY) {
  m_originX = originX;
  m_originY = originY;
  m_bpp = bytesPerPixel;
  m_image = image;
  m_area = area;
  // ViewToImage divides by m_zoom, so it must not be 0.
  m_zoom = std::max(zoom, 1);
  m_bufferType = bufferType;
  m_palette = palette;
  m_enabled = 1;
  // One spare row and column.
  const size_t w = static_cast<size_t>(std::max(0, Width(area))) + 1;
  const size_t h = static_cast<size_t>(std::max(0, Height(area))) + 1;
  // Rows are still addressed with the width of m_area, so the spare row and column are slack at
  // the end: an area of 100 x 50 uses 5000 pixels of 5151.
  m_cache.assign(w * h * static_cast<size_t>(m_bpp), 0);
  m_mask.assign(w * h, 0);
  // The requests read the fields set above and need m_enabled on, so they come last.
  DirtyCacheMem(m_area);
  DirtyMaskMem(m_area);
}

int CxCache::GetCacheMemWH(int& width, int& height) const {
  width = Width(m_area);
  height = Height(m_area);
  return 1;
}

// Only type 8192 is held with 6 bytes a pixel; every other type is held with 3 and recorded as
// type 2. The callback gets a copy of the area, so it cannot change the size, but a result of 0
// keeps the old memories.
void CxCache::ResizeCache(void* image, const RECT& area, int zoom, int type, HPALETTE palette) {
  if (!m_enabled) return;
  const int bpp = type == 8192 ? 6 : 3;
  m_bufferType = type == 8192 ? 8192 : 2;
  RECT copy = area;
  if (cbResizeCacheMem(&copy)) Create(image, bpp, area, zoom, m_bufferType, palette, m_originX, m_originY);
}

void CxCache::ViewToImage(const RECT* rect, RECT* out) const {
  if (IsEmpty(*rect)) {
    *out = RECT{0, 0, 0, 0};
    return;
  }
  // The last pixel is mapped and 1 added, so that the source covers every image pixel the view
  // touches. At zoom 20000 the columns 3 to 6 give 1 to 3; at 5000 the columns 0 to 10 give 0 to
  // 19.
  const int64_t z = m_zoom;
  *out = RECT{static_cast<LONG>(rect->left * 10000LL / z), static_cast<LONG>(rect->top * 10000LL / z),
              static_cast<LONG>((rect->right - 1) * 10000LL / z + 1),
              static_cast<LONG>((rect->bottom - 1) * 10000LL / z + 1)};
}

_XVUpdateCache CxCache::MakeRequest(const RECT& rect, bool mask) {
  _XVUpdateCache r{};
  // The request points into the vectors themselves, so it must not be kept beyond the next Create,
  // which may reallocate them.
  r.data = mask ? GetMaskMem() : GetCacheMem();
  r.zoom = m_zoom;
  r.bytesPerPixel = mask ? 1 : m_bpp;
  r.stride = Width(m_area) * r.bytesPerPixel;
  r.dest = rect;
  ViewToImage(&rect, &r.source);
  r.areaLeft = m_area.left;
  r.areaTop = m_area.top;
  return r;
}

// The callback may fill the memory itself and return 0; any other result runs the default update.
void CxCache::DirtyCacheMem(const RECT& rect) {
  _XVUpdateCache request = MakeRequest(rect, false);
  if (m_enabled && cbGetCacheMem(&request)) ImplUpdateCache(&request);
}

void CxCache::DirtyMaskMem(const RECT& rect) {
  _XVUpdateCache request = MakeRequest(rect, true);
  if (m_enabled) cbGetMaskMem(&request);
}

// Reads the source block, converts it to the pixel size of the request and scales it into place.
// Returns 0 for a bad request or a failed read or conversion, but 1 when there is nothing to draw
// or the result would not fit.
int CxCache::ResampleBuffer(_XVUpdateCache* request, int mode) {
  if (!request || !request->data) return 0;
  RECT src = request->source;
  if (src.left < 0 || src.top < 0 || Width(src) < 0 || Height(src) < 0) return 0;
  auto* image = static_cast<HBUF32>(m_image);
  int iw = 0, ih = 0, ibpp = 0;
  if (!buf32CheckValid(image) || !buf32GetWHU(image, &iw, &ih, &ibpp)) return 0;
  const int sw = Width(src), sh = Height(src);
  const int dw = Width(request->dest), dh = Height(request->dest);
  if (sw == 0 || sh == 0 || dw <= 0 || dh <= 0) return 1;
  const int dbpp = request->bytesPerPixel;
  if (ibpp <= 0) return 0;  // one bit a pixel is not cached
  // The origin shifts only the place read in the buffer. It is taken off again for Resample, which
  // has to match source and destination in the same coordinates.
  src.left += m_originX;
  src.top += m_originY;
  std::vector<BYTE> block(static_cast<size_t>(sw) * static_cast<size_t>(sh) * static_cast<size_t>(ibpp), 0);
  const BYTE border[8] = {};
  if (!buf32GetMemWithBC(image, src.left, src.top, sw, sh, block.data(), border)) return 0;
  if (ibpp != dbpp) {
    std::vector<BYTE> converted(static_cast<size_t>(sw) * static_cast<size_t>(sh) * static_cast<size_t>(dbpp));
    const HPALETTE palette = m_bufferType == 64 ? nullptr : m_palette;
    if (!xv::Convert(block.data(), ibpp, converted.data(), dbpp, static_cast<size_t>(sw) * static_cast<size_t>(sh), palette))
      return 0;
    block.swap(converted);
  }
  // Mode -1 chooses by zoom: smooth when shrinking, nearest at 10000 and above.
  if (mode == -1) mode = request->zoom < 10000 ? xv::kResampleSmooth : xv::kResampleNearest;
  // Place the result where the request's rectangle lies in the memory; the
  // copy is refused when it would not fit.
  const int ox = request->dest.left - request->areaLeft;
  const int oy = request->dest.top - request->areaTop;
  // With a stride of 300 and 3 bytes a pixel, 20 columns starting at 90 would need 330 bytes and
  // would run into the next row.
  if (ox < 0 || oy < 0 || request->stride <= 0 || (ox + dw) * dbpp > request->stride) return 1;
  if (request->data == GetCacheMem() || request->data == GetMaskMem()) {
    const size_t capacity = request->data == GetCacheMem() ? m_cache.size() : m_mask.size();
    if (static_cast<size_t>(oy + dh) * static_cast<size_t>(request->stride) > capacity) return 1;
  }
  xv::Resample(request->data + static_cast<ptrdiff_t>(oy) * request->stride + static_cast<ptrdiff_t>(ox) * dbpp,
               request->stride, request->dest.left, request->dest.top, dw, dh, block.data(),
               sw * dbpp, src.left - m_originX, src.top - m_originY, sw, sh, request->zoom, dbpp, mode);
  return 1;
}

// Expects m_area to be moved already. A positive offset uncovers the top or left edge, a negative
// one the bottom or right. The strips are clipped to the area, so a jump longer than the view
// gives the whole area; on a diagonal move they overlap in one corner.
int CxCache::CalcScrollDirtyRect(const POINT& offset, RECT strips[2]) const {
  int n = 0;
  const RECT& a = m_area;
  if (offset.y != 0) {
    const int dy = std::abs(offset.y);
    RECT r = offset.y > 0 ? RECT{a.left, a.top, a.right, a.top + dy}
                          : RECT{a.left, a.bottom - dy, a.right, a.bottom};
    r = Intersect(r, a);
    if (!IsEmpty(r)) strips[n++] = r;
  }
  if (offset.x != 0) {
    const int dx = std::abs(offset.x);
    RECT r = offset.x > 0 ? RECT{a.left, a.top, a.left + dx, a.bottom}
                          : RECT{a.right - dx, a.top, a.right, a.bottom};
    r.left = std::max<LONG>(r.left, 0);
    r = Intersect(r, a);
    if (!IsEmpty(r)) strips[n++] = r;
  }
  return n;
}

namespace {

// Moves the pixels of a w x h memory by (dx, dy) in place.
void MoveBlock(BYTE* mem, int w, int h, int bpp, int dx, int dy) {
  // A shift of a whole width or height leaves nothing to keep, and the dirty strips then cover the
  // area.
  if (!mem || std::abs(dx) >= w || std::abs(dy) >= h) return;
  const size_t stride = static_cast<size_t>(w) * static_cast<size_t>(bpp);
  const int cols = w - std::abs(dx);
  const int srcX = dx > 0 ? 0 : -dx;
  const int dstX = dx > 0 ? dx : 0;
  auto moveRow = [&](int fromRow, int toRow) {
    std::memmove(mem + static_cast<size_t>(toRow) * stride + static_cast<size_t>(dstX) * static_cast<size_t>(bpp),
                 mem + static_cast<size_t>(fromRow) * stride + static_cast<size_t>(srcX) * static_cast<size_t>(bpp),
                 static_cast<size_t>(cols) * static_cast<size_t>(bpp));
  };
  // Rows are taken in the order that reads each one before it is overwritten. With 5 rows and dy
  // 2, row 4 takes row 2, then 3 takes 1 and 2 takes 0. The memmove covers overlap inside a row
  // when dy is 0.
  if (dy > 0) {
    for (int y = h - 1; y >= dy; --y) moveRow(y - dy, y);
  } else {
    for (int y = 0; y < h + dy; ++y) moveRow(y - dy, y);
  }
}

}  // namespace

void CxCache::ImplOffsetCacheMem(POINT offset) {
  MoveBlock(GetCacheMem(), Width(m_area), Height(m_area), m_bpp, offset.x, offset.y);
}

void CxCache::ImplOffsetMaskMem(POINT offset) {
  MoveBlock(GetMaskMem(), Width(m_area), Height(m_area), 1, offset.x, offset.y);
}

// The callback gets the address of the local offset, so a change it makes there is used by the
// move that follows.
void CxCache::OffsetCacheMem(POINT offset) {
  if (m_enabled && cbOffsetCacheMem(GetCacheMem(), &offset)) ImplOffsetCacheMem(offset);
}

void CxCache::OffsetMaskMem(POINT offset) {
  if (m_enabled && cbOffsetMaskMem(GetMaskMem(), &offset)) ImplOffsetMaskMem(offset);
}

void CxCache::Offset(POINT offset) {
  // The area moves against the offset: when the picture shifts down by 10, the view starts 10 rows
  // higher. This has to precede CalcScrollDirtyRect, which takes its strips from the new area.
  m_area.left -= offset.x;
  m_area.right -= offset.x;
  m_area.top -= offset.y;
  m_area.bottom -= offset.y;
  RECT strips[2];
  const int n = CalcScrollDirtyRect(offset, strips);
  if (n == 0) return;
  OffsetCacheMem(offset);
  OffsetMaskMem(offset);
  for (int i = 0; i < n; ++i) DirtyCacheMem(strips[i]);
}

// A zero offset moves no pixels; the calls serve to run the two offset callbacks.
void CxCache::RefreshCache() {
  OffsetCacheMem(POINT{0, 0});
  OffsetMaskMem(POINT{0, 0});
}

namespace {

// The part of `rect` inside `area`, relative to the area; false when none.
bool Covered(const RECT& rect, const RECT& area, RECT& part) {
  part = RECT{std::max<LONG>(rect.left - area.left, 0), std::max<LONG>(rect.top - area.top, 0),
              std::min<LONG>(rect.right - area.left, Width(area)),
              std::min<LONG>(rect.bottom - area.top, Height(area))};
  return !IsEmpty(part);
}

}  // namespace

// Writes packed rows of 3 bytes a pixel, as wide as `rect`. Pixels outside the cached area are
// left as the caller had them.
void CxCache::GetDispMem(const RECT* rect, BYTE* out) const {
  if (!m_enabled || m_cache.empty() || !rect || !out || IsEmpty(*rect)) return;
  RECT part;
  if (!Covered(*rect, m_area, part)) return;
  const int aw = Width(m_area);
  const int rw = Width(*rect);
  // Where the covered part starts in the output: with the area at 100 and `rect` at 90, the first
  // 10 columns are skipped.
  const int ox = part.left + m_area.left - rect->left;
  const int oy = part.top + m_area.top - rect->top;
  const int cols = Width(part);
  for (int y = part.top; y < part.bottom; ++y) {
    const BYTE* s = m_cache.data() + (static_cast<size_t>(y) * static_cast<size_t>(aw) + static_cast<size_t>(part.left)) * static_cast<size_t>(m_bpp);
    BYTE* d = out + (static_cast<size_t>(y - part.top + oy) * static_cast<size_t>(rw) + static_cast<size_t>(ox)) * 3;
    if (m_bpp == 3) {
      std::memcpy(d, s, static_cast<size_t>(cols) * 3);
    } else {
      xv::Convert(s, m_bpp, d, 3, static_cast<size_t>(cols), nullptr);
    }
  }
}

// Works like GetDispMem with one byte a pixel, so the caller should fill `out` with a default
// first.
void CxCache::GetDispMask(const RECT* rect, BYTE* out) const {
  if (!m_enabled || m_mask.empty() || !rect || !out || IsEmpty(*rect)) return;
  RECT part;
  if (!Covered(*rect, m_area, part)) return;
  const int aw = Width(m_area);
  const int rw = Width(*rect);
  const int ox = part.left + m_area.left - rect->left;
  const int oy = part.top + m_area.top - rect->top;
  for (int y = part.top; y < part.bottom; ++y)
    std::memcpy(out + static_cast<size_t>(y - part.top + oy) * static_cast<size_t>(rw) + static_cast<size_t>(ox),
                m_mask.data() + static_cast<size_t>(y) * static_cast<size_t>(aw) + static_cast<size_t>(part.left),
                static_cast<size_t>(Width(part)));
}

// Takes a point in zoomed pixels and returns 0 outside the area. The first colour byte goes
// lowest: bytes 1, 2, 3 give 0x030201.
int CxCache::GetColor(const POINT* point, uint32_t* out) const {
  if (!m_enabled || m_cache.empty() || !point || !out) return 0;
  const int x = point->x - m_area.left, y = point->y - m_area.top;
  if (x < 0 || x >= Width(m_area) || y < 0 || y >= Height(m_area)) return 0;
  const BYTE* p = m_cache.data() + (static_cast<size_t>(y) * static_cast<size_t>(Width(m_area)) + static_cast<size_t>(x)) * static_cast<size_t>(m_bpp);
  BYTE c[3];
  xv::Convert(p, m_bpp, c, 3, 1, nullptr);
  *out = static_cast<uint32_t>(c[0]) | (static_cast<uint32_t>(c[1]) << 8) | (static_cast<uint32_t>(c[2]) << 16);
  return 1;
}
