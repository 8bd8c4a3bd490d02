// CRAWDeNoise: Wiener filters on luminance and chroma planes, a 3 x 3
// sharpening of the luminance, and the light sharpening with the level
// stretch that ends every development.

#include "k32RAWDeNoise/RAWDeNoise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "k32Comm/ErrorRecord.h"
#include "k32RAWDeNoise/RawPlanes.h"

using rawdn::Picture16s;
using rawdn::Plane16s;

namespace {

// Where an allocation failure is recorded from (module and source numbers).
constexpr int kErrModule = 3536;
constexpr int kErrSource = 10;

void RecordNoMemory(int line) {
  c32SetDLLErrInfo(nullptr, kRawDeNoiseNoMemory, 0, kErrModule, kErrSource, line);
}

bool InRange(int v) { return v >= 0 && v <= 100; }

const WORD* PixelRow(const WORD* pixels, int stride, int y) {
  return reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(pixels) +
                                       static_cast<ptrdiff_t>(y) * stride);
}
WORD* PixelRow(WORD* pixels, int stride, int y) {
  return reinterpret_cast<WORD*>(reinterpret_cast<BYTE*>(pixels) + static_cast<ptrdiff_t>(y) * stride);
}

// Channels 0 to 2 of the caller's picture, unsigned to signed.
void LoadPicture(const WORD* pixels, int width, int height, int stride, Picture16s& pic) {
  pic.Alloc(width, height);
  rawdn::InBands(height, pic.px.size() / 3, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const WORD* s = PixelRow(pixels, stride, y);
      int16_t* d = pic.Row(y);
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) d[x * 3 + c] = static_cast<int16_t>(s[x * 4 + c] - 32768);
    }
  });
}

// Back into channels 0 to 2, signed to unsigned, each value through `table`
// when given; the fourth value of each pixel stays.
void StorePicture(const Picture16s& pic, WORD* pixels, int stride, const WORD* table) {
  rawdn::InBands(pic.height, pic.px.size() / 3, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const int16_t* s = pic.Row(y);
      WORD* d = PixelRow(pixels, stride, y);
      for (int x = 0; x < pic.width; ++x)
        for (int c = 0; c < 3; ++c) {
          const WORD v = static_cast<WORD>(s[x * 3 + c] + 32768);
          d[x * 4 + c] = table ? table[v] : v;
        }
    }
  });
}

void GetChannel(const Picture16s& pic, int c, Plane16s& plane) {
  rawdn::InBands(pic.height, plane.px.size(), [&](int first, int last) {
    const size_t end = static_cast<size_t>(last) * pic.width;
    for (size_t i = static_cast<size_t>(first) * pic.width; i < end; ++i) plane.px[i] = pic.px[i * 3 + c];
  });
}

void PutChannel(Picture16s& pic, int c, const Plane16s& plane) {
  rawdn::InBands(pic.height, plane.px.size(), [&](int first, int last) {
    const size_t end = static_cast<size_t>(last) * pic.width;
    for (size_t i = static_cast<size_t>(first) * pic.width; i < end; ++i) pic.px[i * 3 + c] = plane.px[i];
  });
}

// Entry x = x * 255/247, at most 65535. The factor is rounded down at its
// eighth decimal, so that a multiple of 247 lands one below the exact
// quotient and 63479 stays below full scale.
const std::array<WORD, 65536>& LevelStretch() {
  static const std::array<WORD, 65536> table = [] {
    std::array<WORD, 65536> t{};
    const double f = 1.03238866;
    for (int x = 0; x < 65536; ++x) t[x] = static_cast<WORD>(std::min(65535.0, std::floor(x * f)));
    return t;
  }();
  return table;
}

// The single-precision sharpening kernel of an amount other than 75 and
// 100, its weights summing to 1.
void SharpenKernel(int amount, float k[9]) {
  if (amount < 75) {
    const float c = 15.0f - amount * 0.013333334f * 10.0f;
    const float v[9] = {0, -1, 0, -1, c, -1, 0, -1, 0};
    std::copy(v, v + 9, k);
  } else {
    const float t = (amount - 75) * 0.04f, e = -t, f = -1.0f - 2.0f * t;
    const float v[9] = {e, f, e, f, 14.0f * t + 5.0f, f, e, f, e};
    std::copy(v, v + 9, k);
  }
  float sum = 0;
  for (int i = 0; i < 9; ++i) sum += k[i];
  for (int i = 0; i < 9; ++i) k[i] /= sum;
}

