/*
 * Decodes a file's sound with FFmpeg and answers spans of it as interleaved 16-bit PCM. Read
 * drives the work: it copies from the one decoded frame held in pending_, has DecodeNext replace
 * that frame when the wanted sample lies past it, and has SeekTo go back when the sample lies
 * before it. Inside the reader positions count from the first sound sample, and offset_ converts
 * the caller's positions to these.
 */
#include "AudioReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace kvmpeg2 {

std::unique_ptr<CAudioReader> CAudioReader::Open(const std::string& path, bool fromPicture, bool seekEveryRead) {
  auto r = std::unique_ptr<CAudioReader>(new CAudioReader);
  r->seekEveryRead_ = seekEveryRead;
  r->input_ = k32video::OpenInput(path.c_str());
  if (!r->input_) return nullptr;
  AVFormatContext* fc = r->input_.get();
  const AVCodec* codec = nullptr;
  r->stream_ = av_find_best_stream(fc, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (r->stream_ < 0 || !codec) return nullptr;
  AVStream* st = fc->streams[r->stream_];
  r->codec_.reset(avcodec_alloc_context3(codec));
  if (!r->codec_ || avcodec_parameters_to_context(r->codec_.get(), st->codecpar) < 0 ||
      avcodec_open2(r->codec_.get(), codec, nullptr) < 0)
    return nullptr;
  r->rate_ = r->codec_->sample_rate;
  // Sources with more than two channels are mixed down to stereo by the converter. The rate is the
  // same on both sides, so no resampling takes place.
  r->channels_ = std::min(r->codec_->ch_layout.nb_channels, 2);
  if (r->rate_ <= 0 || r->channels_ <= 0) return nullptr;
  AVChannelLayout outLayout;
  av_channel_layout_default(&outLayout, r->channels_);
  if (swr_alloc_set_opts2(&r->swr_, &outLayout, AV_SAMPLE_FMT_S16, r->rate_, &r->codec_->ch_layout,
                          r->codec_->sample_fmt, r->rate_, 0, nullptr) < 0 ||
      swr_init(r->swr_) < 0)
    return nullptr;
  // Where the sound starts after the picture.
  const int video = av_find_best_stream(fc, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (fromPicture && video >= 0 && st->start_time != AV_NOPTS_VALUE &&
      fc->streams[video]->start_time != AV_NOPTS_VALUE) {
    // Positive when the sound starts after the picture: 0.5 s later at 48000 Hz gives 24000. A
    // negative offset makes Read skip the sound that precedes the picture.
    const double delta = static_cast<double>(st->start_time) * av_q2d(st->time_base) -
                         static_cast<double>(fc->streams[video]->start_time) * av_q2d(fc->streams[video]->time_base);
    r->offset_ = std::llround(delta * r->rate_);
  }
  r->frame_.reset(av_frame_alloc());
  r->packet_.reset(av_packet_alloc());
  if (!r->frame_ || !r->packet_) return nullptr;
  return r;
}

CAudioReader::~CAudioReader() { swr_free(&swr_); }

bool CAudioReader::DecodeNext() {
  AVStream* st = input_->streams[stream_];
  for (;;) {
    const int got = avcodec_receive_frame(codec_.get(), frame_.get());
    if (got == 0) {
      const int n = frame_->nb_samples;
      std::int64_t at = next_;
      if (frame_->pts == AV_NOPTS_VALUE && !known_) {
        // After a seek the position is unknown until a frame carries a time.
        av_frame_unref(frame_.get());
        continue;
      }
      if (frame_->pts != AV_NOPTS_VALUE) {
        const std::int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        // Counted from the stream's start, so the first sound sample is 0. With a 1/90000 time
        // base at 48000 Hz, 2160 ticks past the start become sample 1152.
        at = av_rescale_q(frame_->pts - start, st->time_base, AVRational{1, rate_});
      }
      pending_.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(channels_), 0);
      auto* out = reinterpret_cast<std::uint8_t*>(pending_.data());
      const int made = swr_convert(swr_, &out, n, const_cast<const std::uint8_t**>(frame_->extended_data), n);
      pending_.resize(static_cast<std::size_t>(std::max(made, 0)) * static_cast<std::size_t>(channels_));
      pendingStart_ = at;
      next_ = at + std::max(made, 0);
      known_ = true;
      av_frame_unref(frame_.get());
      return true;
    }
    if (got == AVERROR_EOF || ended_) return false;
    if (got != AVERROR(EAGAIN)) return false;
    int r;
    while ((r = av_read_frame(input_.get(), packet_.get())) >= 0 && packet_->stream_index != stream_)
      av_packet_unref(packet_.get());
    // The end of the file and a read error are treated alike. The null packet drains the decoder,
    // so frames it still holds come out in the next rounds.
    if (r < 0) {
      ended_ = true;
      avcodec_send_packet(codec_.get(), nullptr);
      continue;
    }
    avcodec_send_packet(codec_.get(), packet_.get());
    av_packet_unref(packet_.get());
  }
}

bool CAudioReader::SeekTo(std::int64_t sample) {
  AVStream* st = input_->streams[stream_];
  const std::int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  // Aims a second early: frames dropped while the position is unknown would otherwise leave
  // silence at the wanted sample. Sample 100000 at 48000 Hz aims at 52000.
  const std::int64_t back = std::max<std::int64_t>(sample - rate_, 0);
  const std::int64_t ts = start + av_rescale_q(back, AVRational{1, rate_}, st->time_base);
  // If the timed seek fails, reading restarts at the first byte and Read decodes forward from
  // there.
  if (av_seek_frame(input_.get(), stream_, sample - rate_ <= 0 ? start : ts, AVSEEK_FLAG_BACKWARD) < 0 &&
      av_seek_frame(input_.get(), -1, 0, AVSEEK_FLAG_BYTE) < 0)
    return false;
  ++seeks_;
  avcodec_flush_buffers(codec_.get());
  swr_init(swr_);
  pending_.clear();
  pendingStart_ = next_ = 0;
  ended_ = false;
  known_ = false;
  return true;
}

SoundPiece CAudioReader::Read(std::int64_t first, std::int64_t count, std::span<std::int16_t> out,
                              std::int64_t& got) {
  const std::size_t ch = static_cast<std::size_t>(channels_);
  got = 0;
  if (first < 0 || count < 0 || out.size() < static_cast<std::size_t>(count) * ch) return SoundPiece::kFailed;
  std::fill(out.begin(), out.end(), 0);
  // Silence before the sound starts.
  std::int64_t from = first - offset_;
  std::int64_t done = 0;
  // With an offset of 24000, 2000 samples from 23000 on give from = -1000: 1000 samples of
  // silence, then sound from its sample 0.
  if (from < 0) {
    done = std::min(count, -from);
    from = 0;
  }
  got = done;
  if (done == count) return SoundPiece::kComplete;
  // Unless seekEveryRead_ is set, only a step backwards seeks; a read further ahead decodes
  // through everything between.
  const bool before = pending_.empty() ? next_ > from : pendingStart_ > from;
  if ((before || seekEveryRead_) && !SeekTo(from)) return SoundPiece::kFailed;
  while (done < count) {
    const std::int64_t want = first + done - offset_;
    const std::int64_t pendingEnd = pendingStart_ + static_cast<std::int64_t>(pending_.size() / ch);
    if (!pending_.empty() && want >= pendingStart_ && want < pendingEnd) {
      const std::int64_t n = std::min(count - done, pendingEnd - want);
      std::memcpy(out.data() + done * static_cast<std::int64_t>(ch),
                  pending_.data() + (want - pendingStart_) * static_cast<std::int64_t>(ch),
                  static_cast<std::size_t>(n) * ch * sizeof(std::int16_t));
      done += n;
      got = done;
      continue;
    }
    if (!pending_.empty() && want < pendingStart_) {
      // A gap in the sound: silence up to the next frame.
      done += std::min(count - done, pendingStart_ - want);
      continue;
    }
    // The rest of `out` is still zero from the fill above, and `got` keeps the end of the part
    // answered so far.
    if (!DecodeNext()) return ended_ ? SoundPiece::kPartial : SoundPiece::kFailed;  // past the end: silence
  }
  got = count;
  return SoundPiece::kComplete;
}

}  // namespace kvmpeg2
