/*
 * Encodes small clips with FFmpeg, writes silent wave files and reads back the number drawn into a
 * decoded frame. MakeVideo and MakeNumberedVideo turn their arguments into settings and a painter;
 * WriteClip then paints, converts and encodes frame by frame, with Encode passing the packets to
 * the container. MakeNumberedVideo and FrameNumber share one band layout, so a change to the
 * drawing must be matched in the reading. Encoding errors surface as gtest ASSERTs, which need
 * functions that return void.
 */
#include "k32videotest/VideoMaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ByteOrder.h"
#include "testing/TestEnvironment.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace k32videotest {

// Through frame 10 the values fit a byte: frame 10 is 240, 128, 20.
Rgb FrameColour(int i) { return {40 + 20 * i, 128, 220 - 20 * i}; }

namespace {

constexpr int kNumberBits = 6;
// The two extra bands are the red and blue markers at the ends; the six between them hold numbers
// up to 63.
constexpr int kBands = kNumberBits + 2;

// Paints frame i into RGB rows.
using Painter = std::function<Rgb(int frame, int x, int width)>;

struct ClipSettings {
  int width, height, frames;
  AVRational rate;
  AVRational timeBase;
  std::vector<int64_t> times;
  const char* encoder;
  int gop;
  int bFrames;
  bool interlaced;
};

// Sends one frame and writes whatever packets are ready, which may be none while the encoder holds
// frames back, or several. A null frame tells the encoder that no more follow, and the loop then
// drains what it still holds.
void Encode(AVFormatContext* out, AVCodecContext* enc, AVStream* st, AVFrame* frame) {
  ASSERT_GE(avcodec_send_frame(enc, frame), 0);
  AVPacket* pkt = av_packet_alloc();
  // A missing duration is worked out in encoder units: at 10 frames a second and a time base of
  // 1/1000 it is 100. The lower bound of 1 covers time bases too coarse for one frame.
  while (avcodec_receive_packet(enc, pkt) == 0) {
    // One frame's length, so that the container's length counts the last frame.
    if (pkt->duration <= 0)
      pkt->duration = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(enc->framerate), enc->time_base));
    // The header has been written by now and may have changed the stream's time base, so it can
    // differ from the encoder's.
    av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
    pkt->stream_index = st->index;
    ASSERT_GE(av_interleaved_write_frame(out, pkt), 0);
  }
  av_packet_free(&pkt);
}

