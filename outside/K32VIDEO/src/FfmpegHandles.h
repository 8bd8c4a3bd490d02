#pragma once
// Owning handles of FFmpeg objects.

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace k32video {

// An input read through an AVIOContext of its own (a play-stream) keeps the
// object that owns that context in its `opaque`; closing the input deletes
// it after the demuxer is gone.
struct InputIo {
  virtual ~InputIo() = default;
};

struct InputCloser {
  void operator()(AVFormatContext* c) const {
    InputIo* io = c && (c->flags & AVFMT_FLAG_CUSTOM_IO) ? static_cast<InputIo*>(c->opaque) : nullptr;
    avformat_close_input(&c);
    delete io;
  }
};
struct CodecFreer {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScaleFreer {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using ScalePtr = std::unique_ptr<SwsContext, ScaleFreer>;

// Opens a media file and reads its stream information; null when FFmpeg
// cannot read it. A name that begins "$$" names a play-stream: it is opened
// by the stream opener in place (none: refused).
InputPtr OpenInput(const char* path);

// Opens a play-stream's demuxer (stream information not yet read) with an
// InputIo in its `opaque`; null when the name names no stream.
using StreamInputOpener = AVFormatContext* (*)(const char* name);
void SetStreamInputOpener(StreamInputOpener opener);

// The stream that holds the file's pictures (cover pictures of sound files
// do not count), or -1.
int FindVideoStream(const AVFormatContext* input);
int FindAudioStream(const AVFormatContext* input);

// A decoder opened for `stream` with `threads` threads of its own (0: as many
// as FFmpeg chooses); null when the stream's codec cannot be decoded.
CodecPtr OpenDecoder(const AVStream* stream, int threads);

// Frames a second of a picture stream (frames, not fields): the stream's base
// rate when it is a plausible one that agrees with the average, else the
// average rate; 0/1 when neither is known.
AVRational FrameRate(const AVStream* stream);

}  // namespace k32video
