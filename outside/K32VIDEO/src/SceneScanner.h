#pragma once
// Scene cuts of a video file: frames are decoded in order and each one's
// luma histogram is compared with the frame before it. The score is the
// share of pixels whose brightness moved to another level (0 the same
// picture, 1 nothing in common); a score above the threshold starts a new
// scene. The first frame examined always starts one.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "FfmpegHandles.h"

namespace k32video {

class CSceneScanner {
 public:
  // Null when the file has no picture stream that FFmpeg can decode.
  static std::unique_ptr<CSceneScanner> Open(const char* path);

  // Examines frame `frame` (counted from 0 in the order they are shown).
  // Frames are meant to be asked in ascending order; frames skipped are
  // decoded and compared on the way, and asking for an earlier frame starts
  // again from the beginning. False past the last frame or when decoding
  // fails. `score` is the difference from the frame before it (1 for the
  // first frame examined).
  bool Scan(int frame, double& score);

 private:
  CSceneScanner() = default;
  bool Restart();
  // Decodes the next frame into frame_; false at the end.
  bool DecodeNext();
  void Histogram(std::array<uint32_t, 256>& out);

  std::string path_;
  InputPtr input_;
  CodecPtr codec_;
  FramePtr frame_;
  PacketPtr packet_;
  ScalePtr scale_;
  std::vector<uint8_t> grey_;
  int stream_ = -1;
  bool draining_ = false;
  int next_ = 0;               // number of the next frame to decode
  bool haveHistogram_ = false; // the frame before next_ was examined
  bool first_ = true;          // nothing examined since the start
  std::array<uint32_t, 256> previous_{};
  uint64_t pixels_ = 0;
};

}  // namespace k32video