void WriteClip(const std::filesystem::path& path, const ClipSettings& c, const Painter& paint) {
  AVFormatContext* out = nullptr;
  ASSERT_GE(avformat_alloc_output_context2(&out, nullptr, nullptr, path.c_str()), 0);
  const AVCodec* codec = avcodec_find_encoder_by_name(c.encoder);
  ASSERT_NE(codec, nullptr) << c.encoder;
  AVStream* st = avformat_new_stream(out, nullptr);
  AVCodecContext* enc = avcodec_alloc_context3(codec);
  enc->width = c.width;
  enc->height = c.height;
  enc->time_base = c.timeBase;
  enc->framerate = c.rate;
  enc->pix_fmt = std::string(c.encoder) == "mjpeg" ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  enc->gop_size = c.gop;
  enc->max_b_frames = c.bFrames;
  enc->bit_rate = 4000000;
  if (c.interlaced) {
    enc->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
    enc->field_order = AV_FIELD_TT;
  }
  if (std::string(c.encoder) == "libx264") {
    av_opt_set(enc->priv_data, "preset", "veryfast", 0);
    // Keyframes only where the clip asks for them.
    av_opt_set(enc->priv_data, "x264-params", "scenecut=0:keyint_min=1", 0);
  } else {
    // A threshold this high keeps scene changes from adding keyframes, so that gop alone spaces
    // them. The result is not checked, so an encoder without the option is no error.
    av_opt_set_int(enc, "sc_threshold", 1000000000, AV_OPT_SEARCH_CHILDREN);
  }
  // Must be set before the encoder is opened, since opening is what produces the separate headers.
  // The stream's parameters are copied after that for the same reason.
  if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  ASSERT_GE(avcodec_open2(enc, codec, nullptr), 0);
  ASSERT_GE(avcodec_parameters_from_context(st->codecpar, enc), 0);
  st->time_base = enc->time_base;
  st->avg_frame_rate = c.rate;
  ASSERT_GE(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
  ASSERT_GE(avformat_write_header(out, nullptr), 0);

  AVFrame* rgb = av_frame_alloc();
  rgb->format = AV_PIX_FMT_RGB24;
  rgb->width = c.width;
  rgb->height = c.height;
  ASSERT_GE(av_frame_get_buffer(rgb, 0), 0);
  AVFrame* yuv = av_frame_alloc();
  yuv->format = enc->pix_fmt;
  yuv->width = c.width;
  yuv->height = c.height;
  ASSERT_GE(av_frame_get_buffer(yuv, 0), 0);
  SwsContext* sws = sws_getContext(c.width, c.height, AV_PIX_FMT_RGB24, c.width, c.height, enc->pix_fmt,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
  for (int i = 0; i < c.frames; ++i) {
    for (int x = 0; x < c.width; ++x) {
      // The colour depends on the column alone, so the painter is asked once per column and its
      // answer is repeated downwards.
      const Rgb colour = paint(i, x, c.width);
      for (int y = 0; y < c.height; ++y) {
        uint8_t* p = rgb->data[0] + y * rgb->linesize[0] + x * 3;
        p[0] = static_cast<uint8_t>(colour.r);
        p[1] = static_cast<uint8_t>(colour.g);
        p[2] = static_cast<uint8_t>(colour.b);
      }
    }
    // The encoder may still hold a reference to the previous picture's buffer; this gives the
    // frame a buffer of its own before it is overwritten.
    ASSERT_GE(av_frame_make_writable(yuv), 0);
    sws_scale(sws, rgb->data, rgb->linesize, 0, c.height, yuv->data, yuv->linesize);
    // Counted in units of the encoder's time base; without a list, frame i gets tick i.
    yuv->pts = c.times.empty() ? i : c.times[static_cast<size_t>(i)];
    if (c.interlaced) {
      yuv->interlaced_frame = 1;
      yuv->top_field_first = 1;
    }
    Encode(out, enc, st, yuv);
  }
  // Flushes the delayed packets, which must reach the container before its trailer is written.
  Encode(out, enc, st, nullptr);
  ASSERT_GE(av_write_trailer(out), 0);
  sws_freeContext(sws);
  av_frame_free(&rgb);
  av_frame_free(&yuv);
  avcodec_free_context(&enc);
  avio_closep(&out->pb);
  avformat_free_context(out);
}

}  // namespace

void MakeVideo(const std::filesystem::path& path, int width, int height, int frames, int fps,
               const char* encoder) {
  const ClipSettings c{width, height, frames, AVRational{fps, 1}, AVRational{1, fps}, {}, encoder, 3, 0, false};
  WriteClip(path, c, [](int i, int, int) { return FrameColour(i); });
}

void MakeNumberedVideo(const std::filesystem::path& path, const NumberedClip& clip) {
  ASSERT_LT(clip.frames, 1 << kNumberBits);
  const AVRational timeBase{1, clip.timeBaseDen > 0 ? clip.timeBaseDen : clip.fps};
  const ClipSettings c{clip.width,   clip.height,  clip.frames, AVRational{clip.fps, 1},
                       timeBase,     clip.times,   clip.encoder, clip.gop,
                       clip.bFrames, clip.interlaced};
  ASSERT_TRUE(c.times.empty() || c.times.size() == static_cast<size_t>(c.frames));
  WriteClip(path, c, [](int i, int x, int width) -> Rgb {
    // At width 96 a band is 12 pixels wide: x = 30 gives 240 / 96 = band 2, which shows bit 1.
    // Frame 5 (binary 101) has bands 1 and 3 white.
    const int band = x * kBands / width;
    if (band == 0) return {255, 0, 0};
    if (band == kBands - 1) return {0, 0, 255};
    const int on = (i >> (band - 1)) & 1 ? 255 : 0;
    return {on, on, on};
  });
}

int FrameNumber(const BITMAPINFOHEADER* dib) {
  size_t length = 0;
  platform::ui::DibInfo info;
  if (!dib || !platform::ui::PackedDibLength(reinterpret_cast<const uint8_t*>(dib), length)) return -1;
  const std::span<const uint8_t> packed(reinterpret_cast<const uint8_t*>(dib), length);
  if (!platform::ui::ParseDibHeader(packed, info) || info.bitCount != 24 || info.width < kBands) return -1;
  const auto row = platform::ui::DibRow(packed, info, info.height / 2);
  auto pixel = [&](int band) {
    // The middle of the band, away from edges that lossy coding blurs: band 1 at width 96 gives 3
    // * 96 / 16 = 18, within pixels 12 to 23.
    const size_t x = static_cast<size_t>((2 * band + 1) * info.width / (2 * kBands));
    // A 24-bit DIB stores blue first, so the bytes are swapped round.
    return Rgb{row[3 * x + 2], row[3 * x + 1], row[3 * x]};
  };
  const Rgb left = pixel(0), right = pixel(kBands - 1);
  if (left.r < 160 || left.b > 96 || right.b < 160 || right.r > 96) return -1;
  int n = 0;
  for (int bit = 0; bit < kNumberBits; ++bit) {
    const Rgb p = pixel(bit + 1);
    // Green counts double. Above 160 is a one and up to 96 a zero; a value between is too unclear
    // to read, so the whole frame is refused rather than misnumbered.
    const int luma = (p.r + 2 * p.g + p.b) / 4;
    if (luma > 160)
      n |= 1 << bit;
    else if (luma > 96)
      return -1;
  }
  return n;
}

void MakeWave(const std::filesystem::path& path, int sampleRate, int channels, int seconds) {
  const uint32_t dataSize = static_cast<uint32_t>(sampleRate * channels * 2 * seconds);
  std::vector<uint8_t> s;
  auto text = [&s](const char* t) { s.insert(s.end(), t, t + 4); };
  text("RIFF");
  // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for the
  // data chunk's header make 36.
  platform::AppendLE32(s, 36 + dataSize);
  text("WAVE");
  text("fmt ");
  platform::AppendLE32(s, 16);
  platform::AppendLE16(s, 1);
  platform::AppendLE16(s, static_cast<uint16_t>(channels));
  platform::AppendLE32(s, static_cast<uint32_t>(sampleRate));
  platform::AppendLE32(s, static_cast<uint32_t>(sampleRate * channels * 2));
  platform::AppendLE16(s, static_cast<uint16_t>(channels * 2));
  platform::AppendLE16(s, 16);
  text("data");
  platform::AppendLE32(s, dataSize);
  s.resize(s.size() + dataSize, 0);
  vmbtest::WriteFile(path, std::string_view(reinterpret_cast<const char*>(s.data()), s.size()));
}

}  // namespace k32videotest
