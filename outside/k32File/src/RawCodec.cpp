// Camera RAW files through LibRaw: the embedded preview for reduced reads
// when it is large enough, otherwise the developed picture (camera white
// balance, 8 bits a channel; half size when that still covers the box).
// SuperCCD pictures come out as the sensor's diamond and are turned upright
// by k32RotateFujiFilm.

#include <libraw/libraw.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "BufferOut.h"
#include "Codec.h"
#include "JpegCodec.h"
#include "k32RotateFujiFilm/RotateFujiFilm.h"
#include "platform/LastError.h"
#include "platform/TextCodec.h"

namespace k32file {
namespace {

constexpr const char* kRawExtensions =
    "CRW;CR2;CR3;NEF;NRW;ARW;SR2;SRF;ORF;RW2;RWL;PEF;RAF;DNG;SRW;X3F;3FR;ERF;KDC;DCR;MRW;MOS;"
    "IIQ;MEF";

bool HasRawExtension(const char* path) {
  const char* dot = std::strrchr(path, '.');
  if (!dot || std::strchr(dot, '/')) return false;
  std::string ext;
  for (const char* c = dot + 1; *c; ++c) ext += platform::AsciiToUpper(*c);
  if (ext.empty()) return false;
  const std::string list = std::string(";") + kRawExtensions + ";";
  return list.find(";" + ext + ";") != std::string::npos;
}

using RawPtr = std::unique_ptr<LibRaw>;

RawPtr Open(const char* path) {
  auto r = std::make_unique<LibRaw>(0);
  if (r->open_file(path) != LIBRAW_SUCCESS) {
    platform::FailWith(ERROR_INVALID_DATA);
    return nullptr;
  }
  return r;
}

bool Probe(std::span<const uint8_t>, const char* path) {
  return path && HasRawExtension(path) && Open(path) != nullptr;
}

bool Describe(IMAGEFILEINFO& info) {
  RawPtr r = Open(info.szPath);
  if (!r) return false;
  // The developed picture's size: the output sides after stretching
  // non-square pixels and turning as the camera was held (the raw sides are
  // not what a read delivers).
  r->adjust_sizes_info_only();
  const auto& s = r->imgdata.sizes;
  KFIMAGEGROUP g{};
  g.nBitsPerPixel = 24;
  g.nWidth = s.iwidth;
  g.nHeight = s.iheight;
  // Quarter turns (flip 5 and 6) swap the preview's sides too.
  const bool quarter = s.flip & 4;
  g.nImageType = IMGTYPE_RGB24;
  info.image = g;
  info.raw = g;
  const auto& t = r->imgdata.thumbnail;
  if (t.twidth > 0 && t.theight > 0) {
    info.bThumbnail = 1;
    info.thumbnail.nBitsPerPixel = 24;
    info.thumbnail.nWidth = quarter ? t.theight : t.twidth;
    info.thumbnail.nHeight = quarter ? t.twidth : t.theight;
    info.thumbnail.nImageType = IMGTYPE_RGB24;
  }
  return true;
}

int Progress(void* data, LibRaw_progress, int iteration, int expected) {
  auto* job = static_cast<ReadJob*>(data);
  return job->Continue(expected > 0 ? iteration * 100 / expected : 0) ? 0 : 1;
}

// A buffer turned the way the camera was held (LibRaw's flip: 3 half a
// turn, 5 a quarter turn to the left, 6 a quarter turn to the right), as the
// developed picture comes. The buffer is replaced.
bool TurnAsShot(HBUF32* buffer, int flip) {
  if (flip != 3 && flip != 5 && flip != 6) return true;
  BUFINFO info{};
  if (!buf32GetInfo(*buffer, &info) || info.bitsPerPixel < 8) return false;
  const int w = info.width, h = info.height;
  const size_t bpp = info.bitsPerPixel / 8;
  BYTE* src = nullptr;
  if (!buf32Lock(*buffer, BUF32_LOCK_READ, &src)) return false;
  const bool quarter = flip != 3;
  BufferOut turned;
  const bool ok = turned.Alloc(static_cast<int>(info.bitsPerPixel), quarter ? h : w, quarter ? w : h);
  if (ok)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int tx = w - 1 - x, ty = h - 1 - y;              // half a turn
        if (flip == 5) tx = y, ty = w - 1 - x;          // to the left
        else if (flip == 6) tx = h - 1 - y, ty = x;     // to the right
        std::memcpy(turned.Row(ty) + static_cast<size_t>(tx) * bpp,
                    src + (static_cast<size_t>(y) * w + x) * bpp, bpp);
      }
  buf32Unlock(*buffer);
  if (!ok) return false;
  buf32Free(*buffer);
  *buffer = turned.Release();
  return true;
}

// The embedded preview, when it is JPEG or plain RGB and covers the box.
bool ReadPreview(LibRaw& r, ReadJob& job, HBUF32* out, KFREADRESULT& result) {
  const auto& t = r.imgdata.thumbnail;
  if (t.twidth < job.boxWidth && t.theight < job.boxHeight) return false;
  if (r.unpack_thumb() != LIBRAW_SUCCESS || !t.thumb || t.tlength == 0) return false;
  HBUF32 preview = nullptr;
  if (t.tformat == LIBRAW_THUMBNAIL_JPEG) {
    if (!DecodeJpegMemory({reinterpret_cast<const uint8_t*>(t.thumb), t.tlength}, job, &preview, result))
      return false;
  } else if (t.tformat == LIBRAW_THUMBNAIL_BITMAP && t.tcolors == 3 &&
             static_cast<uint64_t>(t.twidth) * t.theight * 3 <= t.tlength) {
    BufferOut buf;
    if (!buf.Alloc(24, t.twidth, t.theight)) return false;
    for (int y = 0; y < t.theight; ++y)
      std::memcpy(buf.Row(y), t.thumb + static_cast<size_t>(y) * t.twidth * 3, buf.Stride());
    result.dwImageType = IMGTYPE_RGB24;
    preview = buf.Release();
  } else {
    return false;
  }
  if (!TurnAsShot(&preview, r.imgdata.sizes.flip)) {
    buf32Free(preview);
    return false;
  }
  *out = preview;
  return true;
}

bool Read(ReadJob& job, HBUF32* out, KFREADRESULT& result) {
  if (job.frame != 0 || (job.flags & KFREAD_ALPHA)) return platform::FailWith(ERROR_NOT_SUPPORTED);
  RawPtr r = Open(job.info->szPath);
  if (!r) return false;
  if (job.Reduced() && (job.flags & KFREAD_PREVIEW) && ReadPreview(*r, job, out, result)) return true;
  if (job.aborted) return false;
  r->set_progress_handler(Progress, &job);
  auto& p = r->imgdata.params;
  p.use_camera_wb = 1;
  p.output_bps = 8;
  if (job.Reduced()) {
    // Half size when it still covers the box whichever way the camera was
    // turned (the sizes here are before rotation; asking for the rotated
    // ones would end the decoder's work).
    const double w = r->imgdata.sizes.width, h = r->imgdata.sizes.height;
    const double fit = std::max(std::min(job.boxWidth / w, job.boxHeight / h),
                                std::min(job.boxWidth / h, job.boxHeight / w));
    p.half_size = w > 0 && h > 0 && fit <= 0.5;
  }
  if (r->unpack() != LIBRAW_SUCCESS)
    return platform::FailWith(job.aborted ? ERROR_CANCELLED : ERROR_INVALID_DATA);
  // A SuperCCD sensor's picture stays a diamond here; our rotation turns it.
  const bool superCcd = r->imgdata.rawdata.ioparams.fuji_width != 0;
  if (superCcd) p.use_fuji_rotate = 0;
  if (r->dcraw_process() != LIBRAW_SUCCESS)
    return platform::FailWith(job.aborted ? ERROR_CANCELLED : ERROR_INVALID_DATA);
  int err = 0;
  libraw_processed_image_t* image = r->dcraw_make_mem_image(&err);
  if (!image) return platform::FailWith(ERROR_NOT_ENOUGH_MEMORY);
  std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> hold(
      image, [](libraw_processed_image_t* i) { LibRaw::dcraw_clear_mem(i); });
  if (image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8 || (image->colors != 3 && image->colors != 1))
    return platform::FailWith(ERROR_NOT_SUPPORTED);
  const int colours = image->colors;
  BufferOut buf;
  if (!buf.Alloc(colours * 8, image->width, image->height)) return false;
  for (int y = 0; y < image->height; ++y)
    std::memcpy(buf.Row(y), image->data + static_cast<size_t>(y) * image->width * colours, buf.Stride());
  result.dwImageType = colours == 3 ? IMGTYPE_RGB24 : IMGTYPE_GREY8;
  *out = buf.Release();
  if (superCcd && colours == 3) RotateFujiFilm8(out);
  return true;
}

}  // namespace

const Codec kRawCodec{KF_FORMAT_RAW, "RAW", kRawExtensions, Probe, Describe, Read, nullptr};

}  // namespace k32file
