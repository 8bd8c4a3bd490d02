/*
 * Converts a decoded picture to 24-bit BGR with swscale, then copies it row by row behind a DIB
 * header in the caller's buffer. Callers size that buffer with Layout, and Convert lays the
 * picture out again to check it. The scaler and the intermediate frame are kept between calls, so
 * one converter must not run on two threads at once.
 */
#include "DibConverter.h"

#include <cstring>

#include "K32VIDEO/K32Video.h"

namespace k32video {

bool CDibConverter::Layout(int width, int height, platform::ui::DibInfo& info) {
  platform::ui::DibEncodeOptions options;
  options.bitCount = KVIDEO_FRAME_BIT_COUNT;
  return width > 0 && height > 0 && platform::ui::LayOutPackedDib(width, height, options, 0, info);
}

bool CDibConverter::Convert(const AVFrame& f, std::span<uint8_t> packed) {
  platform::ui::DibInfo info;
  if (!Layout(f.width, f.height, info) || packed.size() < info.totalSize) return false;
  // sws_getCachedContext either returns the context it is given or frees it and makes another, so
  // ownership is released to it first.
  scale_.reset(sws_getCachedContext(scale_.release(), f.width, f.height, static_cast<AVPixelFormat>(f.format),
                                    f.width, f.height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr,
                                    nullptr));
  if (!scale_) return false;
  if (!rgb_ || rgb_->width != f.width || rgb_->height != f.height) {
    rgb_.reset(av_frame_alloc());
    if (!rgb_) return false;
    rgb_->format = AV_PIX_FMT_BGR24;
    rgb_->width = f.width;
    rgb_->height = f.height;
    // Rows aligned and padded as FFmpeg's own frames are, which is what the
    // scaler's block writes count on.
    if (av_frame_get_buffer(rgb_.get(), 0) < 0) {
      // A frame kept without pixels would match the size test on the next call and be scaled into.
      rgb_.reset();
      return false;
    }
  }
  if (sws_scale(scale_.get(), f.data, f.linesize, 0, f.height, rgb_->data, rgb_->linesize) != f.height)
    return false;
  if (!platform::ui::WritePackedDibHeader(info, {}, packed)) return false;
  // Pixel bytes only, as the two paddings differ: a row 5 pixels wide copies 15 bytes, while its
  // DIB row takes 16.
  const size_t rowBytes = static_cast<size_t>(f.width) * 3;
  for (int y = 0; y < f.height; ++y) {
    const uint8_t* src = rgb_->data[0] + static_cast<ptrdiff_t>(y) * rgb_->linesize[0];
    std::memcpy(platform::ui::DibRow(packed, info, y).data(), src, rowBytes);
  }
  return true;
}

}  // namespace k32video
