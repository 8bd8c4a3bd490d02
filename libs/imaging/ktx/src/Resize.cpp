// Resize: nearest neighbour, two-by-two supersampling, area averaging and
// cubic convolution, one byte a sample.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Engine.h"

namespace ktx {

namespace {

constexpr int kLine = 193;  // every failure of the resize is recorded here

struct Scale {
  int sw, sh, dw, dh;
  double rx, ry;  // source pixels per destination pixel
};

int Nearest(Job& job, const Scale& s) {
  std::vector<int> column(size_t(s.dw)), row(size_t(s.dh) + 1);
  // Samples at the pixel centre. With sw 3 and a factor of 0.5, dw is 2 and rx 2: the columns come
  // out as 1 and 3, and the minimum pulls 3 back to 2, the last valid one.
  for (int i = 0; i < s.dw; ++i)
    column[size_t(i)] = std::min(s.sw - 1, static_cast<int>((i + 0.5) * s.rx));
  for (int j = 0; j < s.dh; ++j) row[size_t(j)] = std::min(s.sh - 1, static_cast<int>((j + 0.5) * s.ry));
  // The extra entry differs from the last real row, so the look-ahead below also releases the
  // source after the final destination row.
  row[size_t(s.dh)] = row[size_t(s.dh - 1)] + 1;
  RowBlock source;
  int current = -1;
  for (int j = 0; j < s.dh; ++j) {
    RowBlock target;
    int status = target.Get(job.cb, job.ctx.hDest, 0, j, s.dw, 1);
    if (status < 0) return status;
    // When enlarging, neighbouring destination rows can share a source row, which then stays held
    // instead of being fetched again.
    if (current != row[size_t(j)]) {
      status = source.Get(job.cb, job.ctx.hSrc, 0, row[size_t(j)], s.sw, 1);
      if (status < 0) return status;
      current = row[size_t(j)];
    }
    const int channels = std::min(target.Channels(), source.Channels());
    for (int k = 0; k < channels; ++k)
      for (int i = 0; i < s.dw; ++i) *target.At(k, i, 0) = *source.At(k, column[size_t(i)], 0);
    target.Release();
    if (row[size_t(j) + 1] != current) {
      source.Release();
      current = -1;
    }
    if (job.Cancelled()) return KTX_CANCELLED;
    job.Report(KTX_PHASE_PERCENT, j * 100 / s.dh);
  }
  return KTX_OK;
}

// Averages up to four samples, taken at a quarter and three quarters of the destination pixel on
// both axes. At a reduction of exactly two these are the four pixels it covers; at stronger ones
// the pixels in between are skipped.
int Supersample(Job& job, const Scale& s) {
  std::vector<int> colA(size_t(s.dw)), colB(size_t(s.dw)), rowA(size_t(s.dh)), rowB(size_t(s.dh));
  for (int i = 0; i < s.dw; ++i) {
    colA[size_t(i)] = std::min(s.sw - 1, static_cast<int>((i + 0.25) * s.rx));
    colB[size_t(i)] = std::min(s.sw - 1, static_cast<int>((i + 0.75) * s.rx));
  }
  for (int j = 0; j < s.dh; ++j) {
    rowA[size_t(j)] = std::min(s.sh - 1, static_cast<int>((j + 0.25) * s.ry));
    rowB[size_t(j)] = std::min(s.sh - 1, static_cast<int>((j + 0.75) * s.ry));
  }
  for (int j = 0; j < s.dh; ++j) {
    RowBlock target, first, second;
    int status = target.Get(job.cb, job.ctx.hDest, 0, j, s.dw, 1);
    if (status < 0) return status;
    status = first.Get(job.cb, job.ctx.hSrc, 0, rowA[size_t(j)], s.sw, 1);
    if (status < 0) return status;
    // When enlarging, both sample rows can be the same one; it is then fetched once and lower
    // refers to first.
    const bool twoRows = rowB[size_t(j)] != rowA[size_t(j)];
    if (twoRows) {
      status = second.Get(job.cb, job.ctx.hSrc, 0, rowB[size_t(j)], s.sw, 1);
      if (status < 0) return status;
    }
    const RowBlock& lower = twoRows ? second : first;
    const int channels = std::min(target.Channels(), first.Channels());
    for (int k = 0; k < channels; ++k)
      for (int i = 0; i < s.dw; ++i) {
        const int ca = colA[size_t(i)], cb = colB[size_t(i)];
        const int a = *first.At(k, ca, 0), b = *first.At(k, cb, 0);
        const int c = *lower.At(k, ca, 0), d = *lower.At(k, cb, 0);
        int v;
        // Coinciding positions are counted once, which equals the full four-sample mean. The
        // division drops the remainder: 10 and 13 give 11.
        if (!twoRows) v = ca == cb ? a : (a + b) / 2;
        else v = ca == cb ? (a + c) / 2 : (a + b + c + d) / 4;
        *target.At(k, i, 0) = static_cast<BYTE>(v);
      }
    second.Release();
    first.Release();
    target.Release();
    if (job.Cancelled()) return KTX_CANCELLED;
    job.Report(KTX_PHASE_PERCENT, j * 100 / s.dh);
  }
  return KTX_OK;
}

// The source span that each destination pixel covers along one axis.
struct Spans {
  std::vector<int> first, last;
  std::vector<double> firstW, lastW, span;
  // A span starts where the previous one ended, so no source pixel is lost or counted twice. For 5
  // pixels to 2, ratio 2.5: pixel 0 has first 0 with weight 1 and last 2 with weight 0.5; pixel 1
  // has first 2 with weight 0.5 and last 5 with weight 0. Both spans are 2.5.
  Spans(int source, int target, double ratio) {
    first.resize(size_t(target));
    last.resize(size_t(target));
    firstW.resize(size_t(target));
    lastW.resize(size_t(target));
    span.resize(size_t(target));
    double start = 0;
    for (int i = 0; i < target; ++i) {
      double end = (i + 1) * ratio;
      int l = static_cast<int>(end);
      double lw = end - l;
      // The ratio may come from a scale factor that does not match the rounded size, so the last
      // end is forced to the edge. The index is then one past the final pixel, and its zero weight
      // keeps it from being read.
      if (i == target - 1) {  // closed exactly at the edge
        end = source;
        l = source;
        lw = 0;
      }
      const int f = static_cast<int>(start);
      first[size_t(i)] = f;
      firstW[size_t(i)] = 1 - (start - f);
      last[size_t(i)] = l;
      lastW[size_t(i)] = lw;
      span[size_t(i)] = end - start;
      start = end;
    }
  }
};

int Area(Job& job, const Scale& s) {
  const Spans cols(s.sw, s.dw, s.rx), rows(s.sh, s.dh, s.ry);
  for (int r = 0; r < s.dh; ++r) {
    const int fr = rows.first[size_t(r)], lr = rows.last[size_t(r)];
    // Row weights of this destination row.
    std::vector<std::pair<int, double>> wy;
    double rowSpan = 1;
    // The destination row lies inside one source row: weight and span are both 1, which copies the
    // value instead of scaling it by a fraction of a row.
    if (fr == lr) {
      wy.push_back({std::min(fr, s.sh - 1), 1.0});
    } else {
      wy.push_back({fr, rows.firstW[size_t(r)]});
      for (int y = fr + 1; y < lr; ++y) wy.push_back({y, 1.0});
      if (rows.lastW[size_t(r)] != 0 && lr < s.sh) wy.push_back({lr, rows.lastW[size_t(r)]});
      rowSpan = rows.span[size_t(r)];
    }
    const int top = wy.front().first;
    const int bottom = wy.back().first;
    RowBlock target, source;
    int status = target.Get(job.cb, job.ctx.hDest, 0, r, s.dw, 1);
    if (status < 0) return status;
    status = source.Get(job.cb, job.ctx.hSrc, 0, top, s.sw, bottom - top + 1);
    if (status < 0) return status;
    const int channels = std::min(target.Channels(), source.Channels());
    for (int k = 0; k < channels; ++k)
      for (int c = 0; c < s.dw; ++c) {
        const int fc = cols.first[size_t(c)], lc = cols.last[size_t(c)];
        double colSpan = 1;
        double sum = 0;
        for (const auto& [y, w] : wy) {
          const int by = y - top;
          double line = 0;
          if (fc == lc) {
            line = *source.At(k, std::min(fc, s.sw - 1), by);
          } else {
            line = *source.At(k, fc, by) * cols.firstW[size_t(c)];
            long whole = 0;
            for (int x = fc + 1; x < lc; ++x) whole += *source.At(k, x, by);
            line += static_cast<double>(whole);
            if (cols.lastW[size_t(c)] != 0 && lc < s.sw) line += *source.At(k, lc, by) * cols.lastW[size_t(c)];
            colSpan = cols.span[size_t(c)];
          }
          sum += line * w;
        }
        // Values 10, 20 and 30 with column weights 1, 1 and 0.5 sum to 45; divided by the span 2.5
        // that is 18, and the added 0.5 makes the cast round to nearest.
        const double value = sum / (rowSpan * colSpan) + 0.5;
        *target.At(k, c, 0) = static_cast<BYTE>(std::clamp(static_cast<int>(value), 0, 255));
      }
    target.Release();
    source.Release();
    if (job.Cancelled()) return KTX_CANCELLED;
    job.Report(KTX_PHASE_PERCENT, r * 100 / s.dh);
  }
  return KTX_OK;
}

struct CubicIndex {
  std::vector<int> index;
  std::vector<int> fraction;  // 0..255
  CubicIndex(int source, int target) : index(size_t(target)), fraction(size_t(target)) {
    const long double ratio = static_cast<long double>(source) / target;
    for (int i = 0; i < target; ++i) {
      // Aligns pixel centres. From 4 to 8 pixels the ratio is 0.5: i 0 gives -0.25, stored as
      // index -1 and fraction 192; i 1 gives 0.25, stored as index 0 and fraction 64.
      const long double x = ratio * (i + 0.5L) - 0.5L;
      int idx;
      long double f;
      // A cast truncates towards zero, so points left of the first centre need their own floor. x
      // stays above -0.5, so -1 is enough.
      if (x < 0) {
        idx = -1;
        f = x + 1;
      } else {
        idx = static_cast<int>(x);
        f = x - idx;
        if (idx >= source) {
          idx = source - 1;
          f = 0;
        }
      }
      index[size_t(i)] = idx;
      fraction[size_t(i)] = static_cast<int>(f * 65536) >> 8;
    }
  }
};

// Weighs a four-by-four neighbourhood, along the lines first and then across them. Resize sends
// only sizes that shrink on neither axis here; shrinking goes to Area.
int Cubic(Job& job, const Scale& s) {
  const auto& w = CubicWeights();
  const CubicIndex cols(s.sw, s.dw), rows(s.sh, s.dh);
  // The four source rows around each destination row, kept as one block.
  for (int j = 0; j < s.dh; ++j) {
    const int iy = rows.index[size_t(j)];
    // Near the border the block holds fewer than four rows. With iy -1 and at least two source
    // rows it holds rows 0 and 1, and the four taps read rows 0, 0, 0 and 1, repeating the edge.
    const int top = std::clamp(iy - 1, 0, s.sh - 1);
    const int bottom = std::clamp(iy + 2, 0, s.sh - 1);
    RowBlock target, source;
    int status = target.Get(job.cb, job.ctx.hDest, 0, j, s.dw, 1);
    if (status < 0) return status;
    status = source.Get(job.cb, job.ctx.hSrc, 0, top, s.sw, bottom - top + 1);
    if (status < 0) return status;
    const int fy = rows.fraction[size_t(j)];
    const int channels = std::min(target.Channels(), source.Channels());
    for (int i = 0; i < s.dw; ++i) {
      const int ix = cols.index[size_t(i)];
      const int fx = cols.fraction[size_t(i)];
      for (int k = 0; k < channels; ++k) {
        double value = 0;
        for (int m = 0; m < 4; ++m) {
          const int y = std::clamp(iy - 1 + m, 0, s.sh - 1) - top;
          double line = 0;
          for (int n = 0; n < 4; ++n) {
            const int x = std::clamp(ix - 1 + n, 0, s.sw - 1);
            line += w[n][fx] * *source.At(k, x, y);
          }
          value += w[m][fy] * line;
        }
        *target.At(k, i, 0) = value < 0 ? 0 : value > 255 ? 255 : static_cast<BYTE>(value);
      }
    }
    target.Release();
    source.Release();
    job.Report(KTX_PHASE_PERCENT, j * 100 / s.dh);
  }
  return KTX_OK;
}

}  // namespace

// Works out size and ratios, creates the destination, locks both buffers and runs one sampler.
// nMode 1 takes a target size, nMode 2 two scale factors. A negative result after creation leads
// to FreeDestination.
int Resize(TransformContext& ctx, const ResizeParam& param, TransformError* error) {
  Job job(ctx, error, KTX_MODULE_RESIZE);
  TransformBufferInfo info{};
  info.cbSize = sizeof(TransformBufferInfo);
  int status = job.cb.pfnGetInfo(ctx.hSrc, &info);
  if (status < 0) return job.Fail(status, kLine);
  if (info.nWidth <= 0 || info.nHeight <= 0) return job.Fail(KTX_BAD_PARAMETER, kLine);
  Scale s{info.nWidth, info.nHeight, 0, 0, 0, 0};
  if (param.nMode == 1) {
    s.dw = param.nWidth;
    s.dh = param.nHeight;
  } else if (param.nMode == 2) {
    s.dw = static_cast<int>(info.nWidth * param.dScaleX + 0.5);
    s.dh = static_cast<int>(info.nHeight * param.dScaleY + 0.5);
  } else {
    return job.Fail(KTX_BAD_PARAMETER, kLine);
  }
  s.dw = std::max(s.dw, 1);
  s.dh = std::max(s.dh, 1);
  // The ratio follows the factor as given, not the rounded size: 5 pixels at 0.5 become 3, yet rx
  // stays 2. The samplers therefore guard the far edge themselves.
  if (param.nMode == 2 && param.dScaleX > 0 && param.dScaleY > 0) {
    s.rx = 1 / param.dScaleX;
    s.ry = 1 / param.dScaleY;
  } else {
    s.rx = 1 / (static_cast<double>(s.dw) / s.sw);
    s.ry = 1 / (static_cast<double>(s.dh) / s.sh);
  }
  // Samples wider than a byte are not resampled here.
  if (IsTwoByteType(info.nType)) return job.Fail(KTX_BAD_TYPE, kLine);

  TransformBufferInfo made = info;
  made.nWidth = s.dw;
  made.nHeight = s.dh;
  ctx.hDest = nullptr;
  status = job.cb.pfnCreate(&made, &ctx.hDest);
  if (status < 0) {
    ctx.hDest = nullptr;
    return job.Fail(status, kLine);
  }
  int result;
  {
    // The inner scope ends the life of locks before FreeDestination can run.
    Locks locks(job.cb);
    result = locks.Lock(ctx.hSrc, KTX_LOCK_READ);
    if (result >= 0) result = locks.Lock(ctx.hDest, KTX_LOCK_WRITE);
    if (result >= 0) {
      job.Report(KTX_PHASE_START, 0);
      // Types with a bit of 0xF0 set are copied sample by sample whatever quality was asked, since
      // the other samplers compute new values.
      if (info.nType & 0xF0) result = Nearest(job, s);
      else if (ctx.nQuality == KTX_QUALITY_NEAREST) result = Nearest(job, s);
      else if (ctx.nQuality == KTX_QUALITY_CUBIC || ctx.nQuality == KTX_QUALITY_CUBIC2)
        result = (s.rx > 1 || s.ry > 1) ? Area(job, s) : Cubic(job, s);
      else if (ctx.nQuality == KTX_QUALITY_SUPERSAMPLE) result = Supersample(job, s);
      else result = Area(job, s);
      if (result == KTX_OK && IsPaletteType(info.nType)) result = CopyPalette(job.cb, ctx.hSrc, ctx.hDest);
      job.Report(KTX_PHASE_END, 100);
    }
  }
  if (result < 0) {
    FreeDestination(ctx);
    return job.Fail(result, kLine);
  }
  return result;
}

// Asks for a fixed target size; the two zero factors are not read in mode 1.
int RunResize(TransformContext& ctx, int width, int height, TransformError* error) {
  const ResizeParam param{1, width, height, 0, 0};
  return Resize(ctx, param, error);
}

}  // namespace ktx
