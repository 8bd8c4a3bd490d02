// The development engine: preparation of gains and tables, the per-pixel
// step, the full and the preview pipelines and the white-balance estimate.

#include "k32RawAdjust/RawAdjustEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "k32RAWDeNoise/RawPlanes.h"
#include "k32RawAdjust/ColorTemperature.h"

namespace {

int32_t TruncToInt(double v) {
  if (!(v > std::numeric_limits<int32_t>::min())) return v != v ? 0 : std::numeric_limits<int32_t>::min();
  if (v >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

int Multipliers(const DCRAWDATA& d) { return std::clamp(d.colors, 0, 4); }

// Bisection over the table for the entry whose red/blue ratio meets the
// target (the ratio falls as the temperature rises).
int FindTemperatureIndex(double target) {
  const rawadj::TempColor* t = rawadj::ColorTemperatureTable();
  int lo = 0, hi = rawadj::kTempEntries, mid = 2400;
  while (hi - lo > 1) {
    const double ratio = static_cast<double>(t[mid].r) / t[mid].b;
    if (ratio <= target)
      hi = mid;
    else
      lo = mid;
    mid = (hi + lo) / 2;
  }
  return mid;
}

}  // namespace

CRawAdjustEngine::CRawAdjustEngine() { ResetRawAdjustEngine(); }

void CRawAdjustEngine::ResetRawAdjustEngine() {
  m_width = m_height = 0;
  m_pixels = nullptr;
  m_mode = m_temperature = 0;
  m_tint = m_exposure = m_bright = m_shadow = 0;
  m_saturation = -1.0f;
  m_gain[0] = m_gain[1] = m_gain[2] = 0;
  m_expFactor = 0;
  m_clip = 0;
  m_tableSaturation = -1.0f;
  m_tableBright = m_tableShadow = 0;
  m_power.fill(0);
  m_tone.fill(0);
  m_data = DCRAWDATA{};
  m_asShotTemp = m_autoTemp = 0;
  m_asShotTint = m_autoTint = 0;
}

void CRawAdjustEngine::SetDecoderData(const DCRAWDATA& record) {
  m_data = record;
  m_data.colors = Multipliers(record);
  m_data.white = record.white - record.black;
}

void CRawAdjustEngine::Bind(int width, int height, WORD* pixels) {
  m_width = width;
  m_height = height;
  m_pixels = pixels;
}

void CRawAdjustEngine::SelectWhiteBalance(int mode, int requested, int* temperature, float* tint) {
  m_mode = mode;
  if (m_asShotTemp == 0) EstimateWhiteBalance();
  switch (mode) {
    case kWbAsShot: m_temperature = m_asShotTemp, m_tint = m_asShotTint; break;
    case kWbAuto: m_temperature = m_autoTemp, m_tint = m_autoTint; break;
    case kWbDaylight: m_temperature = 5500; break;
    case kWbCloudy: m_temperature = 6500; break;
    case kWbShade: m_temperature = 7500; break;
    case kWbTungsten: m_temperature = 2850; break;
    case kWbFluorescent: m_temperature = 3850; break;
    case kWbFlash: m_temperature = 5500; break;
    case kWbCustom:
      if (requested != 0) m_temperature = requested;
      break;
    default: break;
  }
  if (temperature) *temperature = m_temperature;
  if (tint) *tint = m_tint;
}

void CRawAdjustEngine::EstimateWhiteBalance() {
  const int n = Multipliers(m_data);
  const int black = m_data.black, range = m_data.white;
  double count[4] = {}, sum[4] = {};
  const size_t pixels = static_cast<size_t>(m_width) * m_height;
  // The pixels hold three channels (the fourth value is always 0 and so
  // never counted). Bands of rows count apart; their sums are whole numbers
  // well below 2^53, so adding them up is exact in any order.
  const int channels = m_pixels ? std::min(n, 3) : 0;
  std::mutex merge;
  if (channels > 0)
    rawdn::InBands(m_height, pixels, [&](int first, int last) {
      int64_t bandCount[3] = {}, bandSum[3] = {};
      const WORD* p = m_pixels + static_cast<size_t>(first) * m_width * 4;
      const WORD* end = m_pixels + static_cast<size_t>(last) * m_width * 4;
      for (; p < end; p += 4)
        for (int c = 0; c < channels; ++c) {
          const int v = p[c];
          if (v == 0) continue;
          const int d = v - black;
          if (d <= range - 25) {
            ++bandCount[c];
            bandSum[c] += std::max(d, 0);
          }
        }
      const std::lock_guard<std::mutex> lock(merge);
      for (int c = 0; c < channels; ++c) {
        count[c] += static_cast<double>(bandCount[c]);
        sum[c] += static_cast<double>(bandSum[c]);
      }
    });
  float A[4], B[4];
  for (int c = 0; c < 4; ++c) {
    // A channel without a counted sample counts as neutral.
    A[c] = sum[c] > 0 ? static_cast<float>(count[c] / sum[c]) : 1.0f;
    B[c] = m_data.mul[c];
  }
  if (m_data.noFactors == 0) {
    A[0] *= m_data.redFactor, B[0] *= m_data.redFactor;
    A[2] *= m_data.blueFactor, B[2] *= m_data.blueFactor;
  }
  // A zero multiplier or factor says nothing: it counts as 1.
  auto ratio = [](double m, double q) { return (m > 0 && q > 0) ? m / q : 1.0; };
  double X[4], Y[4];
  for (int c = 0; c < 4; ++c) {
    X[c] = ratio(m_data.mul[c], A[c]);
    Y[c] = ratio(m_data.mul[c], B[c]);
  }
  const rawadj::TempColor* table = rawadj::ColorTemperatureTable();
  const int shot = FindTemperatureIndex(Y[0] / Y[2]);
  m_asShotTemp = 10 * shot + 2000;
  m_asShotTint = static_cast<float>((table[shot].g / table[shot].r) / (Y[1] / Y[0]));
  const int automatic = FindTemperatureIndex(X[0] / X[2]);
  m_autoTemp = 10 * automatic + 2000;
  m_autoTint = static_cast<float>((table[automatic].g / table[automatic].r) / (X[1] / X[0]));
}

bool CRawAdjustEngine::Prepare() {
  if (m_data.white <= 0) return false;
  // 1. Multipliers relative to the smallest (zeros left out).
  const int n = Multipliers(m_data);
  float smallest = 0;
  for (int c = 0; c < n; ++c)
    if (m_data.mul[c] > 0 && (smallest == 0 || m_data.mul[c] < smallest)) smallest = m_data.mul[c];
  if (smallest > 0)
    for (int c = 0; c < n; ++c) m_data.mul[c] /= smallest;
  // 2. Gains that make the light of the temperature neutral.
  const rawadj::TempColor& e = rawadj::ColorTemperatureTable()[rawadj::TempIndex(m_temperature)];
  const float entry[3] = {e.r, e.g, e.b};
  for (int c = 0; c < 3; ++c) {
    const double t = c == 1 ? m_tint : 1.0;
    const double m = c < n ? m_data.mul[c] : 0.0;
    m_gain[c] = TruncToInt(t * (static_cast<double>(e.g) / entry[c]) * m * 65536.0);
  }
  // 3. Exposure.
  m_expFactor = std::pow(2.0f, m_exposure);
  m_clip = TruncToInt(std::min(static_cast<double>(m_expFactor) * 65535.0, 65535.0));
  for (int& g : m_gain) g = TruncToInt(static_cast<double>(g) * m_expFactor);
  // The scaled samples by input value: a division a sample costs more
  // than the whole table.
  {
    const int64_t black = m_data.black, range = m_data.white;
    const uint32_t clip = static_cast<uint32_t>(std::max(m_clip, 0));
    m_scaled.resize(3 * 65536);
    for (int c = 0; c < 3; ++c) {
      uint32_t* t = m_scaled.data() + c * 65536;
      const int64_t gain = m_gain[c];
      t[0] = 0;
      if (gain >= 0 && range > 0) {
        // d * gain / range a step of d at a time, quotient and remainder
        // carried: the same whole numbers without a division a value (a
        // preview's refresh builds the table at each change of exposure).
        const int64_t step = gain / range, extra = gain % range;
        int64_t d = 1 - black, q = 0, rem = 0;
        if (d > 0) q = d * gain / range, rem = d * gain % range;
        for (int64_t v = 1; v < 65536; ++v, ++d) {
          if (d > 0 && v > 1) {
            q += step, rem += extra;
            if (rem >= range) ++q, rem -= range;
          }
          t[v] = d < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(q, clip));
        }
        continue;
      }
      for (int64_t v = 1; v < 65536; ++v) {
        const int64_t d = v - black;
        const int64_t q = d < 0 ? 0 : d * gain / range;
        t[v] = q < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(q, clip));
      }
    }
  }
  // 4. Tone table.
  if (m_bright != m_tableBright || m_shadow != m_tableShadow) {
    m_tableBright = m_bright;
    m_tableShadow = m_shadow;
    const double K = std::trunc(65536.0 / (1.0 - m_shadow));
    float E = std::pow(m_bright, -3.0f) - 1.0f;
    if (E == 0.0f) E = 0.01f;
    const double lnTop = std::log(1.0 + static_cast<double>(E));
    for (int i = 0; i < 65536; ++i) {
      const double x = i / 65536.0;
      const double y = std::log(1.0 + E * x) / lnTop - m_shadow;
      // Not above 0 (a NaN of a brightness of 0 included): black.
      m_tone[i] = y > 0 && std::isfinite(K * y) ? static_cast<WORD>(static_cast<int64_t>(K * y) & 0xFFFF) : 0;
    }
  }
  // 5. Power table.
  if (m_saturation != m_tableSaturation) {
    m_tableSaturation = m_saturation;
    for (int i = 0; i < 65536; ++i) {
      const double D = std::pow(i / 65536.0, static_cast<double>(m_saturation)) * 65536.0;
      m_power[i] = D >= 65535.0 ? 65535 : D <= 1.0 ? 1 : static_cast<WORD>(D);
    }
  }
  return true;
}

