// Decodes and encodes a set of pictures with our GIF codec and with giflib,
// the two in turn round by round (the one that goes first changing each
// round), and prints how long ours takes relative to giflib for each
// picture: the median of the rounds' ratios.

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "GifInput.h"
#include "bench/BenchCommon.h"
#include "GifOutput.h"
#include "GifReader.h"
#include "GifWriter.h"

namespace {

// Make fills all but file, which stays empty until Pictures() encodes the image with giflib.
struct Picture {
  std::string name;
  int width, height, bits;
  std::vector<gif::Rgb> palette;
  gif::IndexedImage image;  // 8 bits a pixel
  std::vector<uint8_t> file;  // written by giflib
};

// Photo-like: smooth gradients with a little noise; flat: large areas of one
// colour (screenshots, diagrams); noise: the worst case for LZW.
Picture Make(const std::string& name, int w, int h, int bits, int kind) {
  Picture p{name, w, h, bits, {}, {}, {}};
  // The palette has one entry for each index. The steps divide by n - 1, so bits must be at least
  // 1; with 2 bits, red runs 0, 85, 170, 255.
  const int n = 1 << bits;
  for (int i = 0; i < n; ++i)
    p.palette.push_back(gif::Rgb{uint8_t(i * 255 / (n - 1)), uint8_t((i * 97) & 255), uint8_t(255 - i * 255 / (n - 1))});
  p.image.width = w;
  p.image.height = h;
  p.image.pixels.resize(static_cast<size_t>(w) * h);
  // A fixed seed gives the same pixels on every run, so figures of different runs compare.
  uint32_t s = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s = s * 1103515245u + 12345u;
      int v;
      // The ramp plus noise of -1 to 1 can leave the range at both ends, hence the clamp below. At
      // x 512, y 384 of the 1024x768 picture the ramp is 896 * 256 / 1792 = 128, so v is 127 to
      // 129.
      if (kind == 0) v = ((x + y) * n / (w + h) + int((s >> 16) % 3) - 1);
      else if (kind == 1) v = ((x / 64) * 7 + (y / 48) * 3) % n;
      else v = int(s >> 24);
      p.image.pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(std::clamp(v, 0, n - 1) & (n - 1));
    }
  return p;
}

struct MemoryReader {
  const std::vector<uint8_t>* bytes;
  size_t pos = 0;
};
// Near the end it hands over what is left, then 0. As pos never passes the size, the subtraction
// cannot wrap.
int ReadMem(GifFileType* g, GifByteType* buf, int len) {
  auto* r = static_cast<MemoryReader*>(g->UserData);
  const size_t n = std::min(static_cast<size_t>(len), r->bytes->size() - r->pos);
  std::memcpy(buf, r->bytes->data() + r->pos, n);
  r->pos += n;
  return static_cast<int>(n);
}
int WriteMem(GifFileType* g, const GifByteType* buf, int len) {
  auto* out = static_cast<std::vector<uint8_t>*>(g->UserData);
  out->insert(out->end(), buf, buf + len);
  return len;
}

// The giflib calls must keep this order: the version is set before the screen descriptor writes
// the header, and the closing call writes the trailer, so out is complete only after it. giflib
// keeps its own copy of the map, so ours is freed here.
std::vector<uint8_t> GiflibEncode(const Picture& p) {
  std::vector<uint8_t> out;
  int err = 0;
  GifFileType* g = EGifOpen(&out, WriteMem, &err);
  std::vector<GifColorType> c;
  for (const auto& e : p.palette) c.push_back(GifColorType{e.r, e.g, e.b});
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(c.size()), c.data());
  EGifSetGifVersion(g, true);
  EGifPutScreenDesc(g, p.width, p.height, p.bits, 0, map);
  EGifPutImageDesc(g, 0, 0, p.width, p.height, false, nullptr);
  for (int y = 0; y < p.height; ++y)
    EGifPutLine(g, const_cast<GifPixelType*>(p.image.Row(y)), p.width);
  EGifCloseFile(g, &err);
  GifFreeMapObject(map);
  return out;
}

