#pragma once
// The trim preview's sound: a span of a video's sound track played through
// the default sound output on a thread of its own while the pictures play.

#include <atomic>
#include <cstdint>
#include <thread>

#include "K32VIDEO/K32Video.h"

namespace vmbvideo::ui {

class CvePreviewSound {
 public:
  CvePreviewSound() = default;
  ~CvePreviewSound() { Stop(); }
  CvePreviewSound(const CvePreviewSound&) = delete;
  CvePreviewSound& operator=(const CvePreviewSound&) = delete;

  // Plays the sound of frames first..last (inclusive) of the file; nothing
  // when the file has no sound. A sound still playing is stopped first.
  void Start(const KVIDEOFILEINFO& info, double framesPerSecond, uint32_t first, uint32_t last);
  // Stops at once (what is queued for the output is dropped).
  void Stop();

 private:
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
};

}  // namespace vmbvideo::ui
