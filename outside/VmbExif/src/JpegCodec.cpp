#include "JpegCodec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <turbojpeg.h>
#include <vector>

#include "platform/ByteOrder.h"

namespace vmbexif {

namespace {

struct TjDeleter {
  void operator()(void* h) const { tjDestroy(h); }
};
using Tj = std::unique_ptr<void, TjDeleter>;

constexpr int64_t kMaxPixels = int64_t{1} << 28;

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

struct Rgb {
  int w = 0, h = 0;
  std::vector<uint8_t> px;  // RGB, top row first
};

// The picture size from a JPEG's header. TurboJPEG may leave the sizes
// unset, or set to what it read before it failed: they count only when the
// call succeeds and both are positive.
bool HeaderSize(tjhandle tj, const std::string& jpeg, int& width, int& height) {
  int w = 0, h = 0, sub = -1, cs = -1;
  if (!tj || jpeg.empty() || tjDecompressHeader3(tj, Bytes(jpeg), jpeg.size(), &w, &h, &sub, &cs) != 0 ||
      w <= 0 || h <= 0)
    return false;
  width = w;
  height = h;
  return true;
}

// Decodes at the smallest scale that is still at least `minW` x `minH`.
bool Decode(const std::string& jpeg, int minW, int minH, Rgb& out) {
  Tj tj(tjInitDecompress());
  int w = 0, h = 0;
  if (!HeaderSize(tj.get(), jpeg, w, h)) return false;
  int n = 0;
  tjscalingfactor* factors = tjGetScalingFactors(&n);
  int bestW = w, bestH = h;
  for (int i = 0; factors && i < n; ++i) {
    const int sw = TJSCALED(w, factors[i]), sh = TJSCALED(h, factors[i]);
    if (sw >= minW && sh >= minH && int64_t{sw} * sh < int64_t{bestW} * bestH) {
      bestW = sw;
      bestH = sh;
    }
  }
  // A thumbnail or picture claiming more pixels than any camera makes is
  // refused before its buffer is made.
  if (int64_t{bestW} * bestH > kMaxPixels) return false;
  out.w = bestW;
  out.h = bestH;
  out.px.resize(static_cast<size_t>(bestW) * bestH * 3);
  return tjDecompress2(tj.get(), Bytes(jpeg), jpeg.size(), out.px.data(), bestW, 0, bestH, TJPF_RGB, 0) == 0;
}

// Box-averages a picture down into `w` x `h`.
Rgb Shrink(const Rgb& in, int w, int h) {
  Rgb out;
  out.w = w;
  out.h = h;
  out.px.resize(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    int y0 = y * in.h / h, y1 = std::max(y0 + 1, (y + 1) * in.h / h);
    for (int x = 0; x < w; ++x) {
      int x0 = x * in.w / w, x1 = std::max(x0 + 1, (x + 1) * in.w / w);
      for (int c = 0; c < 3; ++c) {
        unsigned sum = 0, count = 0;
        for (int yy = y0; yy < y1; ++yy)
          for (int xx = x0; xx < x1; ++xx, ++count) sum += in.px[(static_cast<size_t>(yy) * in.w + xx) * 3 + c];
        out.px[(static_cast<size_t>(y) * w + x) * 3 + c] = static_cast<uint8_t>(sum / count);
      }
    }
  }
  return out;
}

}  // namespace

bool JpegSize(const std::string& jpeg, int& width, int& height) {
  width = height = 0;
  Tj tj(tjInitDecompress());
  return HeaderSize(tj.get(), jpeg, width, height);
}

void* JpegToDib(const std::string& jpeg) {
  Rgb rgb;
  int w = 0, h = 0;
  if (!JpegSize(jpeg, w, h) || !Decode(jpeg, w, h, rgb)) return nullptr;
  const size_t stride = (static_cast<size_t>(rgb.w) * 3 + 3) & ~size_t{3};
  const size_t size = 40 + stride * rgb.h;
  auto* dib = static_cast<uint8_t*>(std::calloc(1, size));
  if (!dib) return nullptr;
  platform::StoreLE32(dib, 40);
  platform::StoreLE32(dib + 4, static_cast<uint32_t>(rgb.w));
  platform::StoreLE32(dib + 8, static_cast<uint32_t>(rgb.h));  // positive: bottom-up
  platform::StoreLE16(dib + 12, 1);
  platform::StoreLE16(dib + 14, 24);
  platform::StoreLE32(dib + 20, static_cast<uint32_t>(stride * rgb.h));
  platform::StoreLE32(dib + 24, 2835);  // 72 dpi
  platform::StoreLE32(dib + 28, 2835);
  for (int y = 0; y < rgb.h; ++y) {
    const uint8_t* src = rgb.px.data() + static_cast<size_t>(y) * rgb.w * 3;
    uint8_t* dst = dib + 40 + stride * (rgb.h - 1 - y);
    for (int x = 0; x < rgb.w; ++x) {
      dst[x * 3] = src[x * 3 + 2];
      dst[x * 3 + 1] = src[x * 3 + 1];
      dst[x * 3 + 2] = src[x * 3];
    }
  }
  return dib;
}

std::string MakeThumbnail(const std::string& jpeg, int maxW, int maxH) {
  int w = 0, h = 0;
  if (!JpegSize(jpeg, w, h)) return {};
  double s = std::max(static_cast<double>(w) / maxW, static_cast<double>(h) / maxH);
  s = std::max(s, 1.0);
  const int tw = std::max(1, static_cast<int>(w / s)), th = std::max(1, static_cast<int>(h / s));
  Rgb big;
  if (!Decode(jpeg, tw, th, big)) return {};
  Rgb small = Shrink(big, tw, th);
  Tj tj(tjInitCompress());
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  if (!tj || tjCompress2(tj.get(), small.px.data(), tw, 0, th, TJPF_RGB, &out, &outSize, TJSAMP_420, 85, 0) != 0) {
    tjFree(out);
    return {};
  }
  std::string result(reinterpret_cast<char*>(out), outSize);
  tjFree(out);
  return result;
}

namespace {

// The picture decoded, turned pixel by pixel and encoded again at `quality`
// with the chroma subsampling `subsampling`, in its own colour space: a
// CMYK (or YCCK) picture stays CMYK, its inks as they were stored. Empty on
// error.
std::string TurnWhole(const std::string& jpeg, kexif::Turn op, int quality, int subsampling) {
  Tj dec(tjInitDecompress());
  int w = 0, h = 0, sub = -1, cs = -1;
  if (!dec || jpeg.empty() || tjDecompressHeader3(dec.get(), Bytes(jpeg), jpeg.size(), &w, &h, &sub, &cs) != 0 ||
      w <= 0 || h <= 0 || int64_t{w} * h > kMaxPixels)
    return {};
  const int format = cs == TJCS_CMYK || cs == TJCS_YCCK ? TJPF_CMYK : TJPF_RGB;
  const size_t bytes = static_cast<size_t>(tjPixelSize[format]);
  std::vector<uint8_t> in(static_cast<size_t>(w) * h * bytes);
  if (tjDecompress2(dec.get(), Bytes(jpeg), jpeg.size(), in.data(), w, 0, h, format, 0) != 0) return {};
  const bool swap = kexif::TurnSwapsSides(op);
  const int tw = swap ? h : w, th = swap ? w : h;
  std::vector<uint8_t> turned(in.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int tx = 0, ty = 0;
      kexif::TurnPoint(op, w, h, x, y, &tx, &ty);
      std::memcpy(&turned[(static_cast<size_t>(ty) * tw + tx) * bytes], &in[(static_cast<size_t>(y) * w + x) * bytes],
                  bytes);
    }
  }
  Tj tj(tjInitCompress());
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  if (!tj || tjCompress2(tj.get(), turned.data(), tw, 0, th, format, &out, &outSize, subsampling,
                         std::clamp(quality, 1, 100), 0) != 0) {
    tjFree(out);
    return {};
  }
  std::string result(reinterpret_cast<char*>(out), outSize);
  tjFree(out);
  return result;
}

// `encoded` (a JPEG file the encoder just made) with the APPn and comment
// segments of `source` in place of its own JFIF segment; `encoded` as it is
// when the source's segments do not read.
std::string WithSegmentsOf(const std::string& source, const std::string& encoded) {
  auto byte = [](const std::string& s, size_t at) { return static_cast<unsigned char>(s[at]); };
  auto isMeta = [](unsigned char m) { return (m >= 0xE0 && m <= 0xEF) || m == 0xFE; };
  // The source's metadata segments, the JFIF and Adobe segments left out.
  std::string carried;
  size_t at = 2;
  if (source.size() < 4 || byte(source, 0) != 0xFF || byte(source, 1) != 0xD8) return encoded;
  while (at + 4 <= source.size() && byte(source, at) == 0xFF && isMeta(byte(source, at + 1))) {
    const size_t length = (size_t{byte(source, at + 2)} << 8) | byte(source, at + 3);
    if (length < 2 || at + 2 + length > source.size()) return encoded;
    const bool jfif = byte(source, at + 1) == 0xE0 && length >= 7 && source.compare(at + 4, 5, std::string("JFIF\0", 5)) == 0;
    // The Adobe segment says how the colours were encoded: the encoder
    // writes its own.
    const bool adobe = byte(source, at + 1) == 0xEE && length >= 7 && source.compare(at + 4, 5, "Adobe") == 0;
    if (!jfif && !adobe) carried.append(source, at, 2 + length);
    at += 2 + length;
  }
  // The encoder's own file after its SOI and its JFIF segment.
  size_t rest = 2;
  if (encoded.size() < 4 || byte(encoded, 0) != 0xFF || byte(encoded, 1) != 0xD8) return encoded;
  if (rest + 4 <= encoded.size() && byte(encoded, rest) == 0xFF && byte(encoded, rest + 1) == 0xE0) {
    const size_t length = (size_t{byte(encoded, rest + 2)} << 8) | byte(encoded, rest + 3);
    if (rest + 2 + length > encoded.size()) return encoded;
    carried.insert(0, encoded, rest, 2 + length);  // the JFIF segment stays first
    rest += 2 + length;
  }
  return encoded.substr(0, 2) + carried + encoded.substr(rest);
}

// One lossless transform with the given options; empty when it cannot be
// done that way (TJXOPT_PERFECT refuses partial edge blocks).
std::string LosslessTransform(const std::string& jpeg, kexif::Turn op, int options) {
  Tj tj(tjInitTransform());
  if (!tj || jpeg.empty()) return {};
  tjtransform xf{};
  xf.op = op;
  xf.options = options;
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  std::string result;
  if (tjTransform(tj.get(), Bytes(jpeg), jpeg.size(), 1, &out, &outSize, &xf, 0) == 0)
    result.assign(reinterpret_cast<char*>(out), outSize);
  tjFree(out);
  return result;
}

}  // namespace

std::string TransformJpeg(const std::string& jpeg, kexif::Turn op, int quality) {
  if (std::string perfect = LosslessTransform(jpeg, op, TJXOPT_PERFECT); !perfect.empty()) return perfect;
  // The picture's size is not a whole number of blocks: a lossless turn
  // would have to cut its edge blocks off. It is turned whole instead, and
  // encoded again at its own quality with its own segments.
  Tj info(tjInitDecompress());
  int w = 0, h = 0, sub = -1, cs = -1;
  if (!info || jpeg.empty() || tjDecompressHeader3(info.get(), Bytes(jpeg), jpeg.size(), &w, &h, &sub, &cs) != 0)
    return {};
  std::string turned = TurnWhole(jpeg, op, quality > 0 ? quality : 90, sub < 0 ? TJSAMP_420 : sub);
  return turned.empty() ? std::string() : WithSegmentsOf(jpeg, turned);
}

std::string TurnThumbnail(const std::string& jpeg, kexif::Turn op) {
  if (jpeg.empty()) return {};
  if (std::string perfect = LosslessTransform(jpeg, op, TJXOPT_PERFECT); !perfect.empty()) return perfect;
  return TurnWhole(jpeg, op, 90, TJSAMP_420);
}

}  // namespace vmbexif
