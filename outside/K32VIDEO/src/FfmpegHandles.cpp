#include "FfmpegHandles.h"

#include <atomic>

#include "platform/RegularFile.h"

namespace k32video {

namespace {

std::atomic<StreamInputOpener> g_streamOpener{nullptr};

}  // namespace

void SetStreamInputOpener(StreamInputOpener opener) { g_streamOpener = opener; }

InputPtr OpenInput(const char* path) {
  if (path && path[0] == '$' && path[1] == '$') {
    const StreamInputOpener opener = g_streamOpener;
    InputPtr input(opener ? opener(path) : nullptr);
    if (!input || avformat_find_stream_info(input.get(), nullptr) < 0) return nullptr;
    return input;
  }
  AVFormatContext* raw = nullptr;
  // The demuxer opens by name: a FIFO would hold it, a device never ends.
  if (!platform::IsRegularFileToRead(path) || avformat_open_input(&raw, path, nullptr, nullptr) < 0) return nullptr;
  InputPtr input(raw);
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return nullptr;
  return input;
}

int FindVideoStream(const AVFormatContext* input) {
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVStream* s = input->streams[i];
    if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
        s->codecpar->width > 0 && s->codecpar->height > 0)
      return static_cast<int>(i);
  }
  return -1;
}

CodecPtr OpenDecoder(const AVStream* stream, int threads) {
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!decoder) return nullptr;
  CodecPtr codec(avcodec_alloc_context3(decoder));
  if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0) return nullptr;
  codec->thread_count = threads;
  if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return nullptr;
  return codec;
}

int FindAudioStream(const AVFormatContext* input) {
  for (unsigned i = 0; i < input->nb_streams; ++i)
    if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return static_cast<int>(i);
  return -1;
}

AVRational FrameRate(const AVStream* s) {
  // The base rate is exact for constant-rate files, while the average rate of
  // a short file is skewed by its last frame's length. But the base rate
  // counts the fields of interlaced pictures coded field by field, and for a
  // variable-rate file it is a multiple fine enough for every timestamp:
  // where it is half again the average or more, the average is the rate of
  // the frames.
  const AVRational base = s->r_frame_rate;
  const AVRational avg = s->avg_frame_rate;
  const bool haveBase = base.num > 0 && base.den > 0 && av_q2d(base) <= 240.0;
  const bool haveAvg = avg.num > 0 && avg.den > 0;
  if (haveBase && !(haveAvg && av_q2d(base) >= 1.5 * av_q2d(avg))) return base;
  if (haveAvg) return avg;
  return AVRational{0, 1};
}

}  // namespace k32video
