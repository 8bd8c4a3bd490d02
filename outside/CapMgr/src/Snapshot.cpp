// One still frame of the connected driver as a packed 24-bit DIB.

#include "Snapshot.h"

#include <cstdlib>
#include <cstring>

#include "Media.h"

namespace capmgr {

// Opens the device itself, so the preview must not be reading it at the time. `dib` and `size` are
// written only on success.
bool Snapshot(const Session& s, BYTE** dib, DWORD* size) {
  Input in;
  if (!OpenVideoInput(s, s.current, s.current.frameRate, in)) return false;
  PacketPtr pkt(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  if (!pkt || !frame) return Fail(KVC_ERR_MEMORY, 60);
  // A camera's first pictures are often still adjusting their exposure.
  const int skip = in.live ? 3 : 0;
  if (!ReadFrame(in, pkt.get(), frame.get())) return Fail(KVC_ERR_DEVICE, 61, "The device delivered no picture.");
  for (int i = 0; i < skip; ++i) {
    FramePtr next(av_frame_alloc());
    // If a later read fails, the last good picture is used. A live device normally gives its
    // fourth.
    if (!next || !ReadFrame(in, pkt.get(), next.get())) break;
    frame = std::move(next);
  }
  const int w = s.current.width, h = s.current.height;
  // DIB rows are padded to 4 bytes: 5 pixels take 15 bytes and a row of 16.
  const uint32_t row = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
  const uint64_t total = 40 + static_cast<uint64_t>(row) * static_cast<uint32_t>(h);
  // The total was computed in 64 bits, so an oversized picture is caught here instead of wrapping.
  if (w <= 0 || h <= 0 || total > 0x7fffffff) return Fail(KVC_ERR_FORMAT, 62, "The frame size is not usable.");
  // Zeroed memory leaves the header fields not set below at 0, which includes the compression
  // field: uncompressed.
  auto* out = static_cast<BYTE*>(std::calloc(1, total));
  if (!out) return Fail(KVC_ERR_MEMORY, 63);
  auto put32 = [&](int at, uint32_t v) { std::memcpy(out + at, &v, 4); };
  auto put16 = [&](int at, uint16_t v) { std::memcpy(out + at, &v, 2); };
  put32(0, 40);
  put32(4, static_cast<uint32_t>(w));
  // A positive height marks the rows as bottom-up.
  put32(8, static_cast<uint32_t>(h));
  put16(12, 1);
  put16(14, 24);
  put32(20, row * static_cast<uint32_t>(h));
  put32(24, 3780);  // 96 dots an inch, in pixels a metre
  put32(28, 3780);
  ScalePtr sws(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), w, h,
                              AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!sws) {
    std::free(out);
    return Fail(KVC_ERR_FORMAT, 64, "The device's pictures cannot be converted.");
  }
  // Bottom-up rows: start at the last row and step backwards.
  uint8_t* dst[4] = {out + 40 + static_cast<uint64_t>(row) * (h - 1), nullptr, nullptr, nullptr};
  // For 160x120 writing starts at byte 40 + 480 * 119 and each row goes 480 bytes back.
  int stride[4] = {-static_cast<int>(row), 0, 0, 0};
  sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, dst, stride);
  *dib = out;
  *size = static_cast<DWORD>(total);
  return true;
}

}  // namespace capmgr
