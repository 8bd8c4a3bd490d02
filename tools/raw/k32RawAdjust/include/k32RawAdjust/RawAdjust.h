#pragma once
// The RAW adjustment library: one set of development settings for the
// process, a main engine for the preview and the full picture and a second
// one for the histogram. Callers hand in pictures of three 16-bit values a
// pixel (rows without gaps unless a stride is given), change settings, draw
// the visible part of the preview with the current settings, read the
// histogram of the developed preview and develop the full picture. One
// thread, one call at a time.

#include <cstddef>
#include <cstdint>

#include "k32RawAdjust/RawAdjustEngine.h"
#include "platform/WinTypes.h"

// The histogram: three arrays of 256 counts (red, green, blue).
constexpr int kRawHistogramBins = 768;
// Widest copy of the preview the histogram is counted on.
constexpr int kRawHistogramWidth = 600;

extern "C" {

void SetRawImageData(const WORD* pixels, int width, int height, WORD bits);
void SetRawPreviewData(const WORD* pixels, int width, int height, WORD bits);
void SetExposureValue(float ev);   // -6 to 6
void SetBright(float bright);      // 0 to 2
void SetSaturation(float sat);     // 0 to 2
void SetShadow(float shadow);      // 0 to 1
void SetWhiteBalance(int mode, int temperature, float tint);
// Low 32 bits the temperature, high 32 bits the bits of the tint.
uint64_t GetWhiteBalance();
void SetLumSmooth(int value);            // 0 to 100
void SetColorNoiseReduction(int value);  // 0 to 100
void SetSharpenValue(int value);         // 0 to 100
// Develops the full picture of SetRawImageData into `out` (three values a
// pixel) and frees it: 1, -1 cancelled, -201 without destination, picture
// or memory.
int GetAdjustedRawImageData(WORD* out);
// Develops a picture of four values a pixel (the fourth left alone) in
// place, as GetAdjustedRawImageData develops the picture of
// SetRawImageData, without a copy of it: 1, -1 cancelled, -201 without
// picture or memory.
int DevelopRawImageInPlace(WORD* pixels, int width, int height);
void GetAdjustedPreviewDimen(int* width, int* height);
void GetAdjustedPreview(const void* data, int size);
// The 768 counts of the developed histogram copy, or null.
const int32_t* GetHistogram();
// Develops a rectangle of a caller's picture in place; `stride` counts
// 16-bit values.
void render_preview_x_16(WORD* pixels, WORD* unused, int top, int left, int width, int height, int stride);
void SetAdjustCallBack(RAWADJUSTPROC callback);
void FreeRawData();
}

// The first three values of each of `pixels` pixels of four values into
// `out` of three values a pixel (a developed picture into a caller's), a
// big picture on all cores.
void CopyFirstThree(const WORD* in, WORD* out, size_t pixels);

// The current settings (for the options dialog and tests).
struct RawAdjustSettings {
  int mode;
  int temperature;
  float tint;
  float bright;
  float exposure;
  float saturation;
  float shadow;
  int lumSmooth;
  int colorNoise;
  int sharpen;
  bool changed;
};
RawAdjustSettings GetRawAdjustSettings();
// Back to the settings the library starts with.
void ResetRawAdjustSettings();
// Whether the preview copy is still held.
bool RawPreviewHeld();
// The histogram copy's size (0 x 0 without one).
void GetRawHistogramSize(int* width, int* height);
