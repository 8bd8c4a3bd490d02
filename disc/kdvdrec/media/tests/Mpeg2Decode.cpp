/*
 * Turns one coded MPEG-2 still in memory into packed 4:2:0 planes with either of two unrelated
 * decoders, and measures how far two planes differ. Each decoder opens, feeds, flushes and frees
 * its own context within one call, and reports success only if no error was met and a picture came
 * out. Callers must check that result before using the planes, since a failed call can leave them
 * partly filled. The planes then go to the PSNR function, against each other or against a source.
 */
#include "Mpeg2Decode.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace kdvdrec_test {

bool DecodeMpeg2(std::span<const std::uint8_t> stream, DecodedPicture& out) {
  // The log level is global to libavutil, so this silences it for the whole process, not just this
  // call.
  av_log_set_level(AV_LOG_QUIET);
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
  if (!codec) return false;
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  // Any damage is an error. (Not AV_EF_BITSTREAM: it takes the sequence end
  // code after the last slice for slice data left over.)
  ctx->err_recognition = AV_EF_EXPLODE | AV_EF_BUFFER | AV_EF_CRCCHECK;
  bool ok = avcodec_open2(ctx, codec, nullptr) == 0;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // The parser cuts the stream into pictures as a demuxer would, so that the
  // sequence end code is not taken for slice data.
  AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_MPEG2VIDEO);
  // libavcodec may read past the end of its input, so the stream is copied and followed by zero
  // bytes. The count in left still covers only the real bytes.
  std::vector<std::uint8_t> padded(stream.begin(), stream.end());
  padded.resize(stream.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  bool got = false;
  const std::uint8_t* data = padded.data();
  int left = static_cast<int>(stream.size());
  while (ok && parser) {
    std::uint8_t* out = nullptr;
    int outSize = 0;
    const int used = av_parser_parse2(parser, ctx, &out, &outSize, data, left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    data += used;
    left -= used;
    if (outSize > 0) {
      packet->data = out;
      packet->size = outSize;
      if (avcodec_send_packet(ctx, packet) < 0) ok = false;
    }
    // With no bytes left the call flushes the parser's last picture.
    if (left == 0 && outSize == 0 && used == 0) break;
  }
  if (parser) av_parser_close(parser);
  // A null packet puts the decoder into draining, so that it hands over a picture it still holds
  // back and then reports the end.
  if (ok) avcodec_send_packet(ctx, nullptr);
  while (ok) {
    const int r = avcodec_receive_frame(ctx, frame);
    if (r == AVERROR_EOF || r == AVERROR(EAGAIN)) break;
    if (r < 0 || (frame->decode_error_flags != 0) || (frame->flags & AV_FRAME_FLAG_CORRUPT)) {
      ok = false;
      break;
    }
    // The copy below assumes 8-bit samples with chroma halved both ways, so another format counts
    // as failure.
    if (frame->format != AV_PIX_FMT_YUV420P) {
      ok = false;
      break;
    }
    out.width = frame->width;
    out.height = frame->height;
    // Rows are copied one at a time because linesize may be larger than the width; dst ends up
    // without gaps.
    auto copy = [&](int plane, int w, int h, std::vector<std::uint8_t>& dst) {
      dst.resize(static_cast<std::size_t>(w) * h);
      for (int r2 = 0; r2 < h; ++r2)
        std::memcpy(dst.data() + static_cast<std::size_t>(r2) * w, frame->data[plane] + r2 * frame->linesize[plane], w);
    };
    copy(0, frame->width, frame->height, out.y);
    copy(1, frame->width / 2, frame->height / 2, out.cb);
    copy(2, frame->width / 2, frame->height / 2, out.cr);
    got = true;
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&ctx);
  return ok && got;
}

double Psnr(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  // 0 is also the worst value the formula can give (black against white), so a size mismatch fails
  // a minimum check.
  if (a.size() != b.size() || a.empty()) return 0;
  // Plain pointers: unoptimised, every index of a span is a call.
  const std::uint8_t* pa = a.data();
  const std::uint8_t* pb = b.data();
  double sum = 0;
  for (std::size_t i = 0, n = a.size(); i < n; ++i) {
    const double d = static_cast<double>(pa[i]) - pb[i];
    sum += d * d;
  }
  // Identical planes would divide by zero, so they get a finite value.
  if (sum == 0) return 99;
  // If every pixel is off by one, sum equals the size and the result is 10 * log10(65025), about
  // 48.1 dB.
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum);
}

}  // namespace kdvdrec_test

extern "C" {
#include <mpeg2dec/mpeg2.h>
}

namespace kdvdrec_test {

bool DecodeMpeg2WithLibmpeg2(std::span<const std::uint8_t> stream, DecodedPicture& out) {
  mpeg2dec_t* decoder = mpeg2_init();
  if (!decoder) return false;
  const mpeg2_info_t* info = mpeg2_info(decoder);
  // libmpeg2 reads this buffer in place through non-const pointers, so the copy must live until
  // parsing ends.
  std::vector<std::uint8_t> data(stream.begin(), stream.end());
  mpeg2_buffer(decoder, data.data(), data.data() + data.size());
  bool got = false, ok = true, fed = false;
  for (int guard = 0; guard < 10000 && ok; ++guard) {
    const mpeg2_state_t state = mpeg2_parse(decoder);
    // The first request for more input is answered with the end code; the second means that this
    // is used up too.
    if (state == STATE_BUFFER) {
      if (fed) break;
      fed = true;
      // Flush the last picture out with a sequence end code.
      static std::uint8_t end[] = {0, 0, 1, 0xB7};
      mpeg2_buffer(decoder, end, end + 4);
    } else if (state == STATE_INVALID || state == STATE_INVALID_END) {
      ok = false;
    } else if ((state == STATE_SLICE || state == STATE_END) && info->display_fbuf && !got) {
      const int w = static_cast<int>(info->sequence->width), h = static_cast<int>(info->sequence->height);
      const int cw = static_cast<int>(info->sequence->chroma_width), ch = static_cast<int>(info->sequence->chroma_height);
      out.width = w;
      out.height = h;
      out.y.assign(info->display_fbuf->buf[0], info->display_fbuf->buf[0] + w * h);
      out.cb.assign(info->display_fbuf->buf[1], info->display_fbuf->buf[1] + cw * ch);
      out.cr.assign(info->display_fbuf->buf[2], info->display_fbuf->buf[2] + cw * ch);
      got = true;
    }
  }
  mpeg2_close(decoder);
  return ok && got;
}

}  // namespace kdvdrec_test
