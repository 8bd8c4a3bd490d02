#pragma once
// Camera RAW files for tests and benchmarks: DNGs written with libtiff, a 16-bit
// colour filter array (RGGB unless told otherwise) with LibRaw's usual tags.

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace rawtest {

struct DngSpec {
  int width = 64;
  int height = 48;
  uint32_t white = 4095;
  float black = 0;
  // The neutral the camera saw (1 / its multipliers), green 1.
  float neutral[3] = {0.5f, 1.0f, 0.8f};
  bool withNeutral = true;
  // The colour filter's 2 x 2 repeat, row by row: 0 red, 1 green, 2 blue
  // (RGGB; BGGR is {2, 1, 1, 0}, GRBG {1, 0, 2, 1}, GBRG {1, 2, 0, 1}).
  uint8_t cfa[4] = {0, 1, 1, 2};
  // Scene colour at (u, v), each 0..1 across the picture; colours 0..1.
  std::function<void(float u, float v, float rgb[3])> scene = [](float u, float v, float rgb[3]) {
    rgb[0] = 0.2f + 0.6f * u;
    rgb[1] = 0.3f + 0.4f * v;
    rgb[2] = 0.5f;
  };
};

inline bool WriteDng(const std::filesystem::path& path, const DngSpec& s = {}) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return false;
  TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, 32803);  // colour filter array
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(t, TIFFTAG_MAKE, "Test");
  TIFFSetField(t, TIFFTAG_MODEL, "Cam");
  const uint8_t version[4] = {1, 4, 0, 0};
  TIFFSetField(t, TIFFTAG_DNGVERSION, version);
  TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, "Test Cam");
  const uint16_t dim[2] = {2, 2};
  TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, dim);
  const uint8_t* pattern = s.cfa;
  TIFFSetField(t, TIFFTAG_CFAPATTERN, 4, pattern);
  const uint32_t white = s.white;
  TIFFSetField(t, TIFFTAG_WHITELEVEL, 1, &white);
  const float black = s.black;
  TIFFSetField(t, TIFFTAG_BLACKLEVEL, 1, &black);
  const float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  TIFFSetField(t, TIFFTAG_COLORMATRIX1, 9, matrix);
  if (s.withNeutral) TIFFSetField(t, TIFFTAG_ASSHOTNEUTRAL, 3, s.neutral);
  std::vector<uint16_t> raw(static_cast<size_t>(s.width) * s.height);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      float rgb[3];
      s.scene(static_cast<float>(x) / s.width, static_cast<float>(y) / s.height, rgb);
      const int c = pattern[(y % 2) * 2 + x % 2];
      // The camera sees the scene through its own balance.
      const float v = rgb[c] * s.neutral[c];
      raw[static_cast<size_t>(y) * s.width + x] =
          static_cast<uint16_t>(black + std::min(1.0f, std::max(0.0f, v)) * (s.white - black));
    }
  const bool ok = TIFFWriteEncodedStrip(t, 0, raw.data(), static_cast<tmsize_t>(raw.size() * 2)) >= 0;
  TIFFWriteDirectory(t);
  TIFFClose(t);
  return ok;
}

}  // namespace rawtest