// Built once, on the first call and outside the timed calls. Both decoders read the same
// giflib-written bytes.
std::vector<Picture>& Pictures() {
  static std::vector<Picture> set = [] {
    std::vector<Picture> v;
    v.push_back(Make("photo_8bit_1024x768", 1024, 768, 8, 0));
    v.push_back(Make("flat_4bit_1280x1024", 1280, 1024, 4, 1));
    v.push_back(Make("noise_8bit_512x512", 512, 512, 8, 2));
    v.push_back(Make("photo_2bit_800x600", 800, 600, 2, 0));
    for (auto& p : v) p.file = GiflibEncode(p);
    return v;
  }();
  return set;
}

// The header must be read first: it moves the input on and fills h, which the image reading needs.
bool DecodeOurs(const Picture& p) {
  gif::MemoryInput in(p.file);
  gif::GifHeader h;
  gif::IndexedImage img;
  const bool ok = gif::ReadGifHeader(in, h) && gif::ReadGifImage(in, h, img, nullptr) > 0;
  benchmark::DoNotOptimize(img.pixels.data());
  return ok;
}

// g is null when opening fails, and SavedImages is read only after a successful slurp. Closing
// also follows a failed slurp, to free what giflib holds.
bool DecodeGiflib(const Picture& p) {
  MemoryReader r{&p.file};
  int err = 0;
  GifFileType* g = DGifOpen(&r, ReadMem, &err);
  const bool ok = g && DGifSlurp(g) == GIF_OK;
  if (ok) benchmark::DoNotOptimize(g->SavedImages[0].RasterBits);
  if (g) DGifCloseFile(g, &err);
  return ok;
}

bool EncodeOurs(const Picture& p) {
  gif::MemoryOutput out;
  gif::ImageRowSource src(p.image);
  const bool ok = gif::WriteGif(out, src, p.palette, {}, nullptr) != 0;
  benchmark::DoNotOptimize(out.bytes.data());
  return ok;
}

// The time covers building the colour map and growing the output, since GiflibEncode starts afresh
// on each call.
bool EncodeGiflib(const Picture& p) {
  auto out = GiflibEncode(p);
  benchmark::DoNotOptimize(out.data());
  return !out.empty();
}

}  // namespace

int main() {
  double load[3] = {};
  if (::getloadavg(load, 3) == 3) std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  std::printf("\n%-8s %-26s %12s %12s %12s %17s\n", "", "picture", "ours ms", "giflib ms", "ours/giflib",
              "size ours/giflib");
  bool ok = true;
  for (const Picture& p : Pictures()) {
    // This untimed encoding only gives the size ratio, which is therefore the same on the
    // picture's decode and encode lines.
    gif::MemoryOutput ours;
    gif::ImageRowSource src(p.image);
    gif::WriteGif(ours, src, p.palette, {}, nullptr);
    const double sizeRatio = static_cast<double>(ours.bytes.size()) / static_cast<double>(p.file.size());
    for (const bool decode : {true, false}) {
      bool oursOk = true, theirsOk = true;
      // The codec call stands left of && so that it still runs after a failure; the other way
      // round, later rounds would time no work.
      const auto t = vmbbench::AlternateCalls(
          15, 0.02, [&] { oursOk = (decode ? DecodeOurs(p) : EncodeOurs(p)) && oursOk; },
          [&] { theirsOk = (decode ? DecodeGiflib(p) : EncodeGiflib(p)) && theirsOk; });
      if (!oursOk || !theirsOk) {
        std::printf("%-8s %-26s %s failed\n", decode ? "decode" : "encode", p.name.c_str(), oursOk ? "giflib" : "ours");
        ok = false;
        continue;
      }
      // The inverse turns MedianRatio into ours/giflib: 1.25 prints as 0.80, and below 1 ours is
      // the faster.
      std::printf("%-8s %-26s %12.3f %12.3f %12.2f %17.3f\n", decode ? "decode" : "encode", p.name.c_str(),
                  t.MedianA() * 1000, t.MedianB() * 1000, 1 / t.MedianRatio(), sizeRatio);
    }
  }
  return ok ? 0 : 1;
}
