/*
 * Corrects levels, saturation, brightness and colour balance by measuring the picture in one pass
 * and rewriting it in a second. The exported functions lead to Run, or for indexed pictures to
 * LevelPalette, which changes palette entries instead of pixels. Run checks the arguments, readies
 * the destination, locks the buffers and calls Correct. There Gather fills histograms, which
 * become lookup tables for ApplyTables or a single factor for ApplySaturation. Both passes report
 * through one Progress object, and a request to stop travels back as false. A buffer made here is
 * freed unless Keep is reached.
 */
#include "autoenh/autoenh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "k32Base/k32Palette.h"
#include "k32Comm/ErrorRecord.h"

namespace {

constexpr int kErrorModule = 16125;

// Handed to Fail, so that the error record tells which correction failed.
enum Place { kPlaceLevel = 1, kPlaceSaturation = 2, kPlaceBrightness = 3, kPlaceColour = 4 };

// Returns false in every case, so that a caller can record the error and leave in one statement.
bool Fail(int code, int place) {
  c32SetDLLErrInfo(nullptr, code, kErrorModule, 0, place, 0);
  return false;
}

// Progress over the record's range: statistics take the first half of it,
// writing the result the second.
class Progress {
 public:
  // A record without a callback is treated like no record at all, so the methods test one pointer
  // only. Step then answers true and the work runs to its end.
  explicit Progress(const DSAIK32PCB* record) : record_(record && record->pProcessCBFct ? record : nullptr) {}
  void Start() {
    if (record_) record_->pProcessCBFct(1, record_->lStartPercent, 0, record_->pData);
  }
  // `done` of `total` steps; false when the callback asks to stop.
  bool Step(int64_t done, int64_t total) {
    if (!record_ || total <= 0) return true;
    const int64_t span = record_->lEndPercent - record_->lStartPercent;
    // Maps the steps onto the caller's range: from 20 to 60 percent, step 5 of 20 reports 20 + 40
    // * 5 / 20 = 30.
    const int percent = static_cast<int>(record_->lStartPercent + span * done / total);
    return record_->pProcessCBFct(2, percent, 0, record_->pData) != 0;
  }
  void End() {
    if (record_) record_->pProcessCBFct(4, record_->lEndPercent, 0, record_->pData);
  }

 private:
  const DSAIK32PCB* record_;
};

// A buffer locked for the life of the object.
class Locked {
 public:
  Locked(HBUF32 buffer, int mode) : buffer_(buffer) {
    // A failed lock drops the handle, so data() answers null and the destructor does not unlock
    // what was never locked. A null handle, as for an absent mask, gives the same null, and Run
    // has to tell the two apart.
    if (buffer_ && !buf32Lock(buffer_, mode, &data_)) buffer_ = nullptr;
  }
  ~Locked() {
    if (buffer_) buf32Unlock(buffer_);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  BYTE* data() const { return buffer_ ? data_ : nullptr; }

 private:
  HBUF32 buffer_;
  BYTE* data_ = nullptr;
};

struct Shape {
  int width = 0;
  int height = 0;
  int bits = 0;
  int channels = 0;  // 1 or 3 (samples a pixel)
  bool wide = false; // 16-bit samples
};

// The layout a picture type needs, or channels 0 when it is not one of ours.
Shape ShapeOf(DWORD imageType) {
  // Width and height stay 0 here; Run fills them in from the source buffer.
  switch (imageType) {
    case IMGTYPE_RGB24: return {0, 0, 24, 3, false};
    case IMGTYPE_GREY8: return {0, 0, 8, 1, false};
    case IMGTYPE_RGB48: return {0, 0, 48, 3, true};
    case IMGTYPE_GREY16: return {0, 0, 16, 1, true};
    default: return {};
  }
}

// The destination the result is written to: the caller's buffer when it has
// the source's shape, else a new one (freed again unless the work succeeds).
class Destination {
 public:
  bool Prepare(HBUF32 source, HBUF32* slot, const BUFINFO& info) {
    slot_ = slot;
    if (*slot) {
      BUFINFO have{};
      // A buffer of another size or depth is refused, not replaced, because it belongs to the
      // caller. For the same reason made_ stays false when the buffer is accepted, so the
      // destructor leaves it alone.
      if (!buf32GetInfo(*slot, &have) || have.width != info.width || have.height != info.height ||
          have.bitsPerPixel != info.bitsPerPixel)
        return false;
      buffer_ = *slot;
      return true;
    }
    (void)source;
    // The memory needs no clearing: a run that succeeds writes every pixel, and otherwise the
    // buffer is freed.
    if (!buf32AllocUncleared(&buffer_, static_cast<int>(info.bitsPerPixel), info.width, info.height)) return false;
    made_ = true;
    return true;
  }
  HBUF32 buffer() const { return buffer_; }
  // The caller's slot is written here and nowhere else, so after a failure it still holds what it
  // held before. Clearing made_ passes ownership on.
  void Keep() {
    *slot_ = buffer_;
    made_ = false;
  }
  ~Destination() {
    if (made_) buf32Free(buffer_);
  }

