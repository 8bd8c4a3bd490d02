// Display runs and the screen gamma.

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "PixelOps.h"
#include "k32Base/k32Display.h"
#include "k32Base/k32Palette.h"
#include "k32common/HandleTable.h"
#include "k32common/PackedDib.h"
#include "platform/LastError.h"

using namespace k32base;

namespace {

// The screen gamma as lookup tables, one per channel.
class Gamma {
 public:
  static Gamma& Instance() {
    static Gamma gamma;
    return gamma;
  }
  // Each table maps v to 255 * (v / 255)^(180 / value), so a larger value brightens: 360 gives the
  // exponent 0.5 and turns 64 into 128. The values must not be 0, which disp32NewScreenGamma
  // ensures by its range check. The tables are worked out before the lock is taken, so readers
  // wait only for the copy.
  void Set(const int values[3]) {
    std::array<std::array<BYTE, 256>, 3> tables;
    for (int c = 0; c < 3; ++c) {
      const double exponent = 180.0 / values[c];
      for (int v = 0; v < 256; ++v)
        tables[c][v] = static_cast<BYTE>(std::lround(255.0 * std::pow(v / 255.0, exponent)));
    }
    std::lock_guard lock(mutex_);
    tables_ = tables;
  }
  // Returns a copy, so the caller can use the tables without the lock while another thread sets
  // new ones.
  std::array<std::array<BYTE, 256>, 3> Tables() const {
    std::lock_guard lock(mutex_);
    return tables_;
  }

 private:
  // 180 gives the exponent 1, so at first each byte maps to itself.
  Gamma() {
    const int neutral[3] = {180, 180, 180};
    Set(neutral);
  }
  mutable std::mutex mutex_;
  std::array<std::array<BYTE, 256>, 3> tables_{};
};

std::atomic<DISP32DRAWPROC> g_drawProc{nullptr};

// The colour procedure and its context, taken together by each run.
struct ColorProc {
  DISP32COLORPROC proc = nullptr;
  void* context = nullptr;
};
// Guards g_colorProc, so that a procedure is never read together with the context of another.
std::mutex g_colorMutex;
ColorProc g_colorProc;

// The palette's entries, cut to the number really copied: a 16-colour palette gives a vector of
// 16. A null or unknown palette gives an empty one, which Convert shows as grey levels.
std::vector<COLORREF> Colours(HPALETTE palette) {
  std::vector<COLORREF> colours(256);
  const int n = palette ? pal32GetEntries(palette, 0, 256, colours.data()) : 0;
  colours.resize(static_cast<size_t>(n));
  return colours;
}

// One display run: the area's pixels as display-ready red, green, blue.
struct Run {
  HDC dc;
  RECT area;
  int bits;
  int width;
  int height;
  std::vector<COLORREF> colours;
  std::array<std::array<BYTE, 256>, 3> gamma;
  ColorProc color;
  std::vector<BYTE> rgb;
  int next = 0;             // row where blocks at (0, 0) continue
  // The range is half open: bottom is one past the last row. top stays -1 until a row has arrived,
  // and disp32ShowEnd tests for that.
  int top = -1, bottom = -1;  // rows shown

