/*
 * Scales picture files, decoded video frames and a drawn sound picture into a YUV 4:2:0 frame or a
 * packed RGB buffer, and mixes two frames by a weight. A picture file goes through Decode, which
 * yields upright packed pixels, and then joins the path the other sources take: Fit for YUV or
 * FitRgb for RGB. Both paint the ground first, ask PlaceIn for the rectangle and let libswscale do
 * the scaling. Margin, pixel aspect and enlarging are settings of the canvas, so they must be set
 * before painting. The scaler context and the scaled frame are kept between calls, so one canvas
 * must not paint on two threads at once.
 */
#include "SlideCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "k32Base/k32Base.h"
#include "k32File/k32File.h"
#include "kExifLib/Orientation.h"
#include "vmbBuf/vmbBuf.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace vmbslide {
namespace {

struct YuvColour {
  uint8_t y, u, v;
};

// Converts 0x00BBGGRR to limited-range YUV, where luma runs from 16 to 235. Black gives 16, 128,
// 128; pure blue (0xFF0000) gives 41, 240, 110.
YuvColour ToYuv(uint32_t colour) {
  const double r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  const auto clamp = [](double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
  return {clamp(16 + 0.257 * r + 0.504 * g + 0.098 * b), clamp(128 - 0.148 * r - 0.291 * g + 0.439 * b),
          clamp(128 + 0.439 * r - 0.368 * g - 0.071 * b)};
}

// The turn of a slide's rotation code (1 a quarter turn to the left, 2 to
// the right, 3 a half turn).
kexif::Turn TurnOfRotation(int rotation) {
  // The table counts clockwise, so a quarter turn to the left is kTurn270. Masking with 3 keeps
  // the index inside the table for any code, even a negative one.
  static constexpr kexif::Turn kTurns[4] = {kexif::kTurnNone, kexif::kTurn270, kexif::kTurn90, kexif::kTurn180};
  return kTurns[rotation & 3];
}

// The sound picture: 320 x 240 packed RGB, a note in the light colour on
// the dark one, drawn once.
constexpr int kSoundWidth = 320, kSoundHeight = 240;
const std::vector<uint8_t>& SoundPicture() {
  // A local static is built on the first call, even when several threads arrive together, and the
  // reference stays good for later calls.
  static const std::vector<uint8_t> picture = [] {
    constexpr uint8_t dark[3] = {24, 28, 40}, light[3] = {232, 232, 240};
    std::vector<uint8_t> rgb(size_t(kSoundWidth) * kSoundHeight * 3);
    for (int y = 0; y < kSoundHeight; ++y)
      for (int x = 0; x < kSoundWidth; ++x) {
        // The head (an ellipse), the stem on its right and the flag from
        // the stem's top down to the right.
        const double hx = (x - 141.0) / 30.0, hy = (y - 171.0) / 20.0;
        // The ellipse is centred on (141, 171) with radii 30 and 20, so its right edge at x = 171
        // meets the right edge of the stem.
        const bool head = hx * hx + hy * hy <= 1.0;
        const bool stem = x >= 164 && x <= 171 && y >= 62 && y <= 170;
        // The flag is a slanting band 14 pixels deep: its top edge falls from y = 62 at x = 168 to
        // about 106 at x = 206.
        const double flagTop = 62 + (x - 168) * 1.15;
        const bool flag = x >= 168 && x <= 206 && y >= flagTop && y <= flagTop + 14;
        std::memcpy(&rgb[(size_t(y) * kSoundWidth + size_t(x)) * 3], head || stem || flag ? light : dark, 3);
      }
    return rgb;
  }();
  return picture;
}

}  // namespace

SlideCanvas::~SlideCanvas() {
  // Both members are still null if nothing was painted; the two free functions accept that.
  sws_freeContext(m_sws);
  av_frame_free(&m_fitted);
}

void SlideCanvas::Fill(AVFrame* frame, uint32_t colour) {
  const YuvColour c = ToYuv(colour);
  const uint8_t values[3] = {c.y, c.u, c.v};
  for (int p = 0; p < 3; ++p) {
    // The halved planes round up, so an odd side keeps its last column or row: a width of 5 has 3
    // chroma samples.
    const int h = p == 0 ? frame->height : (frame->height + 1) / 2;
    const int w = p == 0 ? frame->width : (frame->width + 1) / 2;
    // Filled row by row, because linesize may be larger than the visible width.
    for (int y = 0; y < h; ++y)
      std::memset(frame->data[p] + size_t(y) * size_t(frame->linesize[p]), values[p], size_t(w));
  }
}

// The margin is taken from both sides, so the limit of 40 still leaves a fifth of the frame for
// the picture.
void SlideCanvas::SetMargin(int percent) { m_margin = std::clamp(percent, 0, 40); }

// Finds the largest centred rectangle that keeps the picture's shape. `align` must be a power of
// two, because sizes are rounded down with a mask. For a 320 x 240 picture in a 352 x 240 frame
// with margin 15 and pixel aspect 0.909, the box is 248 x 168, the scale 0.7, and the result 244 x
// 168 at (54, 36) with align 4.
SlideCanvas::Place SlideCanvas::PlaceIn(int width, int height, int frameWidth, int frameHeight, int align) const {
  // The box inside the margin, measured in square units (a pixel of the
  // frame is m_pixelAspect units wide).
  const int boxW = std::max(frameWidth - 2 * (frameWidth * m_margin / 100), align);
  const int boxH = std::max(frameHeight - 2 * (frameHeight * m_margin / 100), align);
  double scale = std::min(boxW * m_pixelAspect / width, double(boxH) / height);
  // Capped at 1, a 400 x 300 picture in an 800 x 600 frame stays that size at (200, 150) instead
  // of filling it.
  if (!m_enlarge) scale = std::min(scale, 1.0);
  Place p;
  // Dividing by the pixel aspect turns square units back into frame pixels. The box is at least
  // `align` wide, so the lower bound of the clamp cannot pass the upper one.
  p.w = std::clamp(int(std::lround(width * scale / m_pixelAspect)) & ~(align - 1), align, boxW & ~(align - 1));
  p.h = std::clamp(int(std::lround(height * scale)) & ~(align - 1), align, boxH & ~(align - 1));
  // Even offsets let Fit halve them exactly for the chroma planes; an odd one would shift colour
  // against luma.
  p.x = ((frameWidth - p.w) / 2) & ~1;
  p.y = ((frameHeight - p.h) / 2) & ~1;
  return p;
}

bool SlideCanvas::Fit(const uint8_t* const data[4], const int lines[4], int format, int width, int height,
                      AVFrame* frame, uint32_t colour) {
  // The ground goes in before anything can fail, so each early return leaves a plain coloured
  // frame.
  Fill(frame, colour);
  if (width <= 0 || height <= 0) return false;
  // Sides in multiples of four keep the halved colour planes even.
  const Place at = PlaceIn(width, height, frame->width, frame->height, 4);
  const int w = at.w, h = at.h, x = at.x, y = at.y;
  // The call reuses the context when sizes and formats match and otherwise replaces it, so its
  // result must overwrite m_sws; the old pointer may be gone.
  m_sws = sws_getCachedContext(m_sws, width, height, AVPixelFormat(format), w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                               nullptr, nullptr, nullptr);
  if (!m_sws) return false;
  // The scaler writes whole vector widths past the end of each row, so it
  // scales into a picture of its own with room for that, which is copied
  // into the frame at its place: scaled straight into the frame, it would
  // leave a stripe beside the picture.
  if (!m_fitted || m_fitted->width != w || m_fitted->height != h) {
    if (!m_fitted) m_fitted = av_frame_alloc();
    if (!m_fitted) return false;
    // Unreferencing drops the old buffer and also resets the fields, so format and size have to be
    // set after it and before av_frame_get_buffer, which reads them.
    av_frame_unref(m_fitted);
    m_fitted->format = AV_PIX_FMT_YUV420P;
    m_fitted->width = w;
    m_fitted->height = h;
    if (av_frame_get_buffer(m_fitted, 0) < 0) return false;
  }
  if (sws_scale(m_sws, data, lines, 0, height, m_fitted->data, m_fitted->linesize) <= 0) return false;
  for (int p = 0; p < 3; ++p) {
    // Luma is copied at full size; the two chroma planes use half of each offset and side.
    const int shift = p == 0 ? 0 : 1;
    const size_t left = size_t(x >> shift), top = size_t(y >> shift), bytes = size_t(w >> shift);
    for (int row = 0; row < h >> shift; ++row)
      std::memcpy(frame->data[p] + (top + size_t(row)) * size_t(frame->linesize[p]) + left,
                  m_fitted->data[p] + size_t(row) * size_t(m_fitted->linesize[p]), bytes);
  }
  return true;
}

// Reads the file, turns it and copies the pixels into `out`, so no library buffer outlives the
// call. The file data and the buffer are released here on failure too.
bool SlideCanvas::Decode(const std::string& path, int rotation, int boxWidth, int boxHeight, Decoded& out) {
  HGLOBAL file = kfFileGetFileData(path.c_str(), nullptr);
  if (!file) return false;
  // The picture upright as its file says, then turned as the slide asks.
  const kexif::Turn turn =
      kexif::ComposeTurns(static_cast<kexif::Turn>(gfnGetUprightTurn(file, 0)), TurnOfRotation(rotation));
  KFREADREQUEST request{};
  request.cbSize = sizeof request;
  // The box as the stored picture lies.
  const bool sideways = kexif::TurnSwapsSides(turn);
  // For a quarter turn the box is swapped: a slide meant for 800 x 600 asks for 600 x 800, which
  // fits once the picture is turned.
  request.nWidth = sideways ? boxHeight : boxWidth;
  request.nHeight = sideways ? boxWidth : boxHeight;
  request.dwFlags = KFREAD_RGB24;
  HBUF32 buffer = nullptr;
  KFREADRESULT result{};
  const int read = kfFileReadBuffer(file, &request, &buffer, &result);
  // The file data is needed for both the upright turn and the read, so it is freed only now,
  // before the result is judged.
  k32FileFreeFileData(file);
  if (read != KF_OK || !buffer || !gfnTurnImage(&buffer, turn)) {
    if (buffer) buf32Free(buffer);
    return false;
  }
  if (result.dwImageType == IMGTYPE_RGB24)
    out.format = AV_PIX_FMT_RGB24;
  else if (result.dwImageType == IMGTYPE_RGBA32)
    out.format = AV_PIX_FMT_RGBA;
  else if (result.dwImageType == IMGTYPE_GREY8)
    out.format = AV_PIX_FMT_GRAY8;
  // An image type not matched above leaves the format at -1, which is AV_PIX_FMT_NONE, and the
  // decode fails. The size is asked of the buffer after the turn, since a quarter turn swaps the
  // sides.
  int w = 0, h = 0, bpp = 0;
  BYTE* pixels = nullptr;
  bool ok = false;
  if (out.format != AV_PIX_FMT_NONE && buf32GetWHU(buffer, &w, &h, &bpp) && bpp > 0 &&
      buf32Lock(buffer, BUF32_LOCK_READ, &pixels) && pixels) {
    out.pixels.assign(pixels, pixels + size_t(w) * size_t(h) * size_t(bpp));
    out.width = w;
    out.height = h;
    out.bytes = bpp;
    buf32Unlock(buffer);
    ok = w > 0 && h > 0;
  }
  buf32Free(buffer);
  return ok;
}

bool SlideCanvas::PaintPicture(const std::string& path, int rotation, AVFrame* frame, uint32_t colour) {
  // Fit would paint the ground as well, but it is not reached when decoding fails.
  Fill(frame, colour);
  Decoded picture;
  if (!Decode(path, rotation, frame->width, frame->height, picture)) return false;
  const uint8_t* const data[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
  const int lines[4] = {picture.width * picture.bytes, 0, 0, 0};
  return Fit(data, lines, picture.format, picture.width, picture.height, frame, colour);
}

bool SlideCanvas::PaintPictureRgb(const std::string& path, int rotation, uint8_t* rgb, int width, int height,
                                  int stride, uint32_t colour) {
  Decoded picture;
  if (!Decode(path, rotation, width, height, picture)) {
    // A source of size 0 x 0 makes FitRgb paint the ground and return before it looks at the null
    // pointers.
    FitRgb(nullptr, nullptr, AV_PIX_FMT_NONE, 0, 0, rgb, width, height, stride, colour);
    return false;
  }
  const uint8_t* const data[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
  const int lines[4] = {picture.width * picture.bytes, 0, 0, 0};
  return FitRgb(data, lines, picture.format, picture.width, picture.height, rgb, width, height, stride, colour);
}

bool SlideCanvas::FitRgb(const uint8_t* const data[4], const int lines[4], int format, int width, int height,
                         uint8_t* rgb, int frameWidth, int frameHeight, int stride, uint32_t colour) {
  // Bytes go out as red, green, blue; red is the lowest byte of the colour.
  const uint8_t fill[3] = {uint8_t(colour & 0xFF), uint8_t((colour >> 8) & 0xFF), uint8_t((colour >> 16) & 0xFF)};
  for (int y = 0; y < frameHeight; ++y)
    for (int x = 0; x < frameWidth; ++x) std::memcpy(rgb + size_t(y) * size_t(stride) + size_t(x) * 3, fill, 3);
  if (width <= 0 || height <= 0) return false;
  // Packed RGB has no halved planes, so sizes need no rounding and align is 1.
  const Place at = PlaceIn(width, height, frameWidth, frameHeight, 1);
  m_sws = sws_getCachedContext(m_sws, width, height, AVPixelFormat(format), at.w, at.h, AV_PIX_FMT_RGB24,
                               SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!m_sws) return false;
  // The target starts at the picture's top left pixel and steps by the caller's stride, so rows
  // land in place without a copy.
  uint8_t* const target[4] = {rgb + size_t(at.y) * size_t(stride) + size_t(at.x) * 3, nullptr, nullptr, nullptr};
  const int targetLines[4] = {stride, 0, 0, 0};
  return sws_scale(m_sws, data, lines, 0, height, target, targetLines) > 0;
}

bool SlideCanvas::PaintFrameRgb(const AVFrame* source, uint8_t* rgb, int width, int height, int stride,
                                uint32_t colour) {
  if (!source) return FitRgb(nullptr, nullptr, AV_PIX_FMT_NONE, 0, 0, rgb, width, height, stride, colour);
  return FitRgb(source->data, source->linesize, source->format, source->width, source->height, rgb, width, height,
                stride, colour);
}

void SlideCanvas::PaintSound(AVFrame* frame, uint32_t colour) {
  const uint8_t* const data[4] = {SoundPicture().data(), nullptr, nullptr, nullptr};
  const int lines[4] = {kSoundWidth * 3, 0, 0, 0};
  Fit(data, lines, AV_PIX_FMT_RGB24, kSoundWidth, kSoundHeight, frame, colour);
}

void SlideCanvas::PaintSoundRgb(uint8_t* rgb, int width, int height, int stride, uint32_t colour) {
  const uint8_t* const data[4] = {SoundPicture().data(), nullptr, nullptr, nullptr};
  const int lines[4] = {kSoundWidth * 3, 0, 0, 0};
  FitRgb(data, lines, AV_PIX_FMT_RGB24, kSoundWidth, kSoundHeight, rgb, width, height, stride, colour);
}

bool SlideCanvas::PaintFrame(const AVFrame* source, AVFrame* frame, uint32_t colour) {
  if (!source) {
    Fill(frame, colour);
    return false;
  }
  return Fit(source->data, source->linesize, source->format, source->width, source->height, frame, colour);
}

// A weight of 0 gives `a` and 256 gives `b`; weights between them stay within the two values.
// Adding 128 rounds to the nearest: 10 and 20 at weight 128 give 15. Each sample is read before it
// is written, so `target` may be `a` or `b` itself.
void BlendFrames(const AVFrame* a, const AVFrame* b, int weight, AVFrame* target) {
  for (int p = 0; p < 3; ++p) {
    const int h = p == 0 ? target->height : (target->height + 1) / 2;
    const int w = p == 0 ? target->width : (target->width + 1) / 2;
    for (int y = 0; y < h; ++y) {
      const uint8_t* ra = a->data[p] + size_t(y) * size_t(a->linesize[p]);
      const uint8_t* rb = b->data[p] + size_t(y) * size_t(b->linesize[p]);
      uint8_t* rt = target->data[p] + size_t(y) * size_t(target->linesize[p]);
      for (int x = 0; x < w; ++x) rt[x] = uint8_t(ra[x] + (((int(rb[x]) - int(ra[x])) * weight + 128) >> 8));
    }
  }
}

}  // namespace vmbslide
