#include "FrameReader.h"

#include <limits>

namespace k32video {

namespace {

// How far ahead of the frame held a wanted frame may lie and still be reached
// by decoding on rather than by a seek, in seconds.
constexpr int kDecodeOnSeconds = 1;

// When a seek lands past the wanted frame, it is tried again this much
// earlier, doubling each time, before decoding starts from the beginning.
constexpr int kSeekBackSeconds[] = {0, 1, 2, 4, 8};

}  // namespace

std::unique_ptr<CFrameReader> CFrameReader::Open(const char* path, int threads) {
  std::unique_ptr<CFrameReader> r(new CFrameReader);
  r->path_ = path;
  r->threads_ = threads;
  if (!r->OpenFromStart()) return nullptr;
  r->LearnStart();
  return r;
}

void CFrameReader::LearnStart() {
  if (!DecodeUntil(std::numeric_limits<int64_t>::min()) || last_->pts != AV_NOPTS_VALUE) return;
  const int64_t first = last_->best_effort_timestamp;
  if (first == AV_NOPTS_VALUE || first <= startTime_) return;
  startShift_ = first - startTime_;
  startTime_ = first;
}

bool CFrameReader::OpenFromStart() {
  ready_ = holding_ = havePrevious_ = ended_ = waitForKey_ = fromStart_ = false;
  codec_.reset();
  input_ = OpenInput(path_.c_str());
  if (!input_) return false;
  stream_ = FindVideoStream(input_.get());
  if (stream_ < 0) return false;
  const AVStream* s = input_->streams[stream_];
  codec_ = OpenDecoder(s, threads_);
  if (!codec_) return false;
  if (!frame_) frame_.reset(av_frame_alloc());
  if (!last_) last_.reset(av_frame_alloc());
  if (!packet_) packet_.reset(av_packet_alloc());
  if (!frame_ || !last_ || !packet_) return false;
  av_frame_unref(last_.get());
  timeBase_ = s->time_base;
  rate_ = FrameRate(s);
  startTime_ = (s->start_time != AV_NOPTS_VALUE ? s->start_time : 0) + startShift_;
  ready_ = fromStart_ = true;
  return true;
}

bool CFrameReader::HeldAnswers(int64_t time) const {
  if (!holding_) return false;
  if (heldTime_ < time) return ended_;  // past the end: the last frame
  return havePrevious_ ? previousTime_ < time : fromStart_;
}

bool CFrameReader::ContinueTo(int64_t time) const {
  if (timeBase_.num <= 0) return !holding_ && fromStart_;
  if (seekEveryFrame_ && holding_) return false;
  const int64_t ahead = av_rescale_q(kDecodeOnSeconds, AVRational{1, 1}, timeBase_);
  if (!holding_) return fromStart_ && (time <= startTime_ || time - startTime_ <= ahead);
  if (ended_ || heldTime_ >= time) return false;
  return time - heldTime_ <= ahead;
}

bool CFrameReader::DecodeUntil(int64_t time) {
  bool draining = false;
  for (;;) {
    const int got = avcodec_receive_frame(codec_.get(), frame_.get());
    if (got == 0) {
      if (holding_) {
        previousTime_ = heldTime_;
        havePrevious_ = true;
      }
      av_frame_unref(last_.get());
      av_frame_move_ref(last_.get(), frame_.get());
      holding_ = true;
      const int64_t t = last_->best_effort_timestamp;
      // A frame without a time cannot be placed: it is taken as it comes.
      heldTime_ = t != AV_NOPTS_VALUE ? t : time;
      if (heldTime_ >= time) return true;
      continue;
    }
    if (got == AVERROR_EOF) {
      ended_ = true;
      return holding_;
    }
    if (got != AVERROR(EAGAIN) || draining) return holding_;
    if (av_read_frame(input_.get(), packet_.get()) < 0) {
      draining = true;
      avcodec_send_packet(codec_.get(), nullptr);
      continue;
    }
    if (packet_->stream_index == stream_) {
      // A decoder that starts on a picture that depends on others gives
      // nothing or garbage, so after a seek decoding starts at a keyframe.
      if (waitForKey_ && (packet_->flags & AV_PKT_FLAG_KEY)) waitForKey_ = false;
      if (!waitForKey_) avcodec_send_packet(codec_.get(), packet_.get());
    }
    av_packet_unref(packet_.get());
  }
}

bool CFrameReader::SeekAndDecode(int64_t time) {
  if (timeBase_.num <= 0) return false;
  for (int back : kSeekBackSeconds) {
    const int64_t target = time - av_rescale_q(back, AVRational{1, 1}, timeBase_);
    // Frames near the start are found by decoding from the start, which
    // needs no keyframe index and no seek.
    if (target <= startTime_) return false;
    if (av_seek_frame(input_.get(), stream_, target, AVSEEK_FLAG_BACKWARD) < 0) return false;
    ++seeks_;
    avcodec_flush_buffers(codec_.get());
    av_frame_unref(last_.get());
    holding_ = havePrevious_ = ended_ = fromStart_ = false;
    waitForKey_ = true;
    if (!DecodeUntil(time)) continue;
    // The frame found is the first to reach the time only when a frame
    // before it was decoded too: else the seek may have passed it by.
    if (havePrevious_ || (ended_ && heldTime_ < time)) return true;
  }
  return false;
}

bool CFrameReader::Read(int frame) {
  if (!ReadPicture(frame)) return false;
  platform::ui::DibInfo info;
  if (!CDibConverter::Layout(last_->width, last_->height, info)) return false;
  dib_.resize(info.totalSize);
  return converter_.Convert(*last_, dib_);
}

bool CFrameReader::ReadPicture(int frame) {
  if (frame < 0) frame = 0;
  // A reader whose file could not be opened again tries once more.
  if (!ready_ && !OpenFromStart()) return false;
  // The first frame at or after the middle between the wanted frame's
  // nominal time and the one before it.
  int64_t time = std::numeric_limits<int64_t>::min();
  if (frame > 0 && rate_.num > 0 && rate_.den > 0 && timeBase_.num > 0)
    time = startTime_ + av_rescale_q(2 * static_cast<int64_t>(frame) - 1,
                                     AVRational{rate_.den, 2 * rate_.num}, timeBase_);
  if (!HeldAnswers(time)) {
    const bool decodeOn = ContinueTo(time);
    const bool fromOpening = decodeOn && fromStart_ && !holding_;
    bool found = false;
    if (decodeOn)
      found = DecodeUntil(time);
    else if (time != std::numeric_limits<int64_t>::min())
      found = SeekAndDecode(time);
    // Else from the start; when that is where decoding already began, the
    // file has no frame that decodes.
    if (!found && (fromOpening || !OpenFromStart() || !DecodeUntil(time))) return false;
  }
  const int64_t sinceStart = heldTime_ > startTime_ ? heldTime_ - startTime_ : 0;
  positionMs_ = timeBase_.num > 0 ? av_rescale_q(sinceStart, timeBase_, AVRational{1, 1000}) : 0;
  return true;
}

}  // namespace k32video
