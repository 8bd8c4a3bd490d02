#pragma once
// CRawAdjustEngine: develops a demosaiced camera RAW picture (four 16-bit
// values a pixel: red, green, blue and one that is left alone) with black
// and white levels, white balance by temperature and tint, exposure, a
// saturation change that keeps the hue, a brightness and shadow tone curve,
// noise reduction and sharpening.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "k32RAWDeNoise/RAWDeNoise.h"
#include "klibraw/KLibRaw.h"
#include "platform/WinTypes.h"

// Progress of a development: a percentage; -1 cancels.
using RAWADJUSTPROC = int (*)(int percent);

// White-balance modes.
enum RawWhiteBalance : int {
  kWbAsShot = 0,
  kWbAuto = 1,
  kWbDaylight = 2,
  kWbCloudy = 3,
  kWbShade = 4,
  kWbTungsten = 5,
  kWbFluorescent = 6,
  kWbFlash = 7,
  kWbCustom = 8,
};

// Result of a development that cannot run (no picture, a level range of 0,
// no memory).
constexpr int kRawAdjustFailed = -201;

class CRawAdjustEngine {
 public:
  CRawAdjustEngine();
  CRawAdjustEngine(const CRawAdjustEngine&) = delete;
  CRawAdjustEngine& operator=(const CRawAdjustEngine&) = delete;

  void ResetRawAdjustEngine();
  // Takes a copy of the decoder record; its white level becomes the range
  // (white minus black) and its multiplier count is kept to 4.
  void SetDecoderData(const DCRAWDATA& record);
  void Bind(int width, int height, WORD* pixels);

  void SetExposure(float ev) { m_exposure = ev; }
  void SetSaturation(float s) { m_saturation = s; }
  void SetBright(float b) { m_bright = b; }
  void SetShadow(float s) { m_shadow = s; }
  void SetTint(float t) { m_tint = t; }
  void SetLumSmooth(int v) { m_denoise.SetLumSmooth(v); }
  void SetColorNoiseReduction(int v) { m_denoise.SetColorNoiseReduction(v); }
  void SetSharpenValue(int v) { m_denoise.SetSharpenValue(v); }

  // Stores the mode, estimates the picture's white balance the first time
  // after a bind, sets temperature and tint by the mode and answers them.
  void SelectWhiteBalance(int mode, int requested, int* temperature, float* tint);

  // The whole bound picture into `out` (same size): 1 done, -1 cancelled
  // (by the callback, or the noise reduction stopped), -201 when it cannot
  // run. The noise reduction works on the bound picture in place.
  int DevelopRawImage(WORD* out, RAWADJUSTPROC callback);
  // A block in place: 1 done, -1 when the noise reduction failed (the block
  // then unchanged), -201 when it cannot run.
  int DevelopRawPreview(WORD* pixels, int width, int height);

  // The per-pixel step with the prepared gains and tables.
  void ApplyRawAdjustment(const WORD* in, WORD* out, size_t count) const;
  // The saturation change of one pixel (samples of at most 65535) with a
  // power table.
  static void SaturatePixel(uint32_t v[3], const WORD* power);
  // Multipliers, gains, exposure and the two tables; false when the level
  // range is not above 0.
  bool Prepare();
  void EstimateWhiteBalance();

  int Temperature() const { return m_temperature; }
  float Tint() const { return m_tint; }
  int Mode() const { return m_mode; }
  int Gain(int c) const { return m_gain[c]; }
  int ClipLevel() const { return m_clip; }
  const WORD* PowerTable() const { return m_power.data(); }
  const WORD* ToneTable() const { return m_tone.data(); }
  // Channel c's scaled sample by input value (after Prepare).
  const uint32_t* ScaledTable(int c) const { return m_scaled.data() + static_cast<size_t>(c) * 65536; }
  const DCRAWDATA& DecoderData() const { return m_data; }
  int AsShotTemperature() const { return m_asShotTemp; }
  float AsShotTint() const { return m_asShotTint; }
  int AutoTemperature() const { return m_autoTemp; }
  float AutoTint() const { return m_autoTint; }
  const CRAWDeNoise& DeNoiser() const { return m_denoise; }

 private:
  // ApplyRawAdjustment as the final sharpening's step of a row.
  CRAWDeNoise::RowStep RowStep() const;
  int NoiseStagesOff() const;
  bool NoiseWanted() const;

  int m_width = 0, m_height = 0;
  WORD* m_pixels = nullptr;
  int m_mode = 0;
  int m_temperature = 0;
  float m_tint = 0;
  float m_exposure = 0;
  float m_saturation = -1.0f;
  float m_bright = 0;
  float m_shadow = 0;
  int m_gain[3] = {};
  float m_expFactor = 0;
  int m_clip = 0;
  float m_tableSaturation = -1.0f;
  float m_tableBright = 0;
  float m_tableShadow = 0;
  std::array<WORD, 65536> m_power{};
  std::array<WORD, 65536> m_tone{};
  // Each channel's sample after black, gain and clip, by its input value
  // (three runs of 65536), made by Prepare.
  std::vector<uint32_t> m_scaled;
  DCRAWDATA m_data{};
  CRAWDeNoise m_denoise;
  int m_asShotTemp = 0;
  float m_asShotTint = 0;
  int m_autoTemp = 0;
  float m_autoTint = 0;
};