// Repeated Wiener passes over `plane` through a bordered work plane; false
// when the callback cancels. Each pass reports start + pass * span / passes.
bool WienerPasses(Plane16s& plane, Plane16s& work, int radius, int passes, bool freshNoise,
                  RAWPROGRESSPROC callback, int start, double span) {
  double noise = 0;
  for (int i = 1; i <= passes; ++i) {
    if (freshNoise) noise = 0;
    rawdn::CopyReplicateBorder(plane, work, radius);
    rawdn::FilterWiener(work, plane, radius, noise);
    if (callback && callback(static_cast<int>(i * span / passes + start)) == -1) return false;
  }
  return true;
}

}  // namespace

CRAWDeNoise::CRAWDeNoise(const DSDENOISE& option)
    : m_size(option.size),
      m_lumSmooth(option.lumSmooth),
      m_colorNoise(option.colorNoise),
      m_sharpen(option.sharpen) {}

DSDENOISE CRAWDeNoise::GetOption() const { return {m_size, m_lumSmooth, m_colorNoise, m_sharpen}; }

void CRAWDeNoise::SetLumSmooth(int value) {
  if (InRange(value)) m_lumSmooth = value;
}
void CRAWDeNoise::SetColorNoiseReduction(int value) {
  if (InRange(value)) m_colorNoise = value;
}
void CRAWDeNoise::SetSharpenValue(int value) {
  if (InRange(value)) m_sharpen = value;
}

int CRAWDeNoise::DeNoise(WORD* pixels, int width, int height, int, int stride, RAWPROGRESSPROC callback,
                         int start) const {
  if (!pixels || width <= 0 || height <= 0) return 0;
  try {
    Picture16s pic;
    LoadPicture(pixels, width, height, stride, pic);
    rawdn::RGBToYCC(pic);
    Plane16s plane;
    plane.Alloc(width, height);
    const bool big = width > 3 && height > 3;
    if (m_lumSmooth > 0 && big) {
      GetChannel(pic, 0, plane);
      Plane16s work;
      work.Alloc(width + 2, height + 2);
      // The first pass estimates the noise; the later ones keep its estimate.
      if (!WienerPasses(plane, work, 1, m_lumSmooth / 30 + 1, false, callback, start, 5.0)) return 0;
      PutChannel(pic, 0, plane);
      start += 5;
    }
    if (m_colorNoise > 0 && big) {
      Plane16s work;
      work.Alloc(width + 4, height + 4);
      const int passes = m_colorNoise / 20 + 1;
      for (int c = 1; c <= 2; ++c) {
        GetChannel(pic, c, plane);
        if (!WienerPasses(plane, work, 2, passes, true, callback, start, 10.0)) return 0;
        PutChannel(pic, c, plane);
        start += 10;
      }
    }
    if (m_sharpen > 0 && big) {
      GetChannel(pic, 0, plane);
      Plane16s work;
      work.Alloc(width + 2, height + 2);
      Sharpen_16s(plane, work, m_sharpen);
      PutChannel(pic, 0, plane);
      if (callback && callback(static_cast<int>(start + 5.0)) == -1) return 0;
    }
    rawdn::YCCToRGB(pic);
    StorePicture(pic, pixels, stride, nullptr);
    return 1;
  } catch (const std::bad_alloc&) {
    RecordNoMemory(__LINE__);
    return 0;
  }
}

