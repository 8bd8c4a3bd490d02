#pragma once
// An animated picture: every frame of an animated GIF with its palette,
// position, delay, disposal and transparency, and the canvas on which the
// frames are composed in turn by the GIF disposal rules. No window: the
// view asks for the next frame and copies the canvas where it changed.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace inview {

// The shortest time a frame stays on screen, in milliseconds.
constexpr int kMinFrameDelayMs = 5;
// The longest single sleep of the animation thread.
constexpr int kFrameSleepStepMs = 25;
// Memory that the frames of one animation may take at most.
constexpr uint64_t kAnimationMemoryLimit = 512ull << 20;

// How the animation thread sleeps for a frame's delay: `steps` sleeps of
// `stepMs` each.
struct FrameSleep {
  int steps;
  int stepMs;
};
FrameSleep SleepForDelay(int delayMs);

struct AnimationFrame {
  int left = 0, top = 0, width = 0, height = 0;  // as stored in the file
  RECT area{};             // the frame's rectangle cut to the screen
  std::vector<uint8_t> pixels;  // one palette index a pixel, width a row
  std::vector<COLORREF> palette;  // local colours; empty: the global ones
  bool interlaced = false;
  int delayMs = 0;
  int disposal = 0;         // 0/1 leave, 2 background, 3 previous
  int transparent = -1;
};

class CAnimation {
 public:
  // Loads the frames of a GIF file. False for a single frame, a file that
  // cannot be read, or frames beyond the memory limit (the caller then
  // shows the file as a still picture). `stop` may end the reading.
  bool LoadGif(const std::string& path, const std::function<bool()>& stop = {});

  int ScreenWidth() const { return screenW_; }
  int ScreenHeight() const { return screenH_; }
  COLORREF Background() const { return background_; }
  int FrameCount() const { return static_cast<int>(frames_.size()); }
  const AnimationFrame& Frame(int i) const { return frames_[static_cast<size_t>(i)]; }
  int Current() const { return current_; }
  bool FirstPass() const { return firstPass_; }

  // Back to the start: a canvas of the background colour, no frame shown.
  void Rewind();
  // Composes the next frame onto the canvas (wrapping after the last) and
  // answers the rectangle of the canvas that changed.
  RECT Step();
  // The composed canvas: 3 bytes a pixel (red, green, blue), rows top first.
  const std::vector<uint8_t>& Canvas() const { return canvas_; }

 private:
  void FillArea(const RECT& r, COLORREF colour);
  void DrawFrame(const AnimationFrame& f);

  int screenW_ = 0, screenH_ = 0;
  std::vector<COLORREF> global_;
  int backgroundIndex_ = 0;
  COLORREF background_ = 0;
  std::vector<AnimationFrame> frames_;
  std::vector<uint8_t> canvas_;
  std::vector<uint8_t> saved_;  // the canvas before a frame with disposal 3
  int current_ = -1;
  bool firstPass_ = true;
};

}  // namespace inview
