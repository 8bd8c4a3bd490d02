#include "Picture.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "PictureRender.h"
#include "platform/KeptThreads.h"

namespace inview {

namespace {

// A 24-bit picture at least this large is copied by several threads: one
// thread's copy is short of what the memory can give, and the copy stands
// between the user's step to the next picture and its paint.
constexpr uint64_t kParallelCopyBytes = uint64_t{8} << 20;
constexpr size_t kCopyPieceBytes = size_t{1} << 20;

// The 24-bit picture copied in pieces of about a megabyte, shared among
// the viewer's kept threads; null when it cannot be.
Buffer CopyRgb24InPieces(HBUF32 source, const BUFINFO& info) {
  HBUF32 raw = nullptr;
  // Every row is copied below, or the copy is dropped.
  if (!buf32AllocUncleared(&raw, 24, static_cast<int>(info.width), static_cast<int>(info.height))) return nullptr;
  Buffer out(raw);
  BUFINFO outInfo{};
  BYTE* from = nullptr;
  BYTE* to = nullptr;
  if (!buf32GetInfo(out.get(), &outInfo) || outInfo.bytesPerLine != info.bytesPerLine) return nullptr;
  if (!buf32Lock(source, BUF32_LOCK_READ, &from)) return nullptr;
  if (!buf32Lock(out.get(), BUF32_LOCK_WRITE, &to)) {
    buf32Unlock(source);
    return nullptr;
  }
  const size_t total = static_cast<size_t>(info.bytesPerLine) * info.height;
  std::atomic<size_t> next{0};
  platform::RunShared(platform::HelpersFor(static_cast<int>((total + kCopyPieceBytes - 1) / kCopyPieceBytes)), [&] {
    for (;;) {
      const size_t start = next.fetch_add(kCopyPieceBytes);
      if (start >= total) return;
      std::memcpy(to + start, from + start, std::min(kCopyPieceBytes, total - start));
    }
  });
  buf32Unlock(out.get());
  buf32Unlock(source);
  return out;
}

}  // namespace

Buffer CopyBuffer(HBUF32 source) {
  BUFINFO info{};
  if (source && buf32GetInfo(source, &info) && info.bitsPerPixel == 24 &&
      static_cast<uint64_t>(info.bytesPerLine) * info.height >= kParallelCopyBytes)
    if (Buffer copy = CopyRgb24InPieces(source, info)) return copy;
  HBUF32 out = nullptr;
  if (!source || !buf32DupBuf(source, &out)) return nullptr;
  return Buffer(out);
}

namespace {

struct Locked {
  explicit Locked(HBUF32 b, int mode) : buffer(b) { ok = buf32Lock(b, mode, &data) != 0; }
  ~Locked() {
    if (ok) buf32Unlock(buffer);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  HBUF32 buffer;
  BYTE* data = nullptr;
  bool ok = false;
};

// Source bytes in one piece of CopyAndFit's work: the rows copied stay in
// the cache for their reduction, and pieces are small enough to be shared
// out evenly when a core is busy with something else.
constexpr size_t kFitPieceBytes = size_t{1} << 20;

}  // namespace

Buffer CopyAndFit(HBUF32 source, SIZE fit, std::vector<uint8_t>& fitted) {
  fitted.clear();
  BUFINFO info{};
  if (!source || !buf32GetInfo(source, &info) || info.bitsPerPixel != 24) return nullptr;
  const int w = static_cast<int>(info.width), h = static_cast<int>(info.height);
  const int fw = static_cast<int>(fit.cx), fh = static_cast<int>(fit.cy);
  const size_t line = static_cast<size_t>(w) * 3;
  if (fw <= 0 || fh <= 0 || fw > w || fh > h || info.bytesPerLine != line) return nullptr;
  HBUF32 raw = nullptr;
  // Every row is copied below, or the copy is dropped.
  if (!buf32AllocUncleared(&raw, 24, w, h)) return nullptr;
  Buffer out(raw);
  BUFINFO outInfo{};
  if (!buf32GetInfo(out.get(), &outInfo) || outInfo.bytesPerLine != line) return nullptr;
  Locked from(source, BUF32_LOCK_READ);
  Locked to(out.get(), BUF32_LOCK_WRITE);
  if (!from.ok || !to.ok) return nullptr;
  std::vector<uint8_t> rgb;
  try {
    rgb.resize(static_cast<size_t>(fw) * fh * 3);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // A target row reduces the source rows [y * h / fh, (y + 1) * h / fh):
  // pieces of whole target rows copy and reduce source rows of their own.
  const int rowsPerPiece = static_cast<int>(
      std::clamp<int64_t>(static_cast<int64_t>(kFitPieceBytes / line) * fh / h, 1, fh));
  const PictureBits pic{from.data, w, h};
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    for (;;) {
      const int first = next.fetch_add(rowsPerPiece);
      if (first >= fh) return;
      const int last = std::min(first + rowsPerPiece, fh);
      const size_t s0 = static_cast<size_t>(static_cast<int64_t>(first) * h / fh);
      const size_t s1 = static_cast<size_t>(static_cast<int64_t>(last) * h / fh);
      std::memcpy(to.data + s0 * line, from.data + s0 * line, (s1 - s0) * line);
      try {
        const std::vector<uint8_t> part = RenderFitted(pic, fw, fh, first, last);
        std::copy(part.begin(), part.end(), rgb.begin() + static_cast<ptrdiff_t>(first) * fw * 3);
      } catch (const std::bad_alloc&) {
        failed = true;
      }
    }
  };
  platform::RunShared(platform::HelpersFor((fh + rowsPerPiece - 1) / rowsPerPiece), work);
  if (failed) return nullptr;
  fitted = std::move(rgb);
  return out;
}

namespace {

uint16_t Sample16(const BYTE* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// The high byte of each 16-bit sample. Source and target never
// overlap: saying so lets the compiler turn this into vector code.
void HighBytes(const uint16_t* __restrict src, uint8_t* __restrict dst, size_t samples) {
  for (size_t i = 0; i < samples; ++i) dst[i] = static_cast<uint8_t>(src[i] >> 8);
}

}  // namespace

bool HighBytesRows(HBUF32 source, HBUF32 target, int firstRow, int lastRow) {
  BUFINFO in{}, out{};
  if (!buf32GetInfo(source, &in) || !buf32GetInfo(target, &out)) return false;
  if (in.bitsPerPixel != 48 || out.bitsPerPixel != 24 || in.width != out.width || in.height != out.height)
    return false;
  firstRow = std::max(firstRow, 0);
  lastRow = std::min(lastRow, static_cast<int>(in.height));
  if (firstRow >= lastRow) return true;
  Locked from(source, BUF32_LOCK_READ);
  Locked to(target, BUF32_LOCK_WRITE);
  if (!from.ok || !to.ok) return false;
  const size_t samples = static_cast<size_t>(in.width) * 3;
  for (int y = firstRow; y < lastRow; ++y) {
    const BYTE* s = from.data + static_cast<size_t>(in.bytesPerLine) * static_cast<size_t>(y);
    BYTE* d = to.data + static_cast<size_t>(out.bytesPerLine) * static_cast<size_t>(y);
    if (reinterpret_cast<uintptr_t>(s) % alignof(uint16_t) == 0) {
      HighBytes(reinterpret_cast<const uint16_t*>(s), d, samples);
    } else {
      for (size_t i = 0; i < samples; ++i) d[i] = static_cast<BYTE>(Sample16(s + 2 * i) >> 8);
    }
  }
  return true;
}

Buffer ToRgb24(Buffer source, HPALETTE palette, DWORD imageType) {
  BUFINFO info{};
  if (!source || !buf32GetInfo(source.get(), &info)) return nullptr;
  const int bits = static_cast<int>(info.bitsPerPixel);
  if (bits == 24) return source;
  const int w = info.width, h = info.height;
  if (w <= 0 || h <= 0) return nullptr;
  // Every pixel is written below, or the result is dropped.
  HBUF32 raw = nullptr;
  if (!buf32AllocUncleared(&raw, 24, w, h)) return nullptr;
  Buffer out(raw);
  COLORREF colours[256];
  int count = 0;
  if (bits == 1 || bits == 8) {
    HPALETTE own = palette ? nullptr : buf32GetPalette(source.get());
    Palette ownGuard(own);
    HPALETTE use = palette ? palette : own;
    count = use ? pal32GetEntries(use, 0, 256, colours) : 0;
    if (count <= 0) {
      count = 256;
      for (int i = 0; i < 256; ++i) {
        const BYTE g = bits == 1 ? static_cast<BYTE>(i ? 255 : 0) : static_cast<BYTE>(i);
        colours[i] = RGB(g, g, g);
      }
    }
    for (int i = count; i < 256; ++i) colours[i] = 0;
  }
  if (bits == 48) {
    if (!HighBytesRows(source.get(), out.get(), 0, h)) return nullptr;
    return out;
  }
  const bool grey16 = imageType == IMGTYPE_GREY16;
  Locked in(source.get(), BUF32_LOCK_READ);
  Locked to(out.get(), BUF32_LOCK_WRITE);
  if (!in.ok || !to.ok) return nullptr;
  const size_t inLine = info.bytesPerLine;
  // One loop per depth: the depth is known for the whole picture.
  for (int y = 0; y < h; ++y) {
    const BYTE* s = in.data + inLine * static_cast<size_t>(y);
    BYTE* d = to.data + static_cast<size_t>(w) * 3 * static_cast<size_t>(y);
    switch (bits) {
      case 1:
      case 8:
        for (int x = 0; x < w; ++x, d += 3) {
          const int index = bits == 1 ? (s[x >> 3] >> (7 - (x & 7))) & 1 : s[x];
          const COLORREF c = colours[index];
          d[0] = GetRValue(c);
          d[1] = GetGValue(c);
          d[2] = GetBValue(c);
        }
        break;
      case 16:
        for (int x = 0; x < w; ++x, d += 3) {
          const uint16_t v = Sample16(s + 2 * x);
          if (grey16) {
            d[0] = d[1] = d[2] = static_cast<BYTE>(v >> 8);
          } else {
            d[0] = static_cast<BYTE>(((v >> 10) & 31) * 255 / 31);
            d[1] = static_cast<BYTE>(((v >> 5) & 31) * 255 / 31);
            d[2] = static_cast<BYTE>((v & 31) * 255 / 31);
          }
        }
        break;
      case 32:
        for (int x = 0; x < w; ++x, d += 3, s += 4) {
          d[0] = s[0];
          d[1] = s[1];
          d[2] = s[2];
        }
        break;
      case 48:
      case 64: {
        const int step = bits / 8;
        for (int x = 0; x < w; ++x, d += 3, s += step) {
          d[0] = static_cast<BYTE>(Sample16(s) >> 8);
          d[1] = static_cast<BYTE>(Sample16(s + 2) >> 8);
          d[2] = static_cast<BYTE>(Sample16(s + 4) >> 8);
        }
        break;
      }
      default:
        return nullptr;
    }
  }
  return out;
}

Buffer RotateQuarter(HBUF32 source, int degrees) {
  int turns = ((degrees % 360) + 360) % 360;
  if (turns % 90 != 0) return nullptr;
  turns /= 90;
  int w = 0, h = 0, bpp = 0;
  if (!buf32GetWHU(source, &w, &h, &bpp) || bpp != 3) return nullptr;
  if (turns == 0) return CopyBuffer(source);
  const int ow = turns == 2 ? w : h;
  const int oh = turns == 2 ? h : w;
  HBUF32 raw = nullptr;
  if (!buf32AllocUncleared(&raw, 24, ow, oh)) return nullptr;
  Buffer out(raw);
  Locked in(source, BUF32_LOCK_READ);
  Locked to(out.get(), BUF32_LOCK_WRITE);
  if (!in.ok || !to.ok) return nullptr;
  for (int y = 0; y < h; ++y) {
    const BYTE* s = in.data + static_cast<size_t>(y) * w * 3;
    for (int x = 0; x < w; ++x) {
      int tx, ty;
      if (turns == 1) {  // clockwise
        tx = h - 1 - y;
        ty = x;
      } else if (turns == 2) {
        tx = w - 1 - x;
        ty = h - 1 - y;
      } else {
        tx = y;
        ty = w - 1 - x;
      }
      std::memcpy(to.data + (static_cast<size_t>(ty) * ow + tx) * 3, s + 3 * x, 3);
    }
  }
  return out;
}

}  // namespace inview
