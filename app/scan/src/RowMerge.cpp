/*
 * Merges a row of source pixels into a background row under one of the numbered modes, weighted by
 * an optional mask and an opacity. MergeRowThroughMask checks the arguments, puts the background
 * into the destination and calls RunMode, which picks the routine for the mode and the channel
 * width. Those routines read the background from the destination and overwrite it in place, so
 * they depend on that copy having been made. ModeFits must have accepted the mode and pixel size
 * first, because RunMode treats a size that is not a byte layout as 16-bit. Opacity runs
 * backwards: 0 is full effect and 100 leaves the background.
 */
#include "scan/RowMerge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ThreadPriority.h"

namespace scan {
namespace {

// The dispatcher accepts modes from the first to the last of these two, so a mode numbered outside
// them is refused until the bounds are moved.
constexpr int kFirstMode = kMergeNormal;
constexpr int kLastMode = kMergeDarken;

// Full scale and the first value of the upper half for a channel type; the templates below take
// their limits from here.
template <typename T>
struct Depth;
template <>
struct Depth<uint8_t> {
  static constexpr int64_t kMax = 255;
  static constexpr int64_t kHalf = 128;
};
template <>
struct Depth<uint16_t> {
  static constexpr int64_t kMax = 65535;
  static constexpr int64_t kHalf = 32768;
};

// Copies the bytes because a 16-bit channel in a byte row need not be aligned. The wide result
// matters too: a product of two 16-bit channels can reach 4294836225, more than a 32-bit int
// holds.
template <typename T>
inline int64_t Load(const BYTE* p, int channel) {
  T v;
  std::memcpy(&v, p + channel * static_cast<int>(sizeof(T)), sizeof(T));
  return v;
}

template <typename T>
inline void Store(BYTE* p, int channel, int64_t v) {
  // Clamps before narrowing; a plain cast would turn 256 into 0 in an 8-bit channel.
  const T s = static_cast<T>(std::clamp<int64_t>(v, 0, Depth<T>::kMax));
  std::memcpy(p + channel * static_cast<int>(sizeof(T)), &s, sizeof(T));
}

// The one blend of every mode, for 8-bit and 16-bit channels.
inline int64_t Blend(int m, int64_t t, int64_t b) { return (m * t + (255 - m) * b) / 255; }

// The mask value of pixel i scaled by the opacity.
inline int MaskValue(const BYTE* mask, int i, int opacity) {
  const int v = mask ? mask[i] : 255;
  // A missing mask counts as 255 everywhere. At opacity 50 a mask byte of 255 becomes 127, and a
  // small one can drop to 0, which makes the callers skip the pixel.
  return opacity == 0 ? v : v * (100 - opacity) / 100;
}

bool IsByteLayout(int bpp) { return bpp == 1 || bpp == 3 || bpp == 4; }
bool IsWordLayout(int bpp) { return bpp == 2 || bpp == 6 || bpp == 8; }

// Walks the pixels whose mask value is not 0; `pixel` gets the pixel's
// destination (already holding the background), its source and m.
template <typename F>
void ForEachMasked(BYTE* dst, const BYTE* mask, const BYTE* source, int bpp, int count, int opacity,
                   F&& pixel) {
  for (int i = 0; i < count; ++i) {
    const int m = MaskValue(mask, i, opacity);
    if (m == 0) continue;
    const size_t at = static_cast<size_t>(i) * static_cast<size_t>(bpp);
    // Passes the mask byte unscaled as well, since the two divide modes need it without the
    // opacity. It is never 0 here, because a mask byte of 0 makes m 0.
    pixel(dst + at, source + at, m, mask ? mask[i] : 255);
  }
}

// ---- mode 1 ----

BOOL MergeNormal(BYTE* dst, const BYTE* mask, const BYTE* source, int bpp, int count, int opacity) {
  // Pixel sizes that are neither byte nor word layouts are also allowed in this mode and are
  // blended byte by byte.
  const bool words = IsWordLayout(bpp);
  const int channels = words ? bpp / 2 : bpp;
  ForEachMasked(dst, mask, source, bpp, count, opacity, [&](BYTE* d, const BYTE* s, int m, int) {
    // At full strength the pixel is copied whole, without going through its channels.
    if (m == 255) {
      std::memcpy(d, s, static_cast<size_t>(bpp));
      return;
    }
    for (int c = 0; c < channels; ++c) {
      if (words)
        Store<uint16_t>(d, c, Blend(m, Load<uint16_t>(s, c), Load<uint16_t>(d, c)));
      else
        Store<uint8_t>(d, c, Blend(m, Load<uint8_t>(s, c), Load<uint8_t>(d, c)));
    }
  });
  return TRUE;
}

// ---- modes 2 to 5: hue, saturation and value ----

struct Hsv {
  int64_t h = 32767;  // whole degrees, 32767 for grey
  int64_t s = 0;
  int64_t v = 0;
};

Hsv ToHsv(int64_t r, int64_t g, int64_t b, int64_t full) {
  Hsv out;
  const int64_t hi = std::max({r, g, b});
  const int64_t lo = std::min({r, g, b});
  const int64_t delta = hi - lo;
  out.v = hi;
  // Black and grey have no hue: they leave with h = 32767 and s = 0. This also guards the
  // divisions by hi and delta below.
  if (hi == 0 || delta == 0) return out;
  out.s = std::min<int64_t>((hi / 2 + delta * full) / hi, full);
  // Each sector's fraction is rounded: half the spread is added before the
  // division.
  auto sector = [&](int64_t base, int64_t diff) {
    // Rounds the size of the difference and puts the sign back afterwards, because integer
    // division cuts towards 0 and would round negative values differently. For (255, 128, 0) this
    // is (7680 + 127) / 255 = 30 degrees.
    const int64_t frac = (60 * (diff < 0 ? -diff : diff) + delta / 2) / delta;
    return base + (diff < 0 ? -frac : frac);
  };
  int64_t h;
  if (hi == r)
    h = sector(0, g - b);
  else if (hi == g)
    h = sector(120, b - r);
  else
    h = sector(240, r - g);
  // Reds that lean towards blue come out negative: (255, 0, 128) gives -30, which becomes 330.
  if (h < 0) h += 360;
  out.h = std::clamp<int64_t>(h, 0, 359);
  return out;
}

void FromHsv(const Hsv& c, int64_t full, int64_t rgb[3]) {
  if (c.h == 32767 || c.s == 0) {
    rgb[0] = rgb[1] = rgb[2] = c.v;
    return;
  }
  // Chroma is the distance between the largest and the smallest channel; step is how far the
  // middle channel has moved within its 60 degrees. For h = 30 and s = v = 255, chroma is 255 and
  // step 128, so the result is (255, 128, 0). In even sectors the middle channel rises from lo, in
  // odd ones it falls from v.
  const int64_t chroma = (c.s * c.v + full / 2) / full;
  const int64_t step = (chroma * (c.h % 60) + 30) / 60;
  const int64_t lo = c.v - chroma;
  const int64_t v = c.v;
  switch (c.h / 60) {
    case 0: rgb[0] = v, rgb[1] = lo + step, rgb[2] = lo; break;
    case 1: rgb[0] = v - step, rgb[1] = v, rgb[2] = lo; break;
    case 2: rgb[0] = lo, rgb[1] = v, rgb[2] = lo + step; break;
    case 3: rgb[0] = lo, rgb[1] = v - step, rgb[2] = v; break;
    case 4: rgb[0] = lo + step, rgb[1] = lo, rgb[2] = v; break;
    default: rgb[0] = v, rgb[1] = lo, rgb[2] = v - step; break;
  }
}

template <typename T>
BOOL MergeHsvT(BYTE* dst, const BYTE* mask, const BYTE* source, int bpp, int count, int opacity,
               int mode) {
  const int64_t full = Depth<T>::kMax;
  ForEachMasked(dst, mask, source, bpp, count, opacity, [&](BYTE* d, const BYTE* s, int m, int) {
    int64_t back[3], mixed[3];
    for (int c = 0; c < 3; ++c) {
      back[c] = Load<T>(d, c);
      // The mask is applied here, to the channels before conversion. The parts taken over below
      // therefore already carry its weight, and the result is stored without a second blend.
      mixed[c] = m == 255 ? Load<T>(s, c) : Blend(m, Load<T>(s, c), back[c]);
    }
    Hsv b = ToHsv(back[0], back[1], back[2], full);
    const Hsv r = ToHsv(mixed[0], mixed[1], mixed[2], full);
    // Only the chosen parts are replaced; the others stay the background's. A grey background has
    // saturation 0, so taking over the hue alone leaves it grey.
    if (mode == kMergeColour || mode == kMergeHue) b.h = r.h;
    if (mode == kMergeColour || mode == kMergeSaturation) b.s = r.s;
    if (mode == kMergeValue) b.v = r.v;
    if (b.h == 32767 && b.s != 0) b.s = 0;  // a grey hue carries no saturation
    int64_t out[3];
    FromHsv(b, full, out);
    for (int c = 0; c < 3; ++c) Store<T>(d, c, out[c]);
  });
  return TRUE;
}

// ---- modes 6 and 7: lighter or darker pixel by luminance ----

BOOL MergeByLuminance(BYTE* dst, const BYTE* mask, const BYTE* source, int bpp, int count,
                      int opacity, bool lighter) {
  auto luminance = [bpp](const BYTE* p) {
    // The weights add up to 1000, so white stays 255. Pure red gives 76 and pure blue 29.
    return bpp == 1 ? int{p[0]} : (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
  };
  for (int i = 0; i < count; ++i) {
    const size_t at = static_cast<size_t>(i) * static_cast<size_t>(bpp);
    const int ls = luminance(source + at), lb = luminance(dst + at);
    // The whole pixel wins or loses, so channels of the two are not picked separately. Equal
    // luminance keeps the background.
    if (lighter ? ls <= lb : ls >= lb) continue;
    const int d = (100 - opacity) * (mask ? mask[i] : 255) / 100;
    if (d == 0) continue;
    for (int c = 0; c < bpp; ++c) dst[at + c] = static_cast<BYTE>(Blend(d, source[at + c], dst[at + c]));
  }
  return TRUE;
}

// ---- mode 8: signed offset, gated by the mask ----

template <typename T>
BOOL MergeSignedOffsetT(BYTE* dst, const BYTE* mask, const BYTE* source, int bpp, int count, int k) {
  const int channels = bpp / static_cast<int>(sizeof(T));
  const int64_t half = Depth<T>::kHalf;
  for (int i = 0; i < count; ++i) {
    // The mask only switches pixels on or off here; its value does not scale the offset. It is
    // read without a null test, so the dispatcher refuses this mode when there is no mask.
    if (mask[i] == 0) continue;
    const size_t at = static_cast<size_t>(i) * static_cast<size_t>(bpp);
    for (int c = 0; c < channels; ++c) {
      const int64_t s = Load<T>(source + at, c), b = Load<T>(dst + at, c);
      // The source is a signed shift around the middle: 127 and 128 both mean no change. With k =
      // 127, a source of 255 adds (127 * 127) >> 7 = 126 and a source of 0 takes 126 away. Each
      // branch shifts a value that is not negative, so both round the same way.
      Store<T>(dst + at, c, s >= half ? b + (((s - half) * k) >> 7) : b - (((half - 1 - s) * k) >> 7));
    }
  }
  return TRUE;
}

// ---- modes 9 to 19, 21 and 22: a value per channel, then the blend ----

struct SoftLightTables {
  // The root tables hold square roots, in thousandths for 8 bits and ten-thousandths for 16. The
  // dark tables hold 1 - 2v in thousandths for both depths, running from 1000 at v = 0 to -1000 at
  // full scale.
  int root8[256];
  int dark8[256];
  std::vector<int> root16;
  std::vector<int> dark16;
  SoftLightTables() : root16(65536), dark16(65536) {
    for (int v = 0; v < 256; ++v) {
      root8[v] = static_cast<int>(std::lround(std::sqrt(v / 255.0) * 1000));
      dark8[v] = static_cast<int>(std::lround((1 - 2.0 * v / 255) * 1000));
    }
    for (int v = 0; v < 65536; ++v) {
      root16[v] = static_cast<int>(std::floor(std::sqrt(v / 65535.0) * 10000.5));
      dark16[v] = static_cast<int>(std::lround((1 - 2.0 * v / 65535) * 1000));
    }
  }
};

const SoftLightTables& SoftLight() {
  // The language makes the first call build the tables once even when threads arrive together.
  static const SoftLightTables tables;  // built on first use, kept for the program's life
  return tables;
}

template <typename T>
int64_t SoftLightValue(int64_t s, int64_t b) {
  // A source in the upper half has a negative D and pulls the background towards its square root;
  // one in the lower half pulls it towards its square. For b = 64, B is 250: a source of 255 gives
  // 501 and returns 127, a source of 0 gives 62 and returns 15.
  const SoftLightTables& tab = SoftLight();
  if constexpr (sizeof(T) == 1) {
    const int64_t B = b * 1000 / 255;
    const int64_t D = tab.dark8[s];
    const int64_t r = D < 0 ? B + D * (B - tab.root8[b]) / 1000 : B + D * (b * b * 1000 / 65025 - B) / 1000;
    return r * 255 / 1000;
  } else {
    // Ten-thousandths, the scale of the 16-bit root table.
    const int64_t B = b * 10000 / 65535;
    const int64_t D = tab.dark16[s];
    const int64_t r = D < 0 ? B + D * (B - tab.root16[b]) / 1000
                            : B + D * (b * b / 65535 * 10000 / 65535 - B) / 1000;
    return r * 65535 / 10000;
  }
}

// Computes the full-strength result for one channel; mask and opacity are blended in by the
// caller. Only the two divide modes look at maskByte.
template <typename T>
int64_t ChannelValue(int mode, int64_t s, int64_t b, int maskByte) {
  constexpr int64_t kMax = Depth<T>::kMax;
  constexpr int64_t kHalf = Depth<T>::kHalf;
  switch (mode) {
    case kMergeDifference: return s > b ? s - b : b - s;
    case kMergeAdd: return std::min(s + b, kMax);
    case kMergeSubtract: return std::max<int64_t>(s - b, 0);
    case kMergeMultiply:
      // Rounds to nearest by the remainder: 10 * 50 = 500 is 1 with 245 left over, so the result
      // is 2.
      if constexpr (sizeof(T) == 1) return s * b / 255 + (s * b % 255 > 126 ? 1 : 0);
      else return (s * b + 32767) / 65535;
    case kMergeScreen:
      if constexpr (sizeof(T) == 1) {
        // The multiply of the inverted values, inverted back, with the same rounding.
        const int64_t p = (255 - s) * (255 - b);
        return 255 - (p / 255 + (p % 255 > 126 ? 1 : 0));
      } else {
        return 65535 - ((65535 - s) * (65535 - b) + 32767) / 65535;
      }
    // Divides the source by the mask, so that the caller's blend, which multiplies by it, restores
    // the source value on top of the dimmed background. With s = 100 and mask 128 this is 25500 /
    // 128 = 199, and the blend at opacity 0 over black returns 99. The divisor cannot be 0,
    // because pixels with a mask byte of 0 are skipped.
    case kMergeDivideByMask: return std::min(s * kMax / (maskByte * kMax / 255), kMax);
    case kMergeDivideByMaskLight: {
      // First takes off the white share that a partly covered pixel holds, then divides as above.
      // With s = 200 and mask 128, 200 + 128 - 255 = 73 becomes 73 * 255 / 128 = 145.
      const int64_t mk = maskByte * kMax / 255;
      return std::min(std::max<int64_t>(s + mk - kMax, 0) * kMax / mk, kMax);
    }
    // The background less the source, the reverse of kMergeSubtract. Byte layouts do not come
    // here: RunMode sends them to MergeWeightedSubtract8.
    case kMergeWeightedSubtract: return std::max<int64_t>(b - s, 0);
    case kMergeOverlay:
      // The background decides between darkening and lightening; hard light below is the same
      // formula with the source deciding.
      return b >= kHalf ? std::min(kMax - (kMax - b) * (kMax - s) / kHalf, kMax) : std::min(b * s / kHalf, kMax);
    case kMergeHardLight:
      return s >= kHalf ? std::min(kMax - (kMax - b) * (kMax - s) / kHalf, kMax) : std::min(s * b / kHalf, kMax);
    case kMergeSoftLight: return std::clamp<int64_t>(SoftLightValue<T>(s, b), 0, kMax);
    case kMergeLighten: return std::max(s, b);
    case kMergeDarken: return std::min(s, b);
    default: return b;
  }
}

template <typename T>
BOOL MergeChannelsT(BYTE* dst, const BYTE* mask, const BYTE* source, int bpp, int count, int opacity,
                    int mode) {
  const int channels = bpp / static_cast<int>(sizeof(T));
  ForEachMasked(dst, mask, source, bpp, count, opacity, [&](BYTE* d, const BYTE* s, int m, int mb) {
    for (int c = 0; c < channels; ++c) {
      // Read before the store, because the blend still needs the old background of this channel.
      const int64_t b = Load<T>(d, c);
      const int64_t t = ChannelValue<T>(mode, Load<T>(s, c), b, mb);
      Store<T>(d, c, m == 255 ? t : Blend(m, t, b));
    }
  });
  return TRUE;
}

// Weighted subtract on 8-bit channels: the pixel's own mask byte weighs the
// subtraction, with no separate blend.
BOOL MergeWeightedSubtract8(BYTE* dst, const BYTE* mask, const BYTE* source, int bpp, int count,
                            int opacity) {
  for (int i = 0; i < count; ++i) {
    // Full mask and full effect make 255 * 100 = 25500, the divisor below. With mask 128 and
    // opacity 50 the weight is 6400, so a source of 100 takes off 25.
    const int weight = (mask ? mask[i] : 255) * (100 - opacity);
    const size_t at = static_cast<size_t>(i) * static_cast<size_t>(bpp);
    for (int c = 0; c < bpp; ++c)
      dst[at + c] = static_cast<BYTE>(std::max(dst[at + c] - source[at + c] * weight / 25500, 0));
  }
  return TRUE;
}

// ---- mode 20: the source's colour on the background's luminance ----

template <typename T>
BOOL MergeColourByLuminanceT(BYTE* dst, const BYTE* mask, const BYTE* source, int bpp, int count,
                             int opacity) {
  constexpr int64_t kMax = Depth<T>::kMax;
  const int channels = bpp / static_cast<int>(sizeof(T));
  ForEachMasked(dst, mask, source, bpp, count, opacity, [&](BYTE* d, const BYTE* s, int m, int) {
    const int64_t sr = Load<T>(s, 0), sg = Load<T>(s, 1), sb = Load<T>(s, 2);
    // Two colour differences of the source, in whole numbers scaled by 10000. Each set of weights
    // adds up to nearly 0, so an 8-bit grey source gives 0 for both and the result is the
    // background's luminance as grey.
    const int64_t i = (5958 * sr - 2741 * sg - 3218 * sb + 5000) / 10000;
    const int64_t q = (2113 * sr - 5227 * sg + 3114 * sb + 5000) / 10000;
    // What each of the first three channels adds to the luminance to get the source's colour.
    const int64_t off[3] = {(9562 * i + 6210 * q + 5000) / 10000, (5000 - 2717 * i - 6485 * q) / 10000,
                            (17020 * q - 11053 * i + 5000) / 10000};
    int64_t y = (299 * Load<T>(d, 0) + 587 * Load<T>(d, 1) + 114 * Load<T>(d, 2)) / 1000;
    // Limits the luminance so that all three channels fit, because clipping one alone would change
    // the colour. With offsets 100, -20 and -50, a luminance of 200 is lowered to 155 and gives
    // (255, 135, 105).
    const int64_t lo = std::max({-off[0], -off[1], -off[2], int64_t{0}});
    const int64_t hi = std::min({kMax - off[0], kMax - off[1], kMax - off[2], kMax});
    // Very strong offsets can leave no luminance that fits; then it stays as it is and the
    // channels are clamped one by one below.
    if (lo <= hi) y = std::clamp(y, lo, hi);
    for (int c = 0; c < channels; ++c) {
      // A fourth channel has no part in the colour and comes straight from the source.
      const int64_t t = c < 3 ? std::clamp<int64_t>(y + off[c], 0, kMax) : Load<T>(s, c);
      Store<T>(d, c, m == 255 ? t : Blend(m, t, Load<T>(d, c)));
    }
  });
  return TRUE;
}

// ---- dispatch ----

// True when the mode can work on pixels of this size without reaching past
// a pixel's bytes.
bool ModeFits(int mode, int bpp) {
  switch (mode) {
    case kMergeNormal: return true;
    case kMergeColour:
    case kMergeHue:
    case kMergeSaturation:
    case kMergeValue: return bpp == 3 || bpp == 6;
    case kMergeLighterPixel:
    // The luminance reads three bytes unless the pixel has just one, so a 2-byte pixel would reach
    // into its neighbour.
    case kMergeDarkerPixel: return bpp == 1 || bpp >= 3;
    case kMergeColourByLuminance: return bpp == 3 || bpp == 4 || bpp == 6 || bpp == 8;
    default: return IsByteLayout(bpp) || IsWordLayout(bpp);
  }
}

BOOL RunMode(BYTE* dst, const BYTE* mask, const BYTE* source, int bpp, int count, int mode, int opacity) {
  const bool bytes = IsByteLayout(bpp);
  switch (mode) {
    case kMergeNormal: return MergeNormal(dst, mask, source, bpp, count, opacity);
    case kMergeColour:
    case kMergeHue:
    case kMergeSaturation:
    case kMergeValue:
      return bytes ? MergeHsvT<uint8_t>(dst, mask, source, bpp, count, opacity, mode)
                   : MergeHsvT<uint16_t>(dst, mask, source, bpp, count, opacity, mode);
    case kMergeLighterPixel:
    case kMergeDarkerPixel:
      return MergeByLuminance(dst, mask, source, bpp, count, opacity, mode == kMergeLighterPixel);
    case kMergeSignedOffset: {
      // Maps opacity 0 to 127 and 99 to 0; 50 gives 63. Opacity 100 was dealt with before this
      // call.
      const int k = 127 - opacity * 127 / 99;
      return bytes ? MergeSignedOffsetT<uint8_t>(dst, mask, source, bpp, count, k)
                   : MergeSignedOffsetT<uint16_t>(dst, mask, source, bpp, count, k);
    }
    case kMergeDivideByMask:
    case kMergeDivideByMaskLight:
      // With no mask there is nothing to divide by, so the source is merged normally.
      if (!mask) return MergeNormal(dst, nullptr, source, bpp, count, opacity);
      break;
    case kMergeWeightedSubtract:
      if (bytes) return MergeWeightedSubtract8(dst, mask, source, bpp, count, opacity);
      break;
    case kMergeColourByLuminance:
      return bytes ? MergeColourByLuminanceT<uint8_t>(dst, mask, source, bpp, count, opacity)
                   : MergeColourByLuminanceT<uint16_t>(dst, mask, source, bpp, count, opacity);
    default: break;
  }
  return bytes ? MergeChannelsT<uint8_t>(dst, mask, source, bpp, count, opacity, mode)
               : MergeChannelsT<uint16_t>(dst, mask, source, bpp, count, opacity, mode);
}

}  // namespace

BOOL MergeRowThroughMask(BYTE* dst, const BYTE* background, const BYTE* mask, const BYTE* source,
                         int bytesPerPixel, int count, int mode, int opacity) {
  opacity = std::clamp(opacity, 0, 100);
  if (count < 1 || bytesPerPixel < 1 || !dst || !background || !source) return FALSE;
  const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(bytesPerPixel);
  // Nothing of the source would show, so the background is the result. This comes before the mode
  // check, so at opacity 100 even an unknown mode succeeds.
  if (opacity == 100) {
    // Not memcpy, because the two rows may overlap.
    if (dst != background) std::memmove(dst, background, bytes);
    return TRUE;
  }
  if (mode < kFirstMode || mode > kLastMode || !ModeFits(mode, bytesPerPixel)) return FALSE;
  if (mode == kMergeSignedOffset && !mask) return FALSE;

  platform::ScopedThreadPriority priority(platform::ScopedThreadPriority::kAboveNormal);
  // The destination is written before the source is read when the two
  // share memory, so the source is copied first.
  std::vector<BYTE> sourceCopy;
  // The copy has to be made before the background is moved in, which would overwrite the source.
  if (dst == source) {
    try {
      sourceCopy.assign(source, source + bytes);
    } catch (const std::bad_alloc&) {
      return FALSE;
    }
    source = sourceCopy.data();
  }
  // Every kernel starts from the background in the destination, so pixels it
  // skips keep the background.
  if (dst != background) std::memmove(dst, background, bytes);
  return RunMode(dst, mask, source, bytesPerPixel, count, mode, opacity);
}

}  // namespace scan
