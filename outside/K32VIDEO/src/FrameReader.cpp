#include "FrameReader.h"

#include <cstring>

#include "platform/ui/Dib.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace k32video {

std::unique_ptr<CFrameReader> CFrameReader::Open(const char* path) {
  std::unique_ptr<CFrameReader> r(new CFrameReader);
  r->input_ = OpenInput(path);
  if (!r->input_) return nullptr;
  r->stream_ = FindVideoStream(r->input_.get());
  if (r->stream_ < 0) return nullptr;
  const AVStream* s = r->input_->streams[r->stream_];
  const AVCodec* decoder = avcodec_find_decoder(s->codecpar->codec_id);
  if (!decoder) return nullptr;
  r->codec_.reset(avcodec_alloc_context3(decoder));
  if (!r->codec_ || avcodec_parameters_to_context(r->codec_.get(), s->codecpar) < 0) return nullptr;
  r->codec_->thread_count = 1;
  if (avcodec_open2(r->codec_.get(), decoder, nullptr) < 0) return nullptr;
  r->frame_.reset(av_frame_alloc());
  r->last_.reset(av_frame_alloc());
  r->packet_.reset(av_packet_alloc());
  if (!r->frame_ || !r->last_ || !r->packet_) return nullptr;
  r->timeBase_ = s->time_base;
  r->rate_ = FrameRate(s);
  r->startTime_ = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
  return r;
}

bool CFrameReader::SeekTo(int64_t target) {
  if (av_seek_frame(input_.get(), stream_, target, AVSEEK_FLAG_BACKWARD) < 0 &&
      av_seek_frame(input_.get(), stream_, startTime_, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
    return false;
  avcodec_flush_buffers(codec_.get());
  return true;
}

bool CFrameReader::DecodeUntil(int64_t target) {
  bool have = false;
  bool draining = false;
  for (;;) {
    const int got = avcodec_receive_frame(codec_.get(), frame_.get());
    if (got == 0) {
      av_frame_unref(last_.get());
      av_frame_move_ref(last_.get(), frame_.get());
      have = true;
      const int64_t ts = last_->best_effort_timestamp;
      if (ts == AV_NOPTS_VALUE || ts >= target) return true;
      continue;
    }
    if (got == AVERROR_EOF) return have;
    if (got != AVERROR(EAGAIN)) return have;
    if (draining) return have;
    const int read = av_read_frame(input_.get(), packet_.get());
    if (read < 0) {
      draining = true;
      avcodec_send_packet(codec_.get(), nullptr);
      continue;
    }
    if (packet_->stream_index == stream_) avcodec_send_packet(codec_.get(), packet_.get());
    av_packet_unref(packet_.get());
  }
}

bool CFrameReader::Read(int frame) {
  if (frame < 0) frame = 0;
  int64_t target = startTime_;
  if (frame > 0 && rate_.num > 0 && timeBase_.num > 0)
    target += av_rescale_q(frame, av_inv_q(rate_), timeBase_);
  if (!SeekTo(target)) return false;
  if (!DecodeUntil(target)) return false;
  return Convert(last_.get());
}

bool CFrameReader::Convert(const AVFrame* f) {
  if (f->width <= 0 || f->height <= 0) return false;
  scale_.reset(sws_getCachedContext(scale_.release(), f->width, f->height,
                                    static_cast<AVPixelFormat>(f->format), f->width, f->height,
                                    AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!scale_) return false;
  const size_t stride = (static_cast<size_t>(f->width) * 3 + 3) & ~size_t{3};
  const size_t imageSize = stride * static_cast<size_t>(f->height);
  dib_.assign(kBitmapInfoHeaderSize + imageSize, 0);
  BITMAPINFOHEADER h{};
  h.biSize = kBitmapInfoHeaderSize;
  h.biWidth = f->width;
  h.biHeight = f->height;  // bottom-up
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(imageSize);
  std::memcpy(dib_.data(), &h, sizeof h);
  // Write the rows from the last one upwards: the first picture row is the
  // DIB's last.
  uint8_t* bits = dib_.data() + kBitmapInfoHeaderSize;
  uint8_t* dst[4] = {bits + stride * (f->height - 1), nullptr, nullptr, nullptr};
  int dstStride[4] = {-static_cast<int>(stride), 0, 0, 0};
  if (sws_scale(scale_.get(), f->data, f->linesize, 0, f->height, dst, dstStride) != f->height) return false;
  const int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp - startTime_ : 0;
  positionMs_ = timeBase_.num > 0 ? av_rescale_q(ts, timeBase_, AVRational{1, 1000}) : 0;
  return true;
}

}  // namespace k32video
