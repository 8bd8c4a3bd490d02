// Resampling of buffers. Separable: each output row is made from the
// horizontally resampled source rows it needs, kept in a small window, so the
// work memory stays a few rows whatever the size. Reducing averages the
// exact area that each output pixel covers (the right filter for
// thumbnails); enlarging interpolates bilinearly or, for the bicubic method,
// with a Catmull-Rom cubic.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "Buffer.h"
#include "BufferTable.h"
#include "k32Base/k32Image.h"
#include "k32Base/k32Palette.h"
#include "k32common/NearestColour.h"
#include "platform/LastError.h"

using namespace k32base;

namespace {

using Taps = std::vector<std::pair<int, float>>;

// Weight of a sample at distance t from the wanted point: 1 at 0, and 0 at 1 and from 2 on.
// Halfway between two pixels the four taps weigh -0.0625, 0.5625, 0.5625 and -0.0625, which sum to
// 1. The negative parts can push a result outside the channel's range, so Encode clamps.
float CatmullRom(float t) {
  t = std::fabs(t);
  if (t < 1) return 1.5f * t * t * t - 2.5f * t * t + 1;
  if (t < 2) return -0.5f * t * t * t + 2.5f * t * t - 4 * t + 2;
  return 0;
}

// For every output index, the source indices it reads and their weights
// (summing to 1).
std::vector<Taps> Weights(int src, int dst, int method) {
  std::vector<Taps> all(static_cast<size_t>(dst));
  // Source pixels per output pixel. Equal sizes give 1 and take the interpolating path, where t is
  // 0 and the pixel is simply copied.
  const double scale = static_cast<double>(src) / dst;
  for (int i = 0; i < dst; ++i) {
    Taps& taps = all[static_cast<size_t>(i)];
    if (dst < src) {
      // The output pixel covers the source span from a to b. For 5 pixels reduced to 2 the scale
      // is 2.5: pixel 0 covers 0 to 2.5 and weighs source pixels 0, 1, 2 by 0.4, 0.4, 0.2.
      const double a = i * scale, b = (i + 1) * scale;
      const int first = static_cast<int>(std::floor(a));
      // The last pixel that starts before b; the minimum keeps a b rounded upwards from reaching
      // past the source.
      const int last = std::min(src - 1, static_cast<int>(std::ceil(b)) - 1);
      for (int j = first; j <= last; ++j) {
        const double overlap = std::min(b, j + 1.0) - std::max(a, static_cast<double>(j));
        if (overlap > 0) taps.emplace_back(j, static_cast<float>(overlap / scale));
      }
      continue;
    }
    // Lines up pixel centres, not left edges. Enlarging 2 pixels to 4 gives -0.25, 0.25, 0.75 and
    // 1.25, and the clamp moves the outer two to 0 and 1.
    const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, src - 1.0);
    const int base = static_cast<int>(std::floor(centre));
    const float t = static_cast<float>(centre - base);
    // Near an edge the clamped indexes repeat the border pixel, so one index can occur in several
    // taps; their weights add up. A one-pixel source needs no cubic and gets a single tap below.
    if (method == K32_RESAMPLE_BICUBIC && src > 1) {
      for (int k = -1; k <= 2; ++k)
        taps.emplace_back(std::clamp(base + k, 0, src - 1), CatmullRom(static_cast<float>(k) - t));
    } else {
      taps.emplace_back(base, 1 - t);
      if (t > 0) taps.emplace_back(std::min(base + 1, src - 1), t);
    }
  }
  return all;
}

// How a buffer's pixels turn into float channels and back.
class Codec {
 public:
  // K32_PALETTE_NONE makes 8-bit pixels plain grey and 16-bit words one grey channel instead of
  // 5-5-5 colour. Other depths ignore the palette.
  Codec(int bits, HPALETTE palette, const std::vector<COLORREF>* own)
      : bits_(bits), palette_(PaletteColours(bits, palette, own)) {
    colours_ = palette_.Colours();
    grey16_ = bits == 16 && palette == K32_PALETTE_NONE;
  }
  bool Paletted() const { return !colours_.empty(); }
  // Floats per pixel; Resample sizes and strides its rows by this, so it must agree with what
  // Decode and Encode touch.
  int Channels() const {
    switch (bits_) {
      case 1: return 1;
      case 8: return Paletted() ? 3 : 1;
      case 16: return grey16_ ? 1 : 3;
      case 24: case 48: return 3;
      default: return 4;
    }
  }

