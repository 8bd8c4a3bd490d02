// DV spans to MPEG through FFmpeg's DV demuxer and decoder.

#include "mpegcore/DvConvert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "mpegcore/MpegEncoder.h"
#include "platform/RegularFile.h"

namespace kvmpeg2 {
namespace {

// One DV file open for decoding.
struct DvSource {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  int videoIndex = -1, audioIndex = -1;
  SwsContext* sws = nullptr;
  SwrContext* swr = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();

  // Runs for each span, also after an Open that failed half way; the members it never reached are
  // still null, which these calls accept.
  ~DvSource() {
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_close_input(&fmt);
    sws_freeContext(sws);
    swr_free(&swr);
    av_packet_free(&packet);
    av_frame_free(&frame);
  }

  bool Open(const std::string& path) {
    if (!platform::IsRegularFileToRead(path.c_str()) ||
        avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
      return false;
    if (avformat_find_stream_info(fmt, nullptr) < 0) return false;
    videoIndex = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    audioIndex = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (videoIndex < 0 || fmt->streams[videoIndex]->codecpar->codec_id != AV_CODEC_ID_DVVIDEO) return false;
    auto open = [&](int index, AVCodecContext*& c) {
      const AVCodec* codec = avcodec_find_decoder(fmt->streams[index]->codecpar->codec_id);
      c = avcodec_alloc_context3(codec);
      return codec && c && avcodec_parameters_to_context(c, fmt->streams[index]->codecpar) >= 0 &&
             avcodec_open2(c, codec, nullptr) >= 0;
    };
    if (!open(videoIndex, video)) return false;
    if (audioIndex >= 0 && !open(audioIndex, audio)) audioIndex = -1;
    return true;
  }
};

}  // namespace

// Gives 1 when the output is complete, 0 for no spans or a span reaching past its source, -1 when
// `progress` answers below 1, and -2 when a source or the encoder fails. The first span sets the
// output's size, rates and sound; pictures of later ones are scaled to that size.
int ConvertDvToMpeg(const std::vector<Segment>& spans, const std::string& output, const MpegOptions& options,
                    const FrameProgress& progress) {
  if (spans.empty()) return 0;
  MpegEncoder enc;
  bool started = false;
  EncoderInit init;
  int result = 1;
  std::vector<std::uint8_t> pixels;
  std::vector<std::int16_t> pcm;
  for (const Segment& span : spans) {
    // Opened anew for each span, even when two spans name the same file, so decoding and counting
    // restart at the file's beginning.
    DvSource src;
    if (!src.Open(span.name)) {
      result = -2;
      break;
    }
    const AVRational rate = src.fmt->streams[src.videoIndex]->avg_frame_rate;
    if (!started) {
      init.path = output;
      init.width = src.video->width;
      init.height = src.video->height;
      // The encoder takes thousandths of a frame a second: 30000/1001 becomes 29970, which it maps
      // back to the exact fraction.
      init.frameRate = static_cast<int>(std::lround(av_q2d(rate) * 1000));
      // The camera's picture shape (4:3 or 16:9) goes on with the pictures.
      const AVRational sample = av_guess_sample_aspect_ratio(src.fmt, src.fmt->streams[src.videoIndex], nullptr);
      // Pixel shape times frame size gives the display shape: 8:9 pixels at 720 x 480 make
      // 5760:4320, reduced to 4:3. Without a known pixel shape the encoder chooses its own
      // default.
      if (sample.num > 0 && sample.den > 0)
        av_reduce(&init.displayAspectNum, &init.displayAspectDen, std::int64_t{sample.num} * init.width,
                  std::int64_t{sample.den} * init.height, 255);
      init.audio = src.audio != nullptr;
      init.sampleRate = src.audio ? src.audio->sample_rate : 48000;
      init.channels = 2;
      if (!enc.Init(init, options)) return -2;
      started = true;
    }
    if (src.audio) {
      AVChannelLayout stereo;
      av_channel_layout_default(&stereo, 2);
      // Whatever the source holds is turned into 16-bit stereo at the rate fixed by the first
      // span, which is what EncodeAudio was set up for.
      if (swr_alloc_set_opts2(&src.swr, &stereo, AV_SAMPLE_FMT_S16, init.sampleRate, &src.audio->ch_layout,
                              src.audio->sample_fmt, src.audio->sample_rate, 0, nullptr) < 0 ||
          swr_init(src.swr) < 0) {
        result = -2;
        break;
      }
    }
    // Rows are padded to a multiple of 4 bytes, as EncodeFrame computes them too: 719 pixels take
    // 2157 bytes and give a row of 2160.
    const int row = (init.width * 24 + 31) / 32 * 4;
    pixels.assign(static_cast<std::size_t>(row) * init.height, 0);
    // The sound of the span: from its first frame's time to its last's end.
    const std::int64_t firstSample = av_rescale(span.markIn, static_cast<std::int64_t>(init.sampleRate) * rate.den, rate.num);
    // Worked out from the end frame rather than by adding a rounded length, so that adjoining
    // spans of a file meet without a gap or overlap. At 48000 Hz and 30000/1001 frames a second,
    // frames 30 to 60 cover samples 48048 to 96096.
    const std::int64_t endSample =
        av_rescale(span.markIn + span.length, static_cast<std::int64_t>(init.sampleRate) * rate.den, rate.num);
    std::int64_t frameNo = 0, sampleNo = 0, written = 0;
    bool stop = false;
    // Empties a decoder after each packet sent to it. Frames and samples are numbered from the
    // start of the file, and those outside the span are decoded and counted but not encoded.
    auto take = [&](AVCodecContext* c, bool isVideo) {
      while (!stop && avcodec_receive_frame(c, src.frame) >= 0) {
        if (isVideo) {
          const std::int64_t n = frameNo++;
          if (n >= span.markIn && n < span.markIn + span.length) {
            if (!src.sws)
              src.sws = sws_getContext(src.frame->width, src.frame->height, static_cast<AVPixelFormat>(src.frame->format),
                                       init.width, init.height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
            // Rows are written bottom-up, as the encoder takes them.
            std::uint8_t* dst[1] = {pixels.data() + static_cast<std::ptrdiff_t>(row) * (init.height - 1)};
            // A negative stride from the last row up puts the picture's top row at the end of the
            // buffer.
            const int stride[1] = {-row};
            sws_scale(src.sws, src.frame->data, src.frame->linesize, 0, src.frame->height, dst, stride);
            if (!enc.EncodeFrame(pixels.data(), 24)) result = -2, stop = true;
            else if (progress && progress() < 1) result = -1, stop = true;
            ++written;
          }
        } else if (src.swr) {
          // An upper bound that includes samples the converter still holds; `got` below is the
          // true number.
          const int max = swr_get_out_samples(src.swr, src.frame->nb_samples);
          pcm.resize(static_cast<std::size_t>(std::max(max, 0) * 2));
          std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(pcm.data())};
          const int got = swr_convert(src.swr, out, max, const_cast<const std::uint8_t**>(src.frame->extended_data),
                                      src.frame->nb_samples);
          // Samples go over one at a time because the span may begin or end inside a decoded
          // block; the encoder gathers them into whole codec frames.
          for (int i = 0; i < got; ++i, ++sampleNo)
            if (sampleNo >= firstSample && sampleNo < endSample && !enc.EncodeAudio(pcm.data() + 2 * i, 1))
              result = -2, stop = true;
        }
        av_frame_unref(src.frame);
      }
    };
    while (!stop && av_read_frame(src.fmt, src.packet) >= 0) {
      const int index = src.packet->stream_index;
      if (index == src.videoIndex && avcodec_send_packet(src.video, src.packet) >= 0) take(src.video, true);
      else if (index == src.audioIndex && avcodec_send_packet(src.audio, src.packet) >= 0) take(src.audio, false);
      av_packet_unref(src.packet);
      // Pictures and sound arrive in separate packets, so both must have reached the span's end
      // before reading stops.
      if (written >= span.length && sampleNo >= endSample) break;
    }
    if (!stop) {
      // A null packet makes the decoder give up pictures it still holds, which may be the last of
      // the span.
      avcodec_send_packet(src.video, nullptr);
      take(src.video, true);
    }
    if (stop) break;
    if (written < span.length) {
      result = 0;  // the span lies past the end of its source
      break;
    }
  }
  if (!started) return result;
  if (result != 1) {
    // Cancelling removes the output written so far, so spans already converted are not kept.
    enc.End(true);
    return result;
  }
  return enc.End(false) ? 1 : -2;
}

}  // namespace kvmpeg2