  // Converts count pixels of one row. src starts at the first pixel to read, while x0 only shifts
  // the place in dst. The order matters: first the pixels become red, green, blue, then the colour
  // procedure changes them, and the gamma comes last.
  void Convert(const BYTE* src, int x0, int count, BYTE* dst) const {
    for (int i = 0; i < count; ++i) {
      BYTE r, g, b;
      const int x = i;
      switch (bits) {
        case 1:
        case 8: {
          // The leftmost pixel of a 1-bit byte is its highest bit: x = 10 reads byte 1 shifted
          // right by 5.
          const unsigned index = bits == 1 ? (src[x / 8] >> (7 - x % 8)) & 1 : src[x];
          if (index < colours.size()) {
            r = GetRValue(colours[index]);
            g = GetGValue(colours[index]);
            b = GetBValue(colours[index]);
          } else {
            // Indexes past the colour table are shown as grey; a 1-bit pixel becomes 0 or 255.
            r = g = b = static_cast<BYTE>(bits == 1 ? index * 255 : index);
          }
          break;
        }
        case 16: {
          uint16_t v;
          std::memcpy(&v, src + 2 * x, 2);
          // Five bits per channel, red highest, the top bit ignored. Scaling by 255 / 31 takes 31
          // to the full 255 and 16 to 131.
          r = static_cast<BYTE>(((v >> 10) & 31) * 255 / 31);
          g = static_cast<BYTE>(((v >> 5) & 31) * 255 / 31);
          b = static_cast<BYTE>((v & 31) * 255 / 31);
          break;
        }
        case 24: case 32: {
          const BYTE* p = src + static_cast<size_t>(x) * (bits / 8);
          r = p[0], g = p[1], b = p[2];
          break;
        }
        default: {  // 16-bit channels: their high bytes
          // At 64 bits the step is 8 bytes, so the fourth channel is passed over.
          const BYTE* p = src + static_cast<size_t>(x) * (bits / 8);
          r = p[1], g = p[3], b = p[5];
          break;
        }
      }
      BYTE* d = dst + 3 * static_cast<size_t>(x0 + i);
      d[0] = r;
      d[1] = g;
      d[2] = b;
    }
    BYTE* d = dst + 3 * static_cast<size_t>(x0);
    // Works in place on the whole stretch of the row, so the gamma loop below sees its results.
    if (color.proc) color.proc(color.context, d, count);
    for (int i = 0; i < 3 * count; i += 3) {
      d[i] = gamma[0][d[i]];
      d[i + 1] = gamma[1][d[i + 1]];
      d[i + 2] = gamma[2][d[i + 2]];
    }
  }
};

// Runs by handle. One run is used by one thread at a time.
k32common::HandleTable<HANDLE, Run>& Runs() {
  static k32common::HandleTable<HANDLE, Run> table;
  return table;
}

}  // namespace

extern "C" BOOL disp32ShowInit(HANDLE* display, HDC dc, int bitsPerPixel, int left, int top,
                               int right, int bottom, HPALETTE palette, int mode,
                               HANDLE reserved) {
  if (!display) return platform::FailWith(ERROR_INVALID_PARAMETER);
  *display = nullptr;
  // Taken in 64 bits, because right - left can overflow an int when the two have opposite signs.
  const long long width = static_cast<long long>(right) - left;
  const long long height = static_cast<long long>(bottom) - top;
  if (!IsSupportedDepth(bitsPerPixel) || width <= 0 || height <= 0 ||
      width > k32common::kMaxSide || height > k32common::kMaxSide)
    return platform::FailWith(ERROR_INVALID_PARAMETER);
  try {
    auto run = std::make_shared<Run>();
    run->dc = dc;
    run->area = {left, top, right, bottom};
    run->bits = bitsPerPixel;
    run->width = static_cast<int>(width);
    run->height = static_cast<int>(height);
    run->colours = Colours(palette);
    // The gamma and the colour procedure are fixed here for the whole run; setting new ones later
    // affects only runs started afterwards.
    run->gamma = Gamma::Instance().Tables();
    {
      std::lock_guard lock(g_colorMutex);
      run->color = g_colorProc;
    }
    // Starts black, so rows never delivered between two delivered blocks are drawn black.
    run->rgb.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
    *display = Runs().Add(std::move(run));
    if (!*display) return platform::FailWith(ERROR_NOT_ENOUGH_MEMORY);
  } catch (const std::bad_alloc&) {
    // Caught here so that no exception leaves a C function.
    return platform::FailWith(ERROR_NOT_ENOUGH_MEMORY);
  }
  return TRUE;
}

extern "C" BOOL disp32ShowData(HANDLE display, const BYTE* rows, int x, int y, int rowCount,
                               int bytesPerRow) {
  const auto run = Runs().Find(display);
  if (!run) return platform::FailWith(ERROR_INVALID_HANDLE);
  // Each row is read from x to the right edge of the area, so bytesPerRow must cover run->width -
  // x pixels.
  if (!rows || rowCount < 0 || x < 0 || y < 0 || x >= run->width ||
      bytesPerRow < static_cast<long long>(RowBytes(run->bits, run->width - x)))
    return platform::FailWith(ERROR_INVALID_PARAMETER);
  // Blocks given at (0, 0) follow one another: two blocks of 100 rows land in rows 0 to 99 and 100
  // to 199. With another x or y the block goes to row y itself.
  const int first = (x == 0 && y == 0) ? run->next : y;
  // Rows below the area are dropped. When first is already past the last row, count is 0 or
  // negative, nothing is written and the call still succeeds.
  const int count = std::min(rowCount, run->height - first);
  for (int r = 0; r < count; ++r) {
    BYTE* dst = run->rgb.data() + static_cast<size_t>(first + r) * run->width * 3;
    run->Convert(rows + static_cast<size_t>(r) * bytesPerRow, x, run->width - x, dst);
  }
  if (count > 0) {
    run->top = run->top < 0 ? first : std::min(run->top, first);
    run->bottom = std::max(run->bottom, first + count);
    // Set after blocks with their own position too, so a later block at (0, 0) continues below the
    // latest one.
    run->next = first + count;
  }
  return TRUE;
}