  // Channels keep the range of their depth (0 to 255, 31 or 65535) without scaling; Encode clamps
  // to the same limits.
  void Decode(const BYTE* row, int width, float* out) const {
    for (int x = 0; x < width; ++x) {
      float* o = out + static_cast<size_t>(x) * Channels();
      switch (bits_) {
        case 1: o[0] = ((row[x / 8] >> (7 - x % 8)) & 1) ? 255.f : 0.f; break;
        case 8:
          if (Paletted()) {
            // An index past the end of the table reads as black.
            const COLORREF c = row[x] < colours_.size() ? colours_[row[x]] : 0;
            o[0] = GetRValue(c);
            o[1] = GetGValue(c);
            o[2] = GetBValue(c);
          } else {
            o[0] = row[x];
          }
          break;
        case 16: {
          uint16_t v;
          std::memcpy(&v, row + 2 * x, 2);
          if (grey16_) {
            o[0] = v;
          } else {
            // The top bit of a 5-5-5 word is dropped here and written as 0 by Encode.
            o[0] = (v >> 10) & 31;
            o[1] = (v >> 5) & 31;
            o[2] = v & 31;
          }
          break;
        }
        case 24: case 32:
          for (int c = 0; c < Channels(); ++c) o[c] = row[x * Channels() + c];
          break;
        default:
          for (int c = 0; c < Channels(); ++c) {
            uint16_t v;
            std::memcpy(&v, row + 2 * (x * Channels() + c), 2);
            o[c] = v;
          }
          break;
      }
    }
  }

  // The inverse of Decode. It is not const because palette_.Find remembers the colours it has
  // matched.
  void Encode(const float* in, int width, BYTE* row) {
    for (int x = 0; x < width; ++x) {
      const float* v = in + static_cast<size_t>(x) * Channels();
      switch (bits_) {
        case 1: {
          // Changes one bit and keeps the rest of the byte, so bits past the row's width survive.
          // A mix of at least half white becomes 1.
          const BYTE m = static_cast<BYTE>(0x80u >> (x % 8));
          row[x / 8] = v[0] >= 127.5f ? static_cast<BYTE>(row[x / 8] | m)
                                      : static_cast<BYTE>(row[x / 8] & ~m);
          break;
        }
        case 8:
          // Colours were averaged, not indexes, so the result may be missing from the palette and
          // the nearest entry is stored.
          row[x] = Paletted() ? palette_.Find(static_cast<BYTE>(Clamp(v[0], 255)),
                                              static_cast<BYTE>(Clamp(v[1], 255)),
                                              static_cast<BYTE>(Clamp(v[2], 255)))
                              : static_cast<BYTE>(Clamp(v[0], 255));
          break;
        case 16: {
          const uint16_t p =
              grey16_ ? static_cast<uint16_t>(Clamp(v[0], 65535))
                      : static_cast<uint16_t>((Clamp(v[0], 31) << 10) | (Clamp(v[1], 31) << 5) |
                                              Clamp(v[2], 31));
          std::memcpy(row + 2 * x, &p, 2);
          break;
        }
        case 24: case 32:
          for (int c = 0; c < Channels(); ++c)
            row[x * Channels() + c] = static_cast<BYTE>(Clamp(v[c], 255));
          break;
        default:
          for (int c = 0; c < Channels(); ++c) {
            const uint16_t p = static_cast<uint16_t>(Clamp(v[c], 65535));
            std::memcpy(row + 2 * (x * Channels() + c), &p, 2);
          }
          break;
      }
    }
  }

 private:
  // The negated test also sends NaN to 0, before lround could see it or a negative value. Halves
  // round up: 127.5 becomes 128.
  static unsigned Clamp(float v, unsigned max) {
    if (!(v > 0)) return 0;
    return std::min(max, static_cast<unsigned>(std::lround(v)));
  }
  // The palette given, else the buffer's own colours.
  static std::vector<COLORREF> PaletteColours(int bits, HPALETTE palette,
                                              const std::vector<COLORREF>* own) {
    std::vector<COLORREF> colours;
    // An empty table is what makes Paletted() false.
    if (bits != 8 || palette == K32_PALETTE_NONE) return colours;
    if (palette) {
      // Room for 256 entries is offered, then the table is cut to the count the call reports.
      colours.resize(256);
      colours.resize(static_cast<size_t>(pal32GetEntries(palette, 0, 256, colours.data())));
    } else if (own) {
      colours = *own;
    }
    return colours;
  }

  int bits_;
  k32common::NearestColour palette_;
  std::vector<COLORREF> colours_;
  bool grey16_ = false;
};

