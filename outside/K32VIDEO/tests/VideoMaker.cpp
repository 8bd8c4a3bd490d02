/*
 * Makes small video and sound files with predictable content. MakeVideo paints one RGB frame at a
 * time in a single colour, converts it to the encoder's pixel format and hands it to Encode, which
 * moves each finished packet into the container. A last call with a null frame drains the encoder,
 * and this has to come before the trailer is written. MakeWave does without FFmpeg and builds the
 * header and the silent samples in a string.
 */
#include "VideoMaker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "testing/TestEnvironment.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace k32videotest {

// Frame 3 gives {100, 128, 160}. Red fits a byte up to frame 10 (240) and blue up to frame 11 (0);
// MakeVideo narrows the values to bytes.
Rgb FrameColour(int i) { return {40 + 20 * i, 128, 220 - 20 * i}; }

namespace {

void Encode(AVFormatContext* out, AVCodecContext* enc, AVStream* st, AVFrame* frame) {
  ASSERT_GE(avcodec_send_frame(enc, frame), 0);
  AVPacket* pkt = av_packet_alloc();
  while (avcodec_receive_packet(enc, pkt) == 0) {
    // One tick of the encoder's time base is one frame, so this must be set before the rescale
    // below.
    if (pkt->duration <= 0) pkt->duration = 1;
    // Writing the header may have changed the stream's time base: with 1/25 in the encoder and
    // 1/12800 in the stream, a duration of 1 becomes 512.
    av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
    pkt->stream_index = st->index;
    ASSERT_GE(av_interleaved_write_frame(out, pkt), 0);
  }
  av_packet_free(&pkt);
}

}  // namespace

void MakeVideo(const std::filesystem::path& path, int width, int height, int frames, int fps,
               const char* encoder) {
  AVFormatContext* out = nullptr;
  ASSERT_GE(avformat_alloc_output_context2(&out, nullptr, nullptr, path.c_str()), 0);
  const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
  ASSERT_NE(codec, nullptr) << encoder;
  AVStream* st = avformat_new_stream(out, nullptr);
  AVCodecContext* enc = avcodec_alloc_context3(codec);
  enc->width = width;
  enc->height = height;
  enc->time_base = AVRational{1, fps};
  enc->framerate = AVRational{fps, 1};
  enc->pix_fmt = std::string(encoder) == "mjpeg" ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  enc->gop_size = 3;
  enc->bit_rate = 2000000;
  // Such containers keep the codec headers in the file header, so the flag must be set before the
  // encoder is opened and its parameters are copied to the stream.
  if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  ASSERT_GE(avcodec_open2(enc, codec, nullptr), 0);
  ASSERT_GE(avcodec_parameters_from_context(st->codecpar, enc), 0);
  st->time_base = enc->time_base;
  ASSERT_GE(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
  ASSERT_GE(avformat_write_header(out, nullptr), 0);

  AVFrame* rgb = av_frame_alloc();
  rgb->format = AV_PIX_FMT_RGB24;
  rgb->width = width;
  rgb->height = height;
  ASSERT_GE(av_frame_get_buffer(rgb, 0), 0);
  AVFrame* yuv = av_frame_alloc();
  yuv->format = enc->pix_fmt;
  yuv->width = width;
  yuv->height = height;
  ASSERT_GE(av_frame_get_buffer(yuv, 0), 0);
  SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, enc->pix_fmt,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
  for (int i = 0; i < frames; ++i) {
    const Rgb c = FrameColour(i);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* p = rgb->data[0] + y * rgb->linesize[0] + x * 3;
        p[0] = static_cast<uint8_t>(c.r);
        p[1] = static_cast<uint8_t>(c.g);
        p[2] = static_cast<uint8_t>(c.b);
      }
    // The encoder may still hold a reference to the last picture's buffer; this gives the frame a
    // new one in that case.
    ASSERT_GE(av_frame_make_writable(yuv), 0);
    sws_scale(sws, rgb->data, rgb->linesize, 0, height, yuv->data, yuv->linesize);
    yuv->pts = i;
    Encode(out, enc, st, yuv);
  }
  Encode(out, enc, st, nullptr);
  ASSERT_GE(av_write_trailer(out), 0);
  sws_freeContext(sws);
  av_frame_free(&rgb);
  av_frame_free(&yuv);
  avcodec_free_context(&enc);
  avio_closep(&out->pb);
  avformat_free_context(out);
}

namespace {
// Writes the low byte first whatever the host's byte order, as RIFF requires.
void Put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, static_cast<uint16_t>(v & 0xFFFF));
  Put16(s, static_cast<uint16_t>(v >> 16));
}
}  // namespace

void MakeWave(const std::filesystem::path& path, int sampleRate, int channels, int seconds) {
  const uint32_t dataSize = static_cast<uint32_t>(sampleRate * channels * 2 * seconds);
  std::string s = "RIFF";
  // The 36 bytes are "WAVE" (4), the fmt chunk (8 + 16) and the data chunk's header (8).
  Put32(s, 36 + dataSize);
  s += "WAVEfmt ";
  Put32(s, 16);
  Put16(s, 1);
  Put16(s, static_cast<uint16_t>(channels));
  Put32(s, static_cast<uint32_t>(sampleRate));
  Put32(s, static_cast<uint32_t>(sampleRate * channels * 2));
  Put16(s, static_cast<uint16_t>(channels * 2));
  Put16(s, 16);
  s += "data";
  Put32(s, dataSize);
  s.append(dataSize, '\0');
  vmbtest::WriteFile(path, s);
}

}  // namespace k32videotest
