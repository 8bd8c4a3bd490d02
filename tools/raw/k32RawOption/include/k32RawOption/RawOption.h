#pragma once
// The RAW options library: the front door of camera RAW development. A
// reader of camera RAW files creates the options object (SetRawOption),
// shows the "Open Camera RAW File" dialog (InvokeRawOptionDB) or names the
// file without it (SetRawDataFile), learns the developed picture's size
// (GetRawImageInfo), gets the picture (GetRawImageData) and reads the
// options back (GetRawOption, which ends the object). One thread.

#include <cstddef>
#include <cstdint>

#include "platform/WinTypes.h"

// The options (76 bytes, little-endian 32-bit fields).
struct _RAW_OPTION {
  int32_t applyToAll;      // 0: check box 3024
  int32_t whiteBalance;    // 4: mode 0 to 8
  int32_t temperature;     // 8: kelvin
  int32_t tint;            // 12: -100 to 100
  float exposure;          // 16: EV, -3 to 3
  int32_t brightness;      // 20: 0 to 100
  int32_t saturation;      // 24: -100 to 100
  int32_t shadow;          // 28: 0 to 100
  int32_t sharpness;       // 32
  int32_t luminanceNoise;  // 36
  int32_t colorNoise;      // 40
  int32_t rotation;        // 44: degrees
  int32_t colorType;       // 48: 2 = 24-bit, 8192 = 48-bit
  int32_t reserved52;
  int32_t halfSize;        // 56
  int32_t quickInterpolate;  // 60
  int32_t reserved64;
  int32_t foveonWidth;     // 68
  int32_t foveonHeight;    // 72
};
static_assert(sizeof(_RAW_OPTION) == 76);
static_assert(offsetof(_RAW_OPTION, exposure) == 16 && offsetof(_RAW_OPTION, colorType) == 48 &&
              offsetof(_RAW_OPTION, halfSize) == 56 && offsetof(_RAW_OPTION, foveonHeight) == 72);

// Output colour types (buffer data types of the base library).
constexpr int32_t kRawColor24 = 2;
constexpr int32_t kRawColor48 = 8192;

using RAWDEMOSAICPROC = int (*)(int percent);

extern "C" {

// Arguments 1 to 13 are the record's fields at 0 to 48 (the exposure as the
// bits of a float), 14 the parent window (a wxWindow*, may be null), 15 and
// 16 the half-size and quick flags, 17 disables the apply-to-all check box,
// 18 and 19 are not used. A previous object is released.
void SetRawOption(int applyToAll, int mode, int temperature, int tint, int exposureBits, int brightness,
                  int saturation, int shadow, int sharpness, int luminanceNoise, int colorNoise, int rotation,
                  int colorType, void* parent, int halfSize, int quick, int disableApplyToAll, int unused1,
                  int unused2);
void SetDemosaicCB(RAWDEMOSAICPROC callback);
void SetHalfSizeImage(int flag);
void SetQuickInterpolate(int flag);
// 1, or 0 without an object or for a path of 260 bytes or more.
int SetRawDataFile(const char* path, int width, int height);
// Runs the dialog: 1 when it ended with OK; a cancel frees the development
// buffers and ends the object.
int InvokeRawOptionDB(const char* path, int width, int height);
int GetRawImageInfo(int* width, int* height, int* colorType, int* rotation);
// Decodes and develops into `dest` of exactly width x height x 6 bytes:
// the development's result (1, -1 cancelled, -201), the decoder's result
// when it fails, or 0.
int GetRawImageData(WORD* dest, size_t size);
_RAW_OPTION* GetRawOption(_RAW_OPTION* option);
_RAW_OPTION* GetDefaultRawOption(_RAW_OPTION* option);
}

// The dialog's values as development settings.
namespace rawopt {
inline float TintToEngine(int v) { return v * 0.0115f + 1.35f; }
inline int TintFromEngine(float t) {
  return static_cast<int>(t * 200 * 0.4347826086956522 - 117.3913043478261);
}
inline float BrightToEngine(int v) { return 0.45f - v * 0.0025f; }
inline float SaturationToEngine(int v) { return (v + 100) * 0.01f; }
inline float ShadowToEngine(int v) { return v * 0.005f; }
}  // namespace rawopt
