/*
 * Paces an animation from a worker thread that draws nothing itself: it posts WM_USER to the bound
 * window, waits for FrameShown to report the frame and its delay, then sleeps before the next
 * post. Frames are posted only while the bound window is also the active one. Start and Stop count
 * users, so one thread serves them all and ends with the last. The mutex guards the shared state,
 * and the condition variable wakes the thread when it changes.
 */
#include "AnimationController.h"

#include "CAnimation.h"
#include "platform/ui/Messages.h"

namespace inview {

AnimationController::~AnimationController() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void AnimationController::Start() {
  std::lock_guard lock(mutex_);
  ++users_;
  quit_ = false;
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void AnimationController::Stop() {
  std::thread ending;
  {
    std::lock_guard lock(mutex_);
    if (users_ > 0) --users_;
    if (users_ > 0) return;
    quit_ = true;
    interrupt_ = true;
    target_ = nullptr;
    // The thread is moved out under the lock but joined after its release, since Run needs the
    // same mutex to see quit_ and return.
    ending = std::move(thread_);
  }
  wake_.notify_all();
  // The thread only sleeps and posts, so it ends within one sleep step.
  if (ending.joinable()) ending.join();
}

void AnimationController::Bind(HWND target, const CAnimation*) {
  {
    std::lock_guard lock(mutex_);
    target_ = target;
    interrupt_ = true;
  }
  drawing_ = false;
  wake_.notify_all();
}

void AnimationController::SetActive(HWND active) {
  {
    std::lock_guard lock(mutex_);
    active_ = active;
  }
  wake_.notify_all();
}

void AnimationController::FrameShown(int delayMs) {
  {
    std::lock_guard lock(mutex_);
    // Delay and counter change under one lock, so a waiter that sees the new count reads the delay
    // belonging to it.
    delay_ = delayMs;
    ++shown_;
  }
  wake_.notify_all();
}

bool AnimationController::Running() const {
  std::lock_guard lock(mutex_);
  return thread_.joinable() && !quit_;
}

bool AnimationController::Sleep(int ms) {
  std::unique_lock lock(mutex_);
  interrupt_ = false;
  wake_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return quit_ || interrupt_; });
  // True means the full step elapsed; false tells Run to drop the remaining steps.
  return !quit_ && !interrupt_;
}

void AnimationController::Run() {
  for (;;) {
    HWND target;
    {
      std::unique_lock lock(mutex_);
      // While the bound view is not the active one, wait for a binding.
      wake_.wait(lock, [&] { return quit_ || (target_ && target_ == active_); });
      if (quit_) return;
      target = target_;
    }
    if (drawing_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (!IsWindow(target)) {
      std::unique_lock lock(mutex_);
      // Bind may have set another window since the target was copied, so only the dead one is
      // cleared.
      if (target_ == target) target_ = nullptr;
      continue;
    }
    int delay;
    {
      // Post the frame and wait until it is on the screen: its delay counts
      // from then.
      std::unique_lock lock(mutex_);
      // The count is taken before posting, so a frame shown very quickly is still noticed. If no
      // report comes within a second, the loop continues with the last known delay.
      const unsigned before = shown_;
      PostMessage(target, WM_USER, 0, 0);
      wake_.wait_for(lock, std::chrono::seconds(1),
                     [&] { return quit_ || interrupt_ || shown_ != before; });
      if (quit_) return;
      delay = delay_;
    }
    const FrameSleep plan = SleepForDelay(delay);
    for (int i = 0; i < plan.steps; ++i)
      if (!Sleep(plan.stepMs)) break;
  }
}

}  // namespace inview
