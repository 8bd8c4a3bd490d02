/*
 * Cuts a four-cornered region out of a page image: the corners become an 8-bit mask, and the page
 * is then copied through that mask onto a plain colour. ExtractRegionImage drives the two halves,
 * BuildPolygonMask and CopyThroughMask, and carries the mask between them in a SELECTIONINFO.
 * BuildPolygonMask can also combine a new outline with a mask that structure already holds. Pixels
 * are worked on in byte arrays, while results leave as buffer handles. Failures, including running
 * out of memory in either half, come back as FALSE.
 */
#include "scan/RegionExtraction.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "MaskRefine.h"
#include "scan/RowMerge.h"

namespace scan {
namespace {

constexpr BYTE kInside = 255;

// Owns a buffer handle until released.
class BufferHolder {
 public:
  BufferHolder() = default;
  explicit BufferHolder(HBUF32 b) : b_(b) {}
  ~BufferHolder() {
    if (b_) buf32Free(b_);
  }
  // Two holders of one handle would both free it, so copying is off.
  BufferHolder(const BufferHolder&) = delete;
  BufferHolder& operator=(const BufferHolder&) = delete;
  // Lets buf32Alloc write straight into the holder. A handle already held is not freed first, so
  // use this on an empty holder.
  HBUF32* Out() { return &b_; }
  HBUF32 Get() const { return b_; }
  HBUF32 Release() { return std::exchange(b_, nullptr); }

