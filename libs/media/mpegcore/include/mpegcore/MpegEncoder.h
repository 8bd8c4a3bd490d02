#pragma once
// The software MPEG encoder: 24-bit bottom-up frames and 16-bit PCM sound
// into an MPEG-1, MPEG-2, VCD, SVCD or DVD program stream as the output
// options record describes it, written through the buffered file stream.
// Cancelling or failing removes what was written.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "mpegcore/MpegOptions.h"

namespace kvmpeg2 {

struct EncoderInit {
  std::string path;
  bool video = true;
  bool audio = true;
  int width = 0;
  int height = 0;
  int frameRate = 25000;  // thousandths
  int sampleRate = 48000;
  int channels = 2;
  // The frame's shape on screen (e.g. 4 / 3); 0: that of the stream's kind
  // (4:3 for the disc kinds, 16:9 for a wide DVD), else square samples.
  int displayAspectNum = 0, displayAspectDen = 0;
  // Quantiser matrices in raster order, each used when set (else the
  // standard ones).
  std::optional<std::array<std::uint8_t, 64>> intraMatrix, nonIntraMatrix;
  // Pictures and sound reach the multiplexer through memory rings while
  // they are coded (switch UseOnlineMuxing); taken only for outputs with
  // both and not of I-frames only.
  bool onlineMux = false;
  // Threads that code and convert each picture's slices; 0: one a processor.
  int threads = 0;
  // Picture coding and multiplexing run on a writer thread of their own, fed
  // through a queue of `queueBlocks` converted frames and coded sound frames
  // (the sound is coded on the caller's thread); without it everything runs
  // on the caller's thread.
  bool writerThread = true;
  int queueBlocks = 32;
  // Debugging: the sound handed to the encoder is also written, as it came,
  // to this file (none when empty); the writer thread tells what its queue
  // holds after every block it takes.
  std::string soundDump;
  std::function<void(std::size_t queued, std::size_t capacity)> queueWatch;
};

// The number of sound samples a stream of `count` samples is written with:
// a last 1152-sample frame that is less than half full is dropped, a fuller
// one is completed with silence.
std::int64_t AlignedSampleCount(std::int64_t count);

// The time of `frames` frames at a rate in thousandths, in 90 kHz units.
std::int64_t FrameTicks(std::int64_t frames, int frameRate);

// The decoder buffer a stream of the codec's video type is written for, in bits.
int DecoderBufferBits(int codecVideoType);

class MpegEncoder {
 public:
  MpegEncoder();
  ~MpegEncoder();
  MpegEncoder(const MpegEncoder&) = delete;
  MpegEncoder& operator=(const MpegEncoder&) = delete;

  bool Init(const EncoderInit& init, const MpegOptions& options);
  // An output that takes pictures and sound already coded (WriteCoded) in
  // place of frames and samples. `audioParameters` describes the sound (the
  // demuxer's AVCodecParameters of a source); it is copied.
  bool InitCopy(const EncoderInit& init, const MpegOptions& options, const void* audioParameters);
  // One coded picture or sound frame with its times in 90 kHz units, in
  // decode order per stream.
  // `key` marks a picture that starts a group (a DVD unit starts there).
  bool WriteCoded(bool video, const std::uint8_t* data, std::size_t size, std::int64_t pts, std::int64_t dts,
                  bool key);
  // One frame: `pixels` holds `height` rows of (width x 24 + 31) / 32 x 4
  // bytes, the bottom row first. Frames of another depth are passed over.
  bool EncodeFrame(const std::uint8_t* pixels, int bitsPerPixel);
  // One frame already in the coder's form: planar 4:2:0 YUV of the output's
  // size (video range), the top row first, each plane with its stride.
  bool EncodePlanes(const std::uint8_t* const planes[3], const int strides[3]);
  // The frame handed over last (by EncodeFrame or EncodePlanes) once more,
  // without converting or copying it again; false (and nothing done) when
  // there is none.
  bool RepeatFrame();
  // The next frame starts a new group of pictures.
  void MarkFrame();
  // Interleaved 16-bit samples.
  bool EncodeAudio(const std::int16_t* samples, std::int64_t count);
  // Flushes and closes the output; with `cancel` (or after a failure) the
  // output is removed. True only when a complete file was written.
  bool End(bool cancel);
  const std::string& Error() const { return error_; }
  // Whether a writer thread codes, and the most blocks its queue held at once.
  bool UsesWriterThread() const;
  std::size_t MostQueued() const;

 private:
  bool Open(const EncoderInit& init, const MpegOptions& options, bool copy, const void* audioParameters);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
};

}  // namespace kvmpeg2
