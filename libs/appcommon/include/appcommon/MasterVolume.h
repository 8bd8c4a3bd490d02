#pragma once
// The speakers' master line of the sound hardware: mute and volume, for the
// main frame's mute toggle and volume up and down commands. Every mixer is
// addressed by number; a mixer without a master mute or volume control is
// passed over silently.

#include <memory>
#include <vector>

#include "platform/WinTypes.h"

// The sound system behind the routines: ALSA's mixers by default, a fake in
// tests (build machines have no sound card).
class CMixerBackend {
 public:
  virtual ~CMixerBackend() = default;
  virtual int GetDeviceCount() = 0;
  // Each answers false when the device has no such control.
  virtual bool GetMute(int device, bool& muted) = 0;
  // Sets every channel of the mute control.
  virtual bool SetMute(int device, bool muted) = 0;
  virtual bool GetVolumeRange(int device, long& minimum, long& maximum) = 0;
  // One value per channel (one for a control that moves all channels together).
  virtual bool GetVolume(int device, std::vector<long>& channels) = 0;
  virtual bool SetVolume(int device, const std::vector<long>& channels) = 0;
};

// ALSA's mixers of the sound cards, their "Master" playback control.
std::unique_ptr<CMixerBackend> CreateAlsaMixerBackend();
// Replaces the back end the routines use (null: ALSA again); answers the old one.
std::unique_ptr<CMixerBackend> SetMixerBackend(std::unique_ptr<CMixerBackend> backend);

// 1 when the first mixer that answers is not muted, else 0 (also without mixers).
BOOL IsMasterSoundOn();
// Unmutes (1) or mutes (0) every mixer.
void SetMasterSoundOn(BOOL on);
// Moves every mixer's volume by the fraction of its range (cut toward zero),
// all channels to the first channel's value plus the step, within the range.
void AdjustMasterVolume(float fraction);
void IncreaseMasterVolume(int n);
void DecreaseMasterVolume(int n);
