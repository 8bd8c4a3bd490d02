#include "warp/WarpDriver.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <new>
#include <utility>

#include "StageProgress.h"
#include "k32Base/k32Image.h"
#include "warp/GridLines.h"
#include "warp/MeshWarp.h"
#include "warp/SphericalFit.h"
#include "warp/TrapezoidFit.h"

namespace {

// The normalised grid of the lens model.
constexpr double kGrid = 200.0;
// The largest canvas accepted: a side of 2^20 pixels, and 16 times the
// source's pixels. The plug-in's settings grow a picture by well under 3
// times; settings far outside them would ask for more memory than the
// machine has, and memory promised but not there is not refused by the
// allocator, it ends the program when touched. Such a job is refused as out
// of memory instead.
constexpr double kMaxCanvasSide = 1 << 20;
constexpr double kMaxCanvasGrowth = 16;

using Map = std::unique_ptr<double[]>;

Map NewMap(size_t count) {
  try {
    return std::make_unique_for_overwrite<double[]>(count);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

long long Nearest(double x) { return (long long)std::trunc(x + 0.5); }

// Frees a buffer handle when it goes out of scope, unless released.
class OwnedBuffer {
 public:
  OwnedBuffer() = default;
  ~OwnedBuffer() { Reset(); }
  OwnedBuffer(const OwnedBuffer&) = delete;
  OwnedBuffer& operator=(const OwnedBuffer&) = delete;
  HBUF32* Out() {
    Reset();
    return &m_buffer;
  }
  HBUF32 Get() const { return m_buffer; }
  HBUF32 Release() { return std::exchange(m_buffer, nullptr); }
  void Reset() {
    if (m_buffer) buf32Free(m_buffer);
    m_buffer = nullptr;
  }

 private:
  HBUF32 m_buffer = nullptr;
};

struct Extents {
  double left, right, top, bottom;
};

// The least target column of the first column, the greatest of the last,
// the least target row of the first row and the greatest of the last.
Extents BorderExtents(const double* X, const double* Y, int w, int h) {
  Extents e{DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX};
  for (int i = 0; i < h; ++i) {
    e.left = std::min(e.left, X[size_t(i) * size_t(w)]);
    e.right = std::max(e.right, X[size_t(i) * size_t(w) + size_t(w - 1)]);
  }
  const double* lastRow = Y + size_t(h - 1) * size_t(w);
  for (int j = 0; j < w; ++j) {
    e.top = std::min(e.top, Y[j]);
    e.bottom = std::max(e.bottom, lastRow[j]);
  }
  return e;
}

bool Finite(const Extents& e) {
  return std::isfinite(e.left) && std::isfinite(e.right) && std::isfinite(e.top) &&
         std::isfinite(e.bottom);
}

// The largest axis-aligned rectangle inside the corrected outline, found
// from the four image borders.
Extents CoveredRectangle(const double* X, const double* Y, int w, int h) {
  const size_t W = size_t(w);
  const double* X0 = X;
  const double* Y0 = Y;
  const double* Xn = X + size_t(h - 1) * W;
  const double* Yn = Y + size_t(h - 1) * W;
  double A = -DBL_MAX, B = DBL_MAX;
  for (int i = 0; i < h; ++i) {
    A = std::max(A, X[size_t(i) * W]);
    B = std::min(B, X[size_t(i) * W + W - 1]);
  }
  double t = -DBL_MAX, b = DBL_MAX;
  for (int j = 0; j < w; ++j) {
    if (X0[j] >= A && X0[j] <= B) t = std::max(t, Y0[j]);
    if (Xn[j] >= A && Xn[j] <= B) b = std::min(b, Yn[j]);
  }
  double l = -DBL_MAX, r = DBL_MAX;
  for (const double* rowX : {X0, Xn}) {
    const double* rowY = rowX == X0 ? Y0 : Yn;
    for (int j = 0; j < w; ++j) {
      if (!(rowY[j] >= t && rowY[j] <= b)) continue;
      if (rowX[j] <= A && rowX[j] > l) l = rowX[j];
      if (rowX[j] >= B && rowX[j] < r) r = rowX[j];
    }
  }
  for (int i = 0; i < h; ++i) {
    const size_t first = size_t(i) * W, last = first + W - 1;
    if (Y[first] >= t && Y[first] <= b) l = std::max(l, X[first]);
    if (Y[last] >= t && Y[last] <= b) r = std::min(r, X[last]);
  }
  return {l, r, t, b};
}

// Sends every target through the inverse of the trapezoid matrix. false
// when a point falls on or behind the horizon.
bool MapTrapezoid(const double (&m)[9], double* X, double* Y, int w, int h) {
  const double a = m[0], d = m[1], g = m[2], b = m[3], e = m[4], hh = m[5], c = m[6], f = m[7],
               i = m[8];
  const double su = 1.0 / (w - 1), sv = 1.0 / (h - 1);
  const double du = d * hh - g * e, dv = g * b - hh * a, d0 = e * a - d * b;
  const double cu = (e * i - hh * f) * (w - 1), cv = (hh * c - b * i) * (w - 1),
               c0 = (b * f - e * c) * (w - 1);
  const double ru = (g * f - d * i) * (h - 1), rv = (i * a - g * c) * (h - 1),
               r0 = (d * c - f * a) * (h - 1);
  const size_t n = size_t(w) * size_t(h);
  // Every point must lie in front of the horizon; the check is a loop of its
  // own, so that the mapping below has no branch and vectorises.
  for (size_t k = 0; k < n; ++k)
    if (!(du * (X[k] * su) + dv * (Y[k] * sv) + d0 > 0)) return false;
  for (size_t k = 0; k < n; ++k) {
    const double u = X[k] * su, v = Y[k] * sv;
    const double q = 1.0 / (du * u + dv * v + d0);
    X[k] = (cu * u + cv * v + c0) * q;
    Y[k] = (ru * u + rv * v + r0) * q;
  }
  return true;
}

void CopyAdding(const double* from, size_t n, double by, double* to) {
  for (size_t k = 0; k < n; ++k) to[k] = from[k] + by;
}

}  // namespace

int WarpDriver(CWarpContext& context, tagWARPJOB* job) {
  if (!job || !job->phDest || !job->pSpherical || !job->pTrapezoid) return WARP_FAILED;
  int w = 0, h = 0, bytes = 0;
  if (!buf32GetWHU(job->hSource, &w, &h, &bytes)) return WARP_FAILED;
  if (w < 5 || h < 5) return WARP_TOO_SMALL;
  if (job->nPixelType != IMGTYPE_RGB24 || bytes != 3) return WARP_FAILED;
  const tagSPHERICALPARAM& sp = *job->pSpherical;
  const tagTRAPEZOIDPARAM& tp = *job->pTrapezoid;
  for (double v : {sp.dCenterX, sp.dCenterY, sp.dAmountX, sp.dAmountY, tp.dRefX, tp.dRefY,
                   tp.dSide, tp.dTopBottom})
    if (!std::isfinite(v)) return WARP_FAILED;

  const size_t W = size_t(w), H = size_t(h), n = W * H;
  Map X = NewMap(n), Y = NewMap(n);
  if (!X || !Y) return WARP_NO_MEMORY;

  // Lens stage.
  const double cx = sp.dCenterX / 100 * kGrid, cy = sp.dCenterY / 100 * kGrid;
  double kx1, kx2, ky1, ky2;
  if (FitSphericalDistortion(cx, cy, kGrid, kGrid, w, h, sp.dAmountX, sp.dAmountY, kx1, kx2, ky1,
                             ky2) != 0)
    return WARP_FAILED;
  const int sr = ComputeSphericalMap(context, cx, cy, kx1, kx2, ky1, ky2, kGrid, kGrid, w, h,
                                     X.get(), Y.get(), job->pPCB, 0.0, 0.1);
  if (sr == 3) return WARP_CANCELLED;
  if (sr != 0) return WARP_FAILED;
  const Extents before = BorderExtents(X.get(), Y.get(), w, h);

  // Trapezoid stage (the identity when both amounts are 0).
  if (tp.dSide != 0 || tp.dTopBottom != 0) {
    double m[9];
    if (FitTrapezoid(tp.dRefX, tp.dRefY, w, h, tp.dSide, tp.dTopBottom, m) != 0)
      return WARP_FAILED;
    if (!MapTrapezoid(m, X.get(), Y.get(), w, h)) return WARP_FAILED;
  }

  if (job->pHorzLines && job->pVertLines)
    TraceGridLines(w, h, X.get(), Y.get(), tp.nHorzLines, tp.nVertLines, job->pHorzLines,
                   job->pVertLines);

  const Extents after = BorderExtents(X.get(), Y.get(), w, h);
  const double rx = (after.right - after.left) / (before.right - before.left);
  const double ry = (after.bottom - after.top) / (before.bottom - before.top);
  if (!Finite(before) || !Finite(after) || !std::isfinite(rx) || !std::isfinite(ry) || rx <= 0 ||
      ry <= 0)
    return WARP_FAILED;

  // Output bounds in target pixels.
  Extents out = tp.bKeepWhole ? after : CoveredRectangle(X.get(), Y.get(), w, h);
  if (!Finite(out) || !(out.left < out.right) || !(out.top < out.bottom)) return WARP_FAILED;
  double l = out.left, r = out.right, t = out.top, b = out.bottom;
  for (double v : {l, r, t, b})
    if (std::fabs(v) > kMaxCanvasSide) return WARP_NO_MEMORY;

  // Crop rectangle and canvas.
  long long x0 = 0, y0 = 0;
  if (l > 0) {
    x0 = (long long)std::floor(l);
    l = 0;
  }
  long long xe = Nearest(r - l);
  if (r < w - 1) r = w - 1;
  if (t > 0) {
    y0 = (long long)std::floor(t);
    t = 0;
  }
  long long ye = Nearest(b - t);
  if (b < h - 1) b = h - 1;
  l -= 2, r += 2, t -= 2, b += 2;
  x0 += 2, y0 += 2, xe += 2, ye += 2;
  const double cwd = std::trunc(r - l + 1.5), chd = std::trunc(b - t + 1.5);
  if (!(cwd <= kMaxCanvasSide && chd <= kMaxCanvasSide &&
        cwd * chd <= kMaxCanvasGrowth * double(w) * double(h)))
    return WARP_NO_MEMORY;
  const int Cw = int(cwd), Ch = int(chd);
  const int ox = int(std::trunc(-l)), oy = int(std::trunc(-t));
  const int ex = ox + w - 1, ey = oy + h - 1;
  x0 = std::max(x0, 0LL), y0 = std::max(y0, 0LL);
  xe = std::min(xe, (long long)Cw - 1), ye = std::min(ye, (long long)Ch - 1);
  if (xe < x0 || ye < y0 || ex >= Cw || ey >= Ch) return WARP_FAILED;

  // Canvas maps, in canvas coordinates (the targets shifted by -l and -t):
  // -1 before the start of a line, the canvas size after its end.
  const size_t CW = size_t(Cw), CH = size_t(Ch);
  Map MX = NewMap(CW * CH), MY = NewMap(CW * CH);
  if (!MX || !MY) return WARP_NO_MEMORY;
  warp::StageProgress progress(context, job->pPCB, 0.1, 0.2);
  for (int y = 0; y < Ch; ++y) {
    const double* src = X.get() + size_t(std::clamp(y - oy, 0, h - 1)) * W;
    double* row = MX.get() + size_t(y) * CW;
    std::fill(row, row + ox - 1, -1.0);
    row[ox - 1] = src[0] - l - 1;
    CopyAdding(src, W, -l, row + ox);
    if (ex + 1 < Cw) row[ex + 1] = src[W - 1] - l + 1;
    if (ex + 2 < Cw) std::fill(row + ex + 2, row + Cw, double(Cw));
    if (!progress.First(y + 1, Ch)) return WARP_CANCELLED;
  }
  for (int y = 0; y < Ch; ++y) {
    double* row = MY.get() + size_t(y) * CW;
    if (y < oy - 1 || y > ey + 1) {
      std::fill(row, row + Cw, y < oy - 1 ? -1.0 : double(Ch));
    } else {
      const double shift = (y == oy - 1 ? -1.0 : y == ey + 1 ? 1.0 : 0.0) - t;
      const double* src = Y.get() + size_t(std::clamp(y - oy, 0, h - 1)) * W;
      std::fill(row, row + ox, src[0] + shift);
      CopyAdding(src, W, shift, row + ox);
      std::fill(row + ex + 1, row + Cw, src[W - 1] + shift);
    }
    if (!progress.Second(y + 1, Ch)) return WARP_CANCELLED;
  }
  X.reset();
  Y.reset();

  // The source on a canvas of the background colour, warped into a second.
  OwnedBuffer canvas, warped;
  if (!buf32Alloc(canvas.Out(), 24, Cw, Ch, BUF32_KIND_PLAIN, nullptr) || !canvas.Get())
    return WARP_NO_MEMORY;
  const COLORREF background = tp.crBackground;
  if (!buf32FillOneColor(canvas.Get(), &background) ||
      !buf32MergeBuf(job->hSource, 0, 0, w, h, canvas.Get(), ox, oy))
    return WARP_FAILED;
  if (!buf32AllocUncleared(warped.Out(), 24, Cw, Ch) || !warped.Get()) return WARP_NO_MEMORY;
  const int mr = MeshWarpTwoPass(context, canvas.Get(), warped.Get(), job->nPixelType, MX.get(),
                                 MY.get(), 0, job->pPCB, 0.2, 1.0);
  if (mr == MESH_CANCELLED) return WARP_CANCELLED;
  if (mr == MESH_NO_MEMORY) return WARP_NO_MEMORY;
  if (mr != MESH_OK) return WARP_FAILED;
  canvas.Reset();
  MX.reset();
  MY.reset();

  // Crop and final size.
  const int cw = int(xe - x0 + 1), ch = int(ye - y0 + 1);
  OwnedBuffer cropped;
  if (!buf32GetBuf(warped.Get(), int(x0), int(y0), cw, ch, cropped.Out()) || !cropped.Get())
    return WARP_NO_MEMORY;
  warped.Reset();
  int size[2] = {cw, ch};
  if (tp.bRescale) {
    // The width follows the height's growth and the height the width's, so
    // the picture keeps its proportions.
    const double fw = std::trunc(cw * ry + 0.5), fh = std::trunc(ch * rx + 0.5);
    if (!(fw <= kMaxCanvasSide && fh <= kMaxCanvasSide &&
          fw * fh <= kMaxCanvasGrowth * double(w) * double(h)))
      return WARP_NO_MEMORY;
    size[0] = std::max(1, int(fw));
    size[1] = std::max(1, int(fh));
  }
  HBUF32 result = nullptr;
  if (size[0] == cw && size[1] == ch) {
    result = cropped.Release();
  } else if (!k32BufferResampleEx(size, cropped.Get(), &result, nullptr, nullptr,
                                  K32_RESAMPLE_BICUBIC) ||
             !result) {
    return WARP_NO_MEMORY;
  }

  if (*job->phDest) buf32Free(*job->phDest);
  *job->phDest = result;
  return WARP_OK;
}
