/*
 * Reads and changes mute and volume on the mixer devices through one replaceable backend, made on
 * first use. The mutex guards the backend pointer and the calls into it; Backend() does not lock,
 * so its caller must hold g_lock.
 */
#include "appcommon/MasterVolume.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

std::mutex g_lock;
std::unique_ptr<CMixerBackend> g_backend;

CMixerBackend& Backend() {
  if (!g_backend) g_backend = CreateAlsaMixerBackend();
  return *g_backend;
}

}  // namespace

std::unique_ptr<CMixerBackend> SetMixerBackend(std::unique_ptr<CMixerBackend> backend) {
  std::lock_guard lock(g_lock);
  std::swap(backend, g_backend);
  // Hands back the previous backend, or null if there was none. After setting null, the next use
  // creates the ALSA one again.
  return backend;
}

BOOL IsMasterSoundOn() {
  std::lock_guard lock(g_lock);
  CMixerBackend& mixer = Backend();
  const int count = mixer.GetDeviceCount();
  for (int m = 0; m < count; ++m) {
    bool muted = false;
    // The first device that answers decides for all.
    if (mixer.GetMute(m, muted)) return muted ? 0 : 1;
  }
  return 0;
}

void SetMasterSoundOn(BOOL on) {
  std::lock_guard lock(g_lock);
  CMixerBackend& mixer = Backend();
  const int count = mixer.GetDeviceCount();
  for (int m = 0; m < count; ++m) mixer.SetMute(m, on == 0);
}

void AdjustMasterVolume(float fraction) {
  std::lock_guard lock(g_lock);
  CMixerBackend& mixer = Backend();
  const int count = mixer.GetDeviceCount();
  for (int m = 0; m < count; ++m) {
    long minimum = 0, maximum = 0;
    std::vector<long> channels;
    if (!mixer.GetVolumeRange(m, minimum, maximum) || !mixer.GetVolume(m, channels) ||
        channels.empty())
      continue;
    if (minimum > maximum) std::swap(minimum, maximum);
    // With a range of 0 to 200 and n = 8 the step is 25; from 190 that gives 215, clamped to 200.
    const long step = static_cast<long>(std::trunc(double(maximum - minimum) * fraction));
    const long value = std::clamp(channels.front() + step, minimum, maximum);
    std::fill(channels.begin(), channels.end(), value);
    mixer.SetVolume(m, channels);
  }
}

void IncreaseMasterVolume(int n) {
  if (n != 0) AdjustMasterVolume(1.0f / float(n));
}

void DecreaseMasterVolume(int n) {
  if (n != 0) AdjustMasterVolume(-1.0f / float(n));
}
