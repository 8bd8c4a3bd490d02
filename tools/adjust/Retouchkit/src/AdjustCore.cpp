/*
 * Packs option blocks, stores the edit history and does the pixel, crop and number arithmetic
 * behind the adjustment tabs, with no window involved. Settings travel as byte blocks with fixed
 * offsets, which Put and Get write and read; a rotate state is the tail of its block from byte
 * 264, so the full block can be rebuilt from it. SaveHistory writes states with their tab numbers,
 * and LoadHistory checks the whole file before it passes records to a callback in saved order. Hue
 * changes go from RGB to hue, s and v and back, pixel by pixel. Nothing is remembered between
 * calls: results go to return values, caller's buffers or the history file.
 */
#include "Retouchkit/AdjustCore.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/AtomicFile.h"
#include "platform/KnownFolders.h"
#include "platform/RegularFile.h"

namespace retouch {
namespace {

// Copying with memcpy lets a field sit at any alignment. There is no length here, so the caller
// must know that the block reaches at + sizeof(T).
template <typename T>
T Get(const void* block, size_t at) {
  T v{};
  std::memcpy(&v, static_cast<const uint8_t*>(block) + at, sizeof v);
  return v;
}
template <typename T>
void Put(void* block, size_t at, T v) {
  std::memcpy(static_cast<uint8_t*>(block) + at, &v, sizeof v);
}

constexpr size_t kTag = 4;
constexpr size_t kTagSize = 260;
constexpr size_t kFields = 264;

// Clears bytes 4-263 first, so that nothing of a longer earlier tag stays behind. The tag must be
// shorter than 260 bytes to keep a terminating zero.
void PutTag(void* block, const char* tag) {
  auto* b = static_cast<uint8_t*>(block);
  std::memset(b + kTag, 0, kTagSize);
  std::memcpy(b + kTag, tag, std::strlen(tag));
}

}  // namespace

// The size in the first four bytes is what identifies the block; the tag is not compared. On
// false, o is left untouched.
bool ReadBasicOption(const void* block, BasicOptions& o) {
  if (!block || Get<int32_t>(block, 0) != kBasicOptionSize) return false;
  o.resolutionX = Get<int32_t>(block, 264);
  o.resolutionY = Get<int32_t>(block, 268);
  o.clipboardSource = Get<int32_t>(block, 272);
  o.clipValueA = Get<double>(block, 280);
  o.clipValueB = Get<double>(block, 288);
  o.clipValueC = Get<int32_t>(block, 296);
  o.clipValueD = Get<int32_t>(block, 300);
  return true;
}

bool WriteBasicOption(void* block, const BasicOptions& o) {
  if (!block) return false;
  Put<int32_t>(block, 0, kBasicOptionSize);
  PutTag(block, kBasicEditingProgId);
  Put<int32_t>(block, 264, o.resolutionX);
  Put<int32_t>(block, 268, o.resolutionY);
  Put<int32_t>(block, 272, o.clipboardSource);
  // The doubles start at 280, a multiple of 8, so bytes 276-279 are a gap that keeps whatever the
  // caller's block held.
  Put<double>(block, 280, o.clipValueA);
  Put<double>(block, 288, o.clipValueB);
  Put<int32_t>(block, 296, o.clipValueC);
  Put<int32_t>(block, 300, o.clipValueD);
  return true;
}

// Multiplying before dividing keeps the precision in integers: 300 dpi gives 3000000 / 254 =
// 11811, rounded down. The product fits a 32-bit int up to 214748 dpi.
int32_t DpiToPixelsPerMetre(int dpi) { return dpi * 10000 / 254; }

// ---- History ----

std::filesystem::path HistoryPath() {
  std::error_code ec;
  // An error here is not reported: the path is returned anyway, and a missing folder shows up when
  // the file is written.
  platform::MakeProgramSettingsFolder(ec);
  return platform::ProgramSettingsFolder() / "AdjustImage.dat";
}

bool SaveHistory(const std::filesystem::path& path, const std::vector<HistoryRecord>& records,
                 int32_t currentTab) {
  // Starting from zeros gives defined values to the bytes no field covers, such as 4-7 of a
  // record, and to the header's record copy when the list is empty.
  std::vector<uint8_t> bytes(kHistoryHeaderSize + records.size() * kHistoryRecordSize, 0);
  auto writeRecord = [&bytes](size_t at, const HistoryRecord& r) {
    Put<int32_t>(bytes.data(), at, r.tab);
    std::memcpy(bytes.data() + at + 8, r.state.data(), r.state.size());
  };
  Put<int32_t>(bytes.data(), 0, static_cast<int32_t>(records.size()));
  Put<int32_t>(bytes.data(), 4, currentTab);
  // The header repeats the newest record from byte 8, in the same layout as in the list.
  // LoadHistory does not read this copy.
  if (!records.empty()) writeRecord(8, records.back());
  for (size_t i = 0; i < records.size(); ++i) writeRecord(kHistoryHeaderSize + i * kHistoryRecordSize, records[i]);
  std::error_code ec;
  return platform::WriteFileAtomic(path, std::span<const uint8_t>(bytes), ec);
}

bool LoadHistory(const std::filesystem::path& path,
                 const std::function<bool(const HistoryRecord&)>& replay) {
  // Only a regular file is a history: a FIFO or a device under its name is
  // neither opened nor removed.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(platform::OpenRegularFileStream(path.c_str()), &std::fclose);
  if (!in) return false;
  std::vector<uint8_t> header(kHistoryHeaderSize);
  bool sound = std::fread(header.data(), kHistoryHeaderSize, 1, in.get()) == 1;
  const int32_t count = sound ? Get<int32_t>(header.data(), 0) : -1;
  std::error_code ec;
  struct stat st {};
  // The size must match the count exactly, which also bounds the count before the loop trusts it.
  // The sum is done in uintmax_t because count times the record size could overflow an int.
  const uintmax_t size = ::fstat(::fileno(in.get()), &st) == 0 ? static_cast<uintmax_t>(st.st_size) : 0;
  if (count < 0 ||
      size != static_cast<uintmax_t>(kHistoryHeaderSize) + static_cast<uintmax_t>(count) * kHistoryRecordSize)
    sound = false;
  std::vector<HistoryRecord> records;
  for (int32_t i = 0; sound && i < count; ++i) {
    uint8_t raw[kHistoryRecordSize];
    if (std::fread(raw, kHistoryRecordSize, 1, in.get()) != 1) {
      sound = false;
      break;
    }
    HistoryRecord r;
    r.tab = Get<int32_t>(raw, 0);
    std::memcpy(r.state.data(), raw + 8, kHistoryStateSize);
    records.push_back(r);
  }
  // Closed before the removal below. A malformed file is deleted, so the next load finds none.
  in.reset();
  if (!sound) {
    std::filesystem::remove(path, ec);
    return false;
  }
  // Replay starts once every record has been read, so a damaged file changes nothing. Records with
  // an unknown tab are skipped; a refusal by the callback ends the load with false but leaves the
  // file in place.
  for (const HistoryRecord& r : records)
    if (r.tab >= 0 && r.tab < kTabCount && !replay(r)) return false;
  return true;
}

// ---- Rotate ----

std::array<uint8_t, kRotateOptionSize> RotateBlock(int32_t mode, double angle, uint32_t fillColour) {
  std::array<uint8_t, kRotateOptionSize> b{};
  Put<int32_t>(b.data(), 0, kRotateOptionSize);
  PutTag(b.data(), kRotateOptionTag);
  Put<int32_t>(b.data(), 264, mode);
  // Mode 1 stores angle 0 whatever was passed.
  Put<double>(b.data(), 272, mode == 1 ? 0.0 : angle);
  // The lowest byte of the colour goes first: 0x00112233 is stored as 33, 22, 11.
  b[280] = static_cast<uint8_t>(fillColour & 0xFF);
  b[281] = static_cast<uint8_t>((fillColour >> 8) & 0xFF);
  b[282] = static_cast<uint8_t>((fillColour >> 16) & 0xFF);
  return b;
}

std::optional<std::array<uint8_t, kRotateOptionSize>> RotateBlockFromState(const uint8_t* state) {
  const int32_t mode = Get<int32_t>(state, 0);
  const double angle = Get<double>(state, 8);
  // The finite test is needed for NaN, which would pass both range comparisons. The limits match
  // what StepAngle can return.
  if ((mode != 0 && mode != 1) || !std::isfinite(angle) || angle <= -360.0 || angle >= 360.0)
    return std::nullopt;
  std::array<uint8_t, kRotateOptionSize> b{};
  Put<int32_t>(b.data(), 0, kRotateOptionSize);
  PutTag(b.data(), kRotateOptionTag);
  std::memcpy(b.data() + kFields, state, kRotateStateSize);
  return b;
}

double StepAngle(double angle, double step, bool clockwise) {
  angle += clockwise ? step : -step;
  // Truncating toward zero keeps the sign, so the result stays strictly between -360 and 360: 350
  // + 15 = 365 becomes 5, and -350 - 15 = -365 becomes -5.
  const long k = static_cast<long>(std::trunc(angle)) / 360;
  return angle - 360.0 * static_cast<double>(k);
}

// ---- Hue and saturation ----

std::array<uint8_t, kHueSatStateSize> HueSatState(const HueSat& h) {
  std::array<uint8_t, kHueSatStateSize> s{};
  Put<int32_t>(s.data(), 0, kHueSatStateSize);
  Put<int32_t>(s.data(), 4, h.hue);
  Put<int32_t>(s.data(), 8, h.saturation);
  Put<int32_t>(s.data(), 12, h.level);
  return s;
}

std::optional<HueSat> HueSatFromState(const uint8_t* state) {
  // The record's first field holds its own size and serves as its signature, as HueSatState writes
  // it.
  if (Get<int32_t>(state, 0) != kHueSatStateSize) return std::nullopt;
  HueSat h{Get<int32_t>(state, 4), Get<int32_t>(state, 8), Get<int32_t>(state, 12)};
  if (h.hue < -180 || h.hue > 180 || h.saturation < -100 || h.saturation > 100 || h.level < -100 ||
      h.level > 100)
    return std::nullopt;
  return h;
}

// Integer conversion with s and v in 0-255. The hue is wrapped once, so it must lie within one
// turn of 0-360; 360 itself reaches the default case and gives red like 0. For hue 30, s 255, v
// 200: f = 200, low = 0, g = 100, so the result is 200, 100, 0.
void HsvToRgb(int hue, int s, int v, uint8_t rgb[3]) {
  if (hue > 360) hue -= 360;
  if (hue < 0) hue += 360;
  const int f = (v * s + 127) / 255;
  const int low = v - f;
  const int g = ((hue % 60) * f + 30) / 60;
  const int rising = low + g;
  const int falling = v - g;
  int r = v, gr = rising, b = low;
  switch (hue / 60) {
    case 1: r = falling; gr = v; b = low; break;
    case 2: r = low; gr = v; b = rising; break;
    case 3: r = low; gr = falling; b = v; break;
    case 4: r = rising; gr = low; b = v; break;
    case 5: r = v; gr = low; b = falling; break;
    default: break;
  }
  rgb[0] = static_cast<uint8_t>(std::clamp(r, 0, 255));
  rgb[1] = static_cast<uint8_t>(std::clamp(gr, 0, 255));
  rgb[2] = static_cast<uint8_t>(std::clamp(b, 0, 255));
}

namespace {

// Red, green, blue to hue (0-359), s and v (0-255), integers.
void RgbToHsv(const uint8_t* p, int& hue, int& s, int& v) {
  // The inverse of HsvToRgb: for 200, 100, 0 the spread d is 200, s = (51000 + 100) / 200 = 255
  // and the hue 60 * 100 / 200 = 30.
  const int r = p[0], g = p[1], b = p[2];
  const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  v = mx;
  const int d = mx - mn;
  s = mx == 0 ? 0 : (d * 255 + mx / 2) / mx;
  // Greys have no hue; leaving here also avoids dividing by zero below.
  if (d == 0) {
    hue = 0;
    return;
  }
  int h;
  if (mx == r) h = 60 * (g - b) / d;
  else if (mx == g) h = 120 + 60 * (b - r) / d;
  else h = 240 + 60 * (r - g) / d;
  // Reds leaning to blue come out negative: 200, 0, 100 gives -30, which becomes 330.
  hue = (h + 360) % 360;
}

}  // namespace

// Works on a copy, so source stays as it was. *result is set on success alone, and the caller then
// owns that buffer. The mask is optional and must be one byte per pixel in the picture's size.
bool ApplyHueSat(HBUF32 source, HBUF32 mask, const HueSat& h, HBUF32* result) {
  int w = 0, ht = 0, bpp = 0;
  if (!result || !buf32GetWHU(source, &w, &ht, &bpp) || bpp != 3) return false;
  if (mask) {
    int mw = 0, mh = 0, mb = 0;
    if (!buf32GetWHU(mask, &mw, &mh, &mb) || mw != w || mh != ht || mb != 1) return false;
  }
  HBUF32 out = nullptr;
  if (!buf32DupBuf(source, &out) || !out) return false;
  // A table per channel value would not do: hue needs all three. The
  // saturation and level scale by percent.
  for (int y = 0; y < ht; ++y) {
    BYTE* row = buf32PointAddr(out, 0, y);
    const BYTE* mrow = mask ? buf32PointAddr(mask, 0, y) : nullptr;
    if (!row || (mask && !mrow)) {
      buf32Free(out);
      return false;
    }
    for (int x = 0; x < w; ++x) {
      // A zero in the mask keeps the pixel's exact bytes; any other value applies the full change,
      // without blending.
      if (mrow && mrow[x] == 0) continue;
      BYTE* p = row + 3 * x;
      int hu, s, v;
      RgbToHsv(p, hu, s, v);
      // The remainder of a negative number is negative in C++, hence the second wrap: hue 10 moved
      // by -30 gives -20, then 340.
      hu = ((hu + h.hue) % 360 + 360) % 360;
      // A positive percentage covers that part of the way to 255, a negative one shrinks toward 0:
      // s = 155 becomes 205 at +50 and 77 at -50. The level below works alike.
      s = h.saturation >= 0 ? s + (255 - s) * h.saturation / 100 : s * (100 + h.saturation) / 100;
      v = h.level >= 0 ? v + (255 - v) * h.level / 100 : v * (100 + h.level) / 100;
      HsvToRgb(hu, std::clamp(s, 0, 255), std::clamp(v, 0, 255), p);
    }
  }
  *result = out;
  return true;
}

bool MakeSpectrum(int width, HBUF32* out) {
  if (width < 1 || !out || !buf32Alloc(out, 24, width, 1, BUF32_KIND_PLAIN, nullptr) || !*out) return false;
  BYTE* row = buf32PointAddr(*out, 0, 0);
  // Hues run from -180 upward, which puts red in the middle and cyan at the left end: at width
  // 360, pixel 180 has hue 0.
  for (int i = 0; i < width; ++i) HsvToRgb(i * 360 / width - 180, 255, 255, row + 3 * i);
  return true;
}

// ---- Crop ----

const std::array<BuiltInRatio, 7> kBuiltInRatios{{{1.5, "3:2"},
                                                   {1.0, "1:1"},
                                                   {1.3333334, "4:3"},
                                                   {1.25, "5:4"},
                                                   {1.4, "7:5"},
                                                   {1.7777778, "16:9"},
                                                   {3.0, "3:1"}}};

// Brings the rectangle back into a W x H picture after one field changed, with the edited field
// leading and the others giving way. kAll runs the four blocks in order, each working on what the
// previous one left. W and H must be at least 1, or the clamps have reversed limits.
void EditCrop(CropEdits& e, CropField which, int W, int H, bool keepRatio, double ratio) {
  if (ratio <= 0) keepRatio = false;
  // Heights round up and widths round down, so at ratio 1.5 a width of 100 gives height 67, and 67
  // gives width 100 again.
  auto heightFrom = [ratio](int width) { return static_cast<int>(std::ceil(width / ratio)); };
  auto widthFrom = [ratio](int height) { return static_cast<int>(std::trunc(height * ratio)); };
  const bool all = which == CropField::kAll;
  if (all || which == CropField::kX) {
    e.x = std::clamp(e.x, 0, W - 1);
    // Moving the left edge cuts the width, whereas a new width further down shifts the left edge
    // instead.
    if (e.x + e.width > W) {
      e.width = W - e.x;
      if (keepRatio) e.height = heightFrom(e.width);
    }
  }
  if (all || which == CropField::kWidth) {
    e.width = std::clamp(e.width, 1, W);
    if (keepRatio) {
      e.height = heightFrom(e.width);
      // When the derived height does not fit, the height is limited and the width follows from it.
      // In a 1000 x 500 picture at 1.5, width 900 asks for height 600, so the result is 750 x 500.
      if (e.height < 1 || e.height > H) {
        e.height = std::clamp(e.height, 1, H);
        e.width = std::clamp(widthFrom(e.height), 1, W);
      }
      if (e.y + e.height > H) e.y = H - e.height;
    }
    if (e.x + e.width > W) e.x = W - e.width;
  }
  if (all || which == CropField::kY) {
    e.y = std::clamp(e.y, 0, H - 1);
    if (e.y + e.height > H) {
      e.height = H - e.y;
      if (keepRatio) e.width = widthFrom(e.height);
    }
  }
  if (all || which == CropField::kHeight) {
    e.height = std::clamp(e.height, 1, H);
    if (keepRatio) {
      e.width = widthFrom(e.height);
      if (e.width < 1 || e.width > W) {
        e.width = std::clamp(e.width, 1, W);
        e.height = std::clamp(heightFrom(e.width), 1, H);
      }
      if (e.x + e.width > W) e.x = W - e.width;
    }
    if (e.y + e.height > H) e.y = H - e.height;
  }
}

namespace {

bool WholeNumber(const std::string& s, long* out) {
  // Nine digits at most fit a 32-bit long. Zero is refused at the end, so ParseRatio never divides
  // by it.
  if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  *out = std::strtol(s.c_str(), nullptr, 10);
  return *out >= 1;
}

}  // namespace

std::optional<Ratio> ParseRatio(const std::string& text) {
  const auto count = [&text](char c) { return std::count(text.begin(), text.end(), c); };
  const long slash = count('/'), colon = count(':'), ex = count('x'), dot = count('.');
  const long separators = slash + colon + ex + dot;
  // The dot counts as a separator too, so "1.5:2" is refused. With 'x' the second number is
  // divided by the first: "2x3" gives 1.5, as "3:2" does. The label is rebuilt from the numbers,
  // which drops leading zeros.
  if (separators == 1 && dot == 0) {
    const char sep = slash ? '/' : colon ? ':' : 'x';
    const size_t at = text.find(sep);
    long a = 0, b = 0;
    if (!WholeNumber(text.substr(0, at), &a) || !WholeNumber(text.substr(at + 1), &b)) return std::nullopt;
    const double value = sep == 'x' ? double(b) / double(a) : double(a) / double(b);
    return Ratio{value, std::to_string(a) + sep + std::to_string(b)};
  }
  if (separators > 1 || text.empty()) return std::nullopt;
  // Lets in digits and dots alone, since strtod would also take signs, exponents and "inf". A
  // single "." passes here but yields 0 and fails the next test.
  if (!std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
    return std::nullopt;
  const double value = std::strtod(text.c_str(), nullptr);
  if (!(value > 0) || !std::isfinite(value)) return std::nullopt;
  // The label shows five decimals ("1.5" becomes "1.50000") while the value keeps its full
  // precision.
  if (dot == 1) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.5f", value);
    return Ratio{value, buffer};
  }
  return Ratio{value, text};
}

std::array<uint8_t, kCropStateSize> CropState(const RECT& r) {
  std::array<uint8_t, kCropStateSize> s{};
  Put<int32_t>(s.data(), 0, 0);
  Put<int32_t>(s.data(), 4, r.left);
  Put<int32_t>(s.data(), 8, r.top);
  Put<int32_t>(s.data(), 12, r.right);
  Put<int32_t>(s.data(), 16, r.bottom);
  return s;
}

std::optional<RECT> CropRectFromState(const uint8_t* state, int W, int H) {
  if (Get<int32_t>(state, 0) != 0) return std::nullopt;
  // The state may come from a larger picture, so it is cut to this one: 100 to 900 becomes 100 to
  // 640 at W = 640. A rectangle wholly outside collapses to zero width or height and is refused.
  RECT r{std::clamp<LONG>(Get<int32_t>(state, 4), 0, W), std::clamp<LONG>(Get<int32_t>(state, 8), 0, H),
         std::clamp<LONG>(Get<int32_t>(state, 12), 0, W), std::clamp<LONG>(Get<int32_t>(state, 16), 0, H)};
  if (r.right <= r.left || r.bottom <= r.top) return std::nullopt;
  return r;
}

// ---- Dialog services ----

PreviewFit FitPreview(int w, int h, int maxWidth, int maxHeight) {
  // A picture that already fits is never enlarged.
  if (w <= maxWidth && h <= maxHeight) return {w, h, 1.0f, 1.0f};
  int nw, nh;
  // The longer side is fitted first, and both are reduced again if the other still overflows. For
  // 1000 x 800 in 400 x 300, the height becomes 320, then the size 375 x 300. The minimum of 1
  // keeps very thin pictures visible.
  if (w < h) {
    nw = std::max(1, maxHeight * w / h);
    nh = maxHeight;
    if (nw > maxWidth) {
      nh = std::max(1, maxHeight * maxWidth / nw);
      nw = maxWidth;
    }
  } else {
    nh = std::max(1, maxWidth * h / w);
    nw = maxWidth;
    if (nh > maxHeight) {
      nw = std::max(1, maxWidth * maxHeight / nh);
      nh = maxHeight;
    }
  }
  // The factors turn preview pixels into picture pixels. They come from the rounded sizes, so they
  // can differ slightly between the axes.
  return {nw, nh, float(w) / float(nw), float(h) / float(nh)};
}

bool ParseNumber(const std::string& original, char separator, bool allowDecimal, double* value,
                 bool* loneMinus) {
  if (original.empty()) return false;
  std::string text = original;
  // Only the first separator is replaced; a second one fails the character test or leaves text
  // unread by strtod.
  const size_t at = text.find(separator);
  if (at != std::string::npos) {
    if (!allowDecimal) return false;
    text[at] = '.';
  }
  for (char c : text)
    if (!(c == '.' || c == '+' || c == '-' || (c >= '0' && c <= '9'))) return false;
  // A lone minus counts as parsed but leaves *value untouched, so callers must look at loneMinus
  // first.
  if (text == "-") {
    if (loneMinus) *loneMinus = true;
    return true;
  }
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Text left over means a malformed number, such as "1-2" or a single "+".
  if (end != text.c_str() + text.size()) return false;
  if (value) *value = v;
  return true;
}

FieldResult CheckNumberField(const std::string& full, char separator, double min, double max, bool allowDecimal,
                             bool complainEmpty, bool complainLoneMinus) {
  // Just the first five characters count: "123456" is judged and stored as 12345.
  const std::string text = full.substr(0, 5);
  FieldResult r;
  double value = 0;
  bool loneMinus = false;
  const bool parsed = ParseNumber(text, separator, allowDecimal, &value, &loneMinus);
  // Must come before the range test, where the untouched value 0 could pass for a typed zero.
  if (parsed && loneMinus) {
    r.what = complainLoneMinus ? FieldCheck::kComplain : FieldCheck::kLeave;
    return r;
  }
  if (text.empty() && !complainEmpty) return r;
  // A whole-number field takes no fraction, also not one typed with a point
  // where the user's separator is another character.
  if (!parsed || value < min || value > max || (!allowDecimal && value != std::trunc(value))) {
    r.what = FieldCheck::kComplain;
    return r;
  }
  r.what = FieldCheck::kStore;
  // Turns negative zero into plain zero; minusZero still tells the caller that "-0" was typed.
  r.value = value == 0 ? 0.0 : value;
  r.minusZero = text == "-0";
  return r;
}

}  // namespace retouch
