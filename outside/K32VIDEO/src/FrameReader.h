#pragma once
// Reads the frames of one video file as bottom-up 24-bit packed DIBs.

#include <cstdint>
#include <memory>
#include <vector>

#include "FfmpegHandles.h"

namespace k32video {

class CFrameReader {
 public:
  // Null when the file has no picture stream that FFmpeg can decode.
  static std::unique_ptr<CFrameReader> Open(const char* path);

  // Decodes frame `frame` (past the end: the last one) into the reader's DIB.
  // False when no frame can be decoded.
  bool Read(int frame);
  const uint8_t* Dib() const { return dib_.data(); }
  size_t DibSize() const { return dib_.size(); }
  // Time of the last frame read, in milliseconds.
  int64_t PositionMs() const { return positionMs_; }

 private:
  CFrameReader() = default;
  bool SeekTo(int64_t target);
  // Decodes until a frame at or after `target` (stream time) or the end;
  // keeps the last frame decoded.
  bool DecodeUntil(int64_t target);
  bool Convert(const AVFrame* frame);

  InputPtr input_;
  CodecPtr codec_;
  ScalePtr scale_;
  FramePtr frame_;
  FramePtr last_;
  PacketPtr packet_;
  int stream_ = -1;
  AVRational timeBase_{0, 1};
  AVRational rate_{0, 1};
  int64_t startTime_ = 0;
  int64_t positionMs_ = 0;
  std::vector<uint8_t> dib_;
};

}  // namespace k32video
