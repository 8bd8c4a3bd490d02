/*
 * Builds and reads planar 4:2:0 pictures stored as one block: a BITMAPINFOHEADER, then the luma
 * plane and two chroma planes without row padding. PlanarLayoutOf works out the sizes on which
 * both directions rest. For packing, a frame that already fits is copied plane by plane, and
 * anything else goes through the scaler into a scratch frame and is copied from there. For
 * reading, PlanarPlanes checks a header against the same layout and returns pointers into the
 * caller's block.
 */
#include "PlanarPicture.h"

#include <cstring>

#include "K32VIDEO/K32Video.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace k32video {

namespace {

constexpr int kLargestSide = 16384;

// Sizes the buffer for the whole picture but fills in only the header. It must run before
// CopyPlanes, which writes into `out` without resizing it.
void WriteHeader(const PlanarLayout& layout, std::vector<uint8_t>& out) {
  out.resize(layout.totalSize);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = layout.width;
  h.biHeight = layout.height;
  h.biPlanes = 1;
  // Averaged over a picture: 8 bits of luma per pixel, plus two 8-bit chroma samples shared by
  // four pixels.
  h.biBitCount = 12;
  h.biCompression = KVIDEO_PLANAR_COMPRESSION;
  h.biSizeImage = static_cast<DWORD>(layout.totalSize - sizeof h);
  std::memcpy(out.data(), &h, sizeof h);
}

// Only computes addresses. For a 5x3 picture luma takes 15 bytes and each chroma plane 3x2 = 6, so
// the planes start at 40, 55 and 61 and the block ends at 67.
void Planes(const PlanarLayout& layout, uint8_t* base, uint8_t* data[4], int linesize[4]) {
  data[0] = base + sizeof(BITMAPINFOHEADER);
  data[1] = data[0] + layout.lumaSize;
  data[2] = data[1] + layout.chromaSize;
  data[3] = nullptr;
  linesize[0] = layout.width;
  linesize[1] = linesize[2] = layout.chromaWidth;
  linesize[3] = 0;
}

void CopyPlanes(const uint8_t* const from[4], const int fromLinesize[4], const PlanarLayout& layout,
                std::vector<uint8_t>& out) {
  uint8_t* to[4];
  int toLinesize[4];
  Planes(layout, out.data(), to, toLinesize);
  // Copies row by row, because FFmpeg's rows may be padded while the packed ones are not.
  av_image_copy_plane(to[0], toLinesize[0], from[0], fromLinesize[0], layout.width, layout.height);
  for (int p = 1; p < 3; ++p)
    av_image_copy_plane(to[p], toLinesize[p], from[p], fromLinesize[p], layout.chromaWidth, layout.chromaHeight);
}

}  // namespace

bool PlanarLayoutOf(int width, int height, PlanarLayout& layout) {
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return false;
  layout.width = width;
  layout.height = height;
  // Rounded up, so that the last column or row of an odd size still has chroma.
  layout.chromaWidth = (width + 1) / 2;
  layout.chromaHeight = (height + 1) / 2;
  layout.lumaSize = size_t(width) * size_t(height);
  layout.chromaSize = size_t(layout.chromaWidth) * size_t(layout.chromaHeight);
  layout.totalSize = sizeof(BITMAPINFOHEADER) + layout.lumaSize + 2 * layout.chromaSize;
  return true;
}

// Accepts only a header whose size, compression and image size agree exactly with the layout. The
// pointers returned lie inside the caller's block, own nothing and are valid only as long as it
// is. On false, `data` and `linesize` are left alone.
bool PlanarPlanes(const BITMAPINFOHEADER* header, size_t available, uint8_t* data[4], int linesize[4]) {
  PlanarLayout layout;
  if (!header || header->biSize != sizeof(BITMAPINFOHEADER) || header->biCompression != KVIDEO_PLANAR_COMPRESSION ||
      !PlanarLayoutOf(header->biWidth, header->biHeight, layout) ||
      header->biSizeImage != layout.totalSize - sizeof(BITMAPINFOHEADER) ||
      (available != 0 && available < layout.totalSize))
    return false;
  Planes(layout, reinterpret_cast<uint8_t*>(const_cast<BITMAPINFOHEADER*>(header)), data, linesize);
  return true;
}

