// CBuf: resizing, cropping, intensity statistics and straight lines.

#include <algorithm>
#include <cmath>

#include "Bufwrap/CBuf.h"
#include "FitSize.h"
#include "k32Base/k32Image.h"

namespace {

// Resampling method of the buffer library for a method of these members:
// 1, 2 and 4 keep their meaning there; any other value averages areas.
int ResampleMethod(int method) {
  switch (method) {
    case K32_RESAMPLE_BILINEAR:
    case K32_RESAMPLE_AREA:
    case K32_RESAMPLE_BICUBIC:
      return method;
    default:
      return K32_RESAMPLE_AREA;
  }
}

constexpr double kThird = 0.3333333333333333;
// atan2 yields values from -pi to pi, so this marker cannot be mistaken for a real hue.
constexpr double kHueNone = 32767.0;
const double kSqrt2 = std::sqrt(2.0);
const double kSqrt6 = std::sqrt(6.0);

double Intensity(const BYTE* p) { return (p[0] + p[1] + p[2]) * kThird; }

BYTE StoreChannel(double v) {
  if (v >= 255) return 255;
  if (v <= 0) return 0;
  return static_cast<BYTE>(static_cast<int>(v + 0.5));
}

// Scales the intensity of one pixel, keeping hue and saturation.
void ScaleIntensity(BYTE* p, double factor) {
  // Only the grey level i is scaled; x and y hold the colour as differences between channels and
  // go through unscaled.
  const double i = Intensity(p) * factor;
  const double x = (p[1] - p[2]) / kSqrt2;
  const double y = (2.0 * p[0] - p[1] - p[2]) / kSqrt6;
  double a = 0, b = 0;
  const double hue = (x == 0 && y == 0) ? kHueNone : std::atan2(y, x);
  if (hue != kHueNone) {
    const double saturation = std::sqrt(x * x + y * y);
    b = std::sin(hue) * saturation;
    a = std::cos(hue) * saturation;
  }
  // Undoes the x/y projection around the new grey level, so the three channels move by the same
  // amount. For (120, 90, 60) and factor 1.2 the mean goes from 90 to 108, bb and e both come to
  // 15, and the result is (138, 108, 78). A channel that StoreChannel clamps no longer keeps its
  // distance from the others.
  const double bb = b / kSqrt6;
  const double e = a / kSqrt2;
  p[0] = StoreChannel(i + 2 * bb);
  p[1] = StoreChannel(i + e - bb);
  p[2] = StoreChannel(i - (bb + e));
}

}  // namespace

int CBuf::Resize(int width, int height, CBuf* dst, int method, int option) {
  (void)option;
  if (!dst) return 0;
  BUFINFO info{};
  if (!GetInfo(&info)) return 0;
  // A picture of one colour needs no resampling: it is allocated anew at the target size with the
  // same depth and colour.
  if (info.oneColor) return ResizeOneColor(width, height, dst);
  const int size[2] = {width, height};
  if (width > 0 && height > 0 &&
      k32BufferResampleEx(size, m_hBuf, &dst->m_hBuf, nullptr, nullptr, ResampleMethod(method)))
    return 1;
  // A size that is not positive also ends here, so after a failed resampling dst holds no old
  // picture that could pass for the result.
  if (dst->IsValid()) dst->Free();
  return 0;
}

int CBuf::Resize(int width, int height, int method, int option) {
  (void)option;
  BUFINFO info{};
  if (!GetInfo(&info)) return 0;
  if (info.oneColor) return ResizeOneColor(width, height);
  const int size[2] = {width, height};
  // The result goes to a local handle first, so the current picture is freed only once its
  // replacement exists and survives a failure.
  HBUF32 result = nullptr;
  if (width > 0 && height > 0 &&
      k32BufferResampleEx(size, m_hBuf, &result, nullptr, nullptr, ResampleMethod(method))) {
    Free();
    m_hBuf = result;
    return 1;
  }
  if (result) buf32Free(result);
  return 0;
}

// dst is freed before this buffer's info is read, so it has to be a different object.
int CBuf::ResizeOneColor(int width, int height, CBuf* dst) {
  if (!m_hBuf || !dst) return 0;
  if (dst->IsValid()) dst->Free();
  BUFINFO info{};
  if (!GetInfo(&info) || !info.oneColor) return 0;
  if (dst->AllocOneColor(static_cast<int>(info.bitsPerPixel), width, height, info.color))
    return dst->IsValid() != 0;
  if (dst->IsValid()) dst->Free();
  return 0;
}

int CBuf::ResizeOneColor(int width, int height) {
  if (!m_hBuf) return 0;
  CBuf made;
  if (!ResizeOneColor(width, height, &made) || !made.IsValid()) return 0;
  Free();
  m_hBuf = made.m_hBuf;
  // The handle now belongs to this object; made is detached so that the buffer does not have two
  // owners.
  made = nullptr;
  return 1;
}

int CBuf::ResizeFit(int maxWidth, int maxHeight, int method, int option) {
  int w = 0, h = 0;
  if (!GetWHU(&w, &h, nullptr)) return 0;
  const SIZE fit = bufwrap::FitSize(w, h, maxWidth, maxHeight);
  return Resize(fit.cx, fit.cy, method, option);
}

int CBuf::ResizeFit(int maxWidth, int maxHeight, CBuf* dst, int method, int option) {
  int w = 0, h = 0;
  if (!GetWHU(&w, &h, nullptr)) return 0;
  const SIZE fit = bufwrap::FitSize(w, h, maxWidth, maxHeight);
  return Resize(fit.cx, fit.cy, dst, method, option);
}

