// The RAW decoder over LibRaw.

#include "klibraw/KLibRaw.h"
#include "platform/LargeBlock.h"
#include "platform/RegularFile.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Decoder {
  std::string path;
  bool quick = false;
  bool half = false;
  int share = 100;
  DEMOSAICPROC callback = nullptr;
  bool cancelled = false;
  int width = 0, height = 0;
  // Three values a pixel, in huge pages (a fresh 4 KB page costs more on a
  // virtual machine than filling it).
  std::vector<WORD, platform::LargeBlockAllocator<WORD>> pixels;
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

std::unique_ptr<LibRaw> Open(const Decoder& d) {
  // LibRaw opens by name: a FIFO would hold it, a device never ends.
  if (d.path.empty() || !platform::IsRegularFileToRead(d.path.c_str())) return nullptr;
  auto r = std::make_unique<LibRaw>(0);
  if (r->open_file(d.path.c_str()) != LIBRAW_SUCCESS) return nullptr;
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
  if (d.pixels.empty()) {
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
  d.pixels.clear();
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
  // The picture goes straight into our copy, without LibRaw's own.
  int width = 0, height = 0, colors = 0, bps = 0;
  r->get_mem_image_format(&width, &height, &colors, &bps);
  if (width <= 0 || height <= 0 || colors != 3 || bps != 16) return -201;
  d.pixels.resize(static_cast<size_t>(width) * height * 3);
  if (r->copy_mem_image(d.pixels.data(), width * 6, 0) != LIBRAW_SUCCESS) {
    d.pixels.clear();
    return -201;
  }
  d.width = width;
  d.height = height;
  d.record = record;
  return 1;
}

int GetImageData16(WORD* block, size_t size, WORD* bits) {
  const Decoder& d = D();
  if (!block || d.pixels.empty() || size < d.pixels.size() * 2) return 0;
  std::memcpy(block, d.pixels.data(), d.pixels.size() * 2);
  if (bits) *bits = 16;
  return 1;
}

void GetDCRawData(DCRAWDATA* record) {
  if (record) *record = D().record;
}

void FreeDCRaw() {
  Decoder& d = D();
  d.pixels.clear();
  d.pixels.shrink_to_fit();
  d.width = d.height = 0;
}
}
