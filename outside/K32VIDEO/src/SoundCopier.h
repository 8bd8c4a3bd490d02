#pragma once
// Copies the coded sound of a span of samples of a file into an output file
// packet for packet, without decoding and encoding it again.
//
// A span can be copied when the file's sound is coded in a form the output
// container takes, at the output's sample rate and number of channels, and
// its packets carry times. Packets are whole: the copy starts with the packet
// whose start lies nearest the span's first sample and takes every packet
// that starts before the span's end, so its ends may lie up to half a packet
// off the span's.

#include <cstdint>
#include <memory>
#include <string>

#include "FfmpegHandles.h"

namespace k32video {

class CSoundCopier {
 public:
  // Null unless the sound of samples first..end-1 of `path` (at the file's
  // own rate) can be copied into `container` at `rate` with `channels`.
  static std::unique_ptr<CSoundCopier> Open(const char* path, int64_t first, int64_t end, int rate, int channels,
                                            const AVOutputFormat* container);

  // Adds the output's sound stream with the source's coding parameters.
  AVStream* AddStream(AVFormatContext* out);
  // Writes the packets that start before `until` samples after the copy's
  // start (and before the span's end): 1 done, -1 failure.
  int CopyUntil(AVFormatContext* out, AVPacket* packet, int64_t until);
  // Samples the copy holds when written to the end.
  int64_t Written() const { return written_; }

 private:
  CSoundCopier() = default;
  // Reads on to the next packet of the stream into pending_ with its start
  // sample; false at the end or on error.
  bool Next();

  InputPtr input_;
  int stream_ = -1;
  int rate_ = 0;
  int64_t first_ = 0, end_ = 0;
  AVRational timeBase_{0, 1};
  int64_t startTime_ = 0;
  int64_t origin_ = -1;     // start sample of the first packet copied
  PacketPtr pending_;
  bool havePending_ = false;
  int64_t pendingStart_ = 0;
  int64_t written_ = 0;
  AVStream* outStream_ = nullptr;
};

}  // namespace k32video