bool CPlanarPacker::Pack(const AVFrame& frame, int width, int height, std::vector<uint8_t>& out) {
  PlanarLayout layout;
  if (!PlanarLayoutOf(width, height, layout) || frame.width <= 0 || frame.height <= 0) return false;
  // Only this exact pixel format and size can be copied as it is; other formats need converting
  // even at the same size.
  if (frame.format == AV_PIX_FMT_YUV420P && frame.width == width && frame.height == height) {
    WriteHeader(layout, out);
    CopyPlanes(frame.data, frame.linesize, layout, out);
    return true;
  }
  return Scale(frame.data, frame.linesize, static_cast<AVPixelFormat>(frame.format), frame.width, frame.height,
               layout, out);
}

bool CPlanarPacker::PackDib(const BITMAPINFOHEADER* dib, int width, int height, std::vector<uint8_t>& out) {
  PlanarLayout layout;
  if (!dib || !PlanarLayoutOf(width, height, layout)) return false;
  const int bits = dib->biBitCount;
  // A negative height marks a DIB stored top row first.
  const int fromWidth = dib->biWidth, fromHeight = dib->biHeight < 0 ? -dib->biHeight : dib->biHeight;
  if (fromWidth <= 0 || fromHeight <= 0 || (bits != 24 && bits != 32) || dib->biCompression != 0) return false;
  // DIB rows are padded to four bytes: 5 pixels of 24 bits make 120 bits, hence 4 words or 16
  // bytes.
  const int stride = ((fromWidth * bits + 31) / 32) * 4;
  const uint8_t* pixels = reinterpret_cast<const uint8_t*>(dib) + dib->biSize;
  const uint8_t* rows[4] = {pixels, nullptr, nullptr, nullptr};
  int strides[4] = {stride, 0, 0, 0};
  if (dib->biHeight > 0) {  // bottom-up: start at the top row and walk back
    // With 3 rows of 16 bytes the top row starts at byte 32, and the stride of -16 leads down the
    // picture, so the result comes out top-down without a separate flip.
    rows[0] = pixels + size_t(stride) * size_t(fromHeight - 1);
    strides[0] = -stride;
  }
  return Scale(rows, strides, bits == 24 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA, fromWidth, fromHeight, layout, out);
}

bool CPlanarPacker::Scale(const uint8_t* const data[4], const int linesize[4], AVPixelFormat format, int fromWidth,
                          int fromHeight, const PlanarLayout& layout, std::vector<uint8_t>& out) {
  // sws_getCachedContext either reuses the context given or frees it and makes another, so
  // ownership is released to it first and the result taken back.
  scale_.reset(sws_getCachedContext(scale_.release(), fromWidth, fromHeight, format, layout.width, layout.height,
                                    AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!scale_) return false;
  // The scratch frame is kept between calls and made anew only when the target size changes.
  if (!scratch_ || scratch_->width != layout.width || scratch_->height != layout.height) {
    scratch_.reset(av_frame_alloc());
    if (!scratch_) return false;
    scratch_->format = AV_PIX_FMT_YUV420P;
    scratch_->width = layout.width;
    scratch_->height = layout.height;
    if (av_frame_get_buffer(scratch_.get(), 0) < 0) {
      // Dropped because its size is already set: the next call would otherwise take a frame
      // without buffers for a usable one.
      scratch_.reset();
      return false;
    }
  }
  // `out` is written only after the scaler has delivered all rows, so a failed call leaves it
  // unchanged.
  if (sws_scale(scale_.get(), data, linesize, 0, fromHeight, scratch_->data, scratch_->linesize) != layout.height)
    return false;
  WriteHeader(layout, out);
  CopyPlanes(scratch_->data, scratch_->linesize, layout, out);
  return true;
}

}  // namespace k32video
