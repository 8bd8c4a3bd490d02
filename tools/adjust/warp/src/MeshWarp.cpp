#include "warp/MeshWarp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "StageProgress.h"
#include "warp/WarpDriver.h"

namespace {

// Columns of the intermediate image resampled together in the second pass:
// gathering and scattering a band of columns row by row touches memory in
// runs instead of one pixel a row.
constexpr int kColumnBand = 16;

inline uint8_t ToByte(double x) {
  const double y = std::trunc(x + 0.5);
  if (!(y > 0)) return 0;  // also a value that is not a number
  if (y >= 255) return 255;
  return uint8_t(y);
}

template <typename T>
bool Grow(std::vector<T>& v, size_t n) {
  if (v.size() >= n) return true;
  try {
    v.resize(n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Keeps a buffer locked for the life of the object.
class BufferLock {
 public:
  BufferLock(HBUF32 buffer, int mode) : m_buffer(buffer), m_locked(buf32Lock(buffer, mode, nullptr)) {}
  ~BufferLock() {
    if (m_locked) buf32Unlock(m_buffer);
  }
  BufferLock(const BufferLock&) = delete;
  BufferLock& operator=(const BufferLock&) = delete;
  explicit operator bool() const { return m_locked; }

 private:
  HBUF32 m_buffer;
  bool m_locked;
};

}  // namespace

void ReleaseWarpScratch(CWarpScratch& scratch) { scratch = CWarpScratch{}; }

int InterpolateLinear(const double* xs, const double* ys, int k, const double* qs, double* out,
                      int m) {
  if (k <= 0) return 0;
  if (k == 1) {
    std::fill(out, out + std::max(m, 0), ys[0]);
    return 1;
  }
  int j = 0;
  const double lead = (ys[0] - ys[1]) / (xs[0] - xs[1]);
  for (; j < m && qs[j] < xs[0]; ++j) out[j] = ys[0] + lead * (qs[j] - xs[0]);
  int i = 1;
  for (; j < m; ++j) {
    while (i < k && qs[j] > xs[i]) ++i;
    if (i == k) break;
    out[j] = ys[i] + (ys[i] - ys[i - 1]) / (xs[i] - xs[i - 1]) * (qs[j] - xs[i]);
  }
  const double trail = (ys[k - 1] - ys[k - 2]) / (xs[k - 1] - xs[k - 2]);
  for (; j < m; ++j) out[j] = ys[k - 1] + trail * (qs[j] - xs[k - 1]);
  return 1;
}

int ResampleLine24(CWarpScratch& scratch, const double* t, const uint8_t* in, int n, uint8_t* out,
                   int m, int32_t checkOrder) {
  if (m <= 0) return 0;
  if (checkOrder) {
    for (int i = 1; i < n; ++i)
      if (t[i] >= 0 && t[i] < m && t[i - 1] > t[i]) return 5;
  }
  if (n <= 0) {
    std::memset(out, 0, size_t(m) * 3);
    return 0;
  }
  if (n == 1) {
    for (int j = 0; j < m; ++j) std::memcpy(out + size_t(j) * 3, in, 3);
    return 0;
  }
  if (!Grow(scratch.inv, size_t(m))) return 1;
  double* inv = scratch.inv.data();

  // Inverse positions in one forward sweep over the segments. A segment of
  // no length (or of targets that are not numbers) has no inside: a position
  // there snaps to one of its ends.
  for (int j = 0, i = 0; j < m; ++j) {
    while (i < n - 2 && !(t[i + 1] >= j)) ++i;
    const double den = t[i + 1] - t[i];
    if (den != 0 && std::isfinite(den))
      inv[j] = i + (j - t[i]) / den;
    else
      inv[j] = j <= t[i] ? i : i + 1;
  }

  // Box accumulation: every output pixel averages the input over its
  // footprint inv[j] .. inv[j + 1].
  int k = 0;
  double c = 1;
  double a = m > 1 ? inv[1] : double(n), b = a;
  double s0 = 0, s1 = 0, s2 = 0;
  const int last = n - 2;
  for (int j = 0; j < m; ++j) {
    for (;;) {
      const uint8_t* p = in + size_t(std::min(k, last)) * 3;
      const double d = 1 - c;
      const double v0 = c * p[0] + d * p[3];
      const double v1 = c * p[1] + d * p[4];
      const double v2 = c * p[2] + d * p[5];
      if (c < b) {
        if (k > last && c == 1.0) {
          // Past the end every whole step adds the same value: take them
          // all at once, however long the footprint.
          const double steps = std::ceil(b - 1.0);
          s0 += steps * v0;
          s1 += steps * v1;
          s2 += steps * v2;
          b -= steps;
          if (!(c < b)) continue;
          b = 0;  // rounding left a sliver; nothing more to add
          continue;
        }
        s0 += c * v0;
        s1 += c * v1;
        s2 += c * v2;
        b -= c;
        c = 1;
        ++k;
        continue;
      }
      uint8_t* o = out + size_t(j) * 3;
      if (a == 0) {
        o[0] = ToByte(v0);
        o[1] = ToByte(v1);
        o[2] = ToByte(v2);
      } else {
        o[0] = ToByte((s0 + b * v0) / a);
        o[1] = ToByte((s1 + b * v1) / a);
        o[2] = ToByte((s2 + b * v2) / a);
      }
      c -= b;
      s0 = s1 = s2 = 0;
      if (j + 1 < m - 1) a = b = inv[j + 2] - inv[j + 1];
      break;
    }
  }
  return 0;
}

int MeshWarpTwoPass(CWarpContext& context, HBUF32 input, HBUF32 output, int32_t pixelType,
                    const double* mx, const double* my, int32_t checkOrder,
                    const DSAIK32PCB* pcb, double f0, double f1) {
  // Only 24-bit colour has a line resampler.
  if (pixelType != IMGTYPE_RGB24) return MESH_BAD_TYPE;
  if (!output) return MESH_NO_TARGETS;
  int sw = 0, sh = 0, sb = 0, dw = 0, dh = 0, db = 0;
  if (!buf32GetWHU(input, &sw, &sh, &sb) || !buf32GetWHU(output, &dw, &dh, &db))
    return MESH_NO_TARGETS;
  if (sb != 3 || db != 3) return MESH_BAD_TYPE;
  if (!mx || !my || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return MESH_NO_TARGETS;

  CWarpScratch& s = context.Scratch();
  const size_t interRows = size_t(std::max(sh, dh));
  const size_t interPixels = interRows * size_t(dw);
  const size_t targets = size_t(sh) * size_t(dw);
  const size_t longest = size_t(std::max({sw, sh, dw, dh}));
  if (!Grow(s.inter, interPixels * 3) || !Grow(s.acc, targets) || !Grow(s.count, targets) ||
      !Grow(s.xs, longest) || !Grow(s.ys, longest) || !Grow(s.qs, longest))
    return MESH_NO_MEMORY;
  std::fill_n(s.acc.data(), targets, 0.0);
  std::fill_n(s.count.data(), targets, 0);

  // The two line buffers of this call: a band of columns with their row
  // targets, and its resampled lines.
  std::vector<uint8_t> bandIn, bandOut;
  std::vector<double> bandT;
  try {
    bandIn.resize(size_t(kColumnBand) * size_t(sh) * 3);
    bandT.resize(size_t(kColumnBand) * size_t(sh));
    bandOut.resize(size_t(kColumnBand) * size_t(dh) * 3);
  } catch (const std::bad_alloc&) {
    return MESH_NO_MEMORY;
  }

  warp::StageProgress progress(context, pcb, f0, f1);
  uint8_t* inter = s.inter.data();
  const size_t interStride = size_t(dw) * 3;

  // Pass 1: every input row along its column targets.
  {
    BufferLock lock(input, BUF32_LOCK_READ);
    if (!lock) return MESH_NO_TARGETS;
    for (int y = 0; y < sh; ++y) {
      const BYTE* row = buf32PointAddr(input, 0, y);
      if (!row) return MESH_NO_TARGETS;
      const int r = ResampleLine24(s, mx + size_t(y) * size_t(sw), row, sw,
                                   inter + size_t(y) * interStride, dw, checkOrder);
      if (r == 5) return MESH_BACKWARDS;
      if (r != 0) return MESH_NO_MEMORY;
      if (!progress.First(y + 1, sh)) return MESH_CANCELLED;
    }
  }

  // Row targets of the intermediate image: each input pixel's target row
  // lands in the column nearest its target column; columns nobody reached
  // are interpolated along the row.
  double* acc = s.acc.data();
  int32_t* count = s.count.data();
  for (int y = 0; y < sh; ++y) {
    const double* rx = mx + size_t(y) * size_t(sw);
    const double* ry = my + size_t(y) * size_t(sw);
    double* ar = acc + size_t(y) * size_t(dw);
    int32_t* cr = count + size_t(y) * size_t(dw);
    for (int x = 0; x < sw; ++x) {
      const double v = rx[x];
      const double kd = std::trunc(v >= 0 ? v + 0.5 : v - 0.5);
      if (kd >= 0 && kd < dw) {
        const size_t k = size_t(kd);
        ar[k] += ry[x];
        ++cr[k];
      }
    }
    int known = 0;
    for (int x = 0; x < dw; ++x) {
      if (cr[x] == 0) continue;
      if (cr[x] > 1) ar[x] /= cr[x];
      s.xs[size_t(known)] = x;
      s.ys[size_t(known)] = ar[x];
      ++known;
    }
    if (known < dw) {
      for (int x = 0; x < dw; ++x) s.qs[size_t(x)] = x;
      InterpolateLinear(s.xs.data(), s.ys.data(), known, s.qs.data(), ar, dw);
    }
  }

  // Pass 2: every column of the intermediate image along its row targets,
  // written back into the same column (each column is read whole first).
  for (int x0 = 0; x0 < dw; x0 += kColumnBand) {
    const int band = std::min(kColumnBand, dw - x0);
    for (int y = 0; y < sh; ++y) {
      const uint8_t* src = inter + size_t(y) * interStride + size_t(x0) * 3;
      const double* at = acc + size_t(y) * size_t(dw) + size_t(x0);
      for (int b = 0; b < band; ++b) {
        std::memcpy(&bandIn[(size_t(b) * size_t(sh) + size_t(y)) * 3], src + size_t(b) * 3, 3);
        bandT[size_t(b) * size_t(sh) + size_t(y)] = at[b];
      }
    }
    for (int b = 0; b < band; ++b) {
      const double* t = &bandT[size_t(b) * size_t(sh)];
      int nonZero = 0;
      for (int y = 0; y < sh; ++y) nonZero += t[y] != 0.0;
      if (double(nonZero) / sh < 0.05) return MESH_NO_TARGETS;
      const int r = ResampleLine24(s, t, &bandIn[size_t(b) * size_t(sh) * 3], sh,
                                   &bandOut[size_t(b) * size_t(dh) * 3], dh, checkOrder);
      if (r == 5) return MESH_BACKWARDS;
      if (r != 0) return MESH_NO_MEMORY;
      if (!progress.Second(x0 + b + 1, dw)) return MESH_CANCELLED;
    }
    for (int y = 0; y < dh; ++y) {
      uint8_t* dst = inter + size_t(y) * interStride + size_t(x0) * 3;
      for (int b = 0; b < band; ++b)
        std::memcpy(dst + size_t(b) * 3, &bandOut[(size_t(b) * size_t(dh) + size_t(y)) * 3], 3);
    }
  }

  // The result into the output buffer.
  BufferLock lock(output, BUF32_LOCK_WRITE);
  if (!lock) return MESH_NO_TARGETS;
  for (int y = 0; y < dh; ++y) {
    BYTE* row = buf32PointAddr(output, 0, y);
    if (!row) return MESH_NO_TARGETS;
    std::memcpy(row, inter + size_t(y) * interStride, interStride);
  }
  return MESH_OK;
}
