#pragma once
// CRAWDeNoise: noise reduction and sharpening of a 16-bit RGB picture in
// place. The picture is turned into a luminance and two chroma planes,
// repeated Wiener filters smooth them (3 x 3 on luminance, 5 x 5 on chroma,
// more passes for higher settings), the luminance is sharpened with a 3 x 3
// kernel and the planes are turned back.
//
// Pictures: four unsigned 16-bit values a pixel, of which the first three
// are worked on and the fourth is left as it was; rows `stride` bytes apart.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/WinTypes.h"

namespace rawdn {
struct Plane16s;
struct Picture16s;
}  // namespace rawdn

// The option record of the class (16 bytes).
struct DSDENOISE {
  int32_t size;        // 16
  int32_t lumSmooth;   // luminance smoothing, 0 to 100
  int32_t colorNoise;  // colour noise reduction, 0 to 100
  int32_t sharpen;     // sharpen value, 0 to 100
};
static_assert(sizeof(DSDENOISE) == 16);

// Progress: a percentage; an answer of -1 cancels.
using RAWPROGRESSPROC = int (*)(int percent);

// Error code recorded when a work picture cannot be allocated.
constexpr int kRawDeNoiseNoMemory = 1001;

class CRAWDeNoise {
 public:
  CRAWDeNoise() = default;
  explicit CRAWDeNoise(const DSDENOISE& option);
  CRAWDeNoise(const CRAWDeNoise&) = default;
  CRAWDeNoise& operator=(const CRAWDeNoise&) = default;
  ~CRAWDeNoise() = default;

  DSDENOISE GetOption() const;
  // Each keeps a value of 0 to 100 and ignores any other.
  void SetLumSmooth(int value);
  void SetColorNoiseReduction(int value);
  void SetSharpenValue(int value);
  int GetLumSmooth() const { return m_lumSmooth; }
  int GetColorNoiseReduction() const { return m_colorNoise; }
  int GetSharpenValue() const { return m_sharpen; }

  // Noise reduction and sharpening in place. Non-zero when done; 0 when the
  // callback cancelled or memory ran out, the picture then unchanged (it is
  // written only at the end). `bytesPerPixel` is not used (the layout is
  // fixed). With a callback, its percentages start at `start`.
  int DeNoise(WORD* pixels, int width, int height, int bytesPerPixel, int stride,
              RAWPROGRESSPROC callback, int start) const;
  // Turns `count` pixels of a row of `source` into the picture's (in place
  // when they are the same).
  using RowStep = std::function<void(const WORD* in, WORD* out, size_t count)>;
  // Light sharpening (amount 1) and a stretch of the levels by 255/247 in
  // place. With a `step`, each row of the picture is first made from the
  // same row of `source` (the same layout; the picture itself when null)
  // in the same pass, without a pass of its own over the picture. Non-zero
  // when done, 0 without memory.
  int Sharpen1(WORD* pixels, int width, int height, int bytesPerPixel, int stride, const WORD* source = nullptr,
               const RowStep& step = {}) const;

  // A noise estimate from the flattest blocks of the first channel of a
  // three-channel picture (rows `stride` bytes apart, three values a
  // pixel): up to 10 rectangles of the blocks used (at least 10 entries).
  // Always 1.
  static int FindFlatArea_16u(const WORD* pixels, int width, int height, int stride, double& lumNoise,
                              double& chromaNoise, RECT* rects);

 protected:
  // Sharpens `plane` in place through `work`, a plane two pixels wider and
  // higher; 1 when done.
  static int Sharpen_16s(rawdn::Plane16s& plane, rawdn::Plane16s& work, int amount);
  static int SeparateYCbCrPlanes_16s(const rawdn::Picture16s& picture, rawdn::Plane16s& p0,
                                     rawdn::Plane16s& p1, rawdn::Plane16s& p2);
  static int ComposeYCbCrPlanes_16s(rawdn::Picture16s& picture, const rawdn::Plane16s& p0,
                                    const rawdn::Plane16s& p1, const rawdn::Plane16s& p2);

 private:
  int32_t m_size = 16;
  int32_t m_lumSmooth = 0;
  int32_t m_colorNoise = 0;
  int32_t m_sharpen = 0;
};
