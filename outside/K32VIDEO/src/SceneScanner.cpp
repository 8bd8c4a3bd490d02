#include "SceneScanner.h"

#include <cstdlib>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace k32video {

namespace {
// Pictures of at least this many pixels are sampled.
constexpr int64_t kSampleFrom = 320 * 240;
}  // namespace

std::unique_ptr<CSceneScanner> CSceneScanner::Open(const char* path) {
  std::unique_ptr<CSceneScanner> s(new CSceneScanner);
  s->path_ = path;
  if (!s->Restart()) return nullptr;
  return s;
}

bool CSceneScanner::Restart() {
  codec_.reset();
  input_ = OpenInput(path_.c_str());
  if (!input_) return false;
  stream_ = FindVideoStream(input_.get());
  if (stream_ < 0) return false;
  // A scan reads the whole file once: the decoder's own threads pay off.
  codec_ = OpenDecoder(input_->streams[stream_], 0);
  if (!codec_) return false;
  if (!frame_) frame_.reset(av_frame_alloc());
  if (!packet_) packet_.reset(av_packet_alloc());
  if (!frame_ || !packet_) return false;
  for (unsigned i = 0; i < input_->nb_streams; ++i)
    if (static_cast<int>(i) != stream_) input_->streams[i]->discard = AVDISCARD_ALL;
  draining_ = false;
  next_ = 0;
  haveHistogram_ = false;
  first_ = true;
  return true;
}

bool CSceneScanner::DecodeNext() {
  for (;;) {
    const int got = avcodec_receive_frame(codec_.get(), frame_.get());
    if (got == 0) return true;
    if (got != AVERROR(EAGAIN)) return false;  // the end, or a decoder failure
    if (draining_) return false;
    const int read = av_read_frame(input_.get(), packet_.get());
    if (read < 0) {
      draining_ = true;
      avcodec_send_packet(codec_.get(), nullptr);
      continue;
    }
    if (packet_->stream_index == stream_) {
      // A damaged packet is skipped; the decoder goes on with the next one.
      avcodec_send_packet(codec_.get(), packet_.get());
    }
    av_packet_unref(packet_.get());
  }
}

void CSceneScanner::Histogram(std::array<uint32_t, 256>& out) {
  out.fill(0);
  const AVFrame* f = frame_.get();
  const auto* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
  const uint8_t* plane = nullptr;
  int stride = 0;
  // Planar and grey formats of 8-bit luma are read in place.
  if (desc && !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL)) &&
      (desc->flags & AV_PIX_FMT_FLAG_PLANAR || desc->nb_components == 1) && desc->comp[0].plane == 0 &&
      desc->comp[0].depth == 8 && desc->comp[0].step == 1) {
    plane = f->data[0];
    stride = f->linesize[0];
  } else {
    scale_.reset(sws_getCachedContext(scale_.release(), f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                      f->width, f->height, AV_PIX_FMT_GRAY8, SWS_POINT, nullptr, nullptr,
                                      nullptr));
    if (!scale_) return;
    grey_.resize(static_cast<size_t>(f->width) * f->height);
    uint8_t* dst[4] = {grey_.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {f->width, 0, 0, 0};
    sws_scale(scale_.get(), f->data, f->linesize, 0, f->height, dst, dstStride);
    plane = grey_.data();
    stride = f->width;
  }
  // Large pictures are sampled on every other row and column: a quarter of
  // the pixels gives the same shares. Four partial counts keep successive
  // pixels of one level from waiting on each other.
  const int step = static_cast<int64_t>(f->width) * f->height >= kSampleFrom ? 2 : 1;
  std::array<std::array<uint32_t, 256>, 4> part{};
  for (int y = 0; y < f->height; y += step) {
    const uint8_t* row = plane + static_cast<ptrdiff_t>(y) * stride;
    int x = 0;
    for (; x + 3 * step < f->width; x += 4 * step) {
      ++part[0][row[x]];
      ++part[1][row[x + step]];
      ++part[2][row[x + 2 * step]];
      ++part[3][row[x + 3 * step]];
    }
    for (; x < f->width; x += step) ++part[0][row[x]];
  }
  for (int i = 0; i < 256; ++i) out[i] = part[0][i] + part[1][i] + part[2][i] + part[3][i];
}

bool CSceneScanner::Scan(int frame, double& score) {
  if (frame < 0) return false;
  if (frame < next_ && !Restart()) return false;
  std::array<uint32_t, 256> current{};
  for (;;) {
    if (!DecodeNext()) return false;
    const int number = next_++;
    Histogram(current);
    uint64_t pixels = 0;
    for (uint32_t c : current) pixels += c;
    if (number == frame) {
      if (first_ || !haveHistogram_ || pixels != pixels_ || pixels == 0) {
        score = 1.0;
      } else {
        uint64_t moved = 0;
        for (int i = 0; i < 256; ++i)
          moved += static_cast<uint64_t>(std::abs(static_cast<int64_t>(current[i]) - previous_[i]));
        score = static_cast<double>(moved) / (2.0 * static_cast<double>(pixels));
      }
      first_ = false;
    }
    previous_ = current;
    pixels_ = pixels;
    haveHistogram_ = true;
    av_frame_unref(frame_.get());
    if (number == frame) return true;
  }
}

}  // namespace k32video
