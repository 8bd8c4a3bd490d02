#include "SegmentCopier.h"

#include <limits>

namespace k32video {

namespace {

// Tells pictures that depend on a later one (B-frames) by the codec's parser.
// A container without presentation times (AVI) gives its pictures rising
// decoding times, which would pass for display order.
class BPictureSpotter {
 public:
  explicit BPictureSpotter(const AVCodecParameters& p) {
    parser_ = av_parser_init(p.codec_id);
    if (!parser_) return;
    parser_->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    codec_.reset(avcodec_alloc_context3(nullptr));
    if (!codec_ || avcodec_parameters_to_context(codec_.get(), &p) < 0) Close();
  }
  ~BPictureSpotter() { Close(); }
  BPictureSpotter(const BPictureSpotter&) = delete;
  BPictureSpotter& operator=(const BPictureSpotter&) = delete;

  // False for codecs without a parser: their order is judged by the times.
  bool IsB(const AVPacket* packet) {
    if (!parser_) return false;
    uint8_t* out = nullptr;
    int size = 0;
    av_parser_parse2(parser_, codec_.get(), &out, &size, packet->data, packet->size, AV_NOPTS_VALUE,
                     AV_NOPTS_VALUE, 0);
    return size > 0 && parser_->pict_type == AV_PICTURE_TYPE_B;
  }

 private:
  void Close() {
    if (parser_) av_parser_close(parser_);
    parser_ = nullptr;
  }
  AVCodecParserContext* parser_ = nullptr;
  CodecPtr codec_;
};

}  // namespace

std::unique_ptr<CSegmentCopier> CSegmentCopier::Open(const char* path, int64_t first, int64_t end, AVCodecID codec,
                                                     int width, int height, const AVOutputFormat* container) {
  if (!path || first < 0 || end <= first || !container) return nullptr;
  std::unique_ptr<CSegmentCopier> c(new CSegmentCopier);
  c->path_ = path;
  c->first_ = first;
  c->end_ = end;
  if (!c->Position()) return nullptr;
  const AVStream* s = c->input_->streams[c->stream_];
  const AVCodecParameters* p = s->codecpar;
  if (p->codec_id != codec || p->width != width || p->height != height) return nullptr;
  // The codec is the one the format's writer encodes into this container, so
  // only a container that says outright it does not take it is refused (the
  // program stream muxer knows no list and answers "unknown" for MPEG-2).
  if (avformat_query_codec(container, codec, FF_COMPLIANCE_NORMAL) == 0) return nullptr;
  if (c->rate_.num <= 0 || c->rate_.den <= 0 || c->timeBase_.num <= 0) return nullptr;
  c->firstTime_ = c->FrameTime(first);
  c->endTime_ = c->FrameTime(end);

  // Go through the range once without writing: it must run in display
  // order, hold one picture per frame and reach a keyframe.
  PacketPtr packet(av_packet_alloc());
  if (!packet) return nullptr;
  BPictureSpotter bPictures(*p);
  int64_t last = std::numeric_limits<int64_t>::min();
  int64_t count = 0;
  bool keyed = false;
  while (c->NextPicture(packet.get())) {
    const int64_t t = c->PictureTime(packet.get());
    const bool key = packet->flags & AV_PKT_FLAG_KEY;
    const bool reordered = bPictures.IsB(packet.get());
    av_packet_unref(packet.get());
    if (t == AV_NOPTS_VALUE || t <= last || reordered) return nullptr;
    last = t;
    if (t < c->firstTime_) continue;
    if (t >= c->endTime_) break;
    if (count == 0) c->origin_ = t;
    if (key && !keyed) {
      keyed = true;
      c->head_ = count;
      c->copyFrom_ = t;
    }
    ++count;
  }
  if (count != end - first || !keyed) return nullptr;
  if (c->head_ > 0 && !HeadCanBeEncoded(*p, container)) return nullptr;
  c->count_ = count;
  if (!c->Position()) return nullptr;
  return c;
}

bool CSegmentCopier::HeadCanBeEncoded(const AVCodecParameters& source, const AVOutputFormat* container) {
  const bool inBand = source.codec_id == AV_CODEC_ID_MPEG4 || source.codec_id == AV_CODEC_ID_MPEG1VIDEO ||
                      source.codec_id == AV_CODEC_ID_MPEG2VIDEO;
  return inBand && source.format == AV_PIX_FMT_YUV420P && !(container->flags & AVFMT_GLOBALHEADER);
}

bool CSegmentCopier::Position() {
  shown_ = 0;
  input_ = OpenInput(path_.c_str());
  if (!input_) return false;
  stream_ = FindVideoStream(input_.get());
  if (stream_ < 0) return false;
  const AVStream* s = input_->streams[stream_];
  timeBase_ = s->time_base;
  rate_ = FrameRate(s);
  startTime_ = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
  if (first_ == 0 || rate_.num <= 0 || rate_.den <= 0 || timeBase_.num <= 0) return true;
  return av_seek_frame(input_.get(), stream_, FrameTime(first_), AVSEEK_FLAG_BACKWARD) >= 0;
}

int64_t CSegmentCopier::FrameTime(int64_t n) const {
  if (n <= 0) return std::numeric_limits<int64_t>::min();
  return startTime_ + av_rescale_q(2 * n - 1, AVRational{rate_.den, 2 * rate_.num}, timeBase_);
}

int64_t CSegmentCopier::PictureTime(const AVPacket* packet) {
  if (packet->pts != AV_NOPTS_VALUE) {
    if (packet->dts != AV_NOPTS_VALUE) shown_ = packet->pts - packet->dts;
    return packet->pts;
  }
  return packet->dts != AV_NOPTS_VALUE ? packet->dts + shown_ : AV_NOPTS_VALUE;
}

bool CSegmentCopier::NextPicture(AVPacket* packet) {
  while (av_read_frame(input_.get(), packet) >= 0) {
    if (packet->stream_index == stream_) return true;
    av_packet_unref(packet);
  }
  return false;
}

AVStream* CSegmentCopier::AddStream(AVFormatContext* out) {
  const AVStream* in = input_->streams[stream_];
  AVStream* s = avformat_new_stream(out, nullptr);
  if (!s || avcodec_parameters_copy(s->codecpar, in->codecpar) < 0) return nullptr;
  // The container chooses its own tag for the codec.
  s->codecpar->codec_tag = 0;
  s->time_base = in->time_base;
  s->avg_frame_rate = rate_;
  s->r_frame_rate = rate_;
  outStream_ = s;
  return s;
}

int CSegmentCopier::CopyNext(AVFormatContext* out, AVPacket* packet) {
  if (!outStream_) return -1;
  while (NextPicture(packet)) {
    const int64_t t = PictureTime(packet);
    if (t < copyFrom_) {
      av_packet_unref(packet);
      continue;
    }
    if (t >= endTime_) {
      av_packet_unref(packet);
      return 0;
    }
    // Pictures are in display order, so both times are the picture's own,
    // counted from the range's first (the head's pictures come before).
    packet->pts = packet->dts = av_rescale_q(t - origin_, timeBase_, outStream_->time_base);
    packet->duration = av_rescale_q(packet->duration, timeBase_, outStream_->time_base);
    packet->stream_index = outStream_->index;
    packet->pos = -1;
    return av_interleaved_write_frame(out, packet) < 0 ? -1 : 1;
  }
  return 0;
}

}  // namespace k32video