 private:
  HBUF32* slot_ = nullptr;
  HBUF32 buffer_ = nullptr;
  bool made_ = false;
};

bool MaskFits(HBUF32 mask, const BUFINFO& info) {
  if (!mask) return true;
  BUFINFO m{};
  return buf32GetInfo(mask, &m) && m.bitsPerPixel == 8 && m.width == info.width && m.height == info.height;
}

template <class T>
constexpr uint32_t MaxOf() {
  return sizeof(T) == 1 ? 255u : 65535u;
}

// Histograms of each channel and of the luma of the pixels the mask covers,
// and (when asked) the sum of their saturations.
template <class T>
struct Statistics {
  // For a grey picture only channel[0] is filled; the other two stay empty.
  std::vector<uint64_t> channel[3];
  std::vector<uint64_t> luma;
  uint64_t count = 0;
  double saturationSum = 0;
};

template <class T>
uint32_t Luma(uint32_t r, uint32_t g, uint32_t b) {
  // The weights add up to 256, so a grey pixel keeps its exact value: 255 gives (255 * 256 + 128)
  // >> 8 = 255. With 16-bit samples the sum still fits 32 bits.
  return (r * 77 + g * 150 + b * 29 + 128) >> 8;
}

template <class T>
bool Gather(const T* pixels, const BYTE* mask, const Shape& s, bool saturation, Statistics<T>& out,
            Progress& progress) {
  constexpr uint32_t bins = MaxOf<T>() + 1;
  for (int c = 0; c < s.channels; ++c) out.channel[c].assign(bins, 0);
  out.luma.assign(bins, 0);
  // About ten reports a pass; a picture of fewer than 20 rows reports after each row.
  const int chunk = std::max(1, s.height / 10);
  for (int y = 0; y < s.height; ++y) {
    const T* row = pixels + static_cast<size_t>(y) * s.width * s.channels;
    const BYTE* mrow = mask ? mask + static_cast<size_t>(y) * s.width : nullptr;
    for (int x = 0; x < s.width; ++x) {
      // Any value above 0 counts the pixel in full here, although a value below 255 only blends it
      // when the result is written.
      if (mrow && mrow[x] == 0) continue;
      const T* p = row + static_cast<size_t>(x) * s.channels;
      if (s.channels == 3) {
        ++out.channel[0][p[0]];
        ++out.channel[1][p[1]];
        ++out.channel[2][p[2]];
        ++out.luma[Luma<T>(p[0], p[1], p[2])];
        if (saturation) {
          const uint32_t hi = std::max({p[0], p[1], p[2]});
          const uint32_t lo = std::min({p[0], p[1], p[2]});
          // Saturation is the spread over the largest sample: (200, 100, 50) adds 150 / 200 =
          // 0.75. Black would divide by zero, so it adds nothing, yet it is still counted and
          // lowers the mean.
          if (hi) out.saturationSum += static_cast<double>(hi - lo) / hi;
        }
      } else {
        ++out.channel[0][p[0]];
        ++out.luma[p[0]];
      }
      ++out.count;
    }
    // The total is twice the height because this pass is the first half of the work: with 100 rows
    // the last report is 100 of 200.
    if ((y + 1) % chunk == 0 && !progress.Step(y + 1, 2 * static_cast<int64_t>(s.height))) return false;
  }
  return true;
}

double Mean(const std::vector<uint64_t>& histogram, uint64_t count) {
  // With a mask that covers nothing the count is 0, and the division below must not be reached.
  if (!count) return 0;
  double sum = 0;
  for (size_t v = 0; v < histogram.size(); ++v) sum += static_cast<double>(v) * histogram[v];
  return sum / static_cast<double>(count);
}

double Deviation(const std::vector<uint64_t>& histogram, uint64_t count, double mean) {
  if (!count) return 0;
  double sum = 0;
  for (size_t v = 0; v < histogram.size(); ++v) {
    const double d = static_cast<double>(v) - mean;
    sum += d * d * histogram[v];
  }
  return std::sqrt(sum / static_cast<double>(count));
}

template <class T>
T Clamp(double v) {
  // Adding 0.5 before the cast, which cuts off the fraction, rounds to the nearest value. The
  // limits apply after the addition, so 255.3 stays 255 and a negative value becomes 0.
  return static_cast<T>(std::clamp(v + 0.5, 0.0, static_cast<double>(MaxOf<T>())));
}

// The darkest and brightest value left after cutting the fractions of the
// pixels off each end; false when nothing is left between them.
bool ClipRange(const std::vector<uint64_t>& histogram, uint64_t count, double lowClip, double highClip,
               uint32_t& low, uint32_t& high) {
  if (!count) return false;
  // For 1000 pixels and a fraction of 0.005 the cut is 5, and low becomes the value at which the
  // running count first exceeds 5, that of the sixth darkest pixel. With a fraction of 0 the
  // strict comparison passes over empty bins and stops at the darkest value present.
  const double lowCut = std::clamp(lowClip, 0.0, 0.5) * static_cast<double>(count);
  const double highCut = std::clamp(highClip, 0.0, 0.5) * static_cast<double>(count);
  uint64_t seen = 0;
  low = 0;
  for (size_t v = 0; v < histogram.size(); ++v) {
    seen += histogram[v];
    if (static_cast<double>(seen) > lowCut) {
      low = static_cast<uint32_t>(v);
      break;
    }
  }
  seen = 0;
  high = static_cast<uint32_t>(histogram.size() - 1);
  // The decrement inside the condition lets the unsigned index visit 0 and then stop without
  // wrapping into the loop body.
  for (size_t v = histogram.size(); v-- > 0;) {
    seen += histogram[v];
    if (static_cast<double>(seen) > highCut) {
      high = static_cast<uint32_t>(v);
      break;
    }
  }
  // A channel with a single value ends with low equal to high; answering false keeps LevelTable
  // from dividing by zero.
  return high > low;
}

template <class T>
std::vector<T> IdentityTable() {
  std::vector<T> table(MaxOf<T>() + 1);
  for (uint32_t v = 0; v <= MaxOf<T>(); ++v) table[v] = static_cast<T>(v);
  return table;
}

template <class T>
std::vector<T> LevelTable(const std::vector<uint64_t>& histogram, uint64_t count, double lowClip,
                          double highClip) {
  uint32_t low = 0, high = 0;
  if (!ClipRange(histogram, count, lowClip, highClip, low, high)) return IdentityTable<T>();
  std::vector<T> table(MaxOf<T>() + 1);
  const double scale = static_cast<double>(MaxOf<T>()) / (high - low);
  for (uint32_t v = 0; v <= MaxOf<T>(); ++v)
    table[v] = v <= low ? T(0) : v >= high ? static_cast<T>(MaxOf<T>()) : Clamp<T>((v - low) * scale);
  return table;
}

template <class T>
std::vector<T> LineTable(double gain, double offset) {
  std::vector<T> table(MaxOf<T>() + 1);
  // The line may leave the range at either end; Clamp holds such entries at 0 or the maximum.
  for (uint32_t v = 0; v <= MaxOf<T>(); ++v) table[v] = Clamp<T>(v * gain + offset);
  return table;
}

template <class T>
T Blend(T from, T to, uint32_t weight) {
  // Weight 0 gives back `from` exactly and 255 gives `to`; adding 127 rounds the quotient. From
  // 100 to 200 at weight 128 the result is 38427 / 255 = 150.
  return static_cast<T>((static_cast<uint64_t>(from) * (255 - weight) + static_cast<uint64_t>(to) * weight + 127) / 255);
}

// Writes every pixel through its channel's table.
template <class T>
bool ApplyTables(const T* in, T* out, const BYTE* mask, const Shape& s, const std::vector<T>* tables,
                 Progress& progress) {
  const int chunk = std::max(1, s.height / 10);
  const size_t rowSamples = static_cast<size_t>(s.width) * s.channels;
  for (int y = 0; y < s.height; ++y) {
    const T* src = in + y * rowSamples;
    T* dst = out + y * rowSamples;
    const BYTE* mrow = mask ? mask + static_cast<size_t>(y) * s.width : nullptr;
    if (s.channels == 3) {
      const T* t0 = tables[0].data();
      const T* t1 = tables[1].data();
      const T* t2 = tables[2].data();
      for (int x = 0; x < s.width; ++x) {
        const size_t i = static_cast<size_t>(x) * 3;
        T r = t0[src[i]], g = t1[src[i + 1]], b = t2[src[i + 2]];
        // Full weight needs no blending, so unmasked pixels and those at 255 take the table value
        // directly. Weight 0 still goes through Blend, because the destination must receive the
        // source value.
        if (mrow && mrow[x] != 255) {
          r = Blend(src[i], r, mrow[x]);
          g = Blend(src[i + 1], g, mrow[x]);
          b = Blend(src[i + 2], b, mrow[x]);
        }
        dst[i] = r;
        dst[i + 1] = g;
        dst[i + 2] = b;
      }
    } else {
      const T* t0 = tables[0].data();
      for (int x = 0; x < s.width; ++x) {
        const T v = t0[src[x]];
        dst[x] = mrow && mrow[x] != 255 ? Blend(src[x], v, mrow[x]) : v;
      }
    }
    // Counts on from the height where Gather stopped, so the percentage rises through the second
    // half instead of starting again.
    if ((y + 1) % chunk == 0 && !progress.Step(s.height + y + 1, 2 * static_cast<int64_t>(s.height))) return false;
  }
  return true;
}

// Moves each colour away from its luma by `factor` (fixed point, 256 = 1).
template <class T>
bool ApplySaturation(const T* in, T* out, const BYTE* mask, const Shape& s, int32_t factor, Progress& progress) {
  const int chunk = std::max(1, s.height / 10);
  const size_t rowSamples = static_cast<size_t>(s.width) * 3;
  constexpr int64_t top = MaxOf<T>();
  for (int y = 0; y < s.height; ++y) {
    const T* src = in + y * rowSamples;
    T* dst = out + y * rowSamples;
    const BYTE* mrow = mask ? mask + static_cast<size_t>(y) * s.width : nullptr;
    for (int x = 0; x < s.width; ++x) {
      const size_t i = static_cast<size_t>(x) * 3;
      // One luma serves all three channels and is taken before any of them is written.
      const int64_t luma = Luma<T>(src[i], src[i + 1], src[i + 2]);
      for (int c = 0; c < 3; ++c) {
        // With luma 100, sample 150 and factor 346 the offset is (50 * 346 + 128) / 256 = 68,
        // giving 168. A grey pixel has no distance from its luma and stays as it is for any
        // factor.
        const int64_t v = luma + ((static_cast<int64_t>(src[i + c]) - luma) * factor + 128) / 256;
        T t = static_cast<T>(std::clamp<int64_t>(v, 0, top));
        if (mrow && mrow[x] != 255) t = Blend(src[i + c], t, mrow[x]);
        dst[i + c] = t;
      }
    }
    if ((y + 1) % chunk == 0 && !progress.Step(s.height + y + 1, 2 * static_cast<int64_t>(s.height))) return false;
  }
  return true;
}

enum class Kind { kLevel, kSaturation, kBrightness, kColour };

template <class T>
bool Correct(Kind kind, const T* in, T* out, const BYTE* mask, const Shape& s, double lowClip, double highClip,
             Progress& progress) {
  Statistics<T> stats;
  // Saturations are summed only for the correction that uses them, which spares the others a
  // division per pixel.
  if (!Gather(in, mask, s, kind == Kind::kSaturation, stats, progress)) return false;
  std::vector<T> tables[3];
  switch (kind) {
    case Kind::kLevel:
      for (int c = 0; c < s.channels; ++c) tables[c] = LevelTable<T>(stats.channel[c], stats.count, lowClip, highClip);
      break;
    case Kind::kBrightness: {
      // One line for all channels: the mean luma half way to the middle, its
      // spread toward a fifth of the range, the gain kept within 0.75..1.5.
      const double top = MaxOf<T>();
      const double mean = Mean(stats.luma, stats.count);
      const double spread = Deviation(stats.luma, stats.count, mean);
      // In 8 bits a mean of 80 with spread 30 asks for a gain of 51 / 30 = 1.7, held at 1.5. The
      // target is 80 + 47.5 / 2 = 103.75 and the offset 103.75 - 120 = -16.25, so 80 maps to
      // 103.75 before rounding. A flat picture has spread 0 and keeps gain 1.
      const double gain = spread > 0 ? std::clamp(0.2 * top / spread, 0.75, 1.5) : 1.0;
      const double target = stats.count ? mean + (top / 2 - mean) * 0.5 : mean;
      for (int c = 0; c < s.channels; ++c) tables[c] = LineTable<T>(gain, target - mean * gain);
      break;
    }
    case Kind::kColour: {
      if (s.channels != 3) {
        // The identity table makes ApplyTables copy the grey picture, so the destination is filled
        // and the call succeeds.
        tables[0] = IdentityTable<T>();
        break;
      }
      double means[3];
      for (int c = 0; c < 3; ++c) means[c] = Mean(stats.channel[c], stats.count);
      // Means of 100, 120 and 140 give a grey of 120 and gains of 1.2, 1 and about 0.86. The
      // limits 0.5 and 2 restrain strong casts, and a channel with mean 0 keeps gain 1 to avoid a
      // division by zero.
      const double grey = (means[0] + means[1] + means[2]) / 3;
      for (int c = 0; c < 3; ++c)
        tables[c] = LineTable<T>(means[c] > 0 ? std::clamp(grey / means[c], 0.5, 2.0) : 1.0, 0);
      break;
    }
    case Kind::kSaturation: {
      if (s.channels != 3) {
        tables[0] = IdentityTable<T>();
        break;
      }
      // Toward a mean saturation of 0.4; nearly grey pictures stay grey.
      const double mean = stats.count ? stats.saturationSum / static_cast<double>(stats.count) : 0;
      // A mean of 0.2 asks for 2 and is held at 1.35; a mean of 0.45 gives about 0.89, which
      // becomes 228 in fixed point.
      const double factor = mean < 0.02 ? 1.0 : std::clamp(0.4 / mean, 0.85, 1.35);
      // Each result depends on all three samples through the luma, so tables per channel cannot
      // express it and this case has its own writing pass.
      return ApplySaturation(in, out, mask, s, static_cast<int32_t>(std::lround(factor * 256)), progress);
    }
  }
  return ApplyTables(in, out, mask, s, tables, progress);
}

// Checks the arguments and runs one correction of pixels into *destination.
bool Run(Kind kind, int place, HBUF32 source, HBUF32 mask, HBUF32* destination, DWORD imageType, double lowClip,
         double highClip, DSAIK32PCB* record) {
  if (!source || !destination) return Fail(AUTOENH_ERR_ARGUMENTS, place);
  BUFINFO info{};
  if (!buf32GetInfo(source, &info)) return Fail(AUTOENH_ERR_ARGUMENTS, place);
  Shape s = ShapeOf(imageType);
  // The declared type must match the buffer's real depth, since the pixel loops take their sample
  // size and channel count from the type.
  if (!s.channels || static_cast<DWORD>(s.bits) != info.bitsPerPixel) return Fail(AUTOENH_ERR_TYPE, place);
  if (!MaskFits(mask, info)) return Fail(AUTOENH_ERR_ARGUMENTS, place);
  s.width = info.width;
  s.height = info.height;
  // Declared outside the block that holds the locks, so on an early return the locks are released
  // before the destructor frees a buffer made here.
  Destination target;
  if (!target.Prepare(source, destination, info)) return Fail(AUTOENH_ERR_ARGUMENTS, place);
  Progress progress(record);
  progress.Start();
  bool done = false;
  {
    Locked in(source, BUF32_LOCK_READ);
    Locked out(target.buffer(), BUF32_LOCK_WRITE);
    Locked m(mask, BUF32_LOCK_READ);
    // Without a mask a null pointer is expected and means that all pixels are taken; with one it
    // means that the lock failed.
    if (!in.data() || !out.data() || (mask && !m.data())) return Fail(AUTOENH_ERR_ARGUMENTS, place);
    if (s.wide)
      done = Correct(kind, reinterpret_cast<const uint16_t*>(in.data()), reinterpret_cast<uint16_t*>(out.data()),
                     m.data(), s, lowClip, highClip, progress);
    else
      done = Correct(kind, in.data(), out.data(), m.data(), s, lowClip, highClip, progress);
  }
  // Correct answers false only when the callback asked to stop. A buffer supplied by the caller
  // may by then hold some corrected rows.
  if (!done) return Fail(AUTOENH_ERR_CANCELLED, place);
  progress.End();
  target.Keep();
  return true;
}

// Levels of an indexed picture: the palette is corrected, weighted by how
// often 8-bit pixels use each entry; the pixels are copied as they are.
bool LevelPalette(HBUF32 source, HPALETTE palette, double lowClip, double highClip, HBUF32* destination,
                  HPALETTE* destinationPalette, DSAIK32PCB* record) {
  BUFINFO info{};
  if (!buf32GetInfo(source, &info) || !destinationPalette) return Fail(AUTOENH_ERR_ARGUMENTS, kPlaceLevel);
  HPALETTE own = nullptr;
  // A palette fetched from the source is ours and is deleted once its entries are copied; one
  // passed in by the caller is left alone.
  if (!palette) palette = own = buf32GetPalette(source);
  COLORREF colours[256]{};
  const int n = palette ? pal32GetEntries(palette, 0, 256, colours) : 0;
  if (own) pal32Delete(own);
  if (n <= 0) return Fail(AUTOENH_ERR_ARGUMENTS, kPlaceLevel);
  // Pixels are counted at 8 bits only; at other depths each entry weighs 1, however often it is
  // used.
  std::vector<uint64_t> uses(256, info.bitsPerPixel == 8 ? 0 : 1);
  Progress progress(record);
  progress.Start();
  if (info.bitsPerPixel == 8) {
    Locked in(source, BUF32_LOCK_READ);
    if (!in.data()) return Fail(AUTOENH_ERR_ARGUMENTS, kPlaceLevel);
    const size_t count = static_cast<size_t>(info.width) * info.height;
    // The table has 256 places, so any byte is a valid index. Uses of entries at n or beyond are
    // left out of the histograms and of their total below.
    for (size_t i = 0; i < count; ++i) ++uses[in.data()[i]];
  }
  if (!progress.Step(1, 2)) return Fail(AUTOENH_ERR_CANCELLED, kPlaceLevel);
  std::vector<uint64_t> histogram[3];
  uint64_t count = 0;
  for (auto& h : histogram) h.assign(256, 0);
  for (int i = 0; i < n; ++i) {
    // A COLORREF holds red in its lowest byte, then green, then blue, which gives the order of the
    // three histograms.
    histogram[0][colours[i] & 0xFF] += uses[i];
    histogram[1][(colours[i] >> 8) & 0xFF] += uses[i];
    histogram[2][(colours[i] >> 16) & 0xFF] += uses[i];
    count += uses[i];
  }
  std::vector<BYTE> tables[3];
  for (int c = 0; c < 3; ++c) tables[c] = LevelTable<BYTE>(histogram[c], count, lowClip, highClip);
  for (int i = 0; i < n; ++i) {
    const COLORREF v = colours[i];
    // Rebuilt from the three colour bytes alone, so the top byte of each entry becomes 0.
    colours[i] = static_cast<COLORREF>(tables[0][v & 0xFF]) | (static_cast<COLORREF>(tables[1][(v >> 8) & 0xFF]) << 8) |
                 (static_cast<COLORREF>(tables[2][(v >> 16) & 0xFF]) << 16);
  }
  Destination target;
  if (!target.Prepare(source, destination, info)) return Fail(AUTOENH_ERR_ARGUMENTS, kPlaceLevel);
  // When the caller passes the source as its own destination, the pixels are already in place and
  // only the palette changes.
  if (target.buffer() != source &&
      !buf32MergeBuf(source, 0, 0, info.width, info.height, target.buffer(), 0, 0))
    return Fail(AUTOENH_ERR_ARGUMENTS, kPlaceLevel);
  HPALETTE result = pal32Create(colours, n);
  if (!result) return Fail(AUTOENH_ERR_ARGUMENTS, kPlaceLevel);
  buf32SetPalette(target.buffer(), result);
  // Nothing after this point can fail, so the end is reported only for work whose result is handed
  // over.
  progress.End();
  target.Keep();
  *destinationPalette = result;
  return true;
}

}  // namespace

extern "C" {

int AdjustLevel(HBUF32 source, HBUF32 mask, HPALETTE palette, DWORD imageType, double lowClip, double highClip,
                HBUF32* destination, HPALETTE* destinationPalette, DSAIK32PCB* progress) {
  // Cleared before anything can fail, so that the caller does not take an old handle for a new
  // palette.
  if (destinationPalette) *destinationPalette = nullptr;
  if (imageType == IMGTYPE_INDEX8 || imageType == IMGTYPE_INDEX4) {
    // Fail answers false, so this yields -1. The check stands here because LevelPalette uses both
    // pointers without testing them.
    if (!source || !destination) return Fail(AUTOENH_ERR_ARGUMENTS, kPlaceLevel) ? 0 : -1;
    return LevelPalette(source, palette, lowClip, highClip, destination, destinationPalette, progress) ? 0 : -1;
  }
  return Run(Kind::kLevel, kPlaceLevel, source, mask, destination, imageType, lowClip, highClip, progress) ? 0 : -1;
}

BOOL AdjustHandS(HBUF32 source, HBUF32 mask, HBUF32* destination, DWORD imageType, DSAIK32PCB* progress) {
  // The two zeros are the clip fractions, which Correct reads for levels only.
  return Run(Kind::kSaturation, kPlaceSaturation, source, mask, destination, imageType, 0, 0, progress);
}

BOOL AdjustBandC(HBUF32 source, HBUF32 mask, HBUF32* destination, DWORD imageType, DSAIK32PCB* progress) {
  return Run(Kind::kBrightness, kPlaceBrightness, source, mask, destination, imageType, 0, 0, progress);
}

BOOL AdjustC(HBUF32 source, HBUF32 mask, HBUF32* destination, DWORD imageType, DSAIK32PCB* progress) {
  return Run(Kind::kColour, kPlaceColour, source, mask, destination, imageType, 0, 0, progress);
}

}  // extern "C"
