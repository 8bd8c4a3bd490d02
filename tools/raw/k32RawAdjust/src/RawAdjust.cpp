// The library's state and its flat functions: the settings, the buffers it
// owns (preview copy, full copy, histogram copies) and the two engines.

#include "k32RawAdjust/RawAdjust.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "k32RAWDeNoise/RawPlanes.h"
#include "platform/LargeBlock.h"

namespace {

// Pictures of four values a pixel, in huge pages where large (a fresh 4 KB
// page costs more on a virtual machine than filling it).
using Pixels = std::vector<WORD, platform::LargeBlockAllocator<WORD>>;

struct Settings {
  int mode = kWbAsShot;
  int temperature = 4750;
  float tint = 0.85f;
  float bright = 0.45f;
  float exposure = 0.0f;
  float saturation = 1.0f;
  float shadow = 0.0f;
  int lumSmooth = 0;
  int colorNoise = 0;
  int sharpen = 0;
};

struct Library {
  Settings s;
  bool changed = false;
  bool newPreview = false;
  RAWADJUSTPROC callback = nullptr;
  int width = 0, height = 0;
  int histWidth = 0, histHeight = 0;
  int32_t histogram[kRawHistogramBins] = {};
  // Four values a pixel.
  Pixels preview, full, histSource, histWork;
  Pixels block;  // the preview refresh's work copy
  CRawAdjustEngine main, hist;
};

Library& L() {
  static Library lib;
  return lib;
}

void Release(Pixels& v) {
  v.clear();
  v.shrink_to_fit();
}

// A zero-filled block of `pixels` pixels, four values each; false without
// memory.
bool Allocate(Pixels& v, size_t pixels) {
  try {
    v.assign(pixels * 4, 0);
    return true;
  } catch (const std::bad_alloc&) {
    Release(v);
    return false;
  }
}

void ExpandPart(const WORD* in, WORD* out, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i) {
    out[i * 4] = in[i * 3];
    out[i * 4 + 1] = in[i * 3 + 1];
    out[i * 4 + 2] = in[i * 3 + 2];
    out[i * 4 + 3] = 0;
  }
}

// Three values a pixel to four, the fourth 0; a big picture on all cores.
void Expand(const WORD* in, WORD* out, size_t pixels) {
  const int rows = static_cast<int>(std::min<size_t>(pixels, 4096));
  const size_t per = (pixels + rows - 1) / std::max(rows, 1);
  rawdn::InBands(rows, pixels, [&](int first, int last) {
    const size_t from = std::min(pixels, first * per), to = std::min(pixels, last * per);
    ExpandPart(in + from * 3, out + from * 4, to - from);
  });
}

void BindEngine(CRawAdjustEngine& engine, int width, int height, WORD* pixels) {
  engine.ResetRawAdjustEngine();
  DCRAWDATA record{};
  GetDCRawData(&record);
  engine.SetDecoderData(record);
  engine.Bind(width, height, pixels);
}

void ApplyNoise(CRawAdjustEngine& e, const Settings& s) {
  e.SetLumSmooth(s.lumSmooth);
  e.SetColorNoiseReduction(s.colorNoise);
  e.SetSharpenValue(s.sharpen);
}

void ApplyTone(CRawAdjustEngine& e, const Settings& s) {
  e.SetExposure(s.exposure);
  e.SetSaturation(s.saturation);
  e.SetBright(s.bright);
  e.SetShadow(s.shadow);
}

// Full development: tint, white balance (kept in the settings unless the
// mode is custom), tone, noise.
void ApplyOrderA(CRawAdjustEngine& e, Settings& s) {
  e.SetTint(s.tint);
  int t = 0;
  float tint = 0;
  e.SelectWhiteBalance(s.mode, s.temperature, &t, &tint);
  if (s.mode != kWbCustom) s.temperature = t, s.tint = tint;
  ApplyTone(e, s);
  ApplyNoise(e, s);
}

bool InRange(float v, float lo, float hi) { return v >= lo && v <= hi; }
bool InRange(int v) { return v >= 0 && v <= 100; }

// A full picture replaces the preview and the histogram's copies.
void DropPreview(Library& l) {
  Release(l.preview);
  Release(l.histSource);
  Release(l.histWork);
  Release(l.full);
}

// The full development of the bound picture in place with the settings.
int DevelopBound(Library& l, WORD* pixels) {
  ApplyOrderA(l.main, l.s);
  const int rc = l.main.DevelopRawImage(pixels, l.callback);
  l.main.Bind(0, 0, nullptr);
  return rc;
}

}  // namespace