int CBuf::Crop(RECT rect) {
  // An empty or inverted rectangle, like a missing buffer, counts as nothing to do: it returns 1
  // and changes nothing. A proper rectangle that lies wholly outside the picture returns 0 further
  // down.
  if (!m_hBuf || rect.right - rect.left <= 0 || rect.bottom - rect.top <= 0) return 1;
  int w = 0, h = 0;
  if (!GetWHU(&w, &h, nullptr)) return 0;
  // The rectangle is cut to the picture before copying. On a 100 x 80 buffer, left -10, top 20,
  // right 50, bottom 200 becomes 0, 20, 50, 80, which gives a 50 x 60 result.
  const LONG left = std::max<LONG>(0, rect.left);
  const LONG top = std::max<LONG>(0, rect.top);
  const LONG right = std::min<LONG>(w, rect.right);
  const LONG bottom = std::min<LONG>(h, rect.bottom);
  if (right <= left || bottom <= top) return 0;
  HBUF32 made = nullptr;
  if (!buf32GetBuf(m_hBuf, left, top, right - left, bottom - top, &made)) return 0;
  buf32Free(m_hBuf);
  m_hBuf = made;
  return 1;
}

int CBuf::GetIntensityAverage(double* average) {
  int w = 0, h = 0;
  // Without a buffer the size query is skipped, and the block form stores 0 in the average and
  // returns 0.
  if (m_hBuf && !GetWHU(&w, &h, nullptr)) return 0;
  return GetBlockIntensityAverage(average, RECT{0, 0, w, h});
}

int CBuf::GetBlockIntensityAverage(double* average, RECT block) {
  if (!m_hBuf) {
    if (average) *average = 0.0;
    return 0;
  }
  BUFINFO info{};
  if (!GetInfo(&info)) return 0;
  if (!Lock(BUF32_LOCK_READWRITE, nullptr)) return 0;
  double sum = 0;
  double count = 0;
  bool whole = true;
  for (int cell = 0; cell < static_cast<int>(info.cells); ++cell) {
    BYTE* data = nullptr;
    CELLINFO c{};
    if (!CellLock(cell, &data, &c)) {
      whole = false;
      break;
    }
    // Cells are placed in picture coordinates, so the block is intersected with each cell in those
    // coordinates, and cells it misses add nothing.
    const LONG left = std::max(block.left, c.left);
    const LONG top = std::max(block.top, c.top);
    const LONG right = std::min(block.right, c.left + c.width);
    const LONG bottom = std::min(block.bottom, c.top + c.height);
    if (right > left && bottom > top) {
      if (info.bytesPerPixel == 3) {
        // Back to coordinates within the cell: with a cell that starts at column 256 and a block
        // that starts at 300, reading begins 44 pixel steps into the row.
        const BYTE* row = data + ptrdiff_t(left - c.left) * c.pixelStep + ptrdiff_t(top - c.top) * c.lineStep;
        for (LONG y = top; y < bottom; ++y, row += c.lineStep) {
          const BYTE* p = row;
          for (LONG x = left; x < right; ++x, p += c.pixelStep) sum += Intensity(p);
        }
      }
      count += double(right - left) * double(bottom - top);
    }
    CellUnlock(cell);
  }
  Unlock();
  // A block that touches no pixel gives 0 instead of dividing by zero. When a cell could not be
  // locked, the average covers the cells before it and the return value is 0.
  if (average) *average = count > 0 ? sum / count : 0.0;
  return whole ? 1 : 0;
}

int CBuf::AdjustGlobalIntensity(double factor) {
  if (!m_hBuf) return 0;
  if (factor == 1.0) return 1;
  BUFINFO info{};
  if (!GetInfo(&info)) return 0;
  if (!Lock(BUF32_LOCK_READWRITE, nullptr)) return 0;
  for (int cell = 0; cell < static_cast<int>(info.cells); ++cell) {
    BYTE* data = nullptr;
    CELLINFO c{};
    // Cells before the failing one have already been scaled and stay so.
    if (!CellLock(cell, &data, &c)) {
      Unlock();
      return 0;
    }
    if (info.bytesPerPixel == 3)
      for (DWORD i = 0; i < c.pixels; ++i) ScaleIntensity(data + size_t(i) * 3, factor);
    CellUnlock(cell);
  }
  Unlock();
  return 1;
}

// Draws horizontal or vertical lines on 24-bit buffers, both end points included and in either
// order. Slanted lines and lines whose two ends coincide are ignored.
void CBuf::_DrawHVLine(int x1, int y1, int x2, int y2, DWORD colour) {
  if (!m_hBuf || (x1 == x2 && y1 == y2)) return;
  if (x1 != x2 && y1 != y2) return;
  int w = 0, h = 0, bytes = 0;
  if (!GetWHU(&w, &h, &bytes) || bytes != 3) return;
  if (!Lock(BUF32_LOCK_ADDRESSABLE, nullptr)) return;
  // The line is clipped to the buffer: points outside it are skipped.
  const int xa = std::max(0, std::min(x1, x2)), xb = std::min(w - 1, std::max(x1, x2));
  // A line wholly outside the buffer leaves a start beyond its end, so the loops do not run. From
  // x = -5 to 4, the columns 0 to 4 are drawn.
  const int ya = std::max(0, std::min(y1, y2)), yb = std::min(h - 1, std::max(y1, y2));
  const BYTE rgb[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
  for (int y = ya; y <= yb; ++y)
    for (int x = xa; x <= xb; ++x) {
      BYTE* p = PointAddr(x, y);
      if (p) std::copy(rgb, rgb + 3, p);
    }
  Unlock();
}