 private:
  HBUF32 b_ = nullptr;
};

// One byte per pixel, rows without padding, so the array can go to the buffer calls as it stands.
// At checks nothing: callers clamp the position or ask Inside first.
struct MaskPlane {
  int width = 0, height = 0;
  std::vector<BYTE> pixels;
  BYTE& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// A line between two points of the mask, end points included.
void DrawLine(MaskPlane& m, QUADPOINT a, QUADPOINT b, BYTE value) {
  int x = a.x, y = a.y;
  const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
  const int sx = b.x < a.x ? -1 : 1, sy = b.y < a.y ? -1 : 1;
  auto set = [&](int px, int py) {
    if (m.Inside(px, py)) m.At(px, py) = value;
  };
  // Steps along the longer axis and moves on the shorter one when the error term overflows. From
  // (0,0) to (4,2) the error starts at 2 and the pixels are (0,0), (1,1), (2,1), (3,2) and (4,2).
  // Points outside the mask are walked but not written. Two equal points skip both loops and leave
  // the single end pixel.
  if (dy < dx) {
    int error = dx / 2;
    for (int i = 0; i < dx; ++i) {
      set(x, y);
      error += dy;
      x += sx;
      if (error >= dx) y += sy, error -= dx;
    }
  } else if (dy > 0) {
    int error = dy / 2;
    for (int i = 0; i < dy; ++i) {
      set(x, y);
      error += dx;
      y += sy;
      if (error >= dy) x += sx, error -= dy;
    }
  }
  set(b.x, b.y);
}

// Every pixel whose centre lies inside the polygon (even-odd rule), row by
// row, each row's spans found afresh.
void FillInterior(MaskPlane& m, const std::vector<QUADPOINT>& pts) {
  std::vector<double> crossings;
  const size_t n = pts.size();
  for (int y = 0; y < m.height; ++y) {
    // Vertices have whole coordinates, so a scan line at half height never passes through one.
    const double cy = y + 0.5;
    crossings.clear();
    for (size_t i = 0; i + 1 < n; ++i) {
      const QUADPOINT a = pts[i], b = pts[i + 1];
      // Skips edges that do not cross the scan line, horizontal ones included, which also keeps
      // the division below from dividing by zero. The list must end on its first point: an open
      // outline could give an odd number of crossings.
      if ((a.y <= cy) == (b.y <= cy)) continue;
      crossings.push_back(a.x + (cy - a.y) * double(b.x - a.x) / double(b.y - a.y));
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
      // A pixel belongs to the span when its centre x + 0.5 lies between the two crossings.
      // Crossings at 2.0 and 5.0 give x0 = 2 and x1 = 4. The result is then cut to the mask's
      // width, as the polygon may reach outside it.
      const int x0 = std::max(0, static_cast<int>(std::ceil(crossings[i] - 0.5)));
      const int x1 = std::min(m.width - 1, static_cast<int>(std::floor(crossings[i + 1] - 0.5)));
      for (int x = x0; x <= x1; ++x) m.At(x, y) = kInside;
    }
  }
}

// Sets the output only when allocation and copy both succeeded; on failure the holder frees the
// half-made buffer.
bool StoreMask(const MaskPlane& m, HBUF32* out) {
  BufferHolder b;
  if (!buf32Alloc(b.Out(), 8, m.width, m.height, BUF32_KIND_PLAIN, nullptr)) return false;
  if (!buf32MergeMem(b.Get(), 0, 0, m.pixels.data(), m.width, m.height)) return false;
  *out = b.Release();
  return true;
}

bool LoadMask(HBUF32 mask, MaskPlane* m) {
  BUFINFO info{};
  // The pixel array has one byte per pixel, so a mask of another depth is refused before anything
  // is read into it.
  if (!buf32GetInfo(mask, &info) || info.bitsPerPixel != 8) return false;
  m->width = info.width, m->height = info.height;
  m->pixels.assign(static_cast<size_t>(m->width) * m->height, 0);
  return buf32GetMem(mask, 0, 0, m->width, m->height, m->pixels.data()) != 0;
}

void ExpandBitsToBytes(BYTE* dst, const BYTE* bits, int count) {
  // The leftmost pixel is the highest bit: pixel 9 is tested with 0x40 in byte 1.
  for (int i = 0; i < count; ++i) dst[i] = (bits[i / 8] & (0x80 >> (i % 8))) ? 255 : 0;
}

void PackBytesToBits(BYTE* dst, const BYTE* bytes, int count, int threshold) {
  // The loop only sets bits, so the row is cleared first; this also leaves the unused bits of the
  // last byte at 0.
  std::memset(dst, 0, (static_cast<size_t>(count) + 7) / 8);
  for (int i = 0; i < count; ++i)
    if (bytes[i] > threshold) dst[i / 8] |= static_cast<BYTE>(0x80 >> (i % 8));
}

}  // namespace

BOOL FillPixelRow(BYTE* row, const void* colour, int bytesPerPixel, int count) {
  // A pixel of more than 6 bytes is refused here, which makes CopyThroughMask fail for a page of
  // that size.
  if (!row || !colour || count <= 0 || bytesPerPixel < 1 || bytesPerPixel > 6) return FALSE;
  if (bytesPerPixel == 5) return TRUE;
  const size_t bpp = static_cast<size_t>(bytesPerPixel);
  for (int i = 0; i < count; ++i) std::memcpy(row + i * bpp, colour, bpp);
  return TRUE;
}

BOOL BuildPolygonMask(const POLYGONMASKPARAMS& p) {
  SELECTIONINFO* info = p.info;
  if (!info || !p.points || p.pointCount <= 0) return FALSE;
  const int width = p.right - p.left, height = p.bottom - p.top;
  if (width < 1 || height < 1) return FALSE;
  // With nothing selected yet there is nothing to combine with, so the requested mode is replaced.
  const LONG mode = info->kind == kSelectionEmpty ? kCombineNew : p.combineMode;
  try {
    std::vector<QUADPOINT> pts(p.points, p.points + p.pointCount);
    // From here the points count from the mask's own corner: with left = 10, a point at x = 14
    // becomes 4.
    for (QUADPOINT& q : pts) q.x -= p.left, q.y -= p.top;
    MaskPlane m;
    m.width = width, m.height = height;
    m.pixels.assign(static_cast<size_t>(width) * height, 0);
    if (width == 1 && height == 1) {
      m.pixels[0] = kInside;
    } else {
      // Marks the first point even when no line follows, so a single point or a run of equal
      // points still gives one pixel. The clamp is needed because At does not check its position.
      m.At(std::clamp<int>(pts[0].x, 0, width - 1), std::clamp<int>(pts[0].y, 0, height - 1)) = kInside;
      for (size_t i = 1; i < pts.size(); ++i)
        if (pts[i].x != pts[i - 1].x || pts[i].y != pts[i - 1].y) DrawLine(m, pts[i - 1], pts[i], kInside);
      if (p.fill) {
        // FillInterior takes edges from neighbouring points, so the closing edge has to be added
        // unless the outline already returns to its start.
        if (pts.front().x != pts.back().x || pts.front().y != pts.back().y) pts.push_back(pts.front());
        FillInterior(m, pts);
      }
    }
    refine::Mask plane{m.width, m.height, std::move(m.pixels)};
    RECT rect{p.left, p.top, p.right, p.bottom};
    LONG softness = info->softness;
    // The mask, its rectangle and the softness go in by pointer, so the size and place used below
    // are those that come back, not the ones computed above.
    if (!refine::Refine(p, mode, &plane, &rect, &softness)) return FALSE;
    MaskPlane done;
    done.width = plane.width, done.height = plane.height, done.pixels = std::move(plane.pixels);

    HBUF32 newMask = nullptr;
    if (mode != kCombineNew && info->mask) {
      MaskPlane old;
      if (!LoadMask(info->mask, &old)) return FALSE;
      // Both masks are redrawn into one new plane that covers the combined bounds. Offsets are
      // taken from that plane's corner: if the old mask starts at 10 and the combined bounds at 5,
      // it is drawn at 5.
      RECT bounds = info->bounds;
      if (!refine::CombineBounds(*info, rect, mode, &bounds)) return FALSE;
      refine::Mask merged{static_cast<int>(bounds.right - bounds.left), static_cast<int>(bounds.bottom - bounds.top), {}};
      if (merged.width < 1 || merged.height < 1) return FALSE;
      merged.pixels.assign(static_cast<size_t>(merged.width) * merged.height, 0);
      refine::Mask oldPlane{old.width, old.height, std::move(old.pixels)};
      refine::Mask newPlane{done.width, done.height, std::move(done.pixels)};
      // The old mask has to go into the zeroed plane first, because the step chosen by the mode
      // below works on what is already there.
      refine::Combine(&merged, oldPlane, info->bounds.left - bounds.left, info->bounds.top - bounds.top, 4);
      if (mode == kCombineAdd)
        refine::Combine(&merged, newPlane, rect.left - bounds.left, rect.top - bounds.top, 1);
      else if (mode == kCombineSubtract)
        refine::Combine(&merged, newPlane, rect.left - bounds.left, rect.top - bounds.top, 2);
      else
        refine::Combine(&merged, newPlane, rect.left - bounds.left, rect.top - bounds.top, 3);
      done.width = merged.width, done.height = merged.height, done.pixels = std::move(merged.pixels);
      rect = bounds;
    }
    // The selection is changed only after the new mask is stored, so a failure up to here leaves
    // the old mask and its bounds as they were.
    if (!StoreMask(done, &newMask)) return FALSE;
    // When a new selection replaces the old one and freePrevious is not set, the old handle is not
    // freed here, though the structure stops pointing to it.
    if ((p.freePrevious || mode != kCombineNew) && info->mask) buf32Free(info->mask);
    info->mask = newMask;
    info->kind = kSelectionPolygon;
    // A negative feather radius counts as 0, so it cannot lower the softness.
    info->softness = std::max(softness, std::max<LONG>(p.featherRadius, 0));
    info->bounds = rect;
    info->left = rect.left, info->top = rect.top;
    info->width = rect.right - rect.left, info->height = rect.bottom - rect.top;
    return TRUE;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}

BOOL CopyThroughMask(HBUF32 page, HBUF32 mask, const void* colour, int x, int y, HBUF32* out) {
  if (!out) return FALSE;
  *out = nullptr;
  BUFINFO pageInfo{}, maskInfo{};
  if (!colour || !buf32GetInfo(page, &pageInfo) || !buf32GetInfo(mask, &maskInfo) || maskInfo.bitsPerPixel != 8)
    return FALSE;
  const bool bits = pageInfo.bitsPerPixel == 1;
  const int bpp = bits ? 1 : static_cast<int>(pageInfo.bytesPerPixel);
  if (bpp < 1) return FALSE;
  // A mask that starts left of or above the page loses that part. With x = -3 and a mask 10 wide
  // on a page of 100, dx0 is 3 and the width 7: page column 0 pairs with mask column 3.
  const int dx0 = x < 0 ? -x : 0, dy0 = y < 0 ? -y : 0;
  const int width = std::min(x + maskInfo.width, pageInfo.width) - std::max(x, 0);
  const int height = std::min(y + maskInfo.height, pageInfo.height) - std::max(y, 0);
  // The mask lies wholly off the page.
  if (width < 1 || height < 1) return FALSE;
  try {
    BufferHolder result;
    if (!buf32Alloc(result.Out(), static_cast<int>(pageInfo.bitsPerPixel), width, height, BUF32_KIND_PLAIN, nullptr))
      return FALSE;
    // A 1-bit page is handled as one byte per pixel, 0 or 255, so that the same merge serves it.
    std::vector<BYTE> pageRow(static_cast<size_t>(width) * bpp), fillRow(pageRow.size()), maskRow(width);
    std::vector<BYTE> bitRow((static_cast<size_t>(width) + 7) / 8);
    BYTE fillColour[8] = {};
    std::memcpy(fillColour, colour, static_cast<size_t>(std::min(bpp, 8)));
    if (bits) fillColour[0] = static_cast<const BYTE*>(colour)[0];
    const int px = std::max(x, 0);
    for (int row = 0; row < height; ++row) {
      const int py = std::max(y, 0) + row;
      if (bits) {
        if (!buf32GetMem(page, px, py, width, 1, bitRow.data())) return FALSE;
        ExpandBitsToBytes(pageRow.data(), bitRow.data(), width);
      } else if (!buf32GetMem(page, px, py, width, 1, pageRow.data())) {
        return FALSE;
      }
      if (!buf32GetMem(mask, dx0, dy0 + row, width, 1, maskRow.data())) return FALSE;
      // The merge writes its result over the colour, so the row has to be filled again for each
      // line.
      if (!FillPixelRow(fillRow.data(), fillColour, bpp, width)) return FALSE;
      // The filled row is background and destination in one, and opacity 0 means full strength.
      // Mask 255 gives the page's pixel, 0 leaves the colour, and values between mix the two.
      if (!MergeRowThroughMask(fillRow.data(), fillRow.data(), maskRow.data(), pageRow.data(), bpp, width,
                               kMergeNormal, 0))
        return FALSE;
      if (bits) {
        // Mixed values at the mask's soft edge become black or white again: 129 sets the bit, 128
        // does not.
        PackBytesToBits(bitRow.data(), fillRow.data(), width, 128);
        if (!buf32MergeMem(result.Get(), 0, row, bitRow.data(), width, 1)) return FALSE;
      } else if (!buf32MergeMem(result.Get(), 0, row, fillRow.data(), width, 1)) {
        return FALSE;
      }
    }
    *out = result.Release();
    return TRUE;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}

BOOL ExtractRegionImage(HBUF32 page, const void* colour, const PHOTOQUAD* corners, HBUF32* out) {
  if (!page || !corners || !out) return FALSE;
  int w = 0, h = 0;
  if (!buf32GetWHU(page, &w, &h, nullptr)) return FALSE;
  // The extremes start at the opposite page edges, so the first corner on the page replaces them.
  LONG left = w, top = h, maxX = 0, maxY = 0;
  for (const QUADPOINT& c : corners->corner)
    left = std::min(left, c.x), top = std::min(top, c.y), maxX = std::max(maxX, c.x), maxY = std::max(maxY, c.y);
  QUADPOINT start{};
  for (const QUADPOINT& c : corners->corner)
    if (c.x == maxX) {
      start = c;
      break;
    }
  // The first corner is repeated at the end, which closes the outline.
  const QUADPOINT points[5] = {corners->corner[0], corners->corner[1], corners->corner[2], corners->corner[3],
                               corners->corner[0]};
  SELECTIONINFO info{};
  POLYGONMASKPARAMS params{};
  params.info = &info;
  params.points = points;
  params.pointCount = 5;
  // Right and bottom are exclusive, hence the + 1: corners from 10 to 20 need a mask 11 wide.
  params.left = left, params.top = top, params.right = maxX + 1, params.bottom = maxY + 1;
  params.startX = start.x, params.startY = start.y;
  params.fill = 1;
  BOOL ok = BuildPolygonMask(params);
  if (ok) ok = CopyThroughMask(page, info.mask, colour, info.left, info.top, out);
  // The mask is needed only for the copy and is freed whether that worked or not. The image in
  // *out belongs to the caller.
  if (info.mask) buf32Free(info.mask);
  return ok;
}

}  // namespace scan
