// The RAW decoder over LibRaw.

#include "klibraw/KLibRaw.h"
#include "platform/Bands.h"
#include "platform/LargeBlock.h"
#include "platform/RegularFile.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Runs work(first, last) over [0, rows) in bands, one a core, each band's
// start a multiple of `align`; small pictures stay on this thread.
void InBands(int rows, size_t pixels, int align, const std::function<void(int, int)>& work) {
  platform::RunInBands(rows, pixels, align, work);
}

// The file as LibRaw reads it. The library takes the block for the
// sensor's samples (48 MB at 24 megapixels) and seeks to their start before
// its loader first writes there: at that seek the block is advised huge
// pages, as the decoded picture is.
class SensorStream : public LibRaw_file_datastream {
 public:
  SensorStream(const char* path, const libraw_data_t& data) : LibRaw_file_datastream(path), data_(data) {}

  int seek(INT64 offset, int whence) override {
    const auto& raw = data_.rawdata;
    // A colour filter's samples, one a pixel, rows of raw_pitch bytes: the
    // block is at least raw_width x raw_height of them.
    if (raw.raw_alloc && raw.raw_alloc != advised_ && raw.raw_image == raw.raw_alloc) {
      advised_ = raw.raw_alloc;
      platform::AdviseHugePages(raw.raw_alloc,
                                static_cast<size_t>(data_.sizes.raw_width) * data_.sizes.raw_height * sizeof(ushort));
    }
    return LibRaw_file_datastream::seek(offset, whence);
  }

 private:
  const libraw_data_t& data_;
  const void* advised_ = nullptr;
};

// LibRaw with its per-pixel passes (the copy out of the sensor's data, the
// scaling to full range, the bilinear interpolation, the histogram of the
// camera's colours and the copy of the result) run in bands over the cores. A band does for its rows what the library's
// own pass does, so the picture is the same to the bit; cases the overrides
// do not cover go to the library's own pass.
class BandedLibRaw : public LibRaw {
 public:
  BandedLibRaw() : LibRaw(0) {}

  // As open_file, through a SensorStream that the library owns once open.
  int OpenFile(const char* path) {
    auto stream = std::make_unique<SensorStream>(path, imgdata);
    if (!stream->valid()) return LIBRAW_IO_ERROR;
    libraw_internal_data.internal_data.input_internal = 0;
    const int rc = open_datastream(stream.get());
    if (rc != LIBRAW_SUCCESS) return rc;
    stream.release();
    libraw_internal_data.internal_data.input_internal = 1;
    return rc;
  }

  // The processed picture into `block` (three 16-bit values a pixel, rows
  // of `stride` bytes) through the output curve, as copy_mem_image gives
  // it: an upright full-size picture at linear levels in bands, anything
  // else by the library.
  int CopyOut(WORD* block, int stride) {
    if (!Plain() || stride < imgdata.sizes.width * 6 || stride % 2 != 0) return copy_mem_image(block, stride, 0);
    // A picture InPlace handed out has had its curve.
    const ushort* curve = curveDone_ ? nullptr : Curve();
    const ushort(*image)[4] = imgdata.image;
    const int width = imgdata.sizes.width;
    const size_t rowValues = static_cast<size_t>(stride) / 2;
    InBands(imgdata.sizes.height, static_cast<size_t>(width) * imgdata.sizes.height, 1, [&](int first, int last) {
      for (int row = first; row < last; ++row) {
        const ushort(*in)[4] = image + static_cast<size_t>(row) * width;
        WORD* out = block + static_cast<size_t>(row) * rowValues;
        for (int col = 0; col < width; ++col)
          for (int c = 0; c < 3; ++c) out[col * 3 + c] = curve ? curve[in[col][c]] : in[col][c];
      }
    });
    return LIBRAW_SUCCESS;
  }

  // The processed picture where the library holds it, the output curve put
  // on its first three values in place (once); null unless it is an upright
  // full-size picture at linear levels, which CopyOut would copy as it is.
  WORD* InPlace() {
    if (!Plain()) return nullptr;
    ushort(*image)[4] = imgdata.image;
    if (!curveDone_) {
      curveDone_ = true;
      const ushort* curve = Curve();
      // At linear levels the curve is usually the identity: no pass then.
      bool identity = true;
      for (int i = 0; i < 0x10000 && identity; ++i) identity = curve[i] == i;
      const int width = imgdata.sizes.width;
      if (!identity)
        InBands(imgdata.sizes.height, static_cast<size_t>(width) * imgdata.sizes.height, 1, [&](int first, int last) {
          for (size_t i = static_cast<size_t>(first) * width, end = static_cast<size_t>(last) * width; i < end; ++i)
            for (int c = 0; c < 3; ++c) image[i][c] = curve[image[i][c]];
        });
    }
    static_assert(sizeof(image[0]) == 4 * sizeof(WORD));
    return reinterpret_cast<WORD*>(image);
  }

