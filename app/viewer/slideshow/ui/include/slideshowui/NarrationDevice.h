#pragma once
// Recording and playing a slide's narration through GStreamer (a system
// whose GStreamer cannot start has no sound device here).
//
// Recording runs "<source> ! audioconvert ! audioresample ! wavenc !
// filesink" into a WAV file; the source element comes from the environment
// variable VMB_NARRATION_SOURCE (default "autoaudiosrc"), so tests can use
// "audiotestsrc is-live=true". Playing decodes any sound file to the sink of
// VMB_NARRATION_SINK (default "autoaudiosink"). File names are set as element
// properties, never written into a pipeline's text.

#include <cstdint>
#include <string>

struct _GstElement;

namespace slideshowui {

class CNarrationDevice {
 public:
  enum State { kIdle = 0, kRecording = 1, kPlaying = 2 };

  CNarrationDevice() = default;
  ~CNarrationDevice();
  CNarrationDevice(const CNarrationDevice&) = delete;
  CNarrationDevice& operator=(const CNarrationDevice&) = delete;

  // Whether sound can be recorded or played at all (GStreamer loads and the
  // source or sink element exists).
  static bool CanRecord();
  static bool CanPlay();

  // Starts recording into `wavFile` (replaced). False when it cannot start.
  bool Record(const std::string& wavFile);
  // Starts playing `file` from its start.
  bool Play(const std::string& file);
  // Ends a recording (its WAV header completed) or a playback; true when
  // something was running.
  bool Stop();
  // Call from a timer: notices the end of a playback (the state becomes
  // idle) and an error of the device.
  void Poll();

  State GetState() const { return m_state; }
  // Position of the running recording or playback, in milliseconds.
  int64_t PositionMs() const;
  // Length of the playing file, or of the recording so far.
  int64_t LengthMs() const;

 private:
  void Release();

  _GstElement* m_pipeline = nullptr;
  State m_state = kIdle;
};

}  // namespace slideshowui
