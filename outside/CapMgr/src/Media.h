#pragma once
// Opening the inputs of a driver and the encoders of a recording (FFmpeg).

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "Session.h"

namespace capmgr {

struct InputCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct OutputCloser {
  void operator()(AVFormatContext* c) const {
    if (c->pb) avio_closep(&c->pb);
    avformat_free_context(c);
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
struct ResampleFreer {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;
using OutputPtr = std::unique_ptr<AVFormatContext, OutputCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using ScalePtr = std::unique_ptr<SwsContext, ScaleFreer>;
using ResamplePtr = std::unique_ptr<SwrContext, ResampleFreer>;

// An opened device or source with the decoder of its one stream.
struct Input {
  InputPtr format;
  CodecPtr decoder;
  int stream = -1;
  bool live = true;  // a device that delivers in real time (not a test source)
};

// FFmpeg's text for an error code.
std::string AvError(int code);

// Opens the video of the connected driver at `format` (rateX1000 frames a
// second; 0 for the device's own). Fails with the error recorded.
bool OpenVideoInput(const Session& s, const KVC_VIDEOFORMAT& format, int rateX1000, Input& in);
// Opens the sound source of the connected driver at the session's format.
bool OpenAudioInput(const Session& s, Input& in);

// Reads the next decoded frame of an input into `frame`; false at the end or
// on an error (recorded).
bool ReadFrame(Input& in, AVPacket* packet, AVFrame* frame);

}  // namespace capmgr