void CRawAdjustEngine::SaturatePixel(uint32_t v[3], const WORD* power) {
  int hi, mid, lo;
  if (v[0] > v[1] && v[0] > v[2]) {
    hi = 0;
    if (v[1] > v[2]) mid = 1, lo = 2;
    else mid = 2, lo = 1;
  } else if (v[1] > v[2]) {
    hi = 1;
    if (v[0] > v[2]) mid = 0, lo = 2;
    else mid = 2, lo = 0;
  } else {
    hi = 2;
    if (v[0] > v[1]) mid = 0, lo = 1;
    else mid = 1, lo = 0;
  }
  const uint32_t H = v[hi], M = v[mid], L = v[lo];
  if (H == L) return;
  // The smallest keeps its ratio to the largest raised to the exponent,
  // the middle its place between them; all within 32 bits.
  const uint32_t l = (static_cast<uint32_t>(power[L]) * 65536u) / power[H];
  const uint32_t r = ((M - L) * 65536u) / (H - L);
  v[lo] = (l * H) >> 16;
  v[mid] = ((l + ((r * (65536u - l)) >> 16)) * H) >> 16;
}

void CRawAdjustEngine::ApplyRawAdjustment(const WORD* in, WORD* out, size_t count) const {
  if (m_scaled.size() < 3 * 65536) return;  // not prepared
  const uint32_t* scaled[3] = {m_scaled.data(), m_scaled.data() + 65536, m_scaled.data() + 2 * 65536};
  const bool saturate = m_saturation != 1.0f;
  for (size_t i = 0; i < count; ++i, in += 4, out += 4) {
    uint32_t v[3] = {scaled[0][in[0]], scaled[1][in[1]], scaled[2][in[2]]};
    if (saturate) SaturatePixel(v, m_power.data());
    for (int c = 0; c < 3; ++c) out[c] = m_tone[std::min<uint32_t>(v[c], 65535)];
  }
}

