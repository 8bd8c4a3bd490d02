/*
 * Opens media files with FFmpeg to measure their length, to mix their sound into a shared float
 * buffer and to hand out video frames by time. Each use opens its own input through OpenInput, and
 * the two that decode get the best stream of their type from OpenDecoder. Sound is decoded from
 * the start of the file, resampled and added to what the mix already holds, so several files can
 * overlap. Video keeps its state between calls: the current frame and one read ahead. It only
 * moves forward, so times must be asked for in rising order.
 */
#include "MediaDecode.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace vmbslide {
namespace {

struct InputCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwrFree {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecCloser>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;

Input OpenInput(const std::string& path) {
  AVFormatContext* raw = nullptr;
  // FFmpeg also accepts URLs, so the path must first prove to be a regular file. When opening
  // fails, FFmpeg has freed the context itself and nothing is left to close.
  if (!platform::IsRegularFileToRead(path.c_str()) ||
      avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
    return nullptr;
  Input input(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0) return nullptr;
  return input;
}

Codec OpenDecoder(AVFormatContext* input, AVMediaType type, int& stream) {
  const AVCodec* decoder = nullptr;
  stream = av_find_best_stream(input, type, -1, -1, &decoder, 0);
  if (stream < 0 || !decoder) return nullptr;
  Codec codec(avcodec_alloc_context3(decoder));
  if (!codec || avcodec_parameters_to_context(codec.get(), input->streams[stream]->codecpar) < 0) return nullptr;
  codec->thread_count = 1;
  if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return nullptr;
  return codec;
}

}  // namespace

// -1 stands for a file that cannot be opened or tells no length. The container's duration is in
// microseconds: 2500000 is 2.5 seconds.
double MediaLengthSeconds(const std::string& path) {
  Input input = OpenInput(path);
  if (!input) return -1;
  if (input->duration > 0) return double(input->duration) / AV_TIME_BASE;
  double longest = -1;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVStream* s = input->streams[i];
    if (s->duration > 0) longest = std::max(longest, double(s->duration) * av_q2d(s->time_base));
  }
  return longest;
}

bool MixSoundInto(const std::string& path, double start, double length, double fadeOut, int rate, int channels,
                  std::vector<float>& mix, const std::vector<float>* gain) {
  Input input = OpenInput(path);
  if (!input) return false;
  int stream = -1;
  Codec codec = OpenDecoder(input.get(), AVMEDIA_TYPE_AUDIO, stream);
  if (!codec) return false;
  AVChannelLayout outLayout;
  av_channel_layout_default(&outLayout, channels);
  AVChannelLayout inLayout;
  // The resampler needs a definite layout; a file that gives only a channel count gets the usual
  // layout for it, with at least one channel assumed.
  if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || codec->ch_layout.nb_channels <= 0)
    av_channel_layout_default(&inLayout, std::max(codec->ch_layout.nb_channels, 1));
  else
    av_channel_layout_copy(&inLayout, &codec->ch_layout);
  SwrContext* rawSwr = nullptr;
  const int made = swr_alloc_set_opts2(&rawSwr, &outLayout, AV_SAMPLE_FMT_FLT, rate, &inLayout, codec->sample_fmt,
                                       codec->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&inLayout);
  std::unique_ptr<SwrContext, SwrFree> swr(rawSwr);
  if (made < 0 || !swr || swr_init(swr.get()) < 0) return false;