int CRAWDeNoise::Sharpen1(WORD* pixels, int width, int height, int, int stride, const WORD* source,
                          const RowStep& step) const {
  if (!pixels || width <= 0 || height <= 0) return 0;
  if (!source) source = pixels;
  if (source != pixels && !step) return 0;
  try {
    // Only the luminance is sharpened, and only its own row and the two
    // beside it are needed at a time: each band of rows keeps three rows of
    // it (bordered by their edge values, as a plane's border copy would be)
    // and works out each pixel's chroma again from the pixel as it writes
    // it back (the values a whole YCbCr copy of the picture would give).
    // The rows just outside each band are another band's, which may have
    // written them already: their luminance is worked out before any band
    // starts.
    float kernel[9];
    SharpenKernel(1, kernel);
    const WORD* stretch = LevelStretch().data();
    const int bands = std::min(height, 32);
    const size_t lumRow = static_cast<size_t>(width) + 2;
    auto bandStart = [&](int b) { return static_cast<int>(static_cast<int64_t>(height) * b / bands); };
    auto luminance = [&](const WORD* s, int16_t* l) {
      for (int x = 0; x < width; ++x) {
        const int16_t rgb[3] = {static_cast<int16_t>(s[x * 4] - 32768), static_cast<int16_t>(s[x * 4 + 1] - 32768),
                                static_cast<int16_t>(s[x * 4 + 2] - 32768)};
        l[x + 1] = rawdn::PixelToY(rgb);
      }
      l[0] = l[1];
      l[width + 1] = l[width];
    };
    // Per band: the two outside rows' luminance, three rows of its own and
    // the sharpened row, and a pixel row for an outside row through `step`;
    // in one block, which the next picture's pass takes again.
    const size_t outsideValues = static_cast<size_t>(bands) * 2 * lumRow;
    const size_t ownValues = static_cast<size_t>(bands) * 4 * lumRow;
    rawdn::PlaneValues block(outsideValues + ownValues + (step ? static_cast<size_t>(bands) * width * 4 : 0));
    int16_t* outside = block.data();
    int16_t* own = outside + outsideValues;
    WORD* scratch = reinterpret_cast<WORD*>(own + ownValues);
    const size_t pixelCount = static_cast<size_t>(width) * height;
    rawdn::InBands(bands, pixelCount, [&](int firstBand, int lastBand) {
      for (int b = firstBand; b < lastBand; ++b) {
        const int first = bandStart(b), last = bandStart(b + 1);
        for (int side = 0; side < 2; ++side) {
          const int y = side == 0 ? first - 1 : last;
          if (y < 0 || y >= height) continue;
          const WORD* s = PixelRow(source, stride, y);
          if (step) {
            WORD* row = scratch + static_cast<size_t>(b) * width * 4;
            step(s, row, static_cast<size_t>(width));
            s = row;
          }
          luminance(s, outside + (static_cast<size_t>(b) * 2 + side) * lumRow);
        }
      }
    });
    rawdn::InBands(bands, pixelCount, [&](int firstBand, int lastBand) {
      for (int b = firstBand; b < lastBand; ++b) {
        const int first = bandStart(b), last = bandStart(b + 1);
        int16_t* rows[3];
        for (int i = 0; i < 3; ++i) rows[i] = own + (static_cast<size_t>(b) * 4 + i) * lumRow;
        int16_t* sharp = own + (static_cast<size_t>(b) * 4 + 3) * lumRow;
        // Row y made (through `step` into the picture) and its luminance.
        auto make = [&](int y, int16_t* l) {
          WORD* d = PixelRow(pixels, stride, y);
          if (step) step(PixelRow(source, stride, y), d, static_cast<size_t>(width));
          luminance(d, l);
        };
        auto spare = [&](const int16_t* a, const int16_t* c) {
          for (int16_t* r : rows)
            if (r != a && r != c) return r;
          return rows[2];
        };
        make(first, rows[0]);
        const int16_t* mid = rows[0];
        const int16_t* above = first > 0 ? outside + static_cast<size_t>(b) * 2 * lumRow : mid;
        for (int y = first; y < last; ++y) {
          const int16_t* below;
          if (y + 1 < last) {
            int16_t* next = spare(above, mid);
            make(y + 1, next);
            below = next;
          } else {
            below = y + 1 < height ? outside + (static_cast<size_t>(b) * 2 + 1) * lumRow : mid;
          }
          rawdn::Filter3x3fRow(above, mid, below, sharp, width, kernel);
          WORD* d = PixelRow(pixels, stride, y);
          // The arithmetic first, over the whole row (it vectorises), then
          // the table of the stretch.
          for (int x = 0; x < width; ++x) {
            const int16_t rgb0[3] = {static_cast<int16_t>(d[x * 4] - 32768),
                                     static_cast<int16_t>(d[x * 4 + 1] - 32768),
                                     static_cast<int16_t>(d[x * 4 + 2] - 32768)};
            int16_t ycc[3], rgb[3];
            ycc[0] = sharp[x];
            rawdn::PixelToChroma(rgb0, ycc[1], ycc[2]);
            rawdn::PixelToRGB(ycc, rgb);
            for (int c = 0; c < 3; ++c) d[x * 4 + c] = static_cast<WORD>(rgb[c] + 32768);
          }
          for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) d[x * 4 + c] = stretch[d[x * 4 + c]];
          above = mid;
          mid = below;
        }
      }
    });
    return 1;
  } catch (const std::bad_alloc&) {
    RecordNoMemory(__LINE__);
    return 0;
  }
}

