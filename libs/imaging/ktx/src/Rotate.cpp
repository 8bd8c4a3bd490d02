// Rotation by any angle: quarter and half turns as exact permutations of the
// pixels (and of the mask), other angles resampled in 16.16 fixed point.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Engine.h"

namespace ktx {

namespace {

constexpr double kDegreesToRadians = 0.017453292519944444;
constexpr int kLineContext = 78, kLineInfo = 85, kLineInfo2 = 94, kLineMaskInfo = 103, kLineLater = 471;
constexpr int kLineQuality = 877;

// Brings an angle into the range from 0 to 360: 450 becomes 90, and -90, which trunc leaves alone,
// becomes 270.
double Normalise(double angle) {
  double a = angle - std::trunc(angle * 0.002777777777777778) * 360;
  if (a < 0) a += 360;
  return a;
}

// The angle in radians, reduced into (-180, 180].
double Radians(double a) {
  // Subtracts one turn at most, so the input must already have gone through Normalise; 270 becomes
  // -90.
  if (a > 180) a -= 360;
  return a * kDegreesToRadians;
}

// Size of the source rectangle turned about its integer centre with 14-bit
// sine and cosine; the largest coordinates are rounded up.
void TurnedSize(int w, int h, double a, int& outW, int& outH) {
  const double r = Radians(a);
  // The casts drop the fraction, leaving integers in steps of 1/16384. Traced for 4 by 2 at 45
  // degrees: s and c are 11585, X runs from -34755 to 34755 and x from 2 - 3 to 2 + 3, so the
  // width is 6. The height is 6 as well.
  const int64_t s = static_cast<int64_t>(std::sin(r) * 16384), c = static_cast<int64_t>(std::cos(r) * 16384);
  const int cx = w / 2, cy = h / 2;
  const int px[4] = {0, w, w, 0}, py[4] = {0, 0, h, h};
  int64_t X[4], Y[4];
  int maxX = 0, maxY = 0;
  for (int k = 0; k < 4; ++k) {
    const int64_t dx = px[k] - cx, dy = py[k] - cy;
    X[k] = dx * c - dy * s;
    Y[k] = dx * s + dy * c;
    if (X[k] > X[maxX]) maxX = k;
    if (Y[k] > Y[maxY]) maxY = k;
  }
  int64_t loX = INT64_MAX, hiX = INT64_MIN, loY = INT64_MAX, hiY = INT64_MIN;
  for (int k = 0; k < 4; ++k) {
    const int64_t x = cx + (k == maxX ? (X[k] + 16383) >> 14 : X[k] >> 14);
    const int64_t y = cy + (k == maxY ? (Y[k] + 16383) >> 14 : Y[k] >> 14);
    loX = std::min(loX, x);
    hiX = std::max(hiX, x);
    loY = std::min(loY, y);
    hiY = std::max(hiY, y);
  }
  outW = static_cast<int>(hiX - loX);
  outH = static_cast<int>(hiY - loY);
}

// Where destination pixel (x, y) of a turn comes from.
inline void TurnSource(int turn, int sw, int sh, int x, int y, int& sx, int& sy) {
  // Inverse of a clockwise turn: for 90, destination (0, 0) reads the bottom left source pixel (0,
  // sh - 1). Values other than 90 and 270 are handled as 180.
  if (turn == 90) {
    sx = y;
    sy = sh - 1 - x;
  } else if (turn == 270) {
    sx = sw - 1 - y;
    sy = x;
  } else {
    sx = sw - 1 - x;
    sy = sh - 1 - y;
  }
}

// True when the block's channels are interleaved in each pixel, so that a
// pixel is `bytes` contiguous bytes.
bool Interleaved(const RowBlock& b, int channels, int& bytes) {
  const TransformRows& r = b.Rows();
  for (int k = 1; k < channels; ++k)
    if (r.apChannel[k] != r.apChannel[0] + ptrdiff_t(k) * r.nElementSize) return false;
  // This is set before the last check, so it counts only when the function returns true.
  // nPixelStep counts elements, not bytes.
  bytes = channels * r.nElementSize;
  return r.nPixelStep == channels && r.nChannels == channels;
}

// Whole pixels of B bytes, moved tile by tile so that both the rows read
// and the rows written stay in the cache.
template <int B>
void PermutePixels(Job& job, const RowBlock& source, const RowBlock& target, int sw, int sh,
                   int dw, int dh, int turn) {
  constexpr int kTile = 64;
  const TransformRows &s = source.Rows(), &t = target.Rows();
  const ptrdiff_t sStep = ptrdiff_t(s.nPixelStep) * s.nElementSize;
  const ptrdiff_t sRow = ptrdiff_t(s.nRowStep) * s.nElementSize;
  const ptrdiff_t tRow = ptrdiff_t(t.nRowStep) * t.nElementSize;
  for (int ty = 0; ty < dh; ty += kTile) {
    const int yEnd = std::min(dh, ty + kTile);
    for (int tx = 0; tx < dw; tx += kTile) {
      const int xEnd = std::min(dw, tx + kTile);
      for (int y = ty; y < yEnd; ++y) {
        BYTE* out = t.apChannel[0] + ptrdiff_t(y) * tRow + ptrdiff_t(tx) * B;
        int sx, sy;
        TurnSource(turn, sw, sh, tx, y, sx, sy);
        const BYTE* in = s.apChannel[0] + ptrdiff_t(sx) * sStep + ptrdiff_t(sy) * sRow;
        // Each step right in the destination is one step in the source.
        const ptrdiff_t next = turn == 90 ? -sRow : (turn == 270 ? sRow : -sStep);
        for (int x = tx; x < xEnd; ++x, out += B, in += next) std::memcpy(out, in, B);
      }
    }
    job.Report(KTX_PHASE_PERCENT, ty * 100 / dh);
  }
}

// Quarter and half turns of one buffer into another (whole blocks).
int Permute(Job& job, KTXHANDLE from, KTXHANDLE to, int sw, int sh, int turn) {
  // sw and sh belong to the source; a quarter turn swaps them for the target. Pixels move as whole
  // byte groups if both layouts allow it, otherwise sample by sample, with TurnSource giving the
  // position either way.
  const int dw = turn == 180 ? sw : sh, dh = turn == 180 ? sh : sw;
  RowBlock source, target;
  int status = source.Get(job.cb, from, 0, 0, sw, sh);
  if (status < 0) return status;
  status = target.Get(job.cb, to, 0, 0, dw, dh);
  if (status < 0) return status;
  const int size = source.Rows().nElementSize;
  const int channels = std::min(source.Channels(), target.Channels());
  int sourceBytes = 0, targetBytes = 0;
  // PermutePixels copies the same B bytes on both sides, so the counts must agree. Three channels
  // of 2 bytes give 6; sizes without a case, such as 5, drop to the general loop.
  if (size == target.Rows().nElementSize && Interleaved(source, channels, sourceBytes) &&
      Interleaved(target, channels, targetBytes) && sourceBytes == targetBytes) {
    switch (sourceBytes) {
      case 1: PermutePixels<1>(job, source, target, sw, sh, dw, dh, turn); return KTX_OK;
      case 2: PermutePixels<2>(job, source, target, sw, sh, dw, dh, turn); return KTX_OK;
      case 3: PermutePixels<3>(job, source, target, sw, sh, dw, dh, turn); return KTX_OK;
      case 4: PermutePixels<4>(job, source, target, sw, sh, dw, dh, turn); return KTX_OK;
      case 6: PermutePixels<6>(job, source, target, sw, sh, dw, dh, turn); return KTX_OK;
      case 8: PermutePixels<8>(job, source, target, sw, sh, dw, dh, turn); return KTX_OK;
      default: break;
    }
  }
  for (int y = 0; y < dh; ++y) {
    for (int k = 0; k < channels; ++k)
      for (int x = 0; x < dw; ++x) {
        int sx, sy;
        TurnSource(turn, sw, sh, x, y, sx, sy);
        CopySample(target.At(k, x, y), source.At(k, sx, sy), size);
      }
    job.Report(KTX_PHASE_PERCENT, y * 100 / dh);
  }
  return KTX_OK;
}

// Steps of the inverse mapping: one destination pixel right adds C to the source x and takes S
// from y; one row down adds S to x and C to y.
struct Mapping {
  int64_t x0, y0;  // source position of destination (0, 0), 16.16
  int64_t S, C;
};

Mapping MapFor(double a, int sw, int sh, int dw, int dh) {
  const double r = Radians(a);
  Mapping m;
  m.S = static_cast<int64_t>(std::sin(r) * 65536);
  m.C = static_cast<int64_t>(std::cos(r) * 65536);
  const double hw = dw / 2.0, hh = dh / 2.0;
  // Turns the vector from the destination's centre to the centre of pixel (0, 0), adds it to the
  // source's centre (sw * 32768 is sw / 2 in 16.16) and takes off half a pixel, so that whole
  // numbers mean pixel centres. Unturned, with sw and dw 4: 131072 - 98304 - 32768 = 0.
  m.x0 = int64_t(sw) * 32768 + static_cast<int64_t>((0.5 - hw) * m.C + (0.5 - hh) * m.S - 32768);
  m.y0 = int64_t(sh) * 32768 + static_cast<int64_t>((0.5 - hh) * m.C - m.S * (0.5 - hw) - 32768);
  return m;
}

// Keeps the blocks for the whole of the resampling. srcMask and dstMask may be used only when
// masks is true, since Resample fills them in that case alone.
struct RotateImages {
  RowBlock src, dst, srcMask, dstMask;
  bool masks = false;
  int sw = 0, sh = 0, dw = 0, dh = 0;
};

BYTE Fill(const BYTE* fill, int k) { return k < 8 ? fill[k] : 0; }

int Sample(const RowBlock& b, int k, int x, int y, int w, int h, int outside) {
  if (x < 0 || y < 0 || x >= w || y >= h) return outside;
  return *b.At(k, x, y);
}

void NearestRotate(Job& job, RotateImages& im, const Mapping& m, const BYTE* fill) {
  const int channels = std::min(im.src.Channels(), im.dst.Channels());
  for (int i = 0; i < im.dh; ++i) {
    int64_t X = m.x0 + i * m.S, Y = m.y0 + i * m.C;
    for (int j = 0; j < im.dw; ++j, X += m.C, Y -= m.S) {
      // Rounds to nearest by adding the half bit to the floor: 1.5 (98304) becomes 1 + 1 = 2, and
      // -0.5 becomes -1 + 1 = 0.
      const int sx = static_cast<int>((X >> 16) + ((X >> 15) & 1));
      const int sy = static_cast<int>((Y >> 16) + ((Y >> 15) & 1));
      const bool inside = sx >= 0 && sy >= 0 && sx < im.sw && sy < im.sh;
      // Without masks this stays 255, so the test further down copies. With masks, an inside pixel
      // under mask 0 is not written: its destination samples keep what they held.
      BYTE maskValue = 255;
      if (im.masks) {
        maskValue = inside ? *im.srcMask.At(0, sx, sy) : 0;
        *im.dstMask.At(0, j, i) = maskValue;
      }
      for (int k = 0; k < channels; ++k) {
        if (!inside) *im.dst.At(k, j, i) = Fill(fill, k);
        else if (maskValue) *im.dst.At(k, j, i) = *im.src.At(k, sx, sy);
      }
    }
    job.Report(KTX_PHASE_PERCENT, i * 100 / im.dh);
  }
}

// p10 is the right neighbour, p01 the lower one; fx and fy run from 0 to 65535. For 10 and 21 with
// fx 32768 and fy 0, r is 360448, or 5.5: the shift gives 5, the half bit 1, and the result is 16.
int Bilinear1(int p00, int p10, int p01, int p11, int64_t fx, int64_t fy) {
  const int64_t fxy = (fx * fy) >> 16;
  const int64_t r = (p10 - p00) * fx + (p01 - p00) * fy + (p11 + p00 - p01 - p10) * fxy;
  return std::clamp(static_cast<int>(p00 + (r >> 16) + ((r >> 15) & 1)), 0, 255);
}

// Treats a pixel in one of three ways: plain fill when none of its four neighbours lies on the
// image, direct reads when all four do and samples are bytes, and checked reads otherwise.
void BilinearRotate(Job& job, RotateImages& im, const Mapping& m, const BYTE* fill) {
  const int channels = std::min(im.src.Channels(), im.dst.Channels());
  const TransformRows &src = im.src.Rows(), &dst = im.dst.Rows();
  const bool bytes = src.nElementSize == 1 && dst.nElementSize == 1;
  const ptrdiff_t sStep = src.nPixelStep, sRow = src.nRowStep;
  const ptrdiff_t dStep = dst.nPixelStep, dRow = dst.nRowStep;
  for (int i = 0; i < im.dh; ++i) {
    int64_t X = m.x0 + i * m.S, Y = m.y0 + i * m.C;
    for (int j = 0; j < im.dw; ++j, X += m.C, Y -= m.S) {
      const bool outside = X < -65536 || (X >> 16) >= im.sw || Y < -65536 || (Y >> 16) >= im.sh;
      if (outside) {
        for (int k = 0; k < channels; ++k) *im.dst.At(k, j, i) = Fill(fill, k);
        if (im.masks) *im.dstMask.At(0, j, i) = 0;
        continue;
      }
      const int ix = static_cast<int>(X >> 16), iy = static_cast<int>(Y >> 16);
      const int64_t fx = X & 0xFFFF, fy = Y & 0xFFFF;
      // The steps count elements while apChannel is indexed by the byte, so the direct offset is
      // right only for one-byte samples.
      if (bytes && ix >= 0 && iy >= 0 && ix + 1 < im.sw && iy + 1 < im.sh) {
        // All four neighbours lie inside: read them without bounds checks.
        const ptrdiff_t at = ix * sStep + iy * sRow;
        for (int k = 0; k < channels; ++k) {
          const BYTE* p = src.apChannel[k] + at;
          dst.apChannel[k][j * dStep + i * dRow] =
              static_cast<BYTE>(Bilinear1(p[0], p[sStep], p[sRow], p[sRow + sStep], fx, fy));
        }
        if (im.masks) {
          const BYTE* p = im.srcMask.At(0, ix, iy);
          const ptrdiff_t mStep = ptrdiff_t(im.srcMask.Rows().nPixelStep);
          const ptrdiff_t mRow = ptrdiff_t(im.srcMask.Rows().nRowStep);
          const int a = p[0], b = p[mStep], c = p[mRow], d = p[mRow + mStep];
          *im.dstMask.At(0, j, i) =
              static_cast<BYTE>(a == b && b == c && c == d ? a : Bilinear1(a, b, c, d, fx, fy));
        }
        continue;
      }
      // Neighbours off the image count as fill, so the border blends into the fill colour. Unlike
      // in NearestRotate, colours are written even where the mask is 0.
      for (int k = 0; k < channels; ++k) {
        const int f = Fill(fill, k);
        *im.dst.At(k, j, i) = static_cast<BYTE>(Bilinear1(
            Sample(im.src, k, ix, iy, im.sw, im.sh, f), Sample(im.src, k, ix + 1, iy, im.sw, im.sh, f),
            Sample(im.src, k, ix, iy + 1, im.sw, im.sh, f), Sample(im.src, k, ix + 1, iy + 1, im.sw, im.sh, f),
            fx, fy));
      }
      if (im.masks) {
        // Outside counts as 0 for the mask, which softens its edge: 255 on the left and 0 on the
        // right, with fx 32768 and fy 0, give 128.
        const int a = Sample(im.srcMask, 0, ix, iy, im.sw, im.sh, 0), b = Sample(im.srcMask, 0, ix + 1, iy, im.sw, im.sh, 0);
        const int c = Sample(im.srcMask, 0, ix, iy + 1, im.sw, im.sh, 0), d = Sample(im.srcMask, 0, ix + 1, iy + 1, im.sw, im.sh, 0);
        *im.dstMask.At(0, j, i) = static_cast<BYTE>(a == b && b == c && c == d ? a : Bilinear1(a, b, c, d, fx, fy));
      }
    }
    job.Report(KTX_PHASE_PERCENT, i * 100 / im.dh);
  }
}

// Weighs sixteen neighbours as Cubic does in Resize, but those off the image take the value of
// outside instead of repeating the edge. The sum can leave the byte range, so it is clamped.
int CubicAt(const RowBlock& b, int k, int ix, int iy, int fx, int fy, int w, int h, int outside) {
  const auto& wt = CubicWeights();
  double value = 0;
  for (int m = 0; m < 4; ++m) {
    double line = 0;
    for (int n = 0; n < 4; ++n) line += wt[n][fx] * Sample(b, k, ix - 1 + n, iy - 1 + m, w, h, outside);
    value += wt[m][fy] * line;
  }
  return value < 0 ? 0 : value > 255 ? 255 : static_cast<int>(value);
}

void CubicRotate(Job& job, RotateImages& im, const Mapping& m, const BYTE* fill) {
  const int channels = std::min(im.src.Channels(), im.dst.Channels());
  int reported = -1;
  for (int i = 0; i < im.dh; ++i) {
    int64_t X = m.x0 + i * m.S, Y = m.y0 + i * m.C;
    for (int j = 0; j < im.dw; ++j, X += m.C, Y -= m.S) {
      // -131072 is -2.0, where ix + 2 is column 0: the lowest position that still reaches the
      // image. The far limit is wider than the reach, so some pixels there are built from fill
      // alone.
      const bool outside = X < -131072 || (X >> 16) > im.sw + 2 || Y < -131072 || (Y >> 16) > im.sh + 2;
      if (outside) {
        for (int k = 0; k < channels; ++k) *im.dst.At(k, j, i) = Fill(fill, k);
        if (im.masks) *im.dstMask.At(0, j, i) = 0;
        continue;
      }
      const int ix = static_cast<int>(X >> 16), iy = static_cast<int>(Y >> 16);
      // The top eight of the sixteen fraction bits select the weights: 0x18000, or 1.5, gives 128.
      const int fx = static_cast<int>((X >> 8) & 255), fy = static_cast<int>((Y >> 8) & 255);
      for (int k = 0; k < channels; ++k)
        *im.dst.At(k, j, i) = static_cast<BYTE>(CubicAt(im.src, k, ix, iy, fx, fy, im.sw, im.sh, Fill(fill, k)));
      if (im.masks) *im.dstMask.At(0, j, i) = static_cast<BYTE>(CubicAt(im.srcMask, 0, ix, iy, fx, fy, im.sw, im.sh, 0));
    }
    const int percent = i * 100 / im.dh;
    if (percent > reported) {
      job.Report(KTX_PHASE_PERCENT, percent);
      reported = percent;
    }
  }
}

// Compares whole type values, so a type not listed is refused. Quarter and half turns do not ask,
// as they only move samples.
bool AcceptedForResampling(int type) {
  switch (type) {
    case 1: case 2: case 32: case 64: case 128: case 1024: return true;
    default: return false;  // 2-byte samples are not interpolated here
  }
}

int Resample(Job& job, double a, const TransformBufferInfo& info, int dw, int dh, bool masks) {
  if (!AcceptedForResampling(info.nType)) return KTX_BAD_TYPE;
  int method = job.ctx.nQuality;
  // A source one pixel wide is sampled nearest whatever was asked, so the check below cannot
  // refuse its quality.
  if (info.nWidth == 1) method = KTX_QUALITY_NEAREST;
  if (method != KTX_QUALITY_NEAREST && method != KTX_QUALITY_BILINEAR && method != KTX_QUALITY_CUBIC)
    return KTX_BAD_PARAMETER;
  RotateImages im;
  im.sw = info.nWidth;
  im.sh = info.nHeight;
  im.dw = dw;
  im.dh = dh;
  im.masks = masks;
  int status = im.src.Get(job.cb, job.ctx.hSrc, 0, 0, im.sw, im.sh);
  if (status < 0) return status;
  status = im.dst.Get(job.cb, job.ctx.hDest, 0, 0, dw, dh);
  if (status < 0) return status;
  if (masks) {
    status = im.srcMask.Get(job.cb, job.ctx.hSrcMask, 0, 0, im.sw, im.sh);
    if (status < 0) return status;
    status = im.dstMask.Get(job.cb, job.ctx.hDestMask, 0, 0, dw, dh);
    if (status < 0) return status;
  }
  const auto* param = static_cast<const RotateParam*>(job.ctx.pParam);
  const Mapping m = MapFor(a, im.sw, im.sh, dw, dh);
  if (method == KTX_QUALITY_NEAREST) NearestRotate(job, im, m, param->abFill);
  else if (method == KTX_QUALITY_BILINEAR) BilinearRotate(job, im, m, param->abFill);
  else CubicRotate(job, im, m, param->abFill);
  return KTX_OK;
}

}  // namespace

// Settles angle and size, creates the destination and its mask, locks the buffers, then permutes
// or resamples. From the creation on, a failure runs to the shared clean-up at the end instead of
// returning at once.
int Rotate(TransformContext& ctx, TransformError* error) {
  // Tested before Job is built from ctx, so the error is filled in by hand, and only if the caller
  // passed one.
  if (!ContextValid(&ctx, 0) || !ctx.pParam || ctx.cbParam < static_cast<int>(sizeof(RotateParam))) {
    if (error) *error = {KTX_BAD_PARAMETER, KTX_MODULE_ROTATE, kLineContext};
    return KTX_BAD_PARAMETER;
  }
  Job job(ctx, error, KTX_MODULE_ROTATE);
  TransformBufferInfo info{};
  info.cbSize = sizeof(info);
  int status = job.cb.pfnGetInfo(ctx.hSrc, &info);
  if (status < 0) return job.Fail(status, kLineInfo);
  TransformBufferInfo made = info;
  TransformBufferInfo maskInfo{};
  maskInfo.cbSize = sizeof(maskInfo);
  const bool withMask = ctx.hSrcMask != nullptr;
  if (withMask) {
    status = job.cb.pfnGetInfo(ctx.hSrcMask, &maskInfo);
    if (status < 0) return job.Fail(status, kLineMaskInfo);
    // One source position indexes both the picture and the mask, so their sizes must match.
    if (maskInfo.nWidth != info.nWidth || maskInfo.nHeight != info.nHeight)
      return job.Fail(KTX_BAD_PARAMETER, kLineMaskInfo);
  }
  if (info.nWidth <= 0 || info.nHeight <= 0) return job.Fail(KTX_BAD_PARAMETER, kLineInfo2);
  const double a = Normalise(static_cast<const RotateParam*>(ctx.pParam)->dAngle);
  // Only exact values count as turns: 450 normalises to 90 and is permuted, 90.01 is resampled. A
  // turn of 0 also covers the angle 0, which keeps its size and goes through Resample.
  const int turn = (a == 90 || a == 180 || a == 270) ? static_cast<int>(a) : 0;
  int dw = info.nWidth, dh = info.nHeight;
  if (turn == 90 || turn == 270) std::swap(dw, dh);
  else if (turn == 0 && a != 0) TurnedSize(info.nWidth, info.nHeight, a, dw, dh);
  if (dw <= 0 || dh <= 0) return job.Fail(KTX_BAD_PARAMETER, kLineInfo2);
  if (!turn && !AcceptedForResampling(info.nType)) return job.Fail(KTX_BAD_TYPE, kLineQuality);

  ctx.hDest = nullptr;
  ctx.hDestMask = nullptr;
  made.nWidth = dw;
  made.nHeight = dh;
  status = job.cb.pfnCreate(&made, &ctx.hDest);
  if (status >= 0 && withMask) {
    maskInfo.nWidth = dw;
    maskInfo.nHeight = dh;
    status = job.cb.pfnCreate(&maskInfo, &ctx.hDestMask);
  }
  // If only the mask could not be created, the picture's buffer already exists; the negative
  // status skips the work and leads to FreeDestination.
  int result = status;
  if (result >= 0) {
    Locks locks(job.cb);
    result = locks.Lock(ctx.hSrc, KTX_LOCK_READ);
    if (result >= 0) result = locks.Lock(ctx.hDest, KTX_LOCK_WRITE);
    if (result >= 0 && withMask) result = locks.Lock(ctx.hSrcMask, KTX_LOCK_READ);
    if (result >= 0 && withMask) result = locks.Lock(ctx.hDestMask, KTX_LOCK_WRITE);
    if (result >= 0) {
      job.Report(KTX_PHASE_START, 0);
      if (turn) {
        result = Permute(job, ctx.hSrc, ctx.hDest, info.nWidth, info.nHeight, turn);
        // The mask turns with the picture.
        if (result == KTX_OK && withMask)
          result = Permute(job, ctx.hSrcMask, ctx.hDestMask, info.nWidth, info.nHeight, turn);
      } else {
        result = Resample(job, a, info, dw, dh, withMask);
      }
      if (result == KTX_OK && IsPaletteType(info.nType)) result = CopyPalette(job.cb, ctx.hSrc, ctx.hDest);
      job.Report(KTX_PHASE_END, 100);
    }
  }
  if (result < 0) {
    FreeDestination(ctx);
    return job.Fail(result, kLineLater);
  }
  return result;
}

// Works on a copy of the context, so that ctx does not keep a pointer to the local param. The two
// destination handles are copied back whatever the result. The fill bytes are zero.
int RunRotate(TransformContext& ctx, double angle, TransformError* error) {
  RotateParam param{angle, {}};
  TransformContext step = ctx;
  step.pParam = &param;
  step.cbParam = sizeof(param);
  const int result = Rotate(step, error);
  ctx.hDest = step.hDest;
  ctx.hDestMask = step.hDestMask;
  return result;
}

}  // namespace ktx
