#include "FfmpegHandles.h"

namespace k32video {

InputPtr OpenInput(const char* path) {
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path, nullptr, nullptr) < 0) return nullptr;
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

int FindAudioStream(const AVFormatContext* input) {
  for (unsigned i = 0; i < input->nb_streams; ++i)
    if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return static_cast<int>(i);
  return -1;
}

AVRational FrameRate(const AVStream* s) {
  // The average rate of a short file is skewed by its last frame's length;
  // the base rate is exact for constant-rate files but may be a large
  // multiple for variable-rate ones.
  const AVRational base = s->r_frame_rate;
  if (base.num > 0 && base.den > 0 && av_q2d(base) <= 240.0) return base;
  const AVRational avg = s->avg_frame_rate;
  if (avg.num > 0 && avg.den > 0) return avg;
  return AVRational{0, 1};
}

}  // namespace k32video
