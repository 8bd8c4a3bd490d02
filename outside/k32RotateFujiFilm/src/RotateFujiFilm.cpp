// Upright SuperCCD pictures: diagonal gathering into an intermediate grid,
// then the upright grid with every other pixel the mean of four.

#include "k32RotateFujiFilm/RotateFujiFilm.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Sample must be a third of bits wide, since the vectors are sized by Sample while the depth is
// checked by bits.
template <typename Sample>
int Rotate(HBUF32* handle, int bits) {
  if (!handle || !*handle) return 0;
  BUFINFO info{};
  if (!buf32GetInfo(*handle, &info) || static_cast<int>(info.bitsPerPixel) != bits) return 0;
  const int w = info.width, h = info.height;
  if (w <= 0 || h <= 0 || std::abs(w - h) > 1) return 0;
  try {
    std::vector<Sample> src(static_cast<size_t>(w) * h * 3);
    if (!buf32GetMem(*handle, 0, 0, w, h, reinterpret_cast<BYTE*>(src.data()))) return 0;
    auto black = [&](int x) { return src[x * 3] == 0 && src[x * 3 + 1] == 0 && src[x * 3 + 2] == 0; };
    int L = 0;
    while (L < w && black(L)) ++L;
    int J = w - 1;
    while (J > 0 && black(J)) --J;
    const int R = 2 * (w - L) - 4;
    if (L >= w || J <= 0 || R <= 0) return 0;  // no diamond on the first row

    // Each intermediate row gathers one anti-diagonal, two source steps a
    // column.
    std::vector<Sample> grid(static_cast<size_t>(R) * J * 3, 0);
    for (int k = 0; k < h; ++k)
      for (int l = 0; l < w; ++l) {
        // With w = 100 and L = J = 50, the tip at k = 0, l = 50 lands in row 5 with twice = 99, so
        // column 49. The parity of twice equals that of r, so halving never puts two source pixels
        // in one cell.
        const int r = l + k + 5 - J, twice = l - k + J - 1;
        // The sign of twice is tested before halving because -1 / 2 is 0 and would land in column
        // 0.
        if (r < 0 || r >= R || twice < 0 || twice / 2 >= J) continue;
        const Sample* s = &src[(static_cast<size_t>(k) * w + l) * 3];
        Sample* d = &grid[(static_cast<size_t>(r) * J + twice / 2) * 3];
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
      }
    auto at = [&](int row, int col) { return &grid[(static_cast<size_t>(row) * J + col) * 3]; };

    const int W = 2 * J;
    std::vector<Sample> out(static_cast<size_t>(W) * R * 3);
    // Kept across rows: an edge pixel that is not written repeats the one above it, and in row 0
    // stays black.
    std::vector<Sample> line(static_cast<size_t>(W) * 3, 0);
    for (int n = 0; n < R; ++n) {
      for (int x = 0; x < W; ++x) {
        Sample* p = &line[static_cast<size_t>(x) * 3];
        const Sample* g = at(n, x / 2);
        if ((n + x) % 2 == 0) {
          p[0] = g[0], p[1] = g[1], p[2] = g[2];
        } else if (n >= 1 && n <= R - 2 && x >= 1 && x <= W - 2) {
          const Sample* up = at(n - 1, x / 2);
          const Sample* down = at(n + 1, x / 2);
          // The columns of the left and right copied neighbours depend on the row's parity: n = 1,
          // x = 2 takes columns 0 and 1, and so does n = 2, x = 1. The edge test above keeps both
          // inside the row.
          const int c0 = x / 2 - n % 2;
          const Sample* a = at(n, c0);
          const Sample* b = at(n, c0 + 1);
          for (int c = 0; c < 3; ++c)
            p[c] = static_cast<Sample>((uint32_t{up[c]} + down[c] + a[c] + b[c]) >> 2);
        }
        // An odd pixel on the edge keeps what the line held.
      }
      std::copy(line.begin(), line.end(), out.begin() + static_cast<ptrdiff_t>(n) * W * 3);
    }
    HBUF32 upright = nullptr;
    if (!buf32Alloc(&upright, bits, W, R, 0, nullptr)) return 0;
    if (!buf32MergeMem(upright, 0, 0, reinterpret_cast<const BYTE*>(out.data()), W, R)) {
      buf32Free(upright);
      return 0;
    }
    // The old buffer goes only after the new one is filled, so a failure before this leaves the
    // caller's handle valid.
    buf32Free(*handle);
    *handle = upright;
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace

extern "C" {
int RotateFujiFilm16(HBUF32* buffer) { return Rotate<uint16_t>(buffer, 48); }
int RotateFujiFilm8(HBUF32* buffer) { return Rotate<uint8_t>(buffer, 24); }
}
