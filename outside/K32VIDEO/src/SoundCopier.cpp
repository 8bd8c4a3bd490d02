/*
 * Moves coded sound packets from one file to another, shifting their times so that the first lands
 * at zero. Open finds the first packet and leaves it read ahead in pending_; CopyUntil writes that
 * packet and has Next read the following one, so a packet past `until` waits there for a later
 * call. AddStream must come before CopyUntil, which fails without an output stream. Positions are
 * kept in samples at rate_ and converted to and from stream units on the way in and out.
 */
#include "SoundCopier.h"

namespace k32video {

std::unique_ptr<CSoundCopier> CSoundCopier::Open(const char* path, int64_t first, int64_t end, int rate,
                                                 int channels, const AVOutputFormat* container) {
  if (!path || !*path || first < 0 || end <= first || rate <= 0 || !container) return nullptr;
  std::unique_ptr<CSoundCopier> c(new CSoundCopier);
  c->input_ = OpenInput(path);
  if (!c->input_) return nullptr;
  c->stream_ = FindAudioStream(c->input_.get());
  if (c->stream_ < 0) return nullptr;
  const AVStream* s = c->input_->streams[c->stream_];
  const AVCodecParameters* p = s->codecpar;
  if (p->sample_rate != rate || p->ch_layout.nb_channels != channels || s->time_base.num <= 0) return nullptr;
  // The query can also give a negative code when the container cannot tell; that counts as a
  // refusal here.
  if (avformat_query_codec(container, p->codec_id, FF_COMPLIANCE_NORMAL) != 1) return nullptr;
  c->rate_ = rate;
  c->first_ = first;
  c->end_ = end;
  c->timeBase_ = s->time_base;
  c->startTime_ = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
  c->pending_.reset(av_packet_alloc());
  if (!c->pending_) return nullptr;
  if (first > 0) {
    const int64_t at = c->startTime_ + av_rescale_q(first, AVRational{1, rate}, c->timeBase_);
    if (av_seek_frame(c->input_.get(), c->stream_, at, AVSEEK_FLAG_BACKWARD) < 0) return nullptr;
  }
  // The packet nearest the span's start: the last one that starts at most
  // half a packet before it. Packets without a time cannot be placed.
  while (c->Next()) {
    // The length in samples. With packets of 1152 samples and first = 3000, the packet at 2304 is
    // passed over (2304 + 576 = 2880) and the one at 3456 is taken, 456 samples off instead of
    // 696.
    const int64_t length = c->pending_->duration > 0
                               ? av_rescale_q(c->pending_->duration, c->timeBase_, AVRational{1, rate})
                               : int64_t(p->frame_size);
    if (c->pendingStart_ + length / 2 >= first) break;
  }
  if (!c->havePending_ || c->pendingStart_ >= end) return nullptr;
  c->origin_ = c->pendingStart_;
  return c;
}

bool CSoundCopier::Next() {
  havePending_ = false;
  av_packet_unref(pending_.get());
  while (av_read_frame(input_.get(), pending_.get()) >= 0) {
    if (pending_->stream_index == stream_) {
      const int64_t t = pending_->pts != AV_NOPTS_VALUE ? pending_->pts : pending_->dts;
      if (t == AV_NOPTS_VALUE) return false;
      pendingStart_ = av_rescale_q(t - startTime_, timeBase_, AVRational{1, rate_});
      havePending_ = true;
      return true;
    }
    av_packet_unref(pending_.get());
  }
  return false;
}

AVStream* CSoundCopier::AddStream(AVFormatContext* out) {
  const AVStream* in = input_->streams[stream_];
  AVStream* s = avformat_new_stream(out, nullptr);
  if (!s || avcodec_parameters_copy(s->codecpar, in->codecpar) < 0) return nullptr;
  // The container chooses its own tag for the codec.
  s->codecpar->codec_tag = 0;
  s->time_base = AVRational{1, rate_};
  outStream_ = s;
  return s;
}

int CSoundCopier::CopyUntil(AVFormatContext* out, AVPacket* packet, int64_t until) {
  if (!outStream_) return -1;
  while (havePending_ && pendingStart_ < end_ && pendingStart_ - origin_ < until) {
    av_packet_move_ref(packet, pending_.get());
    const int64_t at = pendingStart_ - origin_;
    // The output time base is read afresh here because writing the container's header may replace
    // the one AddStream asked for.
    packet->pts = packet->dts = av_rescale_q(at, AVRational{1, rate_}, outStream_->time_base);
    packet->duration = av_rescale_q(packet->duration, timeBase_, outStream_->time_base);
    packet->stream_index = outStream_->index;
    packet->pos = -1;
    // The end of the latest packet, not a running sum. It is worked out before the write, which
    // takes over the packet and leaves it blank.
    written_ = at + av_rescale_q(packet->duration, outStream_->time_base, AVRational{1, rate_});
    if (av_interleaved_write_frame(out, packet) < 0) return -1;
    Next();
  }
  return 1;
}

}  // namespace k32video
