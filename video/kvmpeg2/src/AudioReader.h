#pragma once
// Reads the sound of an MPEG file as interleaved 16-bit PCM at the file's own
// rate and channels. Sample 0 is the start of the picture: sound that starts
// later is preceded by silence. Decoding runs forward from the last read;
// a read before it seeks back a second ahead of the wanted sample.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "FfmpegHandles.h"
#include "mpegcore/SoundBlockRead.h"

struct SwrContext;

namespace kvmpeg2 {

class CAudioReader {
 public:
  // `fromPicture`: sample 0 is the start of the picture, else the sound's
  // own first sample. `seekEveryRead`: each read seeks to its first sample
  // instead of decoding on from the last one.
  static std::unique_ptr<CAudioReader> Open(const std::string& path, bool fromPicture = true,
                                            bool seekEveryRead = false);
  ~CAudioReader();

  int Channels() const { return channels_; }
  int Rate() const { return rate_; }
  // Fills `out` (count x channels samples) from sample `first` on; `got`
  // receives the samples answered. Past the end of the sound the rest is
  // silence and the read partial; failed when nothing could be decoded where
  // sound was expected.
  SoundPiece Read(std::int64_t first, std::int64_t count, std::span<std::int16_t> out, std::int64_t& got);
  // Seeks made so far.
  int Seeks() const { return seeks_; }

 private:
  CAudioReader() = default;
  bool SeekTo(std::int64_t sample);
  // Decodes the next frame into pending_ (at pendingStart_); false at the end.
  bool DecodeNext();

  k32video::InputPtr input_;
  k32video::CodecPtr codec_;
  k32video::FramePtr frame_;
  k32video::PacketPtr packet_;
  SwrContext* swr_ = nullptr;
  int stream_ = -1;
  int channels_ = 0;
  int rate_ = 0;
  std::int64_t offset_ = 0;  // samples of silence before the sound starts
  std::vector<std::int16_t> pending_;
  std::int64_t pendingStart_ = 0;  // sound sample of pending_[0]
  std::int64_t next_ = 0;          // sound sample after the last decoded
  bool ended_ = false;
  bool known_ = true;  // next_ is a true position
  bool seekEveryRead_ = false;
  int seeks_ = 0;
};

}  // namespace kvmpeg2