int CRAWDeNoise::Sharpen_16s(Plane16s& plane, Plane16s& work, int amount) {
  if (amount <= 0) return 1;
  rawdn::CopyReplicateBorder(plane, work, 1);
  if (amount == 75) {
    static constexpr int k[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
    rawdn::Filter3x3(work, plane, k, 1);
    return 1;
  }
  if (amount == 100) {
    static constexpr int k[9] = {-1, -3, -1, -3, 19, -3, -1, -3, -1};
    rawdn::Filter3x3(work, plane, k, 3);
    return 1;
  }
  float k[9];
  SharpenKernel(amount, k);
  rawdn::Filter3x3f(work, plane, k);
  return 1;
}

int CRAWDeNoise::SeparateYCbCrPlanes_16s(const Picture16s& picture, Plane16s& p0, Plane16s& p1, Plane16s& p2) {
  try {
    Plane16s* planes[3] = {&p0, &p1, &p2};
    for (int c = 0; c < 3; ++c) {
      planes[c]->Alloc(picture.width, picture.height);
      GetChannel(picture, c, *planes[c]);
    }
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int CRAWDeNoise::ComposeYCbCrPlanes_16s(Picture16s& picture, const Plane16s& p0, const Plane16s& p1,
                                        const Plane16s& p2) {
  const Plane16s* planes[3] = {&p0, &p1, &p2};
  for (int c = 0; c < 3; ++c) {
    if (planes[c]->width != picture.width || planes[c]->height != picture.height) return 0;
    PutChannel(picture, c, *planes[c]);
  }
  return 1;
}

int CRAWDeNoise::FindFlatArea_16u(const WORD* pixels, int width, int height, int stride, double& lumNoise,
                                  double& chromaNoise, RECT* rects) {
  const int s = std::min(width, height);
  const int b = (s / 1024 + 1) * 32;
  if (!pixels || s < b) {
    lumNoise = chromaNoise = 1.0;
    return 1;
  }
  int x0 = 0, x1 = width - width % b, y0 = 0, y1 = height - height % b;
  if (width > 4 * b) x0 = b, x1 -= b;
  if (height > 4 * b) y0 = b, y1 -= b;

  struct Block {
    int x, y;
    double mean[3], dev[3];
    double spread;
  };
  std::vector<Block> blocks;
  const double n = static_cast<double>(b) * b;
  for (int y = y0; y + b <= y1; y += b)
    for (int x = x0; x + b <= x1; x += b) {
      Block blk{x, y, {}, {}, 0};
      double sum[3] = {}, sq[3] = {};
      for (int j = 0; j < b; ++j) {
        const WORD* row = PixelRow(pixels, stride, y + j) + static_cast<size_t>(x) * 3;
        for (int i = 0; i < b; ++i)
          for (int c = 0; c < 3; ++c) {
            const double v = row[i * 3 + c];
            sum[c] += v;
            sq[c] += v * v;
          }
      }
      for (int c = 0; c < 3; ++c) {
        blk.mean[c] = sum[c] / n;
        blk.dev[c] = std::sqrt(std::max(0.0, sq[c] / n - blk.mean[c] * blk.mean[c]));
      }
      if (blk.mean[0] > 12850 && blk.mean[0] < 51400 && blk.dev[0] > 25.7) blocks.push_back(blk);
    }
  std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& c) { return a.dev[0] < c.dev[0]; });
  if (blocks.size() > 10) blocks.resize(10);
  for (Block& blk : blocks) {
    WORD lo = 65535, hi = 0;
    for (int j = 0; j < b; ++j) {
      const WORD* row = PixelRow(pixels, stride, blk.y + j) + static_cast<size_t>(blk.x) * 3;
      for (int i = 0; i < b; ++i) {
        lo = std::min(lo, row[i * 3]);
        hi = std::max(hi, row[i * 3]);
      }
    }
    blk.spread = std::max(hi - blk.mean[0], blk.mean[0] - lo);
  }
  std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& c) { return a.spread < c.spread; });
  for (size_t i = 0; i < blocks.size() && rects; ++i)
    rects[i] = RECT{blocks[i].x, blocks[i].y, blocks[i].x + b, blocks[i].y + b};
  double lum = 0, chroma = 0;
  for (size_t i = 0; i < blocks.size() && i < 3; ++i) {
    lum += blocks[i].dev[0];
    chroma += blocks[i].dev[1] + blocks[i].dev[2];
  }
  lumNoise = lum * (1.0 / 3) * (1.0 / 257);
  chromaNoise = chroma * (1.0 / 6) * (1.0 / 257);
  return 1;
}