 private:
  // An upright full-size picture at linear levels, three colours: what
  // CopyOut and InPlace take without the library's copy.
  bool Plain() const {
    const auto& s = imgdata.sizes;
    const auto& p = imgdata.params;
    const auto& io = libraw_internal_data.internal_output_params;
    return s.flip == 0 && p.output_bps == 16 && !p.half_size && imgdata.idata.colors == 3 && s.iwidth == s.width &&
           s.iheight == s.height && io.fuji_width == 0 && p.no_auto_bright &&
           libraw_internal_data.output_data.histogram && imgdata.image && p.bright > 0;
  }

  // The output curve; without the automatic brightness the white point is
  // fixed.
  const ushort* Curve() {
    const auto& p = imgdata.params;
    gamma_curve(p.gamm[0], p.gamm[1], 2, static_cast<int>((0x2000 << 3) / p.bright));
    return imgdata.color.curve;
  }

  bool curveDone_ = false;

 protected:
  // The sensor's samples into the picture's own colour slot, black
  // subtracted (a sample at or below black is 0), with the largest seen.
  void copy_bayer(unsigned short cblack[4], unsigned short* dmaxp) override {
    const auto& s = imgdata.sizes;
    const int shrink = libraw_internal_data.internal_output_params.shrink;
    const ushort* raw = imgdata.rawdata.raw_image;
    ushort(*image)[4] = imgdata.image;
    const unsigned filters = imgdata.idata.filters;
    const int rows = std::min<int>(s.height, s.raw_height - s.top_margin);
    const int cols = std::min<int>(s.width, s.raw_width - s.left_margin);
    if (!raw || !image || rows <= 0 || cols <= 0) return;
    // The picture (192 MB at 24 megapixels) is fresh memory that this pass
    // touches first: in huge pages, where each 4 KB page's first touch
    // cost more on a virtual machine than the whole pass.
    platform::AdviseHugePages(image, static_cast<size_t>(s.iwidth) * s.iheight * sizeof(*image));
    const size_t pitch = s.raw_pitch / 2;
    std::mutex merge;
    InBands(rows, static_cast<size_t>(rows) * cols, 2, [&](int first, int last) {
      ushort top = 0;
      for (int row = first; row < last; ++row) {
        const ushort* in = raw + static_cast<size_t>(row + s.top_margin) * pitch + s.left_margin;
        ushort(*out)[4] = image + static_cast<size_t>(row >> shrink) * s.iwidth;
        // A plain 2 x 2 pattern: two colours a row.
        const bool bayer = filters > 1000;
        const int pair[2] = {fcol(row, 0), fcol(row, 1)};
        for (int col = 0; col < cols; ++col) {
          const int c = bayer ? pair[col & 1] : fcol(row, col);
          ushort v = in[col];
          if (v > cblack[c]) {
            v = static_cast<ushort>(v - cblack[c]);
            top = std::max(top, v);
          } else {
            v = 0;
          }
          out[col >> shrink][c] = v;
        }
      }
      const std::lock_guard<std::mutex> lock(merge);
      if (*dmaxp < top) *dmaxp = top;
    });
  }

  void scale_colors_loop(float scale_mul[4]) override {
    const auto& c = imgdata.color;
    // A black level that repeats in a pattern: the library's own pass.
    if (c.cblack[4] || c.cblack[5]) return LibRaw::scale_colors_loop(scale_mul);
    const auto& s = imgdata.sizes;
    const bool black = c.cblack[0] || c.cblack[1] || c.cblack[2] || c.cblack[3];
    const unsigned cb[4] = {c.cblack[0], c.cblack[1], c.cblack[2], c.cblack[3]};
    const float mul[4] = {scale_mul[0], scale_mul[1], scale_mul[2], scale_mul[3]};
    ushort(*image)[4] = imgdata.image;
    const size_t cols = s.iwidth;
    InBands(s.iheight, cols * s.iheight, 1, [&](int first, int last) {
      for (size_t i = first * cols, end = last * cols; i < end; ++i)
        for (int k = 0; k < 4; ++k) {
          int v = image[i][k];
          // With a black level a sample of 0 stays 0 (a missing sample).
          if (black) {
            if (v == 0) continue;
            v -= static_cast<int>(cb[k]);
          }
          v = static_cast<int>(static_cast<float>(v) * mul[k]);
          image[i][k] = static_cast<ushort>(std::clamp(v, 0, 65535));
        }
    });
  }