  const int64_t first = std::llround(start * rate);
  const int64_t count = std::llround(length * rate);
  const int64_t fade = std::llround(std::max(fadeOut, 0.0) * rate);
  const int64_t mixFrames = int64_t(mix.size()) / channels;
  int64_t written = 0;
  std::vector<float> chunk;
  const auto add = [&](int samples) {
    for (int i = 0; i < samples && written < count; ++i, ++written) {
      // Samples that fall outside the mix are dropped but still counted, so a sound starting
      // before 0 keeps its timing and its fade.
      const int64_t at = first + written;
      if (at < 0 || at >= mixFrames) continue;
      float g = 1.0f;
      // A straight fall over the last `fade` samples: with a count of 48000 and a fade of 24000,
      // the factor is 1 at sample 24000, 0.5 at 36000 and 1/24000 at the last one.
      if (fade > 0 && written >= count - fade) g = float(count - written) / float(fade);
      if (gain) g *= (*gain)[size_t(at)];
      for (int c = 0; c < channels; ++c) mix[size_t(at * channels + c)] += g * chunk[size_t(i * channels + c)];
    }
  };
  Packet packet(av_packet_alloc());
  Frame frame(av_frame_alloc());
  if (!packet || !frame) return false;
  const auto drain = [&]() {
    while (avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
      const int room = swr_get_out_samples(swr.get(), frame->nb_samples);
      chunk.resize(size_t(std::max(room, 0) * channels));
      uint8_t* out = reinterpret_cast<uint8_t*>(chunk.data());
      const int got =
          swr_convert(swr.get(), &out, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
      if (got > 0) add(got);
      av_frame_unref(frame.get());
    }
  };
  while (written < count && av_read_frame(input.get(), packet.get()) >= 0) {
    if (packet->stream_index == stream && avcodec_send_packet(codec.get(), packet.get()) >= 0) drain();
    av_packet_unref(packet.get());
  }
  // A null packet makes the decoder give out the frames it still holds; `add` drops what passes
  // `count`.
  avcodec_send_packet(codec.get(), nullptr);
  drain();
  return true;
}

struct VideoFrames::Impl {
  Input input;
  Codec codec;
  int stream = -1;
  Packet packet{av_packet_alloc()};
  Frame current{av_frame_alloc()};
  Frame next{av_frame_alloc()};
  bool haveCurrent = false, haveNext = false, ended = false;
  double startTime = 0;

  double TimeOf(const AVFrame* f) const {
    const int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    if (pts == AV_NOPTS_VALUE) return 0;
    return double(pts) * av_q2d(input->streams[stream]->time_base) - startTime;
  }
  // Decodes the frame after `current` into `next`.
  bool ReadNext() {
    // The decoder is asked first and fed only when it has no frame ready. At the end of the file
    // the null packet starts its draining, and only its AVERROR_EOF sets `ended`, so frames it
    // held back are not lost.
    while (!ended) {
      const int r = avcodec_receive_frame(codec.get(), next.get());
      if (r >= 0) return true;
      if (r == AVERROR_EOF) {
        ended = true;
        break;
      }
      if (av_read_frame(input.get(), packet.get()) < 0) {
        avcodec_send_packet(codec.get(), nullptr);
        continue;
      }
      if (packet->stream_index == stream) avcodec_send_packet(codec.get(), packet.get());
      av_packet_unref(packet.get());
    }
    return false;
  }
};

VideoFrames::VideoFrames() = default;
VideoFrames::~VideoFrames() = default;

bool VideoFrames::Open(const std::string& path) {
  auto impl = std::make_unique<Impl>();
  impl->input = OpenInput(path);
  if (!impl->input) return false;
  impl->codec = OpenDecoder(impl->input.get(), AVMEDIA_TYPE_VIDEO, impl->stream);
  if (!impl->codec || !impl->packet || !impl->current || !impl->next) return false;
  const AVStream* s = impl->input->streams[impl->stream];
  impl->startTime = s->start_time != AV_NOPTS_VALUE ? double(s->start_time) * av_q2d(s->time_base) : 0;
  // Stored only once everything is open, so a failed Open keeps the earlier film.
  m_impl = std::move(impl);
  return true;
}

// Gives the last frame that is not later than `seconds`, or the first frame when the time lies
// before it; past the end it goes on giving the last one. The frame belongs to this object and may
// be replaced by the next call.
const AVFrame* VideoFrames::FrameAt(double seconds) {
  if (!m_impl) return nullptr;
  Impl& d = *m_impl;
  if (!d.haveCurrent) {
    if (!d.ReadNext()) return nullptr;
    std::swap(d.current, d.next);
    d.haveCurrent = true;
  }
  for (;;) {
    if (!d.haveNext) {
      d.haveNext = d.ReadNext();
      if (!d.haveNext) break;
    }
    // The small allowance keeps a rounding error from showing a frame one step late.
    if (d.TimeOf(d.next.get()) > seconds + 1e-6) break;
    std::swap(d.current, d.next);
    av_frame_unref(d.next.get());
    d.haveNext = false;
  }
  return d.current.get();
}

}  // namespace vmbslide
