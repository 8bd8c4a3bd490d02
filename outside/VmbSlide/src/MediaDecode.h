#pragma once
// Sound and video files as the renderer needs them: their length, their
// sound mixed into a buffer, their pictures frame by frame.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace vmbslide {

// Length of a sound or video file in seconds; -1 when it cannot be read.
double MediaLengthSeconds(const std::string& path);

// Adds the sound of `path` into `mix` (interleaved float samples at `rate`
// with `channels` channels, starting at sample frame 0 = second 0):
// `length` seconds of it from `start`, faded out over the last `fadeOut`
// seconds; `gain` (may be null) scales each sample frame of the mix by its
// index. False when the file's sound cannot be decoded.
bool MixSoundInto(const std::string& path, double start, double length, double fadeOut, int rate, int channels,
                  std::vector<float>& mix, const std::vector<float>* gain);

// The frames of a video file, read in order at a chosen rate.
class VideoFrames {
 public:
  VideoFrames();
  ~VideoFrames();
  VideoFrames(const VideoFrames&) = delete;
  VideoFrames& operator=(const VideoFrames&) = delete;

  bool Open(const std::string& path);
  // The picture shown at `seconds` from the start (the last one past the
  // end); null when none could be decoded. Calls go forward in time.
  const AVFrame* FrameAt(double seconds);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace vmbslide