  // code[((row % size) * 16 + col % size) * 32]: the count of neighbours,
  // then (offset, shift, colour) for each, then (colour, weight) for each
  // colour the pixel lacks. A pixel reads only its neighbours' own colours,
  // which no pixel writes, so rows are independent.
  void lin_interpolate_loop(int* code, int size) override {
    const auto& s = imgdata.sizes;
    const int width = s.width, height = s.height, colors = imgdata.idata.colors;
    if (size <= 0 || size > 16 || height < 3 || colors < 1 || colors > 4)
      return LibRaw::lin_interpolate_loop(code, size);
    ushort(*image)[4] = imgdata.image;
    InBands(height - 2, static_cast<size_t>(width) * height, 1, [&](int first, int last) {
      for (int row = first + 1; row < last + 1; ++row) {
        const int* rowCode = code + (row % size) * 16 * 32;
        ushort(*pixels)[4] = image + static_cast<size_t>(row) * width;
        // col % size kept as the column moves on: a division a pixel cost
        // more than the pixel's own work.
        int where = 1 % size;
        for (int col = 1; col < width - 1; ++col, where = where + 1 == size ? 0 : where + 1) {
          ushort* pix = pixels[col];
          const int* ip = rowCode + where * 32;
          int sum[4] = {0, 0, 0, 0};
          for (int i = *ip++; i--; ip += 3) sum[ip[2]] += pix[ip[0]] << ip[1];
          for (int i = colors; --i; ip += 2) pix[ip[0]] = static_cast<ushort>(sum[ip[0]] * ip[1] >> 8);
        }
      }
    });
  }

  // In the camera's own colours the pass only counts the histogram (of
  // every eighth level); other outputs go to the library's own pass. The
  // histogram serves only the automatic brightness: without it, it stays
  // empty and the pass is not made.
  void convert_to_rgb_loop(float out_cam[3][4]) override {
    auto& out = libraw_internal_data.output_data;
    if (!libraw_internal_data.internal_output_params.raw_color || !out.histogram)
      return LibRaw::convert_to_rgb_loop(out_cam);
    std::memset(out.histogram, 0, sizeof(int) * LIBRAW_HISTOGRAM_SIZE * 4);
    if (imgdata.params.no_auto_bright) return;
    const auto& s = imgdata.sizes;
    const int colors = std::clamp(imgdata.idata.colors, 0, 4);
    const size_t cols = s.width;
    const ushort(*image)[4] = imgdata.image;
    std::mutex merge;
    InBands(s.height, cols * s.height, 1, [&](int first, int last) {
      std::vector<int> counts(static_cast<size_t>(LIBRAW_HISTOGRAM_SIZE) * 4, 0);
      for (size_t i = first * cols, end = last * cols; i < end; ++i)
        for (int c = 0; c < colors; ++c) ++counts[c * LIBRAW_HISTOGRAM_SIZE + (image[i][c] >> 3)];
      const std::lock_guard<std::mutex> lock(merge);
      for (int c = 0; c < colors; ++c)
        for (int b = 0; b < LIBRAW_HISTOGRAM_SIZE; ++b) out.histogram[c][b] += counts[c * LIBRAW_HISTOGRAM_SIZE + b];
    });
  }
};

struct Decoder {
  std::string path;
  bool quick = false;
  bool half = false;
  int share = 100;
  DEMOSAICPROC callback = nullptr;
  bool cancelled = false;
  int width = 0, height = 0;
  // The last decode's picture, kept in the decoder until it is copied out:
  // a copy of our own in between cost a pass over the whole picture.
  std::unique_ptr<BandedLibRaw> decoded;
  DCRAWDATA record{};
};

Decoder& D() {
  static Decoder d;
  return d;
}

int Progress(void*, LibRaw_progress stage, int, int) {
  Decoder& d = D();
  if (!d.callback) return 0;
  // The stages come in the order of their bits, up to the twentieth.
  const int rank = std::bit_width(static_cast<unsigned>(stage));
  if (d.callback(std::min(20, rank) * d.share / 20) == -1) {
    d.cancelled = true;
    return 1;
  }
  return 0;
}

std::unique_ptr<BandedLibRaw> Open(const Decoder& d) {
  // LibRaw opens by name: a FIFO would hold it, a device never ends.
  if (d.path.empty() || !platform::IsRegularFileToRead(d.path.c_str())) return nullptr;
  auto r = std::make_unique<BandedLibRaw>();
  if (r->OpenFile(d.path.c_str()) != LIBRAW_SUCCESS) return nullptr;
  return r;
}

// The camera's multipliers, green = 1; zeros stay zero.
void Normalised(const float in[4], float out[4]) {
  const float g = in[1] > 0 ? in[1] : 1.0f;
  for (int c = 0; c < 4; ++c) out[c] = in[c] / g;
}

