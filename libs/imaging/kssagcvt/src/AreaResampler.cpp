/*
 * Computes every target pixel from a block of source bytes, choosing averaging or interpolation
 * separately for each axis. AreaEntry checks the buffers, allocates the result buffers that the
 * caller left null and runs ResampleArea for the picture and then for the mask. ResampleArea
 * builds one AxisTables per axis, splits each target cell into tiles, loads the source range of a
 * tile into a SourceBlock and lets Pixel compute the samples. The range read for a tile and the
 * weights used by Pixel come from the same tables, so a change to one must be matched in the
 * other.
 */
#include "AreaResampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "k32Comm/ErrorRecord.h"

namespace gvt {

namespace {

constexpr int kErrMemory = 1001;
constexpr int kErrCancelled = 5200;
constexpr int kErrResample = 5206;
constexpr int kSourceEntry = 661;
constexpr int kSourceCore = 662;
// 1.0 in the 16-bit fixed point of the interpolation fractions.
constexpr int64_t kOne = 65536;

void Fail(int code, int module, int source, int place) {
  c32SetDLLErrInfo(nullptr, code, module, source, place, 1);
}

// A block of source bytes covering columns [left, right) and rows
// [top, bottom) of the source, read clipped to the source; reads outside it
// take the nearest edge sample.
class SourceBlock {
 public:
  bool Read(HBUF32 source, int srcW, int srcH, int bytes, int left, int top, int right, int bottom) {
    // Clamping the start to the last sample and the end to at least one past the start keeps the
    // block 1 x 1 or larger, even for a range wholly outside the source.
    left_ = std::clamp(left, 0, srcW - 1);
    top_ = std::clamp(top, 0, srcH - 1);
    const int r = std::clamp(right, left_ + 1, srcW);
    const int b = std::clamp(bottom, top_ + 1, srcH);
    w_ = r - left_;
    h_ = b - top_;
    bytes_ = bytes;
    try {
      data_.assign(size_t(w_) * size_t(h_) * size_t(bytes), 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return buf32GetMem(source, left_, top_, w_, h_, data_.data()) != 0;
  }
  // Takes source coordinates, with k as the byte within the pixel. The clamp is to the block, not
  // to the source, so a block read too narrow would silently repeat its own edge; the margins
  // chosen in ResampleArea prevent that.
  int P(int c, int r, int k) const {
    const int x = std::clamp(c - left_, 0, w_ - 1);
    const int y = std::clamp(r - top_, 0, h_ - 1);
    return data_[(size_t(y) * size_t(w_) + size_t(x)) * size_t(bytes_) + size_t(k)];
  }

 private:
  std::vector<BYTE> data_;
  int left_ = 0, top_ = 0, w_ = 1, h_ = 1, bytes_ = 1;
};

// Area sum along x at row r for output column x.
double RowSum(const SourceBlock& b, const AxisTables& t, int x, int r, int k) {
  // The result is a weighted sum, not yet divided by total. At the end of the source, last + 1 may
  // lie outside; P then returns the edge sample.
  double s = b.P(t.first[size_t(x)] - 1, r, k) * t.wFirst[size_t(x)];
  for (int c = t.first[size_t(x)]; c <= t.last[size_t(x)]; ++c) s += b.P(c, r, k);
  return s + b.P(t.last[size_t(x)] + 1, r, k) * t.wLast[size_t(x)];
}

double ColumnSum(const SourceBlock& b, const AxisTables& t, int y, int c, int k) {
  double s = b.P(c, t.first[size_t(y)] - 1, k) * t.wFirst[size_t(y)];
  for (int r = t.first[size_t(y)]; r <= t.last[size_t(y)]; ++r) s += b.P(c, r, k);
  return s + b.P(c, t.last[size_t(y)] + 1, k) * t.wLast[size_t(y)];
}

BYTE Pixel(const SourceBlock& b, const AxisTables& tx, const AxisTables& ty, int x, int y, int k) {
  // Both axes shrink by more than 2: rows are summed with the vertical weights, and one division
  // by the product of both totals gives the mean, cut to an integer.
  if (tx.area && ty.area) {
    const int f = ty.first[size_t(y)], l = ty.last[size_t(y)];
    double sum = RowSum(b, tx, x, f - 1, k) * ty.wFirst[size_t(y)];
    for (int r = f; r <= l; ++r) sum += RowSum(b, tx, x, r, k);
    sum += RowSum(b, tx, x, l + 1, k) * ty.wLast[size_t(y)];
    return static_cast<BYTE>(std::clamp(static_cast<int>(sum / (tx.total[size_t(x)] * ty.total[size_t(y)])), 0, 255));
  }
  // Averages along x in two neighbouring rows, then blends the two means by the vertical fraction.
  // The shift by 16 removes the fixed-point scale.
  if (tx.area) {
    const int r = ty.pos[size_t(y)];
    const int64_t fy = ty.frac[size_t(y)];
    const double a = RowSum(b, tx, x, r, k) / tx.total[size_t(x)];
    const double c = RowSum(b, tx, x, r + 1, k) / tx.total[size_t(x)];
    return static_cast<BYTE>(std::clamp<int64_t>(static_cast<int64_t>((kOne - fy) * a + fy * c) >> 16, 0, 255));
  }
  // The mirror case: averages along y in two neighbouring columns and blends them by the
  // horizontal fraction.
  if (ty.area) {
    const int c0 = tx.pos[size_t(x)];
    const int64_t fx = tx.frac[size_t(x)];
    const double a = ColumnSum(b, ty, y, c0, k) / ty.total[size_t(y)];
    const double c = ColumnSum(b, ty, y, c0 + 1, k) / ty.total[size_t(y)];
    return static_cast<BYTE>(std::clamp<int64_t>(static_cast<int64_t>((kOne - fx) * a + fx * c) >> 16, 0, 255));
  }
  const int x0 = tx.pos[size_t(x)], y0 = ty.pos[size_t(y)];
  const int64_t fx = tx.frac[size_t(x)], fy = ty.frac[size_t(y)];
  // Plain bilinear: each row is blended and cut to an integer before the two are mixed vertically.
  // Samples 10 and 20 with fraction 32768 give 15.
  const int64_t top = (b.P(x0, y0, k) * (kOne - fx) + b.P(x0 + 1, y0, k) * fx) >> 16;
  const int64_t bottom = (b.P(x0, y0 + 1, k) * (kOne - fx) + b.P(x0 + 1, y0 + 1, k) * fx) >> 16;
  return static_cast<BYTE>((top * (kOne - fy) + bottom * fy) >> 16);
}

}  // namespace

AxisTables::AxisTables(int source, int target) {
  const double scale = static_cast<double>(source) / target;
  // Exactly 2 still interpolates; only a stronger reduction averages.
  area = scale > 2.0;
  const size_t n = size_t(target);
  if (area) {
    first.resize(n);
    last.resize(n);
    wFirst.resize(n);
    wLast.resize(n);
    total.resize(n);
    for (int i = 0; i < target; ++i) {
      // Output 0 starts at column 0 in full. From 5 columns to 2 the scale is 2.5, so output 0 has
      // start 0 and end 1.5: first 1 with wFirst 1, last 1 with wLast 0.5 and total 2.5. It thus
      // takes columns 0 and 1 whole and half of column 2. The total equals the two edge weights
      // plus the number of columns from first to last.
      const double start = i == 0 ? 0.0 : i * scale - 1.0;
      const double end = (i + 1) * scale - 1.0;
      first[size_t(i)] = static_cast<int>(start + 1.0);
      wFirst[size_t(i)] = first[size_t(i)] - start;
      last[size_t(i)] = static_cast<int>(end);
      wLast[size_t(i)] = end - last[size_t(i)];
      total[size_t(i)] = end - start + 1.0;
    }
  } else {
    pos.resize(n + 2);
    frac.resize(n + 2);
    for (int i = 0; i < target; ++i) {
      // From 4 samples to 3, output 2 falls at 2.667, giving position 2 and fraction 43690. The
      // neighbour at position + 1 can lie past the source, where SourceBlock repeats the edge.
      const double d = static_cast<double>(i) * source / target;
      int p = static_cast<int>(d);
      int f = static_cast<int>((d - p) * 65536);
      if (d < 0) p = f = 0;
      if (p >= source) {
        p = source - 1;
        f = 0;
      }
      pos[size_t(i)] = p;
      frac[size_t(i)] = f;
    }
  }
}

bool ResampleArea(HBUF32 source, HBUF32 target, const DSAIK32PCB* progress) {
  BUFINFO si{}, ti{};
  if (!buf32GetInfo(source, &si) || !buf32GetInfo(target, &ti) ||
      (si.bitsPerPixel != 8 && si.bitsPerPixel != 24) || ti.bitsPerPixel != si.bitsPerPixel) {
    Fail(kErrResample, 1, kSourceCore, 12);
    return false;
  }
  if (ti.width < 2 || ti.height < 2) return false;
  const int bytes = static_cast<int>(si.bitsPerPixel / 8);
  const AxisTables tx(si.width, ti.width), ty(si.height, ti.height);
  const double sx = static_cast<double>(si.width) / ti.width, sy = static_cast<double>(si.height) / ti.height;
  // The cell locks below run under this lock. Failures from here on clear ok and leave the loops
  // instead of returning, so that the unlock at the end is reached.
  if (!buf32Lock(target, BUF32_LOCK_ADDRESSABLE, nullptr)) return false;
  bool ok = true;
  const int cells = static_cast<int>(ti.cells);
  for (int cell = 0; cell < cells && ok; ++cell) {
    if (progress && progress->pProcessCBFct) {
      const LONG start = progress->lStartPercent, end = progress->lEndPercent;
      // Reported before each cell: with 0 to 50 percent and 4 cells, cell 2 reports 25. An answer
      // of 0 stops before that cell is written.
      if (!progress->pProcessCBFct(2, start + (end - start) * cell / cells, 0, progress->pData)) {
        c32SetDLLErrInfo(nullptr, kErrCancelled, 2, kSourceCore, 12, 1);
        ok = false;
        break;
      }
    }
    CELLINFO c{};
    if (!buf32CellLock(target, cell, nullptr, &c)) {
      ok = false;
      break;
    }
    // The lock was needed just for the position and size of the cell; the pixels go in through
    // buf32MergeMem.
    buf32CellUnlock(target, cell);
    // The stronger the reduction, the more tiles per cell, which limits the source range that one
    // tile loads. A scale of 3.5 gives 3 tiles across, but a cell 5 wide gets 2, so that tiles
    // stay at least 2 wide where the cell allows it.
    int nx = std::max(1, static_cast<int>(sx)), ny = std::max(1, static_cast<int>(sy));
    if (c.width < 2 * nx) nx = std::max(1, c.width / 2);
    if (c.height < 2 * ny) ny = std::max(1, c.height / 2);
    for (int b = 0; b < ny && ok; ++b)
      for (int a = 0; a < nx && ok; ++a) {
        const int tileW = c.width / nx, tileH = c.height / ny;
        const int I = c.left + a * tileW, H = c.top + b * tileH;
        // The last tile takes the remainder: a cell 10 wide in 3 tiles gives widths 3, 3 and 4.
        const int F = a == nx - 1 ? c.width - a * tileW : tileW;
        const int G = b == ny - 1 ? c.height - b * tileH : tileH;
        if (F <= 0 || G <= 0) continue;
        // The ends are exclusive on the right and bottom. Averaging reads from first - 1 to last +
        // 1 and interpolation reads position and position + 1, so these margins cover every sample
        // Pixel asks for.
        const int left = tx.area ? tx.first[size_t(I)] - 2 : tx.pos[size_t(I)];
        const int right = tx.area ? tx.last[size_t(I + F - 1)] + 2 : tx.pos[size_t(I + F - 1)] + 2;
        const int top = ty.area ? ty.first[size_t(H)] - 2 : ty.pos[size_t(H)];
        const int bottom = ty.area ? ty.last[size_t(H + G - 1)] + 2 : ty.pos[size_t(H + G - 1)] + 2;
        SourceBlock block;
        if (!block.Read(source, si.width, si.height, bytes, left, top, right, bottom)) {
          Fail(kErrMemory, 1, kSourceCore, 12);
          ok = false;
          break;
        }
        std::vector<BYTE> out(size_t(F) * size_t(G) * size_t(bytes));
        for (int y = 0; y < G; ++y)
          for (int x = 0; x < F; ++x)
            for (int k = 0; k < bytes; ++k)
              out[(size_t(y) * size_t(F) + size_t(x)) * size_t(bytes) + size_t(k)] = Pixel(block, tx, ty, I + x, H + y, k);
        if (!buf32MergeMem(target, I, H, out.data(), F, G)) {
          Fail(kErrMemory, 1, kSourceCore, 12);
          ok = false;
        }
      }
  }
  buf32Unlock(target);
  return ok;
}

bool AreaEntry(const int* size, HBUF32 source, HBUF32 mask, HBUF32* result, HBUF32* resultMask,
               RECT* rect, const DSAIK32PCB* progress) {
  BUFINFO si{};
  if (!buf32GetInfo(source, &si)) {
    Fail(kErrMemory, 1, kSourceEntry, 2);
    return false;
  }
  // The mask is resampled with the same sizes as the picture, so it must match it pixel for pixel.
  if (mask) {
    BUFINFO mi{};
    if (!buf32GetInfo(mask, &mi) || mi.bitsPerPixel != 8 || mi.width != si.width || mi.height != si.height) {
      Fail(kErrMemory, 1, kSourceEntry, 2);
      return false;
    }
  }
  const int w = std::max(size[0], 1), h = std::max(size[1], 1);
  if (rect) *rect = RECT{0, 0, w, h};
  // Accepts a supplied buffer only with the right depth and size, or allocates one. The made flag
  // records who owns it, since only buffers allocated here may be freed on failure.
  auto prepare = [&](HBUF32* slot, int bits, bool& made) {
    made = false;
    if (*slot) {
      BUFINFO i{};
      return buf32GetInfo(*slot, &i) && static_cast<int>(i.bitsPerPixel) == bits && i.width == w && i.height == h;
    }
    made = buf32Alloc(slot, bits, w, h, BUF32_KIND_PLAIN, nullptr) != 0;
    return made;
  };
  bool madeResult = false, madeMask = false;
  if (!prepare(result, static_cast<int>(si.bitsPerPixel), madeResult) ||
      (mask && resultMask && !prepare(resultMask, 8, madeMask))) {
    if (madeResult) {
      buf32Free(*result);
      *result = nullptr;
    }
    Fail(kErrMemory, 1, kSourceEntry, 2);
    return false;
  }
  // The mask pass gets no progress record, so the host does not see the percentages run twice.
  bool ok = ResampleArea(source, *result, progress);
  // The mask is resampled the same way.
  if (ok && mask && resultMask) ok = ResampleArea(mask, *resultMask, nullptr);
  // Buffers made here are freed and their slots set back to null; a buffer supplied by the caller
  // stays, possibly partly overwritten.
  if (!ok) {
    if (madeResult) {
      buf32Free(*result);
      *result = nullptr;
    }
    if (madeMask) {
      buf32Free(*resultMask);
      *resultMask = nullptr;
    }
  }
  return ok;
}

}  // namespace gvt