// One codec both decodes and encodes, so source and target must have the same depth; the caller
// checks or arranges this.
void Resample(const Buffer& source, Buffer& target, HPALETTE palette, int method) {
  std::shared_ptr<const std::vector<COLORREF>> own;
  {
    std::lock_guard lock(source.Mutex());
    // The shared pointer keeps this table alive once the lock is gone, even if the buffer gets
    // another one.
    own = source.colours;
  }
  Codec codec(source.Bits(), palette, own.get());
  const int channels = codec.Channels();
  const int sw = source.Width(), sh = source.Height();
  const int tw = target.Width(), th = target.Height();
  const auto across = Weights(sw, tw, method);
  const auto down = Weights(sh, th, method);

  std::vector<float> decoded(static_cast<size_t>(sw) * channels);
  std::deque<std::pair<int, std::vector<float>>> window;  // resampled source rows
  // Returns source row y resampled to the target width, from the window or freshly made. The
  // reference is used up before the next call changes the window.
  auto row = [&](int y) -> const std::vector<float>& {
    for (const auto& r : window)
      if (r.first == y) return r.second;
    codec.Decode(source.Row(y), sw, decoded.data());
    std::vector<float> out(static_cast<size_t>(tw) * channels, 0.f);
    for (int x = 0; x < tw; ++x)
      for (const auto& [sx, w] : across[static_cast<size_t>(x)])
        for (int c = 0; c < channels; ++c)
          out[static_cast<size_t>(x) * channels + c] +=
              w * decoded[static_cast<size_t>(sx) * channels + c];
    window.emplace_back(y, std::move(out));
    return window.back().second;
  };

  std::vector<float> line(static_cast<size_t>(tw) * channels);
  for (int y = 0; y < th; ++y) {
    const Taps& taps = down[static_cast<size_t>(y)];
    // Source rows are asked for in rising order, so those below the lowest tap are not needed
    // again. Reducing 5 rows to 2, the second output row drops rows 0 and 1 but reuses row 2.
    int lowest = sh;
    for (const auto& t : taps) lowest = std::min(lowest, t.first);
    while (!window.empty() && window.front().first < lowest) window.pop_front();
    std::fill(line.begin(), line.end(), 0.f);
    for (const auto& [sy, w] : taps) {
      const auto& r = row(sy);
      for (size_t i = 0; i < line.size(); ++i) line[i] += w * r[i];
    }
    codec.Encode(line.data(), tw, target.Row(y));
  }
}

}  // namespace

// Resamples into the buffer that *out names, or into a new one when *out is null or unknown.
extern "C" BOOL k32BufferResampleEx(const int* size, HBUF32 handle, HBUF32* out, void* progress,
                                    HPALETTE palette, int method) {
  if (!size || !out || size[0] <= 0 || size[1] <= 0)
    return platform::FailWith(ERROR_INVALID_PARAMETER);
  const auto source = FindBuffer(handle);
  if (!source) return FALSE;
  std::shared_ptr<Buffer> target;
  if (*out) {
    target = Buffers().Find(*out);
    // A buffer supplied by the caller must fit the result exactly.
    if (target && (target->Width() != size[0] || target->Height() != size[1] ||
                   target->Bits() != source->Bits()))
      return platform::FailWith(ERROR_INVALID_PARAMETER);
  }
  const bool fresh = !target;
  if (fresh) {
    DWORD kind;
    std::shared_ptr<const std::vector<COLORREF>> colours;
    {
      std::lock_guard lock(source->Mutex());
      // The rows are written one by one, so the new buffer does not start as a one-colour buffer.
      kind = source->kind & ~BUF32_KIND_ONECOLOR;
      colours = source->colours;
    }
    target = Buffer::Create(source->Bits(), size[0], size[1], kind);
    if (!target) return FALSE;
    target->colours = std::move(colours);
  }
  // If *out names the source itself, the sizes are equal and there is nothing to resample.
  if (target != source) {
    {
      std::lock_guard lock(target->Mutex());
      target->MarkWritten();
    }
    // The weight tables and row windows can run out of memory; the exception must not leave a C
    // function. A fresh target is then released by its shared pointer.
    try {
      Resample(*source, *target, palette, method);
    } catch (const std::bad_alloc&) {
      return platform::FailWith(ERROR_NOT_ENOUGH_MEMORY);
    }
  }
  // A new buffer gets its handle after it is filled, so no other thread can find it half made.
  return fresh ? PublishBuffer(std::move(target), out) : TRUE;
}

extern "C" BOOL k32BufferResample(const int* size, HBUF32 source, HBUF32* out, void* progress) {
  // A null palette selects the buffer's own colours. The area method averages when reducing; when
  // enlarging it falls to the bilinear branch.
  return k32BufferResampleEx(size, source, out, progress, nullptr, K32_RESAMPLE_AREA);
}
