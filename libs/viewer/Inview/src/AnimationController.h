#pragma once
// The one animation thread of the library. It paces the frames of the bound
// view: posts it WM_USER per frame and sleeps for the frame's delay. While
// the bound view is not the active one it waits until a binding wakes it.
// It only reads its own state and posts; it never touches a window.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/WinTypes.h"

namespace inview {

class CAnimation;

class AnimationController {
 public:
  ~AnimationController();

  // One animated document more (starts the thread when none runs).
  void Start();
  // One less; at none the thread is told to end.
  void Stop();
  // The target window and its animation; wakes the thread.
  void Bind(HWND target, const CAnimation* animation);
  // The window that is active now (the thread waits while it is another).
  void SetActive(HWND active);
  // Set while a frame is drawn: the thread posts nothing meanwhile.
  void SetDrawing(bool drawing) { drawing_ = drawing; }
  // The drawing view reports the delay of the frame it showed.
  void FrameShown(int delayMs);
  bool Running() const;

 private:
  void Run();
  bool Sleep(int ms);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
  int users_ = 0;
  bool quit_ = false;
  bool interrupt_ = false;
  HWND target_ = nullptr;
  HWND active_ = nullptr;
  std::atomic<bool> drawing_{false};
  int delay_ = 100;
  unsigned shown_ = 0;
};

}  // namespace inview