extern "C" {

void SetRawImageData(const WORD* pixels, int width, int height, WORD) {
  Library& l = L();
  if (!pixels || width <= 0 || height <= 0) return;
  DropPreview(l);
  const size_t n = static_cast<size_t>(width) * height;
  if (!Allocate(l.full, n)) return;
  Expand(pixels, l.full.data(), n);
  l.width = width;
  l.height = height;
  BindEngine(l.main, width, height, l.full.data());
}

int DevelopRawImageInPlace(WORD* pixels, int width, int height) {
  Library& l = L();
  if (!pixels || width <= 0 || height <= 0) return kRawAdjustFailed;
  DropPreview(l);
  l.width = width;
  l.height = height;
  BindEngine(l.main, width, height, pixels);
  return DevelopBound(l, pixels);
}

void SetRawPreviewData(const WORD* pixels, int width, int height, WORD) {
  Library& l = L();
  if (!pixels || width <= 0 || height <= 0) return;
  Release(l.preview);
  const size_t n = static_cast<size_t>(width) * height;
  if (!Allocate(l.preview, n)) return;
  Expand(pixels, l.preview.data(), n);
  l.width = width;
  l.height = height;
  BindEngine(l.main, width, height, l.preview.data());
  l.newPreview = true;

  // The histogram's copy: every c-th pixel of every c-th row, at most 600
  // pixels wide (a narrower preview keeps its width).
  const int c = std::max(1, width / kRawHistogramWidth);
  const int hw = std::min(kRawHistogramWidth, width), hh = height / c;
  Release(l.histSource);
  Release(l.histWork);
  l.histWidth = l.histHeight = 0;
  l.hist.ResetRawAdjustEngine();
  if (hh <= 0 || !Allocate(l.histSource, static_cast<size_t>(hw) * hh)) return;
  for (int i = 0; i < hh; ++i)
    for (int j = 0; j < hw; ++j)
      std::memcpy(&l.histSource[(static_cast<size_t>(i) * hw + j) * 4],
                  &l.preview[(static_cast<size_t>(i) * c * width + static_cast<size_t>(j) * c) * 4], 8);
  try {
    l.histWork = l.histSource;
  } catch (const std::bad_alloc&) {
    Release(l.histSource);
    return;
  }
  l.histWidth = hw;
  l.histHeight = hh;
  BindEngine(l.hist, hw, hh, l.histWork.data());
}

void SetExposureValue(float ev) {
  if (InRange(ev, -6.0f, 6.0f)) L().s.exposure = ev, L().changed = true;
}
void SetBright(float bright) {
  if (InRange(bright, 0.0f, 2.0f)) L().s.bright = bright, L().changed = true;
}
void SetSaturation(float sat) {
  if (InRange(sat, 0.0f, 2.0f)) L().s.saturation = sat, L().changed = true;
}
void SetShadow(float shadow) {
  if (InRange(shadow, 0.0f, 1.0f)) L().s.shadow = shadow, L().changed = true;
}
void SetWhiteBalance(int mode, int temperature, float tint) {
  Library& l = L();
  l.s.mode = mode;
  l.s.temperature = temperature;
  l.s.tint = tint;
  l.changed = true;
}

uint64_t GetWhiteBalance() {
  const Settings& s = L().s;
  uint32_t tintBits = 0;
  std::memcpy(&tintBits, &s.tint, 4);
  return (static_cast<uint64_t>(tintBits) << 32) | static_cast<uint32_t>(s.temperature);
}

void SetLumSmooth(int value) {
  if (InRange(value)) L().s.lumSmooth = value, L().changed = true;
}
void SetColorNoiseReduction(int value) {
  if (InRange(value)) L().s.colorNoise = value, L().changed = true;
}
void SetSharpenValue(int value) {
  if (InRange(value)) L().s.sharpen = value, L().changed = true;
}

int GetAdjustedRawImageData(WORD* out) {
  Library& l = L();
  // Without a full copy (none handed over, or consumed by the last
  // development) there is nothing to develop.
  if (!out || l.full.empty()) return kRawAdjustFailed;
  // The full copy is consumed by the development: it is developed in
  // place, without a second picture of its size.
  Pixels& result = l.full;
  const size_t n = static_cast<size_t>(l.width) * l.height;
  const int rc = DevelopBound(l, result.data());
  if (rc > 0) CopyFirstThree(result.data(), out, n);
  Release(l.full);
  return rc;
}

void GetAdjustedPreviewDimen(int* width, int* height) {
  if (width) *width = L().width;
  if (height) *height = L().height;
}

void GetAdjustedPreview(const void*, int) {
  Library& l = L();
  Settings& s = l.s;
  int t = 0;
  float tint = 0;
  l.main.SelectWhiteBalance(s.mode, s.temperature, &t, &tint);
  if (s.mode == kWbAsShot || s.mode == kWbAuto) s.temperature = t, s.tint = tint;
  else if (s.mode != kWbCustom) s.temperature = t;
  l.main.SetTint(s.tint);
  ApplyTone(l.main, s);
  ApplyNoise(l.main, s);
}

const int32_t* GetHistogram() {
  Library& l = L();
  if (l.histSource.empty()) return nullptr;
  l.histWork = l.histSource;
  l.hist.Bind(l.histWidth, l.histHeight, l.histWork.data());
  Settings s = l.s;  // the histogram leaves the library's own settings alone
  l.hist.SetTint(s.tint);
  l.hist.SelectWhiteBalance(s.mode, s.temperature, nullptr, nullptr);
  ApplyTone(l.hist, s);
  ApplyNoise(l.hist, s);
  Pixels out;
  const size_t n = static_cast<size_t>(l.histWidth) * l.histHeight;
  if (!Allocate(out, n)) return nullptr;
  if (l.hist.DevelopRawImage(out.data(), l.callback) <= 0) return nullptr;
  std::fill(std::begin(l.histogram), std::end(l.histogram), 0);
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) ++l.histogram[c * 256 + (out[i * 4 + c] >> 8)];
  return l.histogram;
}