int CRawAdjustEngine::NoiseStagesOff() const {
  return (m_denoise.GetLumSmooth() == 0) + (m_denoise.GetColorNoiseReduction() == 0) +
         (m_denoise.GetSharpenValue() == 0);
}

bool CRawAdjustEngine::NoiseWanted() const { return NoiseStagesOff() < 3; }

int CRawAdjustEngine::DevelopRawImage(WORD* out, RAWADJUSTPROC callback) {
  if (!out || !m_pixels || m_width <= 0 || m_height <= 0) return kRawAdjustFailed;
  if (!Prepare()) return kRawAdjustFailed;
  static constexpr int kStart[4] = {65, 75, 85, 95};
  const int start = kStart[NoiseStagesOff()];
  if (callback && callback(start) == -1) return -1;
  const int stride = m_width * 8;
  if (NoiseWanted() && !m_denoise.DeNoise(m_pixels, m_width, m_height, 8, stride, callback, start)) return -1;
  // The per-pixel step goes row by row inside the final sharpening's pass.
  if (!m_denoise.Sharpen1(out, m_width, m_height, 8, stride, m_pixels, RowStep())) return kRawAdjustFailed;
  return 1;
}

CRAWDeNoise::RowStep CRawAdjustEngine::RowStep() const {
  return [this](const WORD* in, WORD* out, size_t count) { ApplyRawAdjustment(in, out, count); };
}

int CRawAdjustEngine::DevelopRawPreview(WORD* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return kRawAdjustFailed;
  if (!Prepare()) return kRawAdjustFailed;
  if (NoiseWanted() && !m_denoise.DeNoise(pixels, width, height, 8, width * 8, nullptr, 0)) return -1;
  if (width > 3 && height > 3)
    return m_denoise.Sharpen1(pixels, width, height, 8, width * 8, pixels, RowStep()) ? 1 : kRawAdjustFailed;
  ApplyRawAdjustment(pixels, pixels, static_cast<size_t>(width) * height);
  return 1;
}