DCRAWDATA Describe(const LibRaw& r) {
  const auto& col = r.imgdata.color;
  DCRAWDATA rec{};
  rec.colors = std::clamp(r.imgdata.idata.colors, 1, 4);
  // The decode subtracts the black level and stretches to full range.
  rec.black = 0;
  rec.white = 65535;
  float pre[4], cam[4];
  Normalised(col.pre_mul, pre);
  Normalised(col.cam_mul, cam);
  for (int c = 0; c < 4; ++c) rec.mul[c] = pre[c] > 0 ? pre[c] : (c == 3 ? pre[1] : 1.0f);
  if (rec.colors == 3) rec.mul[3] = 0;
  // As shot: the camera's own balance against the daylight one.
  if (cam[0] > 0 && cam[2] > 0) {
    rec.noFactors = 0;
    rec.redFactor = cam[0] / rec.mul[0];
    rec.blueFactor = cam[2] / rec.mul[2];
  } else {
    rec.noFactors = 1;
    rec.redFactor = rec.blueFactor = 1.0f;
  }
  return rec;
}

}  // namespace

extern "C" {

int InitDCRaw(const char* path) {
  Decoder& d = D();
  const DEMOSAICPROC keep = d.callback;
  d = Decoder{};
  d.callback = keep;
  if (!path || std::strlen(path) >= 260) return 0;
  d.path = path;
  return 1;
}

void QuickInterpolate() { D().quick = true; }
void SetHalfSize() { D().half = true; }
void SetProgress(int share) { D().share = std::clamp(share, 0, 100); }
void SetDemosaicCallBack(DEMOSAICPROC callback) { D().callback = callback; }

int IdentifyRawData() { return Open(D()) ? 0 : -201; }

int GetImageDimension(int* width, int* height) {
  Decoder& d = D();
  int w = d.width, h = d.height;
  if (!d.decoded) {
    auto r = Open(d);
    if (!r) return 0;
    r->imgdata.params.half_size = d.half;
    r->imgdata.params.use_fuji_rotate = 0;  // as ConvertRawToRGB leaves SuperCCD pictures
    r->adjust_sizes_info_only();
    w = r->imgdata.sizes.iwidth;
    h = r->imgdata.sizes.iheight;
    if (r->imgdata.sizes.flip & 4) std::swap(w, h);
  }
  if (width) *width = w;
  if (height) *height = h;
  return 1;
}

int ConvertRawToRGB() {
  Decoder& d = D();
  d.decoded.reset();
  d.width = d.height = 0;
  d.cancelled = false;
  auto r = Open(d);
  if (!r) return -201;
  r->set_progress_handler(Progress, nullptr);
  auto& p = r->imgdata.params;
  p.output_bps = 16;
  p.gamm[0] = p.gamm[1] = 1.0;
  p.no_auto_bright = 1;
  p.output_color = 0;
  p.use_camera_wb = 0;
  p.use_auto_wb = 0;
  for (float& m : p.user_mul) m = 1.0f;
  p.half_size = d.half;
  if (d.quick) p.user_qual = 0;
  if (r->unpack() != LIBRAW_SUCCESS) return d.cancelled ? -1 : -201;
  // A SuperCCD sensor's picture stays the diamond it was taken as; the
  // conversion turns it upright (k32RotateFujiFilm).
  if (r->imgdata.rawdata.ioparams.fuji_width != 0) p.use_fuji_rotate = 0;
  // The multipliers as the file gives them, before the decode replaces
  // them with ours.
  const DCRAWDATA record = Describe(*r);
  if (r->dcraw_process() != LIBRAW_SUCCESS) return d.cancelled ? -1 : -201;
  int width = 0, height = 0, colors = 0, bps = 0;
  r->get_mem_image_format(&width, &height, &colors, &bps);
  if (width <= 0 || height <= 0 || colors != 3 || bps != 16) return -201;
  d.decoded = std::move(r);
  d.width = width;
  d.height = height;
  d.record = record;
  return 1;
}

int GetImageData16(WORD* block, size_t size, WORD* bits) {
  const Decoder& d = D();
  if (!block || !d.decoded || size / 6 / static_cast<size_t>(d.width) < static_cast<size_t>(d.height)) return 0;
  // Straight from the decoder's picture into the caller's block.
  if (d.decoded->CopyOut(block, d.width * 6) != LIBRAW_SUCCESS) return 0;
  if (bits) *bits = 16;
  return 1;
}

WORD* GetImageData16InPlace() {
  const Decoder& d = D();
  return d.decoded ? d.decoded->InPlace() : nullptr;
}

void GetDCRawData(DCRAWDATA* record) {
  if (record) *record = D().record;
}

void FreeDCRaw() {
  Decoder& d = D();
  d.decoded.reset();
  d.width = d.height = 0;
}
}