extern "C" BOOL disp32ShowEnd(HANDLE display) {
  // Take removes the run from the table first, so the handle is used up even when the drawing
  // below fails.
  const auto run = Runs().Take(display);
  if (!run) return platform::FailWith(ERROR_INVALID_HANDLE);
  if (run->top < 0) return TRUE;  // nothing shown
  const DISP32DRAWPROC draw = g_drawProc.load();
  if (!draw) return platform::FailWith(ERROR_NOT_READY);
  const int rows = run->bottom - run->top;
  k32common::DibInfo layout;
  if (!k32common::LayOut(run->width, rows, 24, 0, layout)) return FALSE;
  std::vector<BYTE> dib;
  try {
    dib.resize(layout.totalSize);
  } catch (const std::bad_alloc&) {
    return platform::FailWith(ERROR_NOT_ENOUGH_MEMORY);
  }
  k32common::WriteHeader(dib, layout, {});
  for (int r = 0; r < rows; ++r)
    k32common::WriteRow(dib, layout, r,
                        run->rgb.data() + static_cast<size_t>(run->top + r) * run->width * 3);
  // Only the band of rows between the first and last shown is drawn: with area.top 100 and rows 20
  // to 49 delivered, the rectangle runs from 120 to 150.
  const RECT area{run->area.left, run->area.top + run->top, run->area.right,
                  run->area.top + run->bottom};
  return draw(run->dc, &area, dib.data(), dib.size());
}

extern "C" BOOL disp32NewScreenGamma(int red, int green, int blue) {
  const int values[3] = {red, green, blue};
  for (int v : values)
    if (v < 10 || v > 1000) return platform::FailWith(ERROR_INVALID_PARAMETER);
  Gamma::Instance().Set(values);
  return TRUE;
}

// Makes a new palette with the current gamma applied; the one passed in stays as it was.
extern "C" HPALETTE disp32GammaColorPalette(HPALETTE palette) {
  auto colours = Colours(palette);
  if (colours.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const auto gamma = Gamma::Instance().Tables();
  for (auto& c : colours)
    c = RGB(gamma[0][GetRValue(c)], gamma[1][GetGValue(c)], gamma[2][GetBValue(c)]);
  return pal32Create(colours.data(), static_cast<int>(colours.size()));
}

// Goes up with each disp32SetColorProc call, even one that sets the same procedure again, so a
// caller can compare values to learn that colours may have changed.
std::atomic<unsigned> g_colorGeneration{0};

extern "C" void disp32SetColorProc(DISP32COLORPROC proc, void* context) {
  std::lock_guard lock(g_colorMutex);
  g_colorProc = {proc, context};
  ++g_colorGeneration;
}

// The pair is copied under the lock and called outside it, so the procedure may itself call
// disp32SetColorProc without a deadlock. 150000 pixels go out as 65536, 65536 and 18928, which
// also keeps each count within an int.
extern "C" void disp32MatchColors(BYTE* rgb, size_t pixels) {
  ColorProc color;
  {
    std::lock_guard lock(g_colorMutex);
    color = g_colorProc;
  }
  if (!color.proc || !rgb) return;
  // In rows' worth, as the display runs hand them over.
  constexpr size_t kStep = 1 << 16;
  for (size_t at = 0; at < pixels; at += kStep)
    color.proc(color.context, rgb + 3 * at, static_cast<int>(std::min(kStep, pixels - at)));
}

extern "C" unsigned disp32ColorGeneration() { return g_colorGeneration.load(); }

// Hands back the previous procedure, so a caller can restore it later.
extern "C" DISP32DRAWPROC disp32SetDrawProc(DISP32DRAWPROC proc) { return g_drawProc.exchange(proc); }
