#pragma once
// Inside the effect engine: each effect works on a picture in memory (one
// OpenCV matrix of 8-bit red, green, blue pixels or of 8-bit grey) and
// writes a new matrix of the same size and kind. Buffers, masks, types and
// the host's progress record are the engine's (Engine.cpp) business.

#include <opencv2/core.hpp>

#include <cstdint>

#include "k32Fe/k32Fe.h"

namespace k32fe {

// Progress of one effect, reported to the host's record between its start
// and end percentages. Step answers false once the host asked to stop.
class Progress {
 public:
  explicit Progress(DSAIK32PCB* record) : m_record(record) {}
  bool Start();
  bool Step(double fraction);  // 0..1 of the effect's work
  void End();
  bool Stopped() const { return m_stopped; }

 private:
  DSAIK32PCB* m_record;
  int m_last = -1;
  bool m_stopped = false;
};

struct EffectCall {
  const void* options;  // the effect's block, never null
  int actionParam;
  Progress* progress;
  // The pixels are palette indexes or bits: every result pixel must be one
  // of the source's, taken as it is (no interpolation, no arithmetic).
  bool nearest = false;
};

// An effect: false when stopped or refused (the engine records why).
using EffectFn = bool (*)(const cv::Mat& source, cv::Mat& result, const EffectCall& call);

struct EffectInfo {
  int optionSize;
  int typeMask;
  int actionParam;
  int engineFlags;
  EffectFn apply;
};

// Description of effect `index` (0..35).
const EffectInfo& InfoOf(int index);
// Writes the default block of effect `index` (InfoOf(index).optionSize bytes).
void WriteDefaults(int index, void* out);

// Reads block field `i` (32-bit) of a block, whatever its alignment.
inline int32_t Field(const void* block, int i) {
  int32_t v;
  __builtin_memcpy(&v, static_cast<const unsigned char*>(block) + 4 * i, 4);
  return v;
}
template <class T>
T Block(const void* options) {
  T t;
  __builtin_memcpy(&t, options, sizeof t);
  return t;
}

// A small reproducible random generator for the effects that scatter.
class Random {
 public:
  explicit Random(uint32_t seed) : m_state(seed * 2654435761u + 0x9E3779B9u) {}
  uint32_t Next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
  }
  // Uniform in [0, n).
  int Below(int n) { return n <= 0 ? 0 : int(Next() % uint32_t(n)); }
  double Unit() { return (Next() >> 8) * (1.0 / 16777216.0); }

 private:
  uint32_t m_state;
};

// Colour 0x00BBGGRR as a pixel of `source`'s kind.
cv::Scalar ColourOf(int32_t colour, const cv::Mat& like);

// Effects, by file.
// FilterEffects.cpp
bool AddNoise(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Average(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Blur(const cv::Mat&, cv::Mat&, const EffectCall&);
bool CustomFilter(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Despeckle(const cv::Mat&, cv::Mat&, const EffectCall&);
bool EmphasizeEdge(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Emboss(const cv::Mat&, cv::Mat&, const EffectCall&);
bool FindEdge(const cv::Mat&, cv::Mat&, const EffectCall&);
bool GaussianBlur(const cv::Mat&, cv::Mat&, const EffectCall&);
bool MotionBlur(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Sharpen(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Watercolor(const cv::Mat&, cv::Mat&, const EffectCall&);
bool RemoveMoire(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Unsharp(const cv::Mat&, cv::Mat&, const EffectCall&);
// ColourEffects.cpp
bool Cool(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Warm(const cv::Mat&, cv::Mat&, const EffectCall&);
bool CustomMapper(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Ntsc(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Pal(const cv::Mat&, cv::Mat&, const EffectCall&);
bool TwoColor(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Monochrome(const cv::Mat&, cv::Mat&, const EffectCall&);
// GeometryEffects.cpp
bool Fat(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Thin(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Pinch(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Punch(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Ripple(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Sphere(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Whirlpool(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Warping(const cv::Mat&, cv::Mat&, const EffectCall&);
// CellEffects.cpp
bool Facet(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Mosaic(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Puzzle(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Tile(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Blast(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Stagger(const cv::Mat&, cv::Mat&, const EffectCall&);
bool Windy(const cv::Mat&, cv::Mat&, const EffectCall&);

// The blur of an expanding effect applied to a mask (GaussianBlur,
// MotionBlur), so the result mask reaches as far as the blur spreads.
bool SpreadMask(int index, const cv::Mat& mask, cv::Mat& spread, const void* options);

}  // namespace k32fe