void render_preview_x_16(WORD* pixels, WORD*, int top, int left, int width, int height, int stride) {
  Library& l = L();
  if (!pixels || width <= 0 || height <= 0 || top < 0 || left < 0) return;
  // The block's copy is kept from one refresh to the next: a fresh one
  // each time cost more than its development.
  Pixels& block = l.block;
  const size_t count = static_cast<size_t>(width) * height;
  if (block.size() != count * 4 && !Allocate(block, count)) return;
  if (l.changed) {
    // The engine has estimated its white balance from the preview copy by
    // now and never reads it again: the copy goes at the second change.
    if (l.newPreview) {
      l.newPreview = false;
    } else {
      Release(l.preview);
      l.main.Bind(l.width, l.height, nullptr);
    }
    Settings& s = l.s;
    int t = 0;
    float tint = 0;
    l.main.SelectWhiteBalance(s.mode, s.temperature, &t, &tint);
    if (s.mode != kWbCustom) s.temperature = t, s.tint = tint;
    l.main.SetExposure(s.exposure);
    l.main.SetSaturation(s.saturation);
    l.main.SetBright(s.bright);
    l.main.SetShadow(s.shadow);
    l.main.SetTint(s.tint);
    ApplyNoise(l.main, s);
    l.changed = false;
  }
  rawdn::InBands(height, count, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const WORD* src = pixels + static_cast<size_t>(top + y) * stride + static_cast<size_t>(left) * 3;
      ExpandPart(src, &block[static_cast<size_t>(y) * width * 4], static_cast<size_t>(width));
    }
  });
  l.main.DevelopRawPreview(block.data(), width, height);
  rawdn::InBands(height, count, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      WORD* dst = pixels + static_cast<size_t>(top + y) * stride + static_cast<size_t>(left) * 3;
      const WORD* src = &block[static_cast<size_t>(y) * width * 4];
      for (int x = 0; x < width; ++x) {
        dst[x * 3] = src[x * 4];
        dst[x * 3 + 1] = src[x * 4 + 1];
        dst[x * 3 + 2] = src[x * 4 + 2];
      }
    }
  });
}

void SetAdjustCallBack(RAWADJUSTPROC callback) { L().callback = callback; }

void FreeRawData() {
  Library& l = L();
  Release(l.block);
  Release(l.preview);
  Release(l.full);
  Release(l.histSource);
  Release(l.histWork);
  l.histWidth = l.histHeight = 0;
  l.main.Bind(l.width, l.height, nullptr);
  l.hist.Bind(0, 0, nullptr);
}
}

void CopyFirstThree(const WORD* in, WORD* out, size_t pixels) {
  const int rows = static_cast<int>(std::min<size_t>(pixels, 4096));
  const size_t per = (pixels + rows - 1) / std::max(rows, 1);
  rawdn::InBands(rows, pixels, [&](int first, int last) {
    const size_t from = std::min(pixels, first * per), to = std::min(pixels, last * per);
    for (size_t i = from; i < to; ++i) {
      out[i * 3] = in[i * 4];
      out[i * 3 + 1] = in[i * 4 + 1];
      out[i * 3 + 2] = in[i * 4 + 2];
    }
  });
}

RawAdjustSettings GetRawAdjustSettings() {
  const Library& l = L();
  const Settings& s = l.s;
  return {s.mode, s.temperature, s.tint, s.bright, s.exposure, s.saturation, s.shadow,
          s.lumSmooth, s.colorNoise, s.sharpen, l.changed};
}

void ResetRawAdjustSettings() {
  Library& l = L();
  l.s = Settings{};
  l.changed = false;
}

bool RawPreviewHeld() { return !L().preview.empty(); }

void GetRawHistogramSize(int* width, int* height) {
  if (width) *width = L().histWidth;
  if (height) *height = L().histHeight;
}
